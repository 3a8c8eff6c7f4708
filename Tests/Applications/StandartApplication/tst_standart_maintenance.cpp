/*
 * Runs one edition, or two, through maintenance passes against a fake update service and checks
 * what the player's actions mid-pass leave behind: pausing or starting the game during a download
 * or while waiting for the lock, playing during the streamed check, aborting a repair, and
 * uninstalling. Each test first builds an installed game, optionally damaged, and can make the
 * host stall a file's answer after s_Step bytes, so that the download sits mid-transfer. A
 * TaskRunner then drives the edition until a condition holds. The checks compare the files on
 * disk, the requests the host recorded, the settings and the download lock.
 */
#include "DownloadListFile.h"
#include "UpdateService.h"

#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>

using namespace Kestavorn::Launcher;
using namespace Kestavorn::TestKit;

namespace
{
    // Settings key of the edition under test; the Uninstall test writes keys under it in other
    // letter cases and expects every one of them gone.
    QString const s_Key = QStringLiteral("wow_test");
    // The file the tests damage and stall, so that a pass has exactly this one file to download.
    QString const s_Plain = QStringLiteral("Data/plain.dat");
    // Written in place of a game file; AbortRepairMidDownload reads it back to show that the
    // aborted repair left the file as it was.
    QByteArray const s_Damaged = "damaged by the test\n";
    /// A crawling file's answer sends this many bytes, then nothing, its connection kept open:
    /// the download stays in its one transfer, whose request the host has recorded, until the
    /// test acts.
    constexpr qint64 s_Step = 16 * 1024;

    // The two player actions that must pause a running download; QFETCH selects one per data row.
    enum class PauseBy
    {
        SuspendDownload,
        Start
    };
}

// Lets PauseBy serve as a QTest data column type for QTest::addColumn and QFETCH.
Q_DECLARE_METATYPE(PauseBy)

/// What the player asks of an edition while a pass runs: pause and resume, start the game,
/// abort a repair, uninstall; and two editions sharing the launcher's download lock.
class StandartMaintenanceTest : public QObject, protected UpdateFixture
{
    Q_OBJECT


    QString ServerPath(QString const& p_Path) const { return UpdateService::FilePath(s_Key, FileOf(m_Files, p_Path)); }
    // A file being downloaded is written beside its target with ".part" appended, so its size
    // shows how far the transfer has got.
    QString PartOf(QString const& p_Path) const { return m_Install + p_Path + QStringLiteral(".part"); }

    void MakeCrawl(QString const& p_Path)
    {
        // Only this file's answer stalls; every other file is served normally.
        m_Service->ContentHost.SetFault(ServerPath(p_Path), Fault::StallAfter(s_Step));
    }

    /// The installed game, p_Path damaged, known to the settings as installed.
    void PrepareInstalledGame(QString const& p_Damaged)
    {
        // QVERIFY inside a helper returns only from the helper, so a failure here shows up as a
        // test failure but does not stop the caller.
        QVERIFY(WriteGame(m_Install, m_Files));
        if (!p_Damaged.isEmpty())
        {
            // The installed copy is removed before the damaged content is written, so the file
            // holds exactly s_Damaged.
            QFile::remove(m_Install + p_Damaged);
            QVERIFY(WriteFile(m_Install + p_Damaged, s_Damaged));
        }
        MarkInstalled(s_Key, m_Install);
    }

    bool RunUntilDownloading(TaskRunner& p_Runner, QString const& p_Path)
    {
        // Ready once the part file holds s_Step bytes, which is all a stalled answer ever sends;
        // the wait gives up after 30000 ms.
        return p_Runner.RunUntil([&] { return SizeOf(PartOf(p_Path)) >= s_Step; }, 30000);
    }

    /// Runs until the download that p_Ends watches has delivered its end and the edition is at
    /// rest: nothing of the ended pass can send a request after that.
    bool RunUntilDownloadEnded(TaskRunner& p_Runner, QSignalSpy const& p_Ends)
    {
        // The && makes the settle wait start only after the end signal has arrived.
        return p_Runner.RunUntil([&] { return p_Ends.count() > 0; }, 30000) && p_Runner.RunUntilSettled();
    }

    // The repaired file must match what the host serves, with no part file left, the edition idle,
    // the lock free and no message shown.
    void VerifyFixed(TestEdition const& p_Edition, QString const& p_Path)
    {
        QCOMPARE(ReadFile(m_Install + p_Path), FileOf(m_Files, p_Path).Content);
        QCOMPARE(PartFiles(m_Install), QStringList());
        QVERIFY(!IsBusy(p_Edition));
        QVERIFY2(!FakeHost().DownloadLocked, "the download lock is released");
        QCOMPARE(FakeHost().MessagesSnapshot(), QStringList());
    }

private slots:
    // Runs before each test function and each data row, so every case starts with a fresh fixture
    // and service.
    void init() { QVERIFY(SetUpFixture(s_Key)); }
    void cleanup() { TearDownFixture(); }

    /// The fixture's game file is no program: the launch fails and says so. The pause it made
    /// first is what counts here.
    void Pause(TestEdition& p_Edition, PauseBy p_By)
    {
        // Pausing only suspends; no launch is tried and no message is expected.
        if (p_By == PauseBy::SuspendDownload)
        {
            p_Edition.SuspendDownload();
            return;
        }
        // Start returns false because the launch fails, yet it pauses the download first.
        QVERIFY(!p_Edition.Start(QStringLiteral("login"), QStringLiteral("password")));
        // The launch failure leaves exactly one message; clearing it keeps VerifyFixed's
        // empty-message check meaningful later.
        QCOMPARE(FakeHost().MessagesSnapshot().size(), 1);
        FakeHost().Messages.clear();
    }

    void PauseAndResume_data()
    {
        QTest::addColumn<PauseBy>("by");
        QTest::newRow("pause mid-file") << PauseBy::SuspendDownload;
        QTest::newRow("game started mid-file") << PauseBy::Start;
    }

    void PauseAndResume()
    {
        // Both rows damage and stall s_Plain, so the pass is caught in its one transfer.
        QFETCH(PauseBy, by);

        PrepareInstalledGame(s_Plain);
        MakeCrawl(s_Plain);

        TestEdition l_Edition;
        TaskRunner l_Runner(l_Edition);
        QVERIFY(StartEdition(l_Edition, l_Runner));
        QVERIFY(RunUntilDownloading(l_Runner, s_Plain));
        // Waits until the UI also counts the stalled bytes, so the paused byte count used after
        // the resume is not zero.
        QVERIFY(l_Runner.RunUntil([&] { return l_Edition.UISettingSnapshot().Status.DownloadedBytes >= s_Step; }));
        // The spy is created before the pause, so it also catches the end of the transfer that the
        // pause cancels.
        QSignalSpy const l_Ends(&l_Edition, &Application::OnHTTPDownloadProgressComplete);
        // Part size and request count before the pause are the baselines that the checks after the
        // pause compare against.
        qint64 const l_Part = SizeOf(PartOf(s_Plain));
        int const l_Requests = m_Service->RequestsOf(ServerPath(s_Plain)).size();

        Pause(l_Edition, by);
        QCOMPARE(l_Edition.UISettingSnapshot().Status.State, quint32(DownloadPaused));

        // Nothing of the paused pass goes on: no further request, no byte, no lock.
        QVERIFY(RunUntilDownloadEnded(l_Runner, l_Ends));
        // A paused pass must send no new request for the file and add no byte to its part file.
        QCOMPARE(m_Service->RequestsOf(ServerPath(s_Plain)).size(), l_Requests);
        QCOMPARE(SizeOf(PartOf(s_Plain)), l_Part);
        QVERIFY(!FakeHost().DownloadLocked);
        QCOMPARE(l_Edition.UISettingSnapshot().Status.State, quint32(DownloadPaused));

        // Clearing the stall lets the resumed download run to the end.
        m_Service->ContentHost.ClearFaults();
        // The host is slow to answer: until its first byte, the progress shown goes on from
        // the paused bytes, not from the start of the file.
        m_Service->ContentHost.SetFault(ServerPath(s_Plain), Fault::Delay(500), 1);
        // The progress after the resume is checked against this value, so it must not fall back to
        // zero.
        quint64 const l_PausedBytes = l_Edition.UISettingSnapshot().Status.DownloadedBytes;
        l_Edition.ResumeDownload();
        QVERIFY(l_Runner.RunUntil([&] { return l_Edition.UISettingSnapshot().Status.State == Downloading; }));
        QVERIFY(l_Edition.UISettingSnapshot().Status.DownloadedBytes >= l_PausedBytes);
        // The pass started by the resume must end, leaving the file repaired.
        QVERIFY(RunUntilPassEnds(l_Edition, l_Runner, 1));
        VerifyFixed(l_Edition, s_Plain);
        QList<RecordedRequest> const l_All = m_Service->RequestsOf(ServerPath(s_Plain));
        QVERIFY(l_All.size() > l_Requests);
        // The first request after the pause must resume from the part file: with 16384 bytes kept
        // it asks for "bytes=16384-"; with an empty part it must send no range at all.
        QByteArray const l_Range = l_Part > 0 ? "bytes=" + QByteArray::number(l_Part) + '-' : QByteArray();
        // Index l_Requests picks the first request recorded after the pause.
        QCOMPARE(l_All.at(l_Requests).Header("range"), l_Range);
    }

    void SuspendWhileWaitingForTheLock_data()
    {
        QTest::addColumn<PauseBy>("by");
        QTest::newRow("pause") << PauseBy::SuspendDownload;
        QTest::newRow("game started") << PauseBy::Start;
    }

    /// No download runs yet: the wait goes on, and the download starts as soon as the other
    /// edition is done, without a resume.
    void SuspendWhileWaitingForTheLock()
    {
        QFETCH(PauseBy, by);
        PrepareInstalledGame(s_Plain);
        // Stands for another edition holding the launcher's download lock, so this edition's pass
        // waits for it.
        FakeHost().DownloadLocked = true;

        TestEdition l_Edition;
        TaskRunner l_Runner(l_Edition);
        QVERIFY(StartEdition(l_Edition, l_Runner));
        QVERIFY(l_Runner.RunUntil([&] {
            ApplicationUISetting const l_Setting = l_Edition.UISettingSnapshot();
            return l_Setting.Status.IsBusy && l_Setting.Status.State == WaitingForOtherUpdate;
        }));

        Pause(l_Edition, by);
        // The pause does not end the wait: the state stays WaitingForOtherUpdate and the edition
        // stays busy.
        QCOMPARE(l_Edition.UISettingSnapshot().Status.State, quint32(WaitingForOtherUpdate));
        QVERIFY(IsBusy(l_Edition));
        FakeHost().DownloadLocked = false; // the other edition is done
        // The download runs once the lock is free, with no ResumeDownload call in between.
        QVERIFY(RunUntilPassEnds(l_Edition, l_Runner, 1));
        VerifyFixed(l_Edition, s_Plain);
    }

    /// Play while the streamed files are checked leaves the check going: the files it finds
    /// missing are fetched all the same.
    void PlayDuringTheStreamedCheck()
    {
        QString const l_Streamed = QStringLiteral("Stream/a.dat");
        PrepareInstalledGame(QString());
        // The streamed file is missing and the streamed list names it, so only the streamed check
        // can find it.
        QVERIFY(QFile::remove(m_Install + l_Streamed));
        QVERIFY(WriteFile(m_Install + DownloadListFile::StreamedListName, l_Streamed.toUtf8() + '\n'));

        TestEdition l_Edition;
        TaskRunner l_Runner(l_Edition);
        QVERIFY(StartEdition(l_Edition, l_Runner));
        // Holds the worker, behind the base check, until the streamed check is queued.
        std::atomic<bool> l_Release{ false };
        // Blocks the edition's worker in a busy wait on the atomic flag; the test must set it to
        // true before waiting for the pass to end, or the worker never finishes.
        l_Edition.EnqueueAsync([&l_Release] {
            while (!l_Release)
                QThread::msleep(1);
        });
        QVERIFY(l_Runner.RunUntil([&] {
            ApplicationUISetting const l_Setting = l_Edition.UISettingSnapshot();
            // Waits for the analysis to run with Play enabled, the moment when the player can
            // start the game.
            return l_Setting.Status.State == Analysing && !l_Setting.Status.IsPlayDisabled;
        }));

        Pause(l_Edition, PauseBy::Start);
        ApplicationUISetting const l_Setting = l_Edition.UISettingSnapshot();
        // Starting the game keeps the main view and Play enabled.
        QCOMPARE(l_Setting.View, quint32(Main));
        QVERIFY(!l_Setting.Status.IsPlayDisabled);
        // Frees the worker so the queued streamed check can run.
        l_Release = true;

        QVERIFY(RunUntilPassEnds(l_Edition, l_Runner, 1));
        VerifyFixed(l_Edition, l_Streamed);
        // The streamed file is the only file the pass asks the host for.
        QCOMPARE(m_Service->RequestedFiles(s_Key, m_Files), QStringList{ l_Streamed });
    }

    void AbortRepairMidDownload()
    {
        // Damage that only a full verification finds: a file flagged 32 and a streamed file.
        QString const l_Full = QStringLiteral("Data/full.dat");
        // The damaged file and the missing streamed file below are what only a full verification
        // finds.
        PrepareInstalledGame(l_Full);
        QVERIFY(QFile::remove(m_Install + QStringLiteral("Stream/a.dat")));
        MakeCrawl(l_Full);

        TestEdition l_Edition;
        TaskRunner l_Runner(l_Edition);
        QVERIFY(StartEdition(l_Edition, l_Runner));
        // The normal first pass ends without finding either problem, so it requests no file.
        QVERIFY(RunUntilPassEnds(l_Edition, l_Runner, 1));
        QCOMPARE(m_Service->RequestedFiles(s_Key, m_Files), QStringList());

        l_Edition.Repair();
        QVERIFY(RunUntilDownloading(l_Runner, l_Full));
        // During the repair, the settings mark a full verification as pending.
        QCOMPARE(FakeHost().Settings.value(s_Key + QStringLiteral(".FullVerifyPending")), QVariant(true));
        QSignalSpy const l_Ends(&l_Edition, &Application::OnHTTPDownloadProgressComplete);
        // Baseline request count for the stalled file, taken before the abort.
        int const l_Requests = m_Service->RequestsOf(ServerPath(l_Full)).size();
        l_Edition.AbortRepair();
        // The abort ends the repair pass, the second pass this edition has run.
        QVERIFY(RunUntilPassEnds(l_Edition, l_Runner, 2));
        QVERIFY(RunUntilDownloadEnded(l_Runner, l_Ends));

        // After the abort the file gets no new request.
        QCOMPARE(m_Service->RequestsOf(ServerPath(l_Full)).size(), l_Requests);
        QCOMPARE(m_Service->RequestedFiles(s_Key, m_Files), QStringList{ l_Full });
        // The abort leaves the damaged file and the missing streamed file as they were.
        QCOMPARE(ReadFile(m_Install + l_Full), s_Damaged);
        QVERIFY(!QFileInfo::exists(m_Install + QStringLiteral("Stream/a.dat")));
        // None of the three download list files may remain after the abort.
        for (QLatin1String l_List :
             { DownloadListFile::BaseListName, DownloadListFile::StreamedListName, DownloadListFile::CASCListName })
            QVERIFY2(!QFileInfo::exists(m_Install + l_List), l_List.data());
        // The pending full verification flag is removed, so the next pass is not a full
        // verification.
        QVERIFY(!FakeHost().Settings.contains(s_Key + QStringLiteral(".FullVerifyPending")));
        QVERIFY(!IsBusy(l_Edition));
        QVERIFY(!FakeHost().DownloadLocked);
    }

    void Uninstall_data()
    {
        QTest::addColumn<bool>("deleteData");
        QTest::addColumn<bool>("duringDownload");

        // Rows: keep or delete the game files, the last deleting them while a file is still
        // downloading.
        QTest::newRow("keep the files") << false << false;
        QTest::newRow("delete the files") << true << false;
        QTest::newRow("delete the files while one downloads") << true << true;
    }

    void Uninstall()
    {
        QFETCH(bool, deleteData);
        QFETCH(bool, duringDownload);

        // Only the row that uninstalls mid-download damages and stalls a file, so that row has a
        // transfer in flight.
        PrepareInstalledGame(duringDownload ? s_Plain : QString());
        if (duringDownload)
            MakeCrawl(s_Plain);
        // Beside the game: the player's own files, and a hidden file that an emptied folder
        // takes with it.
        QStringList const l_Foreign = { "WTF/Config.wtf", "Game/notes.txt", "Data/enUS/.hidden" };
        for (QString const& l_File : l_Foreign)
            QVERIFY(WriteFile(m_Install + l_File, "kept?"));
        // Keys of this edition in another letter case, plus a key of another edition that must
        // survive.
        FakeHost().Settings.insert(QStringLiteral("WOW_TEST.InstallLocale"), QStringLiteral("frFR"));
        FakeHost().Settings.insert(QStringLiteral("wow_test.FullVerifyPending"), true);
        FakeHost().Settings.insert(QStringLiteral("wow_other.Installed"), true);

        TestEdition l_Edition;
        TaskRunner l_Runner(l_Edition);
        QVERIFY(StartEdition(l_Edition, l_Runner));
        // Stays -1 unless a download was caught mid-transfer.
        qint64 l_Part = -1;
        if (duringDownload)
        {
            QVERIFY(RunUntilDownloading(l_Runner, s_Plain));
            l_Part = SizeOf(PartOf(s_Plain));
        }
        else
        {
            QVERIFY(RunUntilPassEnds(l_Edition, l_Runner, 1));
        }
        int const l_Requests = m_Service->RequestsOf(ServerPath(s_Plain)).size();
        QSignalSpy const l_Ends(&l_Edition, &Application::OnHTTPDownloadProgressComplete);

        // Uninstall succeeds and frees the download lock at once, before the runner runs again.
        QVERIFY(l_Edition.Uninstall(deleteData));
        QVERIFY2(!FakeHost().DownloadLocked, "the download lock is released");
        if (duringDownload)
            QVERIFY(RunUntilDownloadEnded(l_Runner, l_Ends));
        else
            QVERIFY(l_Runner.RunUntilSettled());

        QCOMPARE(m_Service->RequestsOf(ServerPath(s_Plain)).size(), l_Requests);
        QCOMPARE(l_Edition.UISettingSnapshot().View, quint32(InstallOrLocate));
        QVERIFY(!IsBusy(l_Edition));
        // Of this edition's settings, only ManifestBuilt remains, set to false; the other
        // edition's key is kept.
        QCOMPARE(FakeHost().Settings.keys(), (QStringList{ "wow_other.Installed", "wow_test.ManifestBuilt" }));
        QCOMPARE(FakeHost().Settings.value(QStringLiteral("wow_test.ManifestBuilt")), QVariant(false));
        QCOMPARE(FakeHost().MessagesSnapshot(), QStringList());

        for (EditionFile const& l_File : m_Files)
        {
            // Each game file, except other-language files and the file that was still downloading,
            // is present exactly when the files were kept.
            if (!l_File.IsOtherLanguage() && !(duringDownload && l_File.Path == s_Plain))
                QVERIFY2(QFileInfo::exists(m_Install + l_File.Path) != deleteData, qPrintable(l_File.Path));
        }
        // The install folder itself is kept in every row.
        QVERIFY(QFileInfo(m_Install).isDir());
        // Deleting the game files empties the folder, which takes its hidden file with it.
        QCOMPARE(QFileInfo::exists(m_Install + QStringLiteral("Data/enUS/.hidden")), !deleteData);
        QCOMPARE(QFileInfo::exists(m_Install + QStringLiteral("Stream")), !deleteData);
        // The player's own files are kept even when the game files are deleted.
        QVERIFY(QFileInfo::exists(m_Install + QStringLiteral("WTF/Config.wtf")));
        QVERIFY(QFileInfo::exists(m_Install + QStringLiteral("Game/notes.txt")));
        if (duringDownload)
            QCOMPARE(SizeOf(PartOf(s_Plain)), l_Part);
    }

    void TwoEditionsTakeTurns()
    {
        // Every answer of either edition comes late, so that unserialised downloads would
        // overlap.
        QString const l_OtherKey = QStringLiteral("wow_two");
        // Serves the same files under a second key, so the two editions download the same content.
        m_Service->Serve(l_OtherKey, m_Files);
        for (EditionFile const& l_File : m_Files)
        {
            for (QString const& l_Key : { s_Key, l_OtherKey })
            {
                // Files with bit 64 set in Flags come from the update host, the others from the
                // content host; each edition's path gets the 30 ms delay.
                FakeHttpServer& l_Host = (l_File.Flags & 64) ? m_Service->UpdateHost : m_Service->ContentHost;
                l_Host.SetFault(UpdateService::FilePath(l_Key, l_File), Fault::Delay(30));
            }
        }
        // The second edition installs in its own folder under the fixture root.
        QString const l_OtherInstall = m_Root->path() + QStringLiteral("/two/");
        QVERIFY(QDir().mkpath(l_OtherInstall));

        TestEdition l_First;
        TestEdition l_Second(l_OtherKey, QStringLiteral("Second Edition"));
        TaskRunner l_FirstRunner(l_First);
        TaskRunner l_SecondRunner(l_Second);
        QVERIFY(StartEdition(l_First, l_FirstRunner));
        QVERIFY(StartEdition(l_Second, l_SecondRunner));
        l_First.Install(m_Install, false);
        l_Second.Install(l_OtherInstall, false);

        auto const l_Downloading = [](TestEdition const& p_Edition) {
            ApplicationUISetting const l_Setting = p_Edition.UISettingSnapshot();
            return l_Setting.Status.IsBusy && l_Setting.Status.State == Downloading;
        };
        auto const l_Waiting = [](TestEdition const& p_Edition) {
            ApplicationUISetting const l_Setting = p_Edition.UISettingSnapshot();
            return l_Setting.Status.IsBusy && l_Setting.Status.State == WaitingForOtherUpdate;
        };
        bool l_OneWaitedForTheOther = false;
        QDeadlineTimer const l_Deadline(60000);
        // Ticks both runners in turn until each edition has handed over once, giving up after 60
        // seconds.
        while ((l_First.HandOvers == 0 || l_Second.HandOvers == 0) && !l_Deadline.hasExpired())
        {
            l_FirstRunner.Tick();
            l_SecondRunner.Tick();
            // Checked on every tick: the lock must keep the two editions from being in Downloading
            // at the same time.
            QVERIFY2(!(l_Downloading(l_First) && l_Downloading(l_Second)), "both editions download at once");
            // Records that, at least once, one edition downloaded while the other waited for the
            // lock.
            l_OneWaitedForTheOther |=
                (l_Downloading(l_First) && l_Waiting(l_Second)) || (l_Downloading(l_Second) && l_Waiting(l_First));
            QThread::msleep(1);
        }
        // Each edition handed over exactly once, so neither ran a second pass.
        QCOMPARE(l_First.HandOvers.load(), 1);
        QCOMPARE(l_Second.HandOvers.load(), 1);
        QVERIFY(l_OneWaitedForTheOther);
        QVERIFY(!FakeHost().DownloadLocked);
        for (EditionFile const& l_File : m_Files)
        {
            // Other-language files are skipped, as in the Uninstall check.
            if (l_File.IsOtherLanguage())
                continue;
            // Both installs end up with the served content of every remaining file.
            QVERIFY2(ReadFile(m_Install + l_File.Path) == l_File.Content, qPrintable(l_File.Path));
            QVERIFY2(ReadFile(l_OtherInstall + l_File.Path) == l_File.Content, qPrintable(l_File.Path));
        }
    }
};

// Supplies main with a QCoreApplication; the moc include is needed because the Q_OBJECT class is
// declared in this file.
QTEST_GUILESS_MAIN(StandartMaintenanceTest)
#include "tst_standart_maintenance.moc"
