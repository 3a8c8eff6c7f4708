// The updater program as a process, in a throw-away working folder whose
// "KestavornLauncher" is a shell script that tells which launcher was started again.
#include "FileMode.h"
#include "ManifestFiles.h"
#include "Platform.h"
#include "SingleInstanceGuard.h"
#include "UpdaterHandOver.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace Kestavorn::Launcher;
using Kestavorn::TestKit::ManifestEntryOf;
using Kestavorn::TestKit::ManifestMd5;

namespace
{
    QByteArray LauncherScript(QByteArray const& p_Name)
    {
        // The name is written relative to the script's current folder, and the tests read
        // "restarted.txt" back from the temporary working folder.
        return "#!/bin/sh\necho " + p_Name + " > restarted.txt\n";
    }

    QString UpdaterProgram()
    {
        // If the variable is unset, this becomes "/KestavornUpdater"; initTestCase then fails on
        // the executable check before any test runs.
        return qEnvironmentVariable("KESTAVORN_STAGE_DIR") + QStringLiteral("/KestavornUpdater");
    }
}

class UpdaterProgramTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_Folder;

    // Valid only between init and cleanup, while m_Folder holds a folder.
    QString Path(QString const& p_Name) const { return m_Folder->filePath(p_Name); }

    void Write(QString const& p_Name, QByteArray const& p_Content, bool p_Executable = false)
    {
        QVERIFY(QDir().mkpath(QFileInfo(Path(p_Name)).absolutePath()));
        QFile l_File(Path(p_Name));
        QVERIFY(l_File.open(QIODevice::WriteOnly | QIODevice::Truncate));
        l_File.write(p_Content);
        l_File.close();
        // Gives 0644 (owner read and write, group and others read); with p_Executable the three
        // execute bits are added, giving the 0755 that PutsFilesInPlaceAndRestarts checks.
        QFileDevice::Permissions l_Mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                          | QFileDevice::ReadOther;
        if (p_Executable)
            l_Mode |= QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
        QVERIFY(l_File.setPermissions(l_Mode));
    }

    QByteArray Read(QString const& p_Name) const
    {
        QFile l_File(Path(p_Name));
        // A missing file reads as empty, so the timed comparisons below can poll before the
        // restarted script has written anything.
        return l_File.open(QIODevice::ReadOnly) ? l_File.readAll() : QByteArray();
    }

    /// The old launcher in place and a new one staged (not executable, as downloaded), with
    /// a staged translation in a folder that does not exist yet.
    void StageUpdate()
    {
        Write(QStringLiteral("KestavornLauncher"), LauncherScript("old"), true);
        // Left without execute bits so that only the manifest's EXE mark can make the installed
        // launcher executable.
        Write(QStringLiteral("updating/KestavornLauncher"), LauncherScript("new"));
        Write(QStringLiteral("updating/Locales/locale_enUS.qm"), "new translation");
    }

    QProcess* StartUpdater()
    {
        // Parented to the test object, so each process stays alive past its test function and is
        // freed with the test object.
        auto* l_Updater = new QProcess(this);
        l_Updater->setWorkingDirectory(m_Folder->path());
        // The only argument is the manifest's name, resolved against the working folder set just
        // above.
        l_Updater->start(UpdaterProgram(), { QStringLiteral("UpdateManifest.txt") });
        return l_Updater;
    }

private slots:
    void initTestCase()
    {
        // The updater waits for the launcher by its single-instance guard: a key of our own.
        qputenv("KESTAVORN_INSTANCE_KEY", "tst_updaterprogram-" + QByteArray::number(QCoreApplication::applicationPid()));
        QVERIFY(QFileInfo(UpdaterProgram()).isExecutable());
    }

    void init()
    {
        // Each test gets a fresh folder; cleanup resets it, which removes the folder and
        // everything in it.
        m_Folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_Folder->isValid());
    }

    void cleanup()
    {
        m_Folder.reset();
    }

    /// Files in place, the executable one 0755, the staging folder gone, the new launcher run.
    void PutsFilesInPlaceAndRestarts()
    {
        StageUpdate();
        // Each line reads destination|staged source, with an optional third field "EXE" that asks
        // for the executable mode.
        Write(QStringLiteral("UpdateManifest.txt"), "KestavornLauncher|updating/KestavornLauncher|EXE\n"
                                                     "Locales/locale_enUS.qm|updating/Locales/locale_enUS.qm\n");
        QProcess* const l_Updater = StartUpdater();
        QVERIFY(l_Updater->waitForFinished(30000));
        QCOMPARE(l_Updater->exitCode(), 0);

        QCOMPARE(Read(QStringLiteral("KestavornLauncher")), LauncherScript("new"));
        QCOMPARE(Kestavorn::Platform::FileMode(Path(QStringLiteral("KestavornLauncher"))), std::optional<unsigned>(0755u));
        QCOMPARE(Read(QStringLiteral("Locales/locale_enUS.qm")), QByteArray("new translation"));
        QVERIFY(!QFileInfo(Path(QStringLiteral("Locales/locale_enUS.qm"))).isExecutable());
        QVERIFY(!QFileInfo::exists(Path(QStringLiteral("updating"))));
        // The restart is polled for up to 20 s, because the script may write its file after the
        // updater has already exited.
        QTRY_COMPARE_WITH_TIMEOUT(Read(QStringLiteral("restarted.txt")), QByteArray("new\n"), 20000);
        QVERIFY(Read(QStringLiteral("Updater.log")).contains("updated "));
    }

    /// The log's name is the updater's own: a link there is replaced by a new log, and what it
    /// leads to keeps its bytes.
    void LogNeverWrittenThroughALink()
    {
        QTemporaryDir l_Elsewhere;
        QString const l_Target = l_Elsewhere.filePath(QStringLiteral("someone's file"));
        QFile l_Other(l_Target);
        QVERIFY(l_Other.open(QIODevice::WriteOnly));
        l_Other.write("someone's file\n");
        l_Other.close();
        // Updater.log starts as a link to a file in another temporary folder; after the run, that
        // file must hold its original bytes.
        QVERIFY(QFile::link(l_Target, Path(QStringLiteral("Updater.log"))));
        Write(QStringLiteral("KestavornLauncher"), LauncherScript("old"), true);

        QProcess* const l_Updater = StartUpdater(); // no hand-over file: logged, the launcher started as it is
        QVERIFY(l_Updater->waitForFinished(30000));
        QTRY_COMPARE_WITH_TIMEOUT(Read(QStringLiteral("restarted.txt")), QByteArray("old\n"), 20000);

        QVERIFY(!QFileInfo(Path(QStringLiteral("Updater.log"))).isSymLink());
        // With no manifest in the folder, the log must name the unreadable file instead of moving
        // anything.
        QVERIFY(Read(QStringLiteral("Updater.log")).contains("UpdateManifest.txt cannot be read"));
        // Reopened through its own path, the target shows whether the updater wrote through the
        // link.
        QVERIFY(l_Other.open(QIODevice::ReadOnly));
        QCOMPARE(l_Other.readAll(), QByteArray("someone's file\n"));
    }

    void RefusesUnsafeLines_data()
    {
        QTest::addColumn<QByteArray>("line");
        // Each row breaks one rule: a ".." segment, an absolute path, a source outside "updating",
        // a mark other than EXE, and a destination that passes through the "outside" link made in
        // the test.
        QTest::newRow("parent segment") << QByteArray("../escaped|updating/../escaped");
        QTest::newRow("absolute") << QByteArray("/tmp/escaped|updating//tmp/escaped");
        QTest::newRow("staged elsewhere") << QByteArray("KestavornLauncher|Locales/locale_enUS.qm");
        QTest::newRow("unknown mark") << QByteArray("KestavornLauncher|updating/KestavornLauncher|SUID");
        QTest::newRow("link out of the folder") << QByteArray("outside/escaped|updating/outside/escaped");
    }

    /// One bad line refuses the whole update: nothing moves, and the old launcher starts again.
    void RefusesUnsafeLines()
    {
        QFETCH(QByteArray, line);
        QTemporaryDir l_Outside;
        // "outside" inside the working folder is a link to a separate temporary folder; the last
        // row would write through it.
        QVERIFY(QFile::link(l_Outside.path(), Path(QStringLiteral("outside"))));
        StageUpdate();
        Write(QStringLiteral("updating/outside/escaped"), "escaped");
        // A valid line comes first, so the check at the end that "Locales" does not exist proves
        // that every line is checked before any line is moved.
        Write(QStringLiteral("UpdateManifest.txt"), "Locales/locale_enUS.qm|updating/Locales/locale_enUS.qm\n" + line + '\n');

        QProcess* const l_Updater = StartUpdater();
        QVERIFY(l_Updater->waitForFinished(30000));
        // Exit code 1 for a refused update, against 0 in the successful runs.
        QCOMPARE(l_Updater->exitCode(), 1);
        QVERIFY(l_Updater->readAllStandardError().contains("update refused"));
        QCOMPARE(Read(QStringLiteral("KestavornLauncher")), LauncherScript("old"));
        QVERIFY(!QFileInfo::exists(Path(QStringLiteral("Locales"))));
        QVERIFY(QFileInfo::exists(Path(QStringLiteral("updating/Locales/locale_enUS.qm"))));
        // An empty folder proves nothing was written through the link.
        QVERIFY(QDir(l_Outside.path()).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(Read(QStringLiteral("restarted.txt")), QByteArray("old\n"), 20000);
    }

    /// A staging folder that is a link into the working folder serves the update, then only the
    /// link goes: the folder it leads to keeps its other files.
    void StagingFolderLinkIsOnlyUnlinked()
    {
        Write(QStringLiteral("KestavornLauncher"), LauncherScript("old"), true);
        Write(QStringLiteral("stash/KestavornLauncher"), LauncherScript("new"));
        Write(QStringLiteral("stash/keep.txt"), "kept");
        // "updating" is a link to "stash"; the update reads the new launcher through it.
        QVERIFY(QFile::link(Path(QStringLiteral("stash")), Path(QStringLiteral("updating"))));
        Write(QStringLiteral("UpdateManifest.txt"), "KestavornLauncher|updating/KestavornLauncher|EXE\n");
        QProcess* const l_Updater = StartUpdater();
        QVERIFY(l_Updater->waitForFinished(30000));
        QCOMPARE(l_Updater->exitCode(), 0);

        QCOMPARE(Read(QStringLiteral("KestavornLauncher")), LauncherScript("new"));
        // Only the link must be gone; "stash" keeps its keep.txt, which is checked next.
        QVERIFY(!QFileInfo(Path(QStringLiteral("updating"))).isSymLink());
        QCOMPARE(Read(QStringLiteral("stash/keep.txt")), QByteArray("kept"));
        QTRY_COMPARE_WITH_TIMEOUT(Read(QStringLiteral("restarted.txt")), QByteArray("new\n"), 20000);
    }

    /// Nothing is replaced while the launcher still holds its single-instance guard.
    void WaitsForTheLauncherToEnd()
    {
        StageUpdate();
        Write(QStringLiteral("UpdateManifest.txt"), "KestavornLauncher|updating/KestavornLauncher|EXE\n");
        // The test holds the single-instance guard under InstanceKey(), playing a launcher that is
        // still running.
        auto l_Launcher = std::make_unique<SingleInstanceGuard>(Kestavorn::Platform::InstanceKey());
        QVERIFY(l_Launcher->TryToRun());

        QProcess* const l_Updater = StartUpdater();
        QByteArray l_Told;
        // readAllStandardError() drains what it returns, so each poll appends to l_Told; otherwise
        // a message split across two reads would never match.
        QTRY_VERIFY_WITH_TIMEOUT((l_Told += l_Updater->readAllStandardError()).contains("waiting for the launcher to end"), 20000);
        // While the guard is held, the old launcher must still be in place.
        QCOMPARE(Read(QStringLiteral("KestavornLauncher")), LauncherScript("old"));
        // Releasing the guard lets the waiting updater go on and finish.
        l_Launcher.reset();

        QVERIFY(l_Updater->waitForFinished(30000));
        QCOMPARE(l_Updater->exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(Read(QStringLiteral("restarted.txt")), QByteArray("new\n"), 20000);
    }

    void HandOverRunsTheUpdate_data()
    {
        QTest::addColumn<bool>("infoNamesUpdater");
        QTest::newRow("info file names the updater") << true;
        QTest::newRow("info file names no updater: the working folder's") << false;
    }

    /// The launcher's hand-over with the real starter: copy, detached start, update, restart.
    void HandOverRunsTheUpdate()
    {
        QFETCH(bool, infoNamesUpdater);
        StageUpdate();
        QVERIFY(QFile::copy(UpdaterProgram(), Path(QStringLiteral("KestavornUpdater"))));
        // The staged update is built from its manifest lines, the entries with their contents'
        // checksums, and the updater's own MD5, or an empty string in the row where the info file
        // names no updater.
        StagedUpdate const l_Update{ { QStringLiteral("KestavornLauncher|updating/KestavornLauncher|EXE\n"),
                                       QStringLiteral("Locales/locale_enUS.qm|updating/Locales/locale_enUS.qm\n") },
                                     { ManifestEntryOf(QStringLiteral("KestavornLauncher"), LauncherScript("new")),
                                       ManifestEntryOf(QStringLiteral("Locales/locale_enUS.qm"), "new translation") },
                                     infoNamesUpdater ? ManifestMd5(Read(QStringLiteral("KestavornUpdater"))) : QString() };

        HandOverResult const l_Result = HandOverToUpdater(m_Folder->path(), l_Update);
        QCOMPARE(l_Result.Outcome, HandOverOutcome::Started);
        QTRY_COMPARE_WITH_TIMEOUT(Read(QStringLiteral("restarted.txt")), QByteArray("new\n"), 20000);
        QCOMPARE(Read(QStringLiteral("Locales/locale_enUS.qm")), QByteArray("new translation"));
        // The hand-over leaves a copy named tmpKestavornUpdater beside the original.
        QVERIFY(QFileInfo::exists(Path(QStringLiteral("tmpKestavornUpdater"))));
    }
};

QTEST_GUILESS_MAIN(UpdaterProgramTest)
#include "tst_updaterprogram.moc"
