/*
 * The Mists of Pandaria edition plug-in: the shared StandartApplication steps plus a login-screen
 * sign-in member built with the FromTemplate script. Start first moves the 64-bit client aside and
 * then signs in and launches through StartSignedIn. Init discards the sign-in after the base
 * start-up. The language and the realm list both live in WTF/Config.wtf. SetAppLocale writes
 * "locale" and then "installLocale", and each manifest pass of an installed edition rewrites them
 * and asks for the realm list under "realmlist".
 */
#include "WoWMoP.h"

#include "EditionResources.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace Kestavorn::Launcher
{
    namespace
    {
        // The language lines and the realm-list request share this file.
        QString const s_ConfigFile = QStringLiteral("WTF/Config.wtf");
    }

    WoWMoP::WoWMoP()
        : StandartApplication(QStringLiteral("Mists of Pandaria"), QStringLiteral("wow_mop")),
          m_SignIn([this] { return IsGameRunning(); }, [this](QString const& p_File) { return ClientFile(p_File); },
                   LoginScreenSignIn::Script::FromTemplate)
    {
    }

    void WoWMoP::Init()
    {
        StandartApplication::Init();
        m_SignIn.Discard();
    }

    void WoWMoP::Uninit()
    {
        StandartApplication::Uninit();
    }

    QString WoWMoP::GetRessource(ApplicationRessource::Type p_Type)
    {
        static EditionResources const s_Resources{ QStringLiteral(":/play_mop/"), QStringLiteral("icon_mop"),
                                                   QStringLiteral("#09111C"),      QStringLiteral("3,9,14"),
                                                   QStringLiteral("4"),            QStringLiteral("news_dev_mop.png") };
        return s_Resources.Answer(p_Type);
    }

    void WoWMoP::PutSixtyFourBitClientAside()
    {
        // ClientFile may give no path for either name; in that case nothing is moved.
        std::optional<QString> const l_Client = ClientFile(QStringLiteral("Wow-64.exe"));
        std::optional<QString> const l_Aside = ClientFile(QStringLiteral("Wow-64.exe.disabled"));
        // Nothing is done when either path is missing or no 64-bit client file exists, as on a
        // later start after it has already been moved.
        if (!l_Client || !l_Aside || !QFileInfo(*l_Client).isFile())
            return;
        // One rename that replaces a copy put aside by an earlier start: the client present
        // now is the one the game would run.
        if (std::rename(QFile::encodeName(*l_Client).constData(), QFile::encodeName(*l_Aside).constData()) != 0)
            qWarning().noquote() << QStringLiteral("WoWMoP::Start: cannot put ") + *l_Client + QStringLiteral(" aside");
    }

    bool WoWMoP::Start(QString p_Login, QString p_Password)
    {
        // Done before the sign-in and launch, so the run that follows finds no "Wow-64.exe".
        PutSixtyFourBitClientAside();
        return StartSignedIn(m_SignIn, p_Login, p_Password);
    }

    void WoWMoP::SetAppLocale(QString p_Tag)
    {
        if (!StoreAppLocale(p_Tag))
            return;
        // The "locale" line's patch removes every line naming "locale", "installLocale" too:
        // that one is written back after it.
        WriteClientSetting(s_ConfigFile, QStringLiteral("locale"), p_Tag);
        WriteClientSetting(s_ConfigFile, QStringLiteral("installLocale"), p_Tag);
    }

    void WoWMoP::AfterOnManifestReceived()
    {
        if (!IsInstalled())
            return;
        SetAppLocale(GetAppLocale());
        // Unlike Cataclysm and Wrath, the realm list goes only to the single configuration file,
        // whatever language is set.
        RequestRealmList(QStringLiteral("realmlist"), [] { return QStringList{ s_ConfigFile }; });
    }
}
