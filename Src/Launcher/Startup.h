#pragma once

namespace Kestavorn::Launcher
{
    /// The whole life of the launcher process, from the single-instance guard to shut-down.
    int RunLauncher(int p_Argc, char** p_Argv);

    /// Makes sure "Launcher.ini" exists in the working folder and opens it as Global::Config,
    /// then reads "DevMode" and applies the stored "Locale".
    void LoadLauncherSettings();
}
