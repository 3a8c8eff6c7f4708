/*
 * Serves a small in-memory account service to the fake HTTP server. Serve registers three RPC
 * handlers that take a JSON parameter array and answer with a JSON object, calling back into this
 * object, whose m_Accounts and m_IssuedTokens are touched only under m_Mutex. Authentificate hands
 * out UUID tokens that GetTokenInfo then reports as live, and CreateAccountLauncher adds accounts.
 * Failures come back as an ErrorID and ErrorMsg pair.
 */
#include "DemoAccounts.h"

#include "FakeHttpServer.h"

#include <QMutexLocker>
#include <QRegularExpression>
#include <QUuid>

namespace Kestavorn::TestKit
{
    namespace
    {
        QJsonObject Error(int p_Id, QString const& p_Message)
        {
            return QJsonObject{ { QStringLiteral("ErrorID"), p_Id }, { QStringLiteral("ErrorMsg"), p_Message } };
        }

        // E-mail addresses match regardless of case, both for login and for duplicates.
        bool SameEmail(QString const& p_A, QString const& p_B)
        {
            return p_A.compare(p_B, Qt::CaseInsensitive) == 0;
        }
    }

    // The second account requires the authenticator code; the first has none.
    QList<DemoAccount> DemoAccounts::BuiltIn()
    {
        return { { QStringLiteral("demo@kestavorn.test"), QStringLiteral("demo1234"), QStringLiteral("demo"), QString() },
                 { QStringLiteral("demo-code@kestavorn.test"), QStringLiteral("demo1234"), QStringLiteral("democode"),
                   QStringLiteral("123456") } };
    }

    // The handlers capture this, so the object must outlive the server's use of them.
    void DemoAccounts::Serve(FakeHttpServer& p_Server)
    {
        p_Server.SetRpcHandler(QStringLiteral("Authentificate"),
                               [this](QJsonArray const& p_Params) { return QJsonValue(Authentificate(p_Params)); });
        p_Server.SetRpcHandler(QStringLiteral("GetTokenInfo"),
                               [this](QJsonArray const& p_Params) { return QJsonValue(GetTokenInfo(p_Params)); });
        p_Server.SetRpcHandler(QStringLiteral("CreateAccountLauncher"), [this](QJsonArray const& p_Params) {
            return QJsonValue(CreateAccountLauncher(p_Params));
        });
    }

    void DemoAccounts::Print(std::FILE* p_Out)
    {
        for (DemoAccount const& l_Account : BuiltIn())
        {
            QString l_Line = QStringLiteral("ACCOUNT ") + l_Account.Email + QLatin1Char(' ') + l_Account.Password;
            if (!l_Account.AuthenticatorCode.isEmpty())
                l_Line += QStringLiteral(" authenticator code ") + l_Account.AuthenticatorCode;
            std::fprintf(p_Out, "%s\n", qUtf8Printable(l_Line));
        }
    }

    /// Parameters: e-mail, password, 0, authenticator code.
    QJsonObject DemoAccounts::Authentificate(QJsonArray const& p_Params)
    {
        // A missing parameter reads as an empty string; parameter 2 is not used.
        QString const l_Email = p_Params.at(0).toString();
        QString const l_Password = p_Params.at(1).toString();
        QString const l_Code = p_Params.at(3).toString();
        QMutexLocker l_Lock(&m_Mutex);
        for (DemoAccount const& l_Account : qAsConst(m_Accounts))
        {
            if (!SameEmail(l_Account.Email, l_Email) || l_Account.Password != l_Password)
                continue;
            // A code account given no code returns error 3. A wrong code, or any code for an
            // account without one, returns error 1.
            if (!l_Account.AuthenticatorCode.isEmpty() && l_Code.isEmpty())
                return Error(3, QStringLiteral("Authenticator code required"));
            if (l_Code != l_Account.AuthenticatorCode)
                return Error(1, QStringLiteral("Invalid credentials"));
            QString const l_Token = QUuid::createUuid().toString(QUuid::WithoutBraces);
            m_IssuedTokens.insert(l_Token);
            return QJsonObject{ { QStringLiteral("Token"), l_Token }, { QStringLiteral("ServiceFlags"), 0 } };
        }
        // An unknown e-mail or a wrong password returns the same error 1 as a wrong code.
        return Error(1, QStringLiteral("Invalid credentials"));
    }

    /// Parameter: the token. A day left for the tokens issued by this run, none for others.
    QJsonObject DemoAccounts::GetTokenInfo(QJsonArray const& p_Params)
    {
        QMutexLocker l_Lock(&m_Mutex);
        // 86400 seconds for a token issued by this object, 0 for any other; tokens never leave the
        // set.
        int const l_TimeLeft = m_IssuedTokens.contains(p_Params.at(0).toString()) ? 86400 : 0;
        return QJsonObject{ { QStringLiteral("TimeLeft"), l_TimeLeft }, { QStringLiteral("ServiceFlags"), 0 } };
    }

    /// Parameters: e-mail, password, user name. The account lives as long as the service runs.
    QJsonObject DemoAccounts::CreateAccountLauncher(QJsonArray const& p_Params)
    {
        DemoAccount l_New{ p_Params.at(0).toString(), p_Params.at(1).toString(), p_Params.at(2).toString(), QString() };
        static QRegularExpression const s_Email(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
        static QRegularExpression const s_UserName(QStringLiteral("^[A-Za-z0-9_]{3,16}$"));
        if (!s_Email.match(l_New.Email).hasMatch())
            return Error(1, QStringLiteral("Invalid e-mail address"));
        // These checks run before the lock, and the first one that fails decides the error; a
        // password must be 6 to 16 characters long.
        if (l_New.Password.size() < 6 || l_New.Password.size() > 16)
            return Error(3, QStringLiteral("Invalid password"));
        if (!s_UserName.match(l_New.UserName).hasMatch())
            return Error(7, QStringLiteral("Invalid user name"));
        QMutexLocker l_Lock(&m_Mutex);
        // Both clashes compare case-insensitively, and for each account the e-mail is tested
        // before the user name.
        for (DemoAccount const& l_Account : qAsConst(m_Accounts))
        {
            if (SameEmail(l_Account.Email, l_New.Email))
                return Error(2, QStringLiteral("E-mail address already in use"));
            if (l_Account.UserName.compare(l_New.UserName, Qt::CaseInsensitive) == 0)
                return Error(6, QStringLiteral("User name already in use"));
        }
        m_Accounts << l_New;
        // An empty object means success; the new account has no authenticator code.
        return QJsonObject();
    }
}
