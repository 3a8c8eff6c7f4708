#pragma once

#include <QDeadlineTimer>
#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <csignal>

#include <sys/prctl.h>

namespace Kestavorn::TestKit
{
    /// An account as the demo service announces it on its "ACCOUNT" lines.
    struct AnnouncedAccount
    {
        QString Email;
        QString Password;
        QString AuthenticatorCode; ///< empty: the account signs in without one
    };

    /// The demo service program (Tests/FakeService) as a child process on 127.0.0.1, on a port
    /// the system picks. Its port and accounts are read from what it prints, as the run command
    /// reads them. Start blocks and needs no running event loop; the service is killed when
    /// this object goes, and ends with the test program even when that one crashes.
    class DemoServiceProcess
    {
    public:
        ~DemoServiceProcess() { Stop(); }

        /// Starts p_Program with "--port 0" and p_Arguments, and waits at most p_TimeoutMs for
        /// its "PORT" line. False when it did not start or said no port in time.
        bool Start(QString const& p_Program, QStringList const& p_Arguments, int p_TimeoutMs = 30000)
        {
            m_Process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            m_Process.start(p_Program, QStringList{ QStringLiteral("--port"), QStringLiteral("0") } + p_Arguments);
            QDeadlineTimer const l_Deadline(p_TimeoutMs);
            if (!m_Process.waitForStarted(p_TimeoutMs))
                return false;
            QRegularExpression const l_PortLine(QStringLiteral("^PORT (\\d+)$"), QRegularExpression::MultilineOption);
            while (!l_PortLine.match(m_Output).hasMatch())
            {
                if (l_Deadline.hasExpired() || !m_Process.waitForReadyRead(static_cast<int>(l_Deadline.remainingTime())))
                    return false;
                m_Output += QString::fromUtf8(m_Process.readAllStandardOutput());
            }
            m_Port = l_PortLine.match(m_Output).captured(1);
            return true;
        }

        void Stop()
        {
            if (m_Process.state() == QProcess::NotRunning)
                return;
            m_Process.kill();
            m_Process.waitForFinished(10000);
        }

        /// "http://127.0.0.1:<port>"; p_Path, when given, is appended.
        QString Url(QString const& p_Path = QString()) const { return QStringLiteral("http://127.0.0.1:") + m_Port + p_Path; }

        QList<AnnouncedAccount> Accounts() const
        {
            QList<AnnouncedAccount> l_Accounts;
            QRegularExpression const l_AccountLine(QStringLiteral("^ACCOUNT (\\S+) (\\S+)(?: authenticator code (\\S+))?$"),
                                                   QRegularExpression::MultilineOption);
            for (auto l_Match = l_AccountLine.globalMatch(m_Output); l_Match.hasNext();)
            {
                QRegularExpressionMatch const l_Account = l_Match.next();
                l_Accounts << AnnouncedAccount{ l_Account.captured(1), l_Account.captured(2), l_Account.captured(3) };
            }
            return l_Accounts;
        }

    private:
        /// The service runs until killed: a test program that dies must not leave it behind.
        class ServiceProcess : public QProcess
        {
        protected:
            void setupChildProcess() override { ::prctl(PR_SET_PDEATHSIG, SIGTERM); }
        };

        ServiceProcess m_Process;
        QString m_Output;
        QString m_Port;
    };
}
