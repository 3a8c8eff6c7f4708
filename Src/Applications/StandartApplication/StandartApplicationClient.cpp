// The game client's configuration files, shared by the editions.

#include "StandartApplication.h"

#include "CaseInsensitivePath.h"
#include "ClientFiles.h"
#include "LoginScreenSignIn.h"

#include <QDebug>

namespace Kestavorn::Launcher
{
    std::optional<QString> StandartApplication::ClientFile(QString const& p_RelativePath)
    {
        QString const l_Folder = GetInstallationPath();
        if (l_Folder.isEmpty())
            return std::nullopt;
        return ResolveCaseInsensitivePath(l_Folder, p_RelativePath);
    }

    // Does nothing if the edition is not installed or the file cannot be resolved. Otherwise
    // PatchWoWTextFile drops every line mentioning p_Variable, appends the new line, and creates
    // the file if needed.
    void StandartApplication::WriteClientSetting(QString const& p_RelativeFile, QString const& p_Variable,
                                                 QString const& p_Value)
    {
        if (!IsInstalled())
            return;
        // ClientFile re-reads the install folder from the settings, so the file is looked up under
        // the current folder.
        if (std::optional<QString> const l_File = ClientFile(p_RelativeFile))
            PatchWoWTextFile(*l_File, p_Variable, ClientFiles::SetLine(p_Variable, p_Value), true);
    }

    bool StandartApplication::StoreAppLocale(QString const& p_Tag)
    {
        // A refused tag is only logged and not stored, so the earlier stored locale stays in
        // effect.
        if (!ClientFiles::IsLanguageTag(p_Tag))
        {
            qWarning() << "StandartApplication::StoreAppLocale: refused language tag" << p_Tag << "of" << m_Key;
            return false;
        }
        SetSetting(EditionSetting::InstallLocale, p_Tag);
        return true;
    }

    bool StandartApplication::StartSignedIn(LoginScreenSignIn& p_SignIn, QString p_Login, QString p_Password)
    {
        // A game already running has signed in; a second one is not signed in automatically.
        if (IsGameRunning())
        {
            p_Login.clear();
            p_Password.clear();
        }
        // The sign-in is written with the cleared credentials too, when a game is already running.
        p_SignIn.Write(p_Login, p_Password);
        // The qualified call always runs this class's Start, never an override, which suspends
        // downloads, fixes file modes and launches the game.
        bool const l_Started = StandartApplication::Start(p_Login, p_Password);
        p_SignIn.AfterStart(l_Started);
        return l_Started;
    }

    void StandartApplication::RequestRealmList(QString const& p_Key, std::function<QStringList()> p_Targets)
    {
        // p_Targets is evaluated only when the answer arrives, not when the request is sent.
        // Failures are ignored, so the client's own realm lists stay untouched.
        GetRemoteFileContent(
            UpdateRoot() + m_Key + QStringLiteral("/realmlist.info"),
            [this, p_Key, p_Targets](QString, QByteArray* p_Body) { OnRealmlistReceived(p_Key, p_Targets(), p_Body); },
            [](int) {}, ClientFiles::MaxRealmListBytes);
    }

    void StandartApplication::OnRealmlistReceived(QString const& p_Key, QStringList const& p_Targets,
                                                  QByteArray const* p_Body)
    {
        std::optional<QString> const l_RealmList = ClientFiles::RealmListText(p_Body, p_Key);
        if (!l_RealmList)
        {
            qWarning().noquote() << GetName() + QStringLiteral(
                                        " Realmlist : the answer is not a realm list, the client keeps its own");
            return;
        }
        qWarning() << GetName() << " Realmlist : " << *l_RealmList;
        // Uninstalled while the answer was on its way: the folder is no longer the edition's.
        if (!IsInstalled())
            return;
        // Each target is resolved on its own: one that cannot be resolved is skipped, and the
        // others are still patched with the new line.
        for (QString const& l_Target : p_Targets)
        {
            if (std::optional<QString> const l_File = ClientFile(l_Target))
                PatchWoWTextFile(*l_File, p_Key, *l_RealmList, true);
        }
    }
}
