#pragma once

#include <QString>

namespace Kestavorn::Launcher
{
    /// Registers the windows' embedded resources (pictures, theme, fonts) and the launcher's
    /// fonts: the style sheets name "Ubuntu", which is not shipped here, so "Ubuntu" and
    /// "Ubuntu Light" are served by the embedded Open Sans. GUI thread, after the application
    /// object exists; later calls do nothing.
    void LoadWindowResources();

    /// The text of an embedded (or any readable) file, as UTF-8; empty when it cannot be read.
    QString ResourceText(QString const& p_Path);

    /// The common dark theme of the frameless windows (frame, line edits, buttons, labels).
    /// GUI thread.
    QString WindowThemeStyleSheet();
}
