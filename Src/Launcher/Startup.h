#pragma once

#include "StartupJob.h"

namespace Kestavorn::Launcher
{
    class LoadingWindow;

    /// The whole life of the launcher process, from the single-instance guard to shut-down.
    int RunLauncher(int p_Argc, char** p_Argv);

    /// The start-up's window actions on the real windows: the loading window's bar, text and
    /// close, and the first real windows, each opened top-level without parent.
    StartupWindows LoadingWindowActions(LoadingWindow* p_Loading);
}
