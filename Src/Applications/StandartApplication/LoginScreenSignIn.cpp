/*
 * Writes the client's login screen, and optionally its script, from their templates for one
 * sign-in, and keeps the two AutoSignInFile objects in step. Write clears earlier files first,
 * AfterStart hands written files to game watching or removes them, and Discard removes both;
 * m_Written gates AfterStart.
 */
#include "LoginScreenSignIn.h"

#include <QFileInfo>

namespace Kestavorn::Launcher
{
    LoginScreenSignIn::LoginScreenSignIn(std::function<bool()> p_IsGameRunning,
                                         std::function<std::optional<QString>(QString const&)> p_ClientFile,
                                         Script p_Script)
        : m_ClientFile(std::move(p_ClientFile)), m_ScriptKind(p_Script), m_Login(p_IsGameRunning),
          m_Script(p_IsGameRunning)
    {
    }

    void LoginScreenSignIn::Discard()
    {
        m_Written = false;
        // A path that cannot be resolved is passed on as an empty string rather than skipped.
        m_Login.Discard(m_ClientFile(LoginScreen::File).value_or(QString()));
        if (m_ScriptKind == Script::FromTemplate)
            m_Script.Discard(m_ClientFile(LoginScreen::Script).value_or(QString()));
    }

    std::optional<QString> LoginScreenSignIn::ExistingTemplate(QString const& p_File)
    {
        std::optional<QString> const l_Template = m_ClientFile(p_File + LoginScreen::TemplateSuffix);
        // A template must be a regular file: a resolved path naming a folder or nothing counts as
        // no template.
        if (l_Template && QFileInfo(*l_Template).isFile())
            return l_Template;
        return std::nullopt;
    }

    bool LoginScreenSignIn::Write(QString const& p_Login, QString const& p_Password)
    {
        // Discarding before any test means a refused or failed write never leaves the previous
        // credentials in the client's files.
        Discard();
        if (p_Login.isEmpty() || p_Password.isEmpty())
            return false;
        std::optional<QString> const l_LoginFile = m_ClientFile(LoginScreen::File);
        std::optional<QString> const l_LoginTemplate = ExistingTemplate(LoginScreen::File);
        if (!l_LoginFile || !l_LoginTemplate)
            return false;
        std::optional<QString> l_ScriptFile;
        std::optional<QString> l_ScriptTemplate;
        if (m_ScriptKind == Script::FromTemplate)
        {
            l_ScriptFile = m_ClientFile(LoginScreen::Script);
            l_ScriptTemplate = ExistingTemplate(LoginScreen::Script);
            if (!l_ScriptFile || !l_ScriptTemplate)
                return false;
        }

        // Both placeholders are replaced with the credentials, and only a successful login file
        // lets the script be written at all.
        m_Written = m_Login.Write(*l_LoginTemplate, *l_LoginFile,
                                  { { LoginScreen::LoginPlaceholder, p_Login }, { LoginScreen::PasswordPlaceholder, p_Password } },
                                  AutoSignInFile::Escaping::XmlWithScripts);
        // The script holds no secret; it is copied as it stands.
        if (m_Written && l_ScriptTemplate)
            m_Written = m_Script.Write(*l_ScriptTemplate, *l_ScriptFile, {}, AutoSignInFile::Escaping::Xml);
        // A half-done sign-in, such as the login file written but the script not, is removed as a
        // whole.
        if (!m_Written)
            Discard();
        return m_Written;
    }

    void LoginScreenSignIn::AfterStart(bool p_Started)
    {
        if (!m_Written)
            return;
        if (!p_Started)
        {
            Discard();
            return;
        }
        m_Login.WatchGame();
        if (m_ScriptKind == Script::FromTemplate)
            m_Script.WatchGame();
    }
}
