/*
 * The Legion edition plug-in: the shared StandartApplication steps plus this edition's client
 * settings, all kept in WTF/Kestavorn.wtf. OnInstall writes the window lines. For an installed
 * edition whose language StoreAppLocale accepts, SetAppLocale writes the text language, the audio
 * language and the intro-movie line. Each manifest pass writes those lines again and requests the
 * realm list under "portal" into the same file. Start keeps a FirstStart setting, so only the
 * first call shows a notice and answers false.
 */
#include "WoWLegion.h"

#include "ClientFiles.h"
#include "EditionResources.h"

namespace Kestavorn::Launcher
{
    namespace
    {
        // The language, window and realm-list writes all use this one path, so they all land in
        // the same file.
        QString const s_SettingsFile = QStringLiteral("WTF/Kestavorn.wtf");
    }

    WoWLegion::WoWLegion() : StandartApplication(QStringLiteral("Legion"), QStringLiteral("wow_legion"))
    {
    }

    void WoWLegion::Init()
    {
        StandartApplication::Init();
        // Runs only for an installed edition, and only after the base Init has finished.
        if (IsInstalled())
            SetSetting(EditionSetting::IsCASCEnabled, false);
    }

    void WoWLegion::Uninit()
    {
        StandartApplication::Uninit();
    }

    QString WoWLegion::GetRessource(ApplicationRessource::Type p_Type)
    {
        static EditionResources const s_Resources{ QStringLiteral(":/play_legion/"), QStringLiteral("icon_legion"),
                                                   QStringLiteral("#09111C"),         QStringLiteral("19,20,21"),
                                                   QStringLiteral("10"),              QStringLiteral("news_dev_legion.png") };
        return s_Resources.Answer(p_Type);
    }

    bool WoWLegion::Start(QString p_Login, QString p_Password)
    {
        bool const l_FirstStart = GetSetting(EditionSetting::FirstStart, true).toBool();
        if (l_FirstStart)
        {
            // The setting is cleared before the notice and before the launch, so the notice shows
            // at most once even when this start fails.
            SetSetting(EditionSetting::FirstStart, false);
            ShowMessageBoxFunction(ClientFiles::FirstStartNotice(GetLauncherLocaleFunction().Id), true);
        }
        bool const l_Started = StandartApplication::Start(p_Login, p_Password);
        // Example: a first start that launches gives true && !true, which is false. Every later
        // start answers exactly what the base Start gave.
        return l_Started && !l_FirstStart;
    }

    void WoWLegion::SetAppLocale(QString p_Tag)
    {
        if (!IsInstalled() || !StoreAppLocale(p_Tag))
            return;
        WriteClientSetting(s_SettingsFile, QStringLiteral("textLocale"), p_Tag);
        WriteClientSetting(s_SettingsFile, QStringLiteral("audioLocale"), p_Tag);
        WriteClientSetting(s_SettingsFile, QStringLiteral("playIntroMovie"), QStringLiteral("7"));
    }

    void WoWLegion::OnInstall()
    {
        WriteClientSetting(s_SettingsFile, QStringLiteral("gxWindow"), QStringLiteral("1"));
        WriteClientSetting(s_SettingsFile, QStringLiteral("gxMaximize"), QStringLiteral("0"));
    }

    void WoWLegion::AfterOnManifestReceived()
    {
        if (!IsInstalled())
            return;
        SetAppLocale(GetAppLocale());
        // The realm list is written to the settings file alone, whatever language is set.
        RequestRealmList(QStringLiteral("portal"), [] { return QStringList{ s_SettingsFile }; });
    }
}
