#pragma once

#include "HostServices.h"

#include <QString>

#include <functional>

namespace Kestavorn::Launcher
{
    /// The host services that the launcher's windows answer (see WindowServices).
    namespace HostServices
    {
        /// Posts the creation of a one-button message to the GUI thread; returns at once.
        /// Any thread.
        void ShowMessageBoxFunction(QString p_Text, bool p_NoParent);
        /// True while the main window exists. Any thread.
        bool ContinueRunning();
        /// Opens an input box at once. GUI thread only (asserted in debug builds).
        void ShowInputBox(QString p_Text, std::function<void(QString)> p_OnText, bool p_Password);
    }

    /// The three functions above, for the plug-in loader.
    WindowServices LauncherWindowServices();
}
