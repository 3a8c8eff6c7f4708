#pragma once

#include "UpdaterHandOver.h"

namespace Kestavorn::Launcher
{
    class SingleInstanceGuard;

    /// Starting a new launcher in place of this one (the update restart and the sign-out).
    /// GUI thread only.
    class LauncherRestart
    {
    public:
        /// The guard this process holds, set by the launcher's main for as long as it holds it
        /// (null: none, as in most tests).
        static void SetInstanceGuard(SingleInstanceGuard* p_Guard);

        /// Starts this program again, detached, in the current folder, with the program's path
        /// followed by this process's arguments. The guard is released first so that the new
        /// launcher is not turned away as a second instance; when the start fails it is taken
        /// back, and this launcher must go on running. Answers whether the new one started.
        static bool StartNewLauncher(DetachedStarter const& p_Start = StartDetachedProcess);

    private:
        static SingleInstanceGuard* s_Guard;
    };
}
