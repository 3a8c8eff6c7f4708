#pragma once

namespace Kestavorn::Launcher
{
    /// The whole life of the launcher process, from the single-instance guard to shut-down.
    int RunLauncher(int p_Argc, char** p_Argv);
}
