#pragma once

#include <QLatin1String>

namespace Kestavorn::Launcher
{
    /// The launcher's own keys of "Launcher.ini", each spelled here once. The editions keep
    /// theirs (EditionSetting): the edition key followed by a suffix.
    namespace LauncherSetting
    {
        inline constexpr QLatin1String Locale("Locale");
        inline constexpr QLatin1String DevMode("DevMode");
        inline constexpr QLatin1String NoUpdate("NoUpdate");
        inline constexpr QLatin1String MainWindowGeometry("MainWindowGeometry");
        inline constexpr QLatin1String SettingsGeometry("SettingsGeometry");
        inline constexpr QLatin1String MacVersionAlert("MacVersionAlert");
        inline constexpr QLatin1String WhenCloseTriggered("WhenCloseTriggered");
        inline constexpr QLatin1String WhenGameStarted("WhenGameStarted");
        inline constexpr QLatin1String RemindEmail("RemindEmail");
        inline constexpr QLatin1String LastEmail("LastEmail");
        /// "Stay signed in": the remembered token below is used at the next start.
        inline constexpr QLatin1String RemindAuth("RemindAuth");
        /// The remembered sign-in token: a secret, emptied by sign-out and by unchecking RemindAuth.
        inline constexpr QLatin1String LastToken("LastToken");
        /// What every edition's install-folder key holds after its edition key.
        inline constexpr QLatin1String InstallFolderPart(".InstallFolder");
        /// What every edition's game-language key holds after its edition key.
        inline constexpr QLatin1String InstallLocalePart(".InstallLocale");
    }
}
