/*
 * Runs the launcher as a separate process against a FakeHttpServer and checks how it ends. Each
 * test serves the calls that lead to the main window and writes a remembered sign-in into a
 * temporary home folder. It then points the child at both through environment variables, with an
 * instance key that differs per run. One test lets a probe program end by itself, then reads its
 * log and looks for leftover settings files. The other starts the staged launcher while a
 * SlowEdition download is throttled, sends it end signals, and checks the exit code, the download
 * list, the saved geometry and the log.
 */
#include "FakeHttpServer.h"
#include "GuardKeys.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

using Kestavorn::TestKit::FakeHttpServer;
using Kestavorn::TestKit::Fault;

namespace
{
    // The only token the served GetTokenInfo accepts; the log is also searched for it to show it
    // was never written there.
    QString const s_Token = QStringLiteral("shutdown-test-token");

    /// The road to the main window: a remembered sign-in that the service accepts, and a
    /// self-update that finds nothing to update.
    void ServeTheRoadToTheMainWindow(FakeHttpServer& p_Server)
    {
        // The first parameter, compared as a string, gets TimeLeft -1 when it is the remembered
        // token and 0 for any other.
        p_Server.SetRpcHandler(QStringLiteral("GetTokenInfo"), [](QJsonArray const& p_Params) {
            int const l_TimeLeft = p_Params.at(0).toString() == s_Token ? -1 : 0;
            return QJsonValue(QJsonObject{ { QStringLiteral("TimeLeft"), l_TimeLeft } });
        });
        // Both base lists are empty, so the self-update finds nothing to fetch.
        p_Server.SetFile(QStringLiteral("/update/launcher/info_second.json"),
                         R"({"content": {"base_mac": [], "base_mac_sierra": []}})");
    }

    // Writes Launcher.ini in p_Home so the launcher starts with a remembered token; p_More adds
    // further keys to the same file, such as an edition's install settings.
    void RememberSignIn(QString const& p_Home, QVariantMap const& p_More = {})
    {
        QSettings l_Settings(QDir(p_Home).filePath(QStringLiteral("Launcher.ini")), QSettings::IniFormat);
        l_Settings.setValue(QStringLiteral("RemindAuth"), true);
        l_Settings.setValue(QStringLiteral("LastToken"), s_Token);
        for (auto l_Value = p_More.cbegin(); l_Value != p_More.cend(); ++l_Value)
            l_Settings.setValue(l_Value.key(), l_Value.value());
    }

    /// An edition whose pass is many small streamed files, then a large one that the content
    /// host sends so slowly that it would take minutes more: the shipped Wrath of the Lich King
    /// plug-in installs it into a folder where nothing is yet.
    struct SlowEdition
    {
        // Indexes 0 to 299 are the small files and index 300 is the large one, so the manifest
        // lists 301 entries with the large one last.
        static constexpr int SmallFiles = 300;
        static constexpr int LargeBytes = 16 * 1024 * 1024;
        // At 128 KiB a second the 16 MiB file takes 128 seconds to arrive.
        static constexpr qint64 LargeBytesPerSecond = 128 * 1024;
        QString const Key = QStringLiteral("wow_wtlk");
        QString const Large = QStringLiteral("Stream/large.dat");
        // Filled by Serve with every listed path, in manifest order; NotInPlace checks them
        // against the install folder.
        QStringList Streamed;

        void Serve(FakeHttpServer& p_Server)
        {
            QJsonArray l_Entries;
            for (int l_Index = 0; l_Index <= SmallFiles; ++l_Index)
            {
                bool const l_IsLarge = l_Index == SmallFiles;
                // The path is relative to the install folder, and the large file is also the one
                // whose .part the test watches.
                QString const l_Path = l_IsLarge ? Large : QStringLiteral("Stream/small-%1.dat").arg(l_Index);
                // A small file's content is its own path repeated 64 times: "Stream/small-7.dat"
                // has 18 characters, so it serves 1152 bytes. The md5 in the manifest is the
                // upper-case hex of exactly the bytes served.
                QByteArray const l_Content = l_IsLarge ? QByteArray(LargeBytes, 'L') : l_Path.toUtf8().repeated(64);
                QString const l_Location = QStringLiteral("files/") + l_Path;
                l_Entries.append(QJsonObject{
                    { QStringLiteral("path"), l_Path },
                    { QStringLiteral("location"), l_Location },
                    { QStringLiteral("md5"),
                      QString::fromLatin1(
                          QCryptographicHash::hash(l_Content, QCryptographicHash::Md5).toHex().toUpper()) },
                    { QStringLiteral("flags"), 0 } });
                // Files are served under the edition key followed by the manifest's location, e.g.
                // /wow_wtlk/files/Stream/small-0.dat.
                QString const l_Served = QLatin1Char('/') + Key + QLatin1Char('/') + l_Location;
                p_Server.SetFile(l_Served, l_Content);
                // Only the large file is throttled, so the small ones arrive quickly and the test
                // can wait for the large one to begin.
                if (l_IsLarge)
                    p_Server.SetFault(l_Served, Fault::Throttle(LargeBytesPerSecond));
                Streamed << l_Path;
            }
            QJsonObject const l_Manifest{
                { QStringLiteral("build_str"), QStringLiteral("1.0") },
                { QStringLiteral("available_locales"),
                  QJsonArray{ QJsonObject{ { QStringLiteral("tag"), QStringLiteral("enUS") },
                                           { QStringLiteral("name"), QStringLiteral("English") } } } },
                { QStringLiteral("content"), QJsonObject{ { QStringLiteral("base_mac"), QJsonArray() } } },
                { QStringLiteral("streamed_content"), l_Entries }
            };
            // version.json names build b1, whose info.json holds the manifest.
            p_Server.SetFile(QStringLiteral("/update/") + Key + QStringLiteral("/version.json"), R"({"build":"b1"})");
            p_Server.SetFile(QStringLiteral("/update/") + Key + QStringLiteral("/builds/b1/info.json"),
                             QJsonDocument(l_Manifest).toJson());
            // cdns.info points the content host back at this same server's port.
            p_Server.SetFile(QStringLiteral("/update/cdns.info"), "127.0.0.1:" + QByteArray::number(p_Server.Port()));
        }

        /// The settings of an edition installed into p_Install whose files were never checked.
        QVariantMap InstalledInto(QString const& p_Install) const
        {
            // InstallFolder is stored with a trailing slash.
            return { { Key + QStringLiteral(".Installed"), true },
                     { Key + QStringLiteral(".InstallFolder"), p_Install + QLatin1Char('/') },
                     { Key + QStringLiteral(".InstallLocale"), QStringLiteral("enUS") } };
        }

        // Lists the streamed paths whose final file is absent; a .part file beside it does not
        // count as in place.
        QStringList NotInPlace(QString const& p_Install) const
        {
            QStringList l_Missing;
            for (QString const& l_Path : Streamed)
            {
                if (!QFileInfo::exists(QDir(p_Install).filePath(l_Path)))
                    l_Missing << l_Path;
            }
            return l_Missing;
        }
    };

    // An unreadable list gives a marker entry, so a comparison fails with a visible value instead
    // of matching an empty list.
    QStringList ListedIn(QString const& p_List)
    {
        QFile l_File(p_List);
        if (!l_File.open(QIODevice::ReadOnly))
            return { QStringLiteral("<unreadable>") };
        return QString::fromUtf8(l_File.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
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
        // The plug-in folder is linked into the home, not copied.
        QVERIFY(QFile::link(qEnvironmentVariable("KESTAVORN_TEST_PLUGIN_DIR") + QStringLiteral("/Apps"),
                            l_Home.filePath(QStringLiteral("Apps"))));
        QTemporaryDir l_Temporary;
        QProcessEnvironment l_Env = QProcessEnvironment::systemEnvironment();
        // A private TMPDIR, so leftover settings files can be looked for after the run.
        l_Env.insert(QStringLiteral("TMPDIR"), l_Temporary.path());
        l_Env.insert(QStringLiteral("KESTAVORN_HOME"), l_Home.path());
        // The key carries this test process's id, so concurrent runs do not share an instance.
        l_Env.insert(QStringLiteral("KESTAVORN_INSTANCE_KEY"),
                     QStringLiteral("KestavornShutdownTest-%1").arg(QCoreApplication::applicationPid()));
        l_Env.insert(QStringLiteral("KESTAVORN_API_URL"), l_Server.Url(QStringLiteral("/api")).toString());
        l_Env.insert(QStringLiteral("KESTAVORN_UPDATE_URL"), l_Server.Url(QStringLiteral("/update")).toString());

        QProcess l_Launcher;
        l_Launcher.setProcessEnvironment(l_Env);
        // Starts a probe program from beside the test binary, not the staged launcher; it gets no
        // signal and must end by itself within a minute.
        l_Launcher.start(QCoreApplication::applicationDirPath() + QStringLiteral("/kestavorn_shutdown_probe"), QStringList());
        // On a timeout the log is printed before failing, since it is the only trace of where the
        // child stopped.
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
        // The closing line must be the last one in the file, so nothing was logged after it.
        QVERIFY(l_Lines.endsWith("Warning: closing the launcher\n"));
        // No settings file is left in the private TMPDIR, and no hidden .Launcher.ini file in the
        // home.
        QCOMPARE(QDir(l_Temporary.path()).entryList({ QStringLiteral("kestavorn-settings-*") }, QDir::AllEntries),
                 QStringList());
        QCOMPARE(QDir(l_Home.path()).entryList({ QStringLiteral(".Launcher.ini*") }, QDir::AllEntries | QDir::Hidden),
                 QStringList());
    }

    /// The system's end signals end the real launcher as its Quit entry does, during a pass:
    /// the main window closes with its geometry saved, the lines of the files already in place
    /// leave the download list, and the end does not wait for the pass (the large file alone
    /// would take minutes more). A second signal during that end ends the process at once.
    void EndSignalsEndTheLauncherAsQuitDoes_data()
    {
        QTest::addColumn<QList<int>>("endSignals");
        QTest::newRow("SIGTERM") << QList<int>{ SIGTERM };
        QTest::newRow("SIGINT") << QList<int>{ SIGINT };
        QTest::newRow("SIGHUP") << QList<int>{ SIGHUP };
        QTest::newRow("a second signal during the end") << QList<int>{ SIGINT, SIGTERM };
    }

    void EndSignalsEndTheLauncherAsQuitDoes()
    {
        QFETCH(QList<int>, endSignals);

        FakeHttpServer l_Server;
        QVERIFY(l_Server.Start());
        ServeTheRoadToTheMainWindow(l_Server);
        SlowEdition l_Edition;
        l_Edition.Serve(l_Server);
        QTemporaryDir l_Root;
        QDir const l_Folders(l_Root.path());
        // Each row builds its own tree: home with its Apps folder, the install target, and private
        // temporary and runtime folders.
        for (char const* l_Folder : { "home/Apps", "install", "tmp", "runtime" })
            QVERIFY(l_Folders.mkpath(QString::fromLatin1(l_Folder)));
        QString const l_Home = l_Folders.filePath(QStringLiteral("home"));
        QString const l_Install = l_Folders.filePath(QStringLiteral("install"));
        QString const l_Temporary = l_Folders.filePath(QStringLiteral("tmp"));
        QString const l_Stage = qEnvironmentVariable("KESTAVORN_STAGE_DIR");
        // Only the Wrath of the Lich King plug-in is installed, linked from the staged build.
        QVERIFY(QFile::link(l_Stage + QStringLiteral("/Apps/libPlay_WTLK.so"),
                            l_Home + QStringLiteral("/Apps/libPlay_WTLK.so")));
        // Owner-only access on the folder that becomes XDG_RUNTIME_DIR.
        QVERIFY(QFile::setPermissions(l_Folders.filePath(QStringLiteral("runtime")),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        RememberSignIn(l_Home, l_Edition.InstalledInto(l_Install));
        // The data tag, with its spaces removed, makes the key differ per row, so the rows do not
        // share an instance key.
        QString const l_Key = QStringLiteral("KestavornEndSignalsTest-%1-%2")
                                  .arg(QCoreApplication::applicationPid())
                                  .arg(QString::fromLatin1(QTest::currentDataTag()).remove(QLatin1Char(' ')));

        QProcessEnvironment l_Env = QProcessEnvironment::systemEnvironment();
        l_Env.insert(QStringLiteral("TMPDIR"), l_Temporary);
        l_Env.insert(QStringLiteral("XDG_RUNTIME_DIR"), l_Folders.filePath(QStringLiteral("runtime")));
        l_Env.insert(QStringLiteral("KESTAVORN_HOME"), l_Home);
        l_Env.insert(QStringLiteral("KESTAVORN_INSTANCE_KEY"), l_Key);
        l_Env.insert(QStringLiteral("KESTAVORN_API_URL"), l_Server.Url(QStringLiteral("/api")).toString());
        l_Env.insert(QStringLiteral("KESTAVORN_UPDATE_URL"), l_Server.Url(QStringLiteral("/update")).toString());
        QProcess l_Launcher;
        l_Launcher.setProcessEnvironment(l_Env);
        // The child's error output goes straight to the test's own.
        l_Launcher.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        l_Launcher.start(l_Stage + QStringLiteral("/KestavornLauncher"), QStringList());
        QVERIFY(l_Launcher.waitForStarted());
        // Runs on every exit from the test, failures included: it kills a launcher still running,
        // then removes what DropGuardLeftBehind finds for this key.
        auto const l_Cleanup = qScopeGuard([&] {
            if (l_Launcher.state() != QProcess::NotRunning)
            {
                l_Launcher.kill();
                l_Launcher.waitForFinished();
            }
            Kestavorn::TestKit::DropGuardLeftBehind(l_Key, l_Temporary);
        });

        // Every small file is in place, and the large one has begun.
        QString const l_LargePart = QDir(l_Install).filePath(l_Edition.Large + QStringLiteral(".part"));
        // The wait also stops if the launcher dies, so the next check fails at once instead of
        // after three minutes.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(l_LargePart).size() > 0 || l_Launcher.state() == QProcess::NotRunning,
                                 180000);
        QCOMPARE(l_Launcher.state(), QProcess::Running);
        // At this point only the large file is missing, which the download list is later compared
        // against.
        QCOMPARE(l_Edition.NotInPlace(l_Install), QStringList{ l_Edition.Large });

        // The signals are sent with POSIX kill to the child's own process id.
        pid_t const l_Pid = static_cast<pid_t>(l_Launcher.processId());
        bool const l_Twice = endSignals.size() > 1;
        // Held stopped, the launcher takes both signals one right after the other.
        if (l_Twice)
            QCOMPARE(::kill(l_Pid, SIGSTOP), 0);
        for (int const l_Signal : endSignals)
            QCOMPARE(::kill(l_Pid, l_Signal), 0);
        if (l_Twice)
            QCOMPARE(::kill(l_Pid, SIGCONT), 0);
        // The time from the signals to the end is printed, not checked; the wait below bounds it.
        QElapsedTimer l_Ending;
        l_Ending.start();
        // Far less than what is left of the pass: the end did not wait for it.
        QVERIFY(l_Launcher.waitForFinished(60000));
        qInfo("ended %lld ms after the signal", l_Ending.elapsed());

        QCOMPARE(l_Launcher.exitStatus(), QProcess::NormalExit);
        // With two signals the second ends the process at once, so the list, geometry and log are
        // not checked.
        if (l_Twice)
        {
            // The exit code is 128 plus the number of a signal, and either of the two signals is
            // accepted.
            QVERIFY2(l_Launcher.exitCode() == 128 + SIGINT || l_Launcher.exitCode() == 128 + SIGTERM,
                     qPrintable(QString::number(l_Launcher.exitCode())));
            return;
        }
        QCOMPARE(l_Launcher.exitCode(), 0);
        QCOMPARE(ListedIn(QDir(l_Install).filePath(QStringLiteral("ToDownload.db"))), l_Edition.NotInPlace(l_Install));
        QSettings const l_Settings(QDir(l_Home).filePath(QStringLiteral("Launcher.ini")), QSettings::IniFormat);
        // The main window's geometry was saved when it closed.
        QVERIFY(!l_Settings.value(QStringLiteral("MainWindowGeometry")).toString().isEmpty());
        QFile l_Log(QDir(l_Home).filePath(QStringLiteral("Launcher.log")));
        QVERIFY(l_Log.open(QIODevice::ReadOnly));
        // The log names the first signal sent, by its number.
        QVERIFY(l_Log.readAll().contains("Ending on the system's signal " + QByteArray::number(endSignals.front())));
    }
};

// No widgets are built here: the launcher runs in its own process.
QTEST_GUILESS_MAIN(ShutdownTest)
#include "tst_shutdown.moc"
