/*
 * Holds the launcher's process-wide state and switches its language. LoadLauncherSettings opens
 * the settings file into Global::Config and reads the developer flag. It then hands the stored
 * locale id through StoredLauncherLocale to ApplyLauncherLocale, which writes the id back and
 * replaces the launcher translator and then Qt's own. Both translators are heap objects owned here
 * and deleted when they are replaced. OSXFontCSS is built once, during static initialization, from
 * a fixed list of selectors.
 */
#include "Global.h"

#include "LauncherSetting.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdio>

namespace Kestavorn::Launcher
{
    namespace
    {
        QString BuildFontCss()
        {
            // Each selector becomes one rule, for example QLabel { font: 25 14px "Ubuntu"; }, and
            // the six rules are joined by single spaces into one style sheet.
            static char const* const s_Selectors[] = { "QCheckBox", "QComboBox", "QComboBox QAbstractItemView",
                                                       "QLineEdit", "QPushButton", "QLabel" };
            QStringList l_Rules;
            for (char const* l_Selector : s_Selectors)
                l_Rules << QString::fromLatin1(l_Selector) + QStringLiteral(" { font: 25 14px \"Ubuntu\"; }");
            return l_Rules.join(QLatin1Char(' '));
        }

        // Qt's own translator, kept apart from Global::Translator so that each can be replaced
        // alone; null while none is held.
        QTranslator* s_QtTranslator = nullptr;

        /// Qt's own texts (the folder dialog, standard buttons) follow the launcher's language,
        /// from the system's translations of Qt; English, Qt's own language, needs none.
        void ApplyQtTranslation(QLocale const& p_Locale)
        {
            // Removed from the application before it is deleted, so that no deleted translator
            // stays installed.
            if (s_QtTranslator)
            {
                QCoreApplication::removeTranslator(s_QtTranslator);
                delete s_QtTranslator;
                s_QtTranslator = nullptr;
            }
            // The previous translator is already gone, so switching to English leaves Qt's texts
            // untranslated.
            if (p_Locale.language() == QLocale::English)
                return;
            s_QtTranslator = new QTranslator();
            // Looks in Qt's translations folder for a file such as qtbase_fr.qm. When no file is
            // found, the translator is kept but not installed, and the next call deletes it.
            if (s_QtTranslator->load(p_Locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                                     QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
                QCoreApplication::installTranslator(s_QtTranslator);
            else
                qWarning().noquote() << QStringLiteral("Qt's own translation for %1 is not installed (qttranslations5-l10n)")
                                            .arg(p_Locale.name());
        }

        /// Without its translation the launcher shows its source texts, French, whatever
        /// language the settings name: said where the player and a maintainer look.
        void WarnMissingTranslation(QString const& p_File)
        {
            QString const l_Text = QStringLiteral("The translation %1 could not be loaded from the working folder %2 "
                                                  "(is its Locales/ folder missing?): the texts stay in French.")
                                       .arg(p_File, QDir::currentPath());
            qWarning().noquote() << l_Text;
            std::fprintf(stderr, "KestavornLauncher: %s\n", qUtf8Printable(l_Text));
        }
    }

    LockedSettings* Global::Config = nullptr;
    QTranslator* Global::Translator = nullptr;
    // Holds id 1 until LoadLauncherSettings applies the stored locale.
    std::atomic<int> Global::Locale{ 1 };
    QString Global::Token;
    std::atomic<int> Global::AccountServiceFlags{ 0 };
    // 0 means free and 1 means held; HostServices::DownloadLock and DownloadUnlock take and
    // release it.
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

        // Before the settings are open, the id is kept only in memory.
        if (Global::Config)
        {
            Global::Config->setValue(LauncherSetting::Locale, p_Locale.Id);
            Global::Config->sync();
        }
        Global::Locale = p_Locale.Id;

        // A translator is installed even when there is no translation file or the load fails. It
        // then translates nothing, and the source texts show.
        Global::Translator = new QTranslator();
        if (!p_Locale.TranslationFile.isEmpty() && !Global::Translator->load(p_Locale.Locale, p_Locale.TranslationFile))
            WarnMissingTranslation(p_Locale.TranslationFile);
        QCoreApplication::installTranslator(Global::Translator);
        ApplyQtTranslation(p_Locale.Locale);
    }

    LauncherLocale const& StoredLauncherLocale(QVariant const& p_Stored)
    {
        bool l_IsNumber = false;
        int l_Index = p_Stored.toInt(&l_IsNumber);
        // A stored 4 is treated like a missing or non-numeric value and selects row 0; every other
        // number is left to Locales::RowOf.
        if (!l_IsNumber || l_Index == 4)
            return g_Locales[0];
        return Locales::RowOf(l_Index);
    }

    void LoadLauncherSettings()
    {
        // It holds the sign-in token: written readable by its owner only.
        Global::Config = new LockedSettings(QStringLiteral("Launcher.ini"), true);
        Global::IsDevMode = Global::Config->value(LauncherSetting::DevMode, false).toBool();
        // Config must exist before the locale is applied, so that ApplyLauncherLocale writes the
        // chosen id back. A missing key reads as 0.
        ApplyLauncherLocale(StoredLauncherLocale(Global::Config->value(LauncherSetting::Locale, 0)));
    }
}
