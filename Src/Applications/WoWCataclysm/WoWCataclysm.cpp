/*
 * The Cataclysm edition plug-in: each launcher hook runs the shared StandartApplication step and
 * then adds this edition's part. The sign-in member is built with the game-running check, the
 * client-file lookup and no script. Init discards it after the base start-up, and Start hands it
 * to StartSignedIn with the credentials. The game language goes to the "locale" line of
 * WTF/Config.wtf only when StoreAppLocale accepts it. Each manifest pass of an installed edition
 * rewrites that line and asks for the realm list under "realmlist".
 */
#include "WoWCataclysm.h"

#include "ClientFiles.h"
#include "EditionResources.h"

namespace Kestavorn::Launcher
{
    WoWCataclysm::WoWCataclysm()
        : StandartApplication(QStringLiteral("Cataclysm"), QStringLiteral("wow_cata")),
          m_SignIn([this] { return IsGameRunning(); }, [this](QString const& p_File) { return ClientFile(p_File); },
                   LoginScreenSignIn::Script::None)
    {
    }

    void WoWCataclysm::Init()
    {
        StandartApplication::Init();
        // Runs after the base start-up, so the discard has happened before any Start can reach the
        // sign-in member.
        m_SignIn.Discard();
    }

    void WoWCataclysm::Uninit()
    {
        StandartApplication::Uninit();
    }

    QString WoWCataclysm::GetRessource(ApplicationRessource::Type p_Type)
    {
        // A function-local static: it is built on the first call and shared by every later lookup.
        static EditionResources const s_Resources{ QStringLiteral(":/play_cataclysm/"), QStringLiteral("icon_cata"),
                                                   QStringLiteral("#09111C"),       QStringLiteral("2,8,13"),
                                                   QStringLiteral("3"),             QStringLiteral("news_dev_cata.png") };
        return s_Resources.Answer(p_Type);
    }

    bool WoWCataclysm::Start(QString p_Login, QString p_Password)
    {
        return StartSignedIn(m_SignIn, p_Login, p_Password);
    }

    void WoWCataclysm::SetAppLocale(QString p_Tag)
    {
        if (StoreAppLocale(p_Tag))
            WriteClientSetting(QStringLiteral("WTF/Config.wtf"), QStringLiteral("locale"), p_Tag);
    }

    void WoWCataclysm::AfterOnManifestReceived()
    {
        if (!IsInstalled())
            return;
        // Sends the stored language back through SetAppLocale, so its line is written again now
        // that the edition counts as installed.
        SetAppLocale(GetAppLocale());
        // The languages are those of the manifest held when the answer arrives.
        RequestRealmList(QStringLiteral("realmlist"),
                         [this] { return ClientFiles::RealmListFilesByLanguage(GetAvailableLocales()); });
    }
}
