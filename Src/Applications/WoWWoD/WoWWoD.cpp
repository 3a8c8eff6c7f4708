/*
 * The Warlords of Draenor edition plug-in. Init runs the shared start-up, turns CASC off for an
 * installed edition, discards any login-screen file and requests each missing authentication
 * module. Every request ends in OnAuthModule, which writes the answer into the module cache or
 * logs why it could not. Start fills the client's login file from its template with the
 * credentials, removes the client's cache and launches. It then lets m_AutoSignIn watch the game,
 * or discards the file when the launch failed. Language and window lines go to WTF/Kestavorn.wtf,
 * and unlike the other editions a manifest pass requests no realm list.
 */
#include "WoWWoD.h"

#include "AuthModules.h"
#include "ClientCache.h"
#include "ClientFiles.h"
#include "EditionResources.h"
#include "LoginScreenSignIn.h"
#include "Platform.h"

#include <QDebug>
#include <QFileInfo>

namespace Kestavorn::Launcher
{
    namespace
    {
        QString const s_SettingsFile = QStringLiteral("WTF/Kestavorn.wtf");
    }

    // Delegates to the list constructor with the names read from the plug-in's resource file.
    WoWWoD::WoWWoD() : WoWWoD(AuthModules::ShippedNames())
    {
    }

    WoWWoD::WoWWoD(QStringList p_ModuleNames)
        : StandartApplication(QStringLiteral("Warlords of Draenor"), QStringLiteral("wow_wod")),
          m_ModuleNames(std::move(p_ModuleNames)), m_AutoSignIn([this] { return IsGameRunning(); })
    {
    }

    void WoWWoD::Init()
    {
        StandartApplication::Init();
        if (IsInstalled())
            SetSetting(EditionSetting::IsCASCEnabled, false);
        // The launcher may have ended before the game it started: the file is not needed now.
        if (std::optional<QString> const l_LoginFile = ClientFile(LoginScreen::File))
            m_AutoSignIn.Discard(*l_LoginFile);
        // The requests go out without waiting, so Init returns before any module has arrived.
        InstallAuthModules();
    }

    void WoWWoD::Uninit()
    {
        StandartApplication::Uninit();
    }

    QString WoWWoD::GetRessource(ApplicationRessource::Type p_Type)
    {
        static EditionResources const s_Resources{ QStringLiteral(":/play_wod/"), QStringLiteral("icon_wod"),
                                                   QStringLiteral("#09111C"),      QStringLiteral("4,10,15"),
                                                   QStringLiteral("5"),            QStringLiteral("news_dev_wod.png") };
        return s_Resources.Answer(p_Type);
    }

    bool WoWWoD::IsCASCApp()
    {
        // Every call answers true, and EnableCASC below does nothing.
        return true;
    }

    void WoWWoD::EnableCASC()
    {
    }

    // Authentication modules. A module is written only from a whole, successful answer, so a
    // failed request leaves nothing behind and is tried again at the next start-up.

    void WoWWoD::InstallAuthModules()
    {
        QString const l_Cache = Platform::ModuleCacheFolder();
        // Without a cache folder no module can be placed, so the whole pass is skipped.
        if (l_Cache.isEmpty())
        {
            qWarning() << "WoWWoD::InstallAuthModules: no module cache folder for this user";
            return;
        }

        for (QString const& l_Name : m_ModuleNames)
        {
            std::optional<QString> const l_Path = AuthModules::PathIn(l_Cache, l_Name);
            // A name that fails validation, or that would resolve outside the cache, is logged and
            // skipped while the rest are still processed.
            if (!l_Path)
            {
                qWarning() << "WoWWoD::InstallAuthModules: refused module name" << l_Name;
                continue;
            }
            // A module already in place is not fetched again; only its mode is reset to 0644.
            if (AuthModules::IsPresent(*l_Path))
            {
                AuthModules::FixMode(*l_Path);
                continue;
            }
            qWarning().noquote() << QStringLiteral("Installing bnet module ") + l_Name;
            // The URL is the update root, then "bnet/", then the name. The name and path are
            // copied into the callback, so it does not depend on the loop's variables. Progress is
            // ignored, and the size bound makes a larger answer arrive as a failure.
            GetRemoteFileContent(UpdateRoot() + QStringLiteral("bnet/") + l_Name,
                                 [this, l_Name, l_Path = *l_Path](QString, QByteArray* p_Body) {
                                     OnAuthModule(l_Name, l_Path, p_Body);
                                 },
                                 [](int) {}, AuthModules::MaxModuleSize);
        }
    }

    void WoWWoD::OnAuthModule(QString const& p_Name, QString const& p_Path, QByteArray const* p_Body)
    {
        // An empty text means success. Each failure sets one reason, and that reason is logged
        // once.
        QString l_Failure;
        // A body over the module bound arrives as a failed request.
        if (!p_Body || p_Body->isEmpty())
            l_Failure = QStringLiteral("the request failed or was larger than a module may be");
        else if (!AuthModules::Write(Platform::ModuleCacheFolder(), p_Path, *p_Body))
            l_Failure = QStringLiteral("it cannot be written to ") + p_Path;
        if (!l_Failure.isEmpty())
            qWarning().noquote() << QStringLiteral("WoWWoD: bnet module ") + p_Name + QStringLiteral(" not installed: ")
                                        + l_Failure;
    }

    // The client's files.

    void WoWWoD::OnInstall()
    {
        // Called on installation: windowed mode, not maximized.
        WriteClientSetting(s_SettingsFile, QStringLiteral("gxWindow"), QStringLiteral("1"));
        WriteClientSetting(s_SettingsFile, QStringLiteral("gxMaximize"), QStringLiteral("0"));
    }

    void WoWWoD::SetAppLocale(QString p_Code)
    {
        // Nothing is stored or written until the edition is installed, so the stored language
        // changes only together with the file.
        if (!IsInstalled() || !StoreAppLocale(p_Code))
            return;
        WriteClientSetting(s_SettingsFile, QStringLiteral("textLocale"), p_Code);
        WriteClientSetting(s_SettingsFile, QStringLiteral("audioLocale"), p_Code);
        WriteClientSetting(s_SettingsFile, QStringLiteral("playIntroMovie"), QStringLiteral("6"));
    }

    void WoWWoD::AfterOnManifestReceived()
    {
        if (IsInstalled())
            SetAppLocale(GetAppLocale());
    }

    // Game start.

    void WoWWoD::RemoveClientCacheBeforeStart()
    {
        // Both a refused folder and a partial removal are only logged; the start goes on in either
        // case.
        CacheRemoval const l_Removal = RemoveClientCache(m_InstallPath);
        if (l_Removal == CacheRemoval::RefusedFolder)
            qWarning().noquote() << QStringLiteral("WoWWoD::Start: the client's cache is not removed from ")
                                        + m_InstallPath + QStringLiteral(": not a game folder of its own");
        else if (l_Removal == CacheRemoval::Failed)
            qWarning().noquote() << QStringLiteral("WoWWoD::Start: the client's cache in ") + m_InstallPath
                                        + QStringLiteral(" could not be wholly removed");
    }

    bool WoWWoD::Start(QString p_Login, QString p_Password)
    {
        std::optional<QString> const l_LoginFile = ClientFile(LoginScreen::File);
        // Any login file left by an earlier start is discarded first. When the client has no such
        // file, an empty path is passed.
        m_AutoSignIn.Discard(l_LoginFile.value_or(QString()));
        // A game already running has signed in; a second one is not signed in automatically.
        if (IsGameRunning())
        {
            // Empty credentials make l_SignIn false below, so no login file is written for a
            // second copy of the game.
            p_Login.clear();
            p_Password.clear();
        }
        RemoveClientCacheBeforeStart();

        std::optional<QString> const l_Template = ClientFile(LoginScreen::File + LoginScreen::TemplateSuffix);
        // All five must hold: a login-file path, a template path, a template that is an actual
        // file, and a login and password that are both non-empty.
        bool const l_SignIn = l_LoginFile && l_Template && QFileInfo(*l_Template).isFile() && !p_Login.isEmpty()
                              && !p_Password.isEmpty();
        // When the write fails, the game is launched without the login file and without the
        // first-start check, and the base result is answered directly.
        if (l_SignIn
            && !m_AutoSignIn.Write(*l_Template, *l_LoginFile,
                                   { { LoginScreen::LoginPlaceholder, p_Login }, { LoginScreen::PasswordPlaceholder, p_Password } },
                                   AutoSignInFile::Escaping::Xml))
            return StandartApplication::Start(p_Login, p_Password);

        // The setting is cleared before the launch, so the notice shows at most once even when the
        // launch fails.
        bool const l_FirstStart = GetSetting(EditionSetting::FirstStart, true).toBool();
        if (l_FirstStart)
        {
            SetSetting(EditionSetting::FirstStart, false);
            ShowMessageBoxFunction(ClientFiles::FirstStartNotice(GetLauncherLocaleFunction().Id), true);
        }

        bool const l_Started = StandartApplication::Start(p_Login, p_Password);
        // The game is watched only after a successful launch. A failed launch discards the written
        // file, so the credentials do not stay in the client's folder.
        if (l_SignIn && l_Started)
            m_AutoSignIn.WatchGame();
        else if (l_SignIn)
            m_AutoSignIn.Discard(*l_LoginFile);
        // Example: a first start that launches gives true && !true, which is false. Every later
        // start answers the launch result.
        return l_Started && !l_FirstStart;
    }
}
