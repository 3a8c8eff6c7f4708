#include "Global.h"

#include "LauncherSetting.h"

#include <QCoreApplication>
#include <QFile>
#include <QTranslator>

namespace Kestavorn::Launcher
{
    namespace
    {
        QString BuildFontCss()
        {
            static char const* const s_Selectors[] = { "QCheckBox", "QComboBox", "QComboBox QAbstractItemView",
                                                       "QLineEdit", "QPushButton", "QLabel" };
            QStringList l_Rules;
            for (char const* l_Selector : s_Selectors)
                l_Rules << QString::fromLatin1(l_Selector) + QStringLiteral(" { font: 25 14px \"Ubuntu\"; }");
            return l_Rules.join(QLatin1Char(' '));
        }
    }

    LockedSettings* Global::Config = nullptr;
    QTranslator* Global::Translator = nullptr;
    std::atomic<int> Global::Locale{ 1 };
    QString Global::Token;
    std::atomic<int> Global::AccountServiceFlags{ 0 };
    std::atomic<quint8> Global::DownloadLocked{ 0 };
    bool Global::IsDevMode = false;
    QString Global::LauncherManifestMD5;
    QString const Global::OSXFontCSS = BuildFontCss();

    void ApplyLauncherLocale(LauncherLocale const& p_Locale)
    {
        if (Global::Translator)
        {
            QCoreApplication::removeTranslator(Global::Translator);
            delete Global::Translator;
            Global::Translator = nullptr;
        }

        if (Global::Config)
        {
            Global::Config->setValue(LauncherSetting::Locale, p_Locale.Id);
            Global::Config->sync();
        }
        Global::Locale = p_Locale.Id;

        Global::Translator = new QTranslator();
        if (!p_Locale.TranslationFile.isEmpty())
            Global::Translator->load(p_Locale.Locale, p_Locale.TranslationFile);
        QCoreApplication::installTranslator(Global::Translator);
    }

    LauncherLocale const& StoredLauncherLocale(QVariant const& p_Stored)
    {
        bool l_IsNumber = false;
        int l_Index = p_Stored.toInt(&l_IsNumber);
        if (!l_IsNumber || l_Index == 4)
            return g_Locales[0];
        return Locales::RowOf(l_Index);
    }

    void LoadLauncherSettings()
    {
        QString const l_FileName = QStringLiteral("Launcher.ini");
        if (!QFile::exists(l_FileName))
        {
            QFile l_File(l_FileName);
            if (l_File.open(QIODevice::WriteOnly))
                l_File.close();
        }
        // It holds the sign-in token: owner-only before anything is written to it.
        Global::Config = new LockedSettings(l_FileName, true);
        Global::IsDevMode = Global::Config->value(LauncherSetting::DevMode, false).toBool();
        ApplyLauncherLocale(StoredLauncherLocale(Global::Config->value(LauncherSetting::Locale, 0)));
    }
}
