#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>

#include <cstdio>

namespace Kestavorn::TestKit
{
    class FakeHttpServer;

    /// One account of the demo service; an empty code means no authenticator.
    struct DemoAccount
    {
        QString Email;
        QString Password;
        QString UserName;
        QString AuthenticatorCode;
    };

    /// The demo service's accounts and the tokens it issued, for the local service only:
    /// answers "Authentificate", "GetTokenInfo" and "CreateAccountLauncher" as the web API
    /// does. The handlers run on the server's thread; the state is guarded here.
    class DemoAccounts
    {
    public:
        /// The two built-in accounts: one signs in with its password alone, the other also
        /// asks for its authenticator code. The one place that names them.
        static QList<DemoAccount> BuiltIn();

        /// Registers the three methods on the server.
        void Serve(FakeHttpServer& p_Server);
        /// One "ACCOUNT" line per built-in account, for the run command to show.
        static void Print(std::FILE* p_Out);

        QJsonObject Authentificate(QJsonArray const& p_Params);
        QJsonObject GetTokenInfo(QJsonArray const& p_Params);
        QJsonObject CreateAccountLauncher(QJsonArray const& p_Params);

    private:
        QMutex m_Mutex;
        QList<DemoAccount> m_Accounts = BuiltIn();
        QSet<QString> m_IssuedTokens;
    };
}
