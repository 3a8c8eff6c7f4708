#pragma once

#include <QString>

class QWidget;

namespace Kestavorn::Launcher
{
    /// The window's geometry as "x y width height" (decimal): the client area's rectangle, the
    /// one ApplyGeometryString restores, so a window reopened where it was closed does not
    /// creep by its frame at every start. Shared by the main and the settings window.
    QString GeometryToString(QWidget* p_Widget);

    /// Applies a text of GeometryToString: exactly four decimal integers separated by single
    /// spaces, anything else changes nothing. A rectangle that no screen shows any more is
    /// moved onto the primary screen, keeping its size.
    void ApplyGeometryString(QString const& p_Text, QWidget* p_Widget);
}
