#pragma once

#include <QString>

#include <vector>

class QWidget;

namespace Kestavorn::Launcher
{
    /// Registers the games page's pictures (loading animation, tile background, logo,
    /// pictograms), which live in the static widget library and would otherwise be dropped by
    /// the linker. Every page widget that loads one calls it first; later calls do nothing.
    void LoadPageResources();

    /// The loading animation: its 25 frames, played at LoadingFramesPerSecond (one turn in
    /// 500 ms).
    std::vector<QString> LoadingFramePaths();
    inline constexpr int LoadingFramesPerSecond = 50;

    /// Applies the widget's style sheet again at once, after a change of its sheet or of its
    /// "class" property that the sheet's selectors read.
    void Repolish(QWidget* p_Widget);
}
