#include "FakeHttpServer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using Kestavorn::TestKit::FakeHttpServer;

namespace
{
    QString const s_Token = QStringLiteral("shutdown-test-token");

    /// The road to the main window: a remembered sign-in that the service accepts, and a
    /// self-update that finds nothing to update.
    void ServeTheRoadToTheMainWindow(FakeHttpServer& p_Server)
    {
        p_Server.SetRpcHandler(QStringLiteral("GetTokenInfo"), [](QJsonArray const& p_Params) {
            int const l_TimeLeft = p_Params.at(0).toString() == s_Token ? -1 : 0;
            return QJsonValue(QJsonObject{ { QStringLiteral("TimeLeft"), l_TimeLeft } });
        });
        p_Server.SetFile(QStringLiteral("/update/launcher/info_second.json"),
                         R"({"content": {"base_mac": [], "base_mac_sierra": []}})");
    }

    void RememberSignIn(QString const& p_Home)
    {
        QSettings l_Settings(QDir(p_Home).filePath(QStringLiteral("Launcher.ini")), QSettings::IniFormat);
        l_Settings.setValue(QStringLiteral("RemindAuth"), true);
        l_Settings.setValue(QStringLiteral("LastToken"), s_Token);
    }
}

class ShutdownTest : public QObject
{
    Q_OBJECT

private slots:
    /// Closing the launcher while plug-in workers run ends the process cleanly, with every
    /// line logged so far in "Launcher.log", the editions it loaded among them, and nothing of
    /// its settings left in the temporary folder or beside them. The start-up goes through the
    /// self-update and the token check to the main window.
    void ClosingJoinsWorkersAndKeepsTheLastLines()
    {
        FakeHttpServer l_Server;
        QVERIFY(l_Server.Start());
        ServeTheRoadToTheMainWindow(l_Server);
        QTemporaryDir l_Home;
        RememberSignIn(l_Home.path());
        QVERIFY(QFile::link(qEnvironmentVariable("KESTAVORN_TEST_PLUGIN_DIR") + QStringLiteral("/Apps"),
                            l_Home.filePath(QStringLiteral("Apps"))));
        QTemporaryDir l_Temporary;
        QProcessEnvironment l_Env = QProcessEnvironment::systemEnvironment();
        l_Env.insert(QStringLiteral("TMPDIR"), l_Temporary.path());
        l_Env.insert(QStringLiteral("KESTAVORN_HOME"), l_Home.path());
        l_Env.insert(QStringLiteral("KESTAVORN_INSTANCE_KEY"),
                     QStringLiteral("KestavornShutdownTest-%1").arg(QCoreApplication::applicationPid()));
        l_Env.insert(QStringLiteral("KESTAVORN_API_URL"), l_Server.Url(QStringLiteral("/api")).toString());
        l_Env.insert(QStringLiteral("KESTAVORN_UPDATE_URL"), l_Server.Url(QStringLiteral("/update")).toString());

        QProcess l_Launcher;
        l_Launcher.setProcessEnvironment(l_Env);
        l_Launcher.start(QCoreApplication::applicationDirPath() + QStringLiteral("/kestavorn_shutdown_probe"), QStringList());
        if (!l_Launcher.waitForFinished(60000))
        {
            QFile l_Log(l_Home.filePath(QStringLiteral("Launcher.log")));
            if (l_Log.open(QIODevice::ReadOnly))
                qWarning().noquote() << "the launcher did not end; its log:\n" << l_Log.readAll();
            QFAIL("the launcher did not end");
        }
        QCOMPARE(l_Launcher.exitStatus(), QProcess::NormalExit);
        QCOMPARE(l_Launcher.exitCode(), 0);

        QFile l_Log(l_Home.filePath(QStringLiteral("Launcher.log")));
        QVERIFY(l_Log.open(QIODevice::ReadOnly));
        QByteArray l_Lines = l_Log.readAll();
        QVERIFY(l_Lines.contains("Debug: LoadEditionPlugins: loaded Play_WTLK as Wrath of the Lich King\n"));
        QVERIFY(l_Lines.contains("Debug: LoadEditionPlugins: loaded Play_Legion as Legion\n"));
        QVERIFY(l_Lines.contains("Warning: Start main part\n"));
        QVERIFY(l_Lines.contains("Warning: Updater Complete true << false\n"));
        QVERIFY2(!l_Lines.contains(s_Token.toUtf8()), "the token is never logged");
        QVERIFY(l_Lines.endsWith("Warning: closing the launcher\n"));
        QCOMPARE(QDir(l_Temporary.path()).entryList({ QStringLiteral("kestavorn-settings-*") }, QDir::AllEntries),
                 QStringList());
        QCOMPARE(QDir(l_Home.path()).entryList({ QStringLiteral(".Launcher.ini*") }, QDir::AllEntries | QDir::Hidden),
                 QStringList());
    }
};

QTEST_GUILESS_MAIN(ShutdownTest)
#include "tst_shutdown.moc"
