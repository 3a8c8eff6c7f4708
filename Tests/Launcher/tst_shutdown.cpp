#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class ShutdownTest : public QObject
{
    Q_OBJECT

private slots:
    /// Closing the launcher while plug-in workers run ends the process cleanly, with every
    /// line logged so far in "Launcher.log", the editions it loaded among them.
    void ClosingJoinsWorkersAndKeepsTheLastLines()
    {
        QTemporaryDir l_Home;
        QVERIFY(QFile::link(qEnvironmentVariable("KESTAVORN_TEST_PLUGIN_DIR") + QStringLiteral("/Apps"),
                            l_Home.filePath(QStringLiteral("Apps"))));
        QProcessEnvironment l_Env = QProcessEnvironment::systemEnvironment();
        l_Env.insert(QStringLiteral("KESTAVORN_HOME"), l_Home.path());
        l_Env.insert(QStringLiteral("KESTAVORN_INSTANCE_KEY"),
                     QStringLiteral("KestavornShutdownTest-%1").arg(QCoreApplication::applicationPid()));

        QProcess l_Launcher;
        l_Launcher.setProcessEnvironment(l_Env);
        l_Launcher.start(QCoreApplication::applicationDirPath() + QStringLiteral("/kestavorn_shutdown_probe"), QStringList());
        QVERIFY(l_Launcher.waitForFinished(20000));
        QCOMPARE(l_Launcher.exitStatus(), QProcess::NormalExit);
        QCOMPARE(l_Launcher.exitCode(), 0);

        QFile l_Log(l_Home.filePath(QStringLiteral("Launcher.log")));
        QVERIFY(l_Log.open(QIODevice::ReadOnly));
        QByteArray l_Lines = l_Log.readAll();
        QVERIFY(l_Lines.contains("Debug: LoadEditionPlugins: loaded Play_WTLK as Wrath of the Lich King\n"));
        QVERIFY(l_Lines.contains("Debug: LoadEditionPlugins: loaded Play_Legion as Legion\n"));
        QVERIFY(l_Lines.contains("Warning: Start main part\n"));
        QVERIFY(l_Lines.endsWith("Warning: closing the launcher\n"));
    }
};

QTEST_GUILESS_MAIN(ShutdownTest)
#include "tst_shutdown.moc"
