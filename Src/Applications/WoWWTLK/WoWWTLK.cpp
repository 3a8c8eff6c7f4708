/*
 * The Wrath of the Lich King edition plug-in: the shared StandartApplication steps plus a
 * login-screen sign-in member built with the FromTemplate script. Init discards that sign-in after
 * the base start-up, and Start signs in and launches through StartSignedIn. The language goes to
 * the "locale" line of WTF/Config.wtf when StoreAppLocale accepts it. Each manifest pass of an
 * installed edition writes that line again and asks for the realm list under "realmlist", with one
 * file per available language.
 */
#include "WoWWTLK.h"

#include "ClientFiles.h"
#include "EditionResources.h"

namespace Kestavorn::Launcher
{
    WoWWTLK::WoWWTLK()
        : StandartApplication(QStringLiteral("Wrath of the Lich King"), QStringLiteral("wow_wtlk")),
          m_SignIn([this] { return IsGameRunning(); }, [this](QString const& p_File) { return ClientFile(p_File); },
                   LoginScreenSignIn::Script::FromTemplate)
    {
    }

    void WoWWTLK::Init()
    {
        StandartApplication::Init();
        // Follows the base Init, so the discard is done before any Start can use the sign-in
        // member.
        m_SignIn.Discard();
    }

    void WoWWTLK::Uninit()
    {
        StandartApplication::Uninit();
    }

    QString WoWWTLK::GetRessource(ApplicationRessource::Type p_Type)
    {
        // Built once, on the first call, and then shared by every later lookup.
        static EditionResources const s_Resources{ QStringLiteral(":/play_wtlk/"), QStringLiteral("icon_tlk"),
                                                   QStringLiteral("#09121D"),       QStringLiteral("1,7,12"),
                                                   QStringLiteral("2"),             QStringLiteral("news_dev_tlk.png") };
        return s_Resources.Answer(p_Type);
    }

    bool WoWWTLK::Start(QString p_Login, QString p_Password)
    {
        return StartSignedIn(m_SignIn, p_Login, p_Password);
    }

    void WoWWTLK::SetAppLocale(QString p_Tag)
    {
        if (StoreAppLocale(p_Tag))
            WriteClientSetting(QStringLiteral("WTF/Config.wtf"), QStringLiteral("locale"), p_Tag);
    }

    void WoWWTLK::AfterOnManifestReceived()
    {
        if (!IsInstalled())
            return;
        // Sends the stored language back through SetAppLocale, so its line is written again for
        // the installed client.
        SetAppLocale(GetAppLocale());
        // The languages are those of the manifest held when the answer arrives.
        RequestRealmList(QStringLiteral("realmlist"),
                         [this] { return ClientFiles::RealmListFilesByLanguage(GetAvailableLocales()); });
    }
}
