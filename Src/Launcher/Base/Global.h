#pragma once

#include "LauncherLocale.h"
#include "LockedSettings.h"

#include <QString>

#include <atomic>

class QTranslator;

namespace Kestavorn::Launcher
{
    /// Process-wide state of the launcher.
    class Global
    {
    public:
        static LockedSettings* Config;
        static QTranslator* Translator;
        static std::atomic<int> Locale;
        static QString Token;
        static std::atomic<int> AccountServiceFlags;
        static std::atomic<quint8> DownloadLocked;
        static bool IsDevMode;
        static QString LauncherManifestMD5;
        static QString const OSXFontCSS;
    };

    /// Switches the launcher language: replaces the installed translator and stores "Locale".
    void ApplyLauncherLocale(LauncherLocale const& p_Locale);

    /// The g_Locales row that a stored "Locale" value selects: 4 and anything outside the
    /// table (negative, too large, not a number) select row 0.
    LauncherLocale const& StoredLauncherLocale(QVariant const& p_Stored);

    /// Opens "Launcher.ini" of the working folder as Global::Config, then reads "DevMode" and
    /// applies the stored "Locale".
    void LoadLauncherSettings();
}
