#pragma once

#include "AutoSignInFile.h"

#include <QString>

#include <functional>
#include <optional>

namespace Kestavorn::Launcher
{
    /// The client's login screen and the placeholders of its template.
    namespace LoginScreen
    {
        inline QString const File = QStringLiteral("Interface/GlueXMl/AccountLogin.xml");
        inline QString const Script = QStringLiteral("Interface/GlueXMl/AccountLogin.lua");
        inline QString const TemplateSuffix = QStringLiteral(".origin");
        inline QString const LoginPlaceholder = QStringLiteral("{kestavorn_autolog_login}");
        inline QString const PasswordPlaceholder = QStringLiteral("{kestavorn_autolog_password}");
    }

    /// The automatic sign-in of the editions whose client reads its login screen from
    /// "Interface/GlueXMl/AccountLogin.xml": the file is made from the client's ".origin"
    /// template with the account's name and password, and, for the clients that need it, the
    /// script "AccountLogin.lua" is restored beside it from its own template. Both files live
    /// only as long as AutoSignInFile lets a sign-in file live: until the game started with
    /// them ends, the next start, or the launcher's next start-up.
    /// GUI thread only.
    class LoginScreenSignIn
    {
    public:
        enum class Script
        {
            None,        ///< the login screen alone
            FromTemplate ///< "AccountLogin.lua" restored from "AccountLogin.lua.origin" too
        };

        /// p_ClientFile answers the absolute path of a client file given as the client spells
        /// it, or none when the edition has no install folder (or refuses the path).
        LoginScreenSignIn(std::function<bool()> p_IsGameRunning,
                          std::function<std::optional<QString>(QString const&)> p_ClientFile, Script p_Script);

        /// Removes the files of any earlier sign-in.
        void Discard();
        /// Discards, then writes the files for these credentials when both are given and the
        /// templates are there. Answers whether the sign-in is in place.
        bool Write(QString const& p_Login, QString const& p_Password);
        /// After the game's start: a written sign-in lives until that game ends, or goes now
        /// when the game did not start.
        void AfterStart(bool p_Started);

    private:
        std::optional<QString> ExistingTemplate(QString const& p_File);

        std::function<std::optional<QString>(QString const&)> m_ClientFile;
        Script m_ScriptKind;
        AutoSignInFile m_Login;
        AutoSignInFile m_Script;
        bool m_Written = false;
    };
}
