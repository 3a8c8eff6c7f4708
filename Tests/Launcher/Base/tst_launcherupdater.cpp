// The launcher's self-update against a local fake update host, in a throw-away working folder:
// what it downloads, what it hands over, and how each failure ends.
#include "ApplicationAsyncHttpDownloader.h"
#include "FakeHttpServer.h"
#include "RefusingPort.h"
#include "Global.h"
#include "LauncherUpdater.h"
#include "MessageRecorder.h"
#include "SpeedSampling.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

using namespace Kestavorn::Launcher;
using namespace Kestavorn::TestKit;
using Kestavorn::HostTests::MessageRecorder;

// Lets Fault values be carried in QVariant.
Q_DECLARE_METATYPE(Kestavorn::TestKit::Fault)

namespace
{
    // The updater's status texts, compared verbatim, so they must match its strings character for
    // character.
    QString const s_Searching = QStringLiteral("Recherche d'une mise à jour en cours...");
    QString const s_Current = QStringLiteral("Déjà la derniere version.");
    QString const s_Preparing = QStringLiteral("Preparation du téléchargement de la mise à jour.");
    QString const s_Downloading = QStringLiteral("Téléchargement de la mise à jour.");

    // One file the fake host serves: its relative path, its bytes, and the manifest flags written
    // into the info file.
    struct LauncherFile
    {
        QString Path;
        QByteArray Content;
        int Flags = 0;
    };

    // Upper-case hex MD5, the form written to the md5 field of each manifest entry.
    QString Md5Of(QByteArray const& p_Content)
    {
        return QString::fromLatin1(QCryptographicHash::hash(p_Content, QCryptographicHash::Md5).toHex().toUpper());
    }

    // Each entry's location is files/ plus its path, which is where Serve publishes the file below
    // /update/launcher/. All entries sit under content.base_mac_sierra.
    QByteArray InfoFile(QList<LauncherFile> const& p_Files)
    {
        QJsonArray l_Entries;
        for (LauncherFile const& l_File : p_Files)
            l_Entries.append(QJsonObject{ { QStringLiteral("location"), QStringLiteral("files/") + l_File.Path },
                                          { QStringLiteral("path"), l_File.Path },
                                          { QStringLiteral("md5"), Md5Of(l_File.Content) },
                                          { QStringLiteral("flags"), l_File.Flags } });
        QJsonObject const l_Content{ { QStringLiteral("base_mac_sierra"), l_Entries } };
        return QJsonDocument(QJsonObject{ { QStringLiteral("content"), l_Content } }).toJson();
    }

    // Flags 2, 1 and 0 give one executable, one read-only and one plain file, the three hand-over
    // cases.
    QList<LauncherFile> ThreeFiles()
    {
        return { { QStringLiteral("KestavornLauncher"), QByteArray(20000, 'L'), 2 },
                 { QStringLiteral("Locales/locale_enUS.qm"), QByteArray(30000, 'T'), 1 },
                 { QStringLiteral("Apps/libPlay_WoD.so"), QByteArray(25000, 'P'), 0 } };
    }

    /// One self-update and everything it reported.
    struct UpdateRun
    {
        // Statuses collects every status text in order, Progress every percent, and Failures
        // counts calls of the failure callback.
        QStringList Statuses;
        QList<int> Progress;
        int Failures = 0;
        /// Handed the UI record with each status; the self-update shows one at each speed sample.
        std::function<void(ApplicationUISetting const&)> WatchRecord = [](ApplicationUISetting const&) {};
        std::unique_ptr<LauncherUpdater> Updater;

        // The callbacks capture this, so an UpdateRun must stay at its address once built; the
        // status callback also reads Updater to snapshot the UI record.
        UpdateRun()
        {
            Updater = std::make_unique<LauncherUpdater>(
                [this](QString p_Text) {
                    Statuses << p_Text;
                    WatchRecord(Updater->UISettingSnapshot());
                },
                [this](int p_Percent) { Progress << p_Percent; }, [this] { ++Failures; });
        }

        // Reads the outcome through the shared state object; DestroyedUpdaterEndsThePoll relies on
        // that object outliving the updater.
        LauncherUpdateOutcome Outcome() const { return Updater->State()->Outcome(); }
    };
}

class LauncherUpdaterTest : public QObject
{
    Q_OBJECT

    FakeHttpServer m_Server;
    // Recreated for each test in init and made the current folder, so the updater's relative paths
    // such as updating/ land inside it.
    std::unique_ptr<QTemporaryDir> m_Folder;

    QString Local(QString const& p_Path) const { return m_Folder->filePath(p_Path); }

    void WriteLocal(QString const& p_Path, QByteArray const& p_Content)
    {
        // Creates the parent folders first so nested paths such as Locales/... can be written.
        QVERIFY(QDir().mkpath(QFileInfo(Local(p_Path)).absolutePath()));
        QFile l_File(Local(p_Path));
        QVERIFY(l_File.open(QIODevice::WriteOnly));
        l_File.write(p_Content);
    }

    // Publishes the info file as info_second.json and each file at files/<path>, the location
    // InfoFile gives it.
    void Serve(QList<LauncherFile> const& p_Files)
    {
        m_Server.SetFile(QStringLiteral("/update/launcher/info_second.json"), InfoFile(p_Files));
        for (LauncherFile const& l_File : p_Files)
            m_Server.SetFile(QStringLiteral("/update/launcher/files/") + l_File.Path, l_File.Content);
    }

    // Paths of every request the fake host received, in order, used to check what was fetched and
    // how often.
    QStringList RequestedPaths() const
    {
        QStringList l_Paths;
        for (RecordedRequest const& l_Request : m_Server.Requests())
            l_Paths << l_Request.Path;
        return l_Paths;
    }

    // Init starts the check; the wait ends once the outcome leaves Checking, within 30 s.
    static void RunToEnd(UpdateRun& p_Run)
    {
        p_Run.Updater->Init();
        QTRY_VERIFY_WITH_TIMEOUT(p_Run.Outcome() != LauncherUpdateOutcome::Checking, 30000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_Server.Start());
        // The updater reads its host from this variable; tests that change it put it back.
        qputenv("KESTAVORN_UPDATE_URL", m_Server.Url(QStringLiteral("/update")).toString().toUtf8());
    }

    void init()
    {
        m_Folder = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir::setCurrent(m_Folder->path()));
        // Without clearing, faults and requests from the previous test would leak into this test's
        // counts.
        m_Server.ClearFaults();
        m_Server.ClearRequests();
        // Tests default to the release info file; AllFilesCurrentIsNoUpdate sets developer mode
        // for one row.
        Global::IsDevMode = false;
    }

    void cleanup()
    {
        // Leaves the temporary folder before it is deleted.
        QDir::setCurrent(QDir::tempPath());
        m_Folder.reset();
    }

    void SpeedText_data()
    {
        QTest::addColumn<quint64>("bytesPerSecond");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing") << quint64(0) << "0 B/s";
        QTest::newRow("1000") << quint64(1000) << "1000 B/s";
        // Values up to 1024 stay in bytes; above that the value is divided by 1024 and rounded, so
        // 1025 gives 1 KB/s.
        QTest::newRow("1024 stays in bytes") << quint64(1024) << "1024 B/s";
        QTest::newRow("1025") << quint64(1025) << "1 KB/s";
        // 1536 / 1024 = 1.5, which rounds up to 2.
        QTest::newRow("1.5 KB rounds away from zero") << quint64(1536) << "2 KB/s";
        QTest::newRow("1024 KB stays in KB") << quint64(1024 * 1024) << "1024 KB/s";
        // 2000000 / 1048576 ≈ 1.907, shown with two decimals as 1.91.
        QTest::newRow("2000000") << quint64(2000000) << "1.91 MB/s";
        // 1049088 = 1024 × 1024 + 1024, just over the KB bound; 1.00098 shows as 1, so trailing
        // zeros are dropped.
        QTest::newRow("just over 1024 KB") << quint64(1049088) << "1 MB/s";
    }

    void SpeedText()
    {
        QFETCH(quint64, bytesPerSecond);
        QFETCH(QString, text);
        QCOMPARE(LauncherUpdater::SpeedText(bytesPerSecond), text);
    }

    void HandOverLine_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<QString>("line");
        // Each line holds the destination path, a bar, the staged path under updating/, and a
        // newline; flag 1 adds nothing to it.
        QTest::newRow("plain") << 0 << "Apps/a.so|updating/Apps/a.so\n";
        QTest::newRow("read-only") << 1 << "Apps/a.so|updating/Apps/a.so\n";
        // Flag value 2 adds |EXE. Value 6 has that bit set too, and its other bit leaves the line
        // unchanged.
        QTest::newRow("executable") << 2 << "Apps/a.so|updating/Apps/a.so|EXE\n";
        QTest::newRow("executable game program") << 6 << "Apps/a.so|updating/Apps/a.so|EXE\n";
    }

    void HandOverLine()
    {
        QFETCH(int, flags);
        QFETCH(QString, line);
        ApplicationManifestFileEntry l_Entry;
        l_Entry.path = QStringLiteral("Apps/a.so");
        l_Entry.flags = static_cast<quint32>(flags);
        QCOMPARE(LauncherUpdater::HandOverLine(l_Entry), line);
    }

    void AllFilesCurrentIsNoUpdate_data()
    {
        QTest::addColumn<bool>("devMode");
        QTest::newRow("release") << false;
        QTest::newRow("developer mode") << true;
    }

    void AllFilesCurrentIsNoUpdate()
    {
        QFETCH(bool, devMode);
        // In developer mode the updater fetches info_dev.json instead, which is served here with
        // the same files.
        Global::IsDevMode = devMode;
        QList<LauncherFile> const l_Files = ThreeFiles();
        Serve(l_Files);
        m_Server.SetFile(QStringLiteral("/update/launcher/info_dev.json"), InfoFile(l_Files));
        // The local copies equal the served ones, so every MD5 matches.
        for (LauncherFile const& l_File : l_Files)
            WriteLocal(l_File.Path, l_File.Content);

        UpdateRun l_Run;
        RunToEnd(l_Run);
        QCOMPARE(l_Run.Outcome(), LauncherUpdateOutcome::NoUpdate);
        QVERIFY(l_Run.Updater->IsFinished());
        QVERIFY(!l_Run.Updater->IsUpdateReady());
        QVERIFY(l_Run.Updater->State()->UpdateManifestLines().empty());
        // When nothing differs, neither the preparing nor the downloading status is shown.
        QCOMPARE(l_Run.Statuses, (QStringList{ s_Searching, s_Current }));
        QCOMPARE(l_Run.Failures, 0);
        QString const l_Info = devMode ? QStringLiteral("info_dev.json") : QStringLiteral("info_second.json");
        // Exactly one request: nothing beyond the info file is fetched.
        QCOMPARE(RequestedPaths(), QStringList{ QStringLiteral("/update/launcher/") + l_Info });
        // No staging folder is created when nothing needs downloading.
        QVERIFY(!QFileInfo::exists(Local(QStringLiteral("updating"))));
    }

    /// Three missing files: staged in "updating/", progress 0 to 33 during the first, then 33,
    /// 66 and 100, one hand-over line each in download order.
    void ThreeFilesAreStagedAndHandedOver()
    {
        QList<LauncherFile> const l_Files = ThreeFiles();
        Serve(l_Files);
        // The second file exists locally with other bytes, so it is downloaded too; the other two
        // are missing.
        WriteLocal(l_Files.at(1).Path, "an older translation");

        UpdateRun l_Run;
        RunToEnd(l_Run);
        QCOMPARE(l_Run.Outcome(), LauncherUpdateOutcome::UpdateReady);
        QVERIFY(l_Run.Updater->IsFinished());
        std::vector<QString> const l_Expected{ QStringLiteral("KestavornLauncher|updating/KestavornLauncher|EXE\n"),
                                               QStringLiteral("Locales/locale_enUS.qm|updating/Locales/locale_enUS.qm\n"),
                                               QStringLiteral("Apps/libPlay_WoD.so|updating/Apps/libPlay_WoD.so\n") };
        // The lines follow download order, which here is the order of the info file.
        QCOMPARE(l_Run.Updater->State()->UpdateManifestLines(), l_Expected);

        for (LauncherFile const& l_File : l_Files)
        {
            QFile l_Staged(Local(QStringLiteral("updating/") + l_File.Path));
            QVERIFY(l_Staged.open(QIODevice::ReadOnly));
            QVERIFY(l_Staged.readAll() == l_File.Content);
            // No .part file is left behind: each download is expected under its final staged name
            // once complete.
            QVERIFY(!QFileInfo::exists(l_Staged.fileName() + QStringLiteral(".part")));
        }
        QFileDevice::Permissions const l_Writable = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
        // The read-only flag leaves the staged translation without write permission for anyone.
        QVERIFY(!(QFile::permissions(Local(QStringLiteral("updating/Locales/locale_enUS.qm"))) & l_Writable));
        // The updater program makes it executable where it ends up.
        QVERIFY(!(QFile::permissions(Local(QStringLiteral("updating/KestavornLauncher"))) & QFileDevice::ExeOther));
        // The older local copy is still in place, because the updater only stages files.
        QVERIFY(QFile(Local(QStringLiteral("Locales/locale_enUS.qm"))).open(QIODevice::ReadOnly)); // left alone

        QCOMPARE(l_Run.Statuses.mid(0, 3), (QStringList{ s_Searching, s_Preparing, s_Downloading }));
        // Every later status is the downloading text, a space, a speed in SpeedText's form and a
        // trailing space.
        QRegularExpression const l_Speed(QStringLiteral("^") + QRegularExpression::escape(s_Downloading)
                                         + QStringLiteral(" [0-9.]+ (B|KB|MB)/s $"));
        for (QString const& l_Status : l_Run.Statuses.mid(3))
            QVERIFY2(l_Speed.match(l_Status).hasMatch(), qPrintable(l_Status));
        QVERIFY(l_Run.Statuses.size() > 3);

        QList<int> const& l_Progress = l_Run.Progress;
        QCOMPARE(l_Progress.last(), 100);
        // With three files each counts for a third: 33 after the first, 66 after the second and
        // 100 after the third, in that order.
        int const l_First33 = l_Progress.indexOf(33);
        QVERIFY(l_First33 >= 0 && l_Progress.indexOf(66) > l_First33 && l_Progress.indexOf(100) > l_Progress.indexOf(66));
        for (int l_At = 0; l_At < l_Progress.size(); ++l_At)
        {
            QVERIFY2(l_Progress.at(l_At) >= 0 && l_Progress.at(l_At) <= 100, qPrintable(QString::number(l_Progress.at(l_At))));
            // Progress never goes back.
            QVERIFY(l_At == 0 || l_Progress.at(l_At) >= l_Progress.at(l_At - 1));
        }
        QCOMPARE(l_Run.Failures, 0);
    }

    /// Files of a few KiB, then a large one, from a host that paces every answer and falls
    /// silent in the large one: the speed in the status is the bytes written over the time
    /// taken, never the burst of a small file fetched in a few milliseconds, at no sample more
    /// than the host sent over the ring's span, and it falls to 0 while the host is silent.
    void SpeedShownFollowsThePacedBytes()
    {
        PacedRun const l_Paced;
        // The checks below hold only if SmallFilesGoWhole is true for these pacing figures.
        QVERIFY(l_Paced.SmallFilesGoWhole());
        QList<LauncherFile> l_Files;
        for (int l_Index = 0; l_Index < l_Paced.SmallCount; ++l_Index)
            l_Files << LauncherFile{ QStringLiteral("Apps/small%1.so").arg(l_Index),
                                     QByteArray(l_Paced.SmallSize, 's') };
        l_Files << LauncherFile{ QStringLiteral("KestavornLauncher"),
                                 QByteArray(int(2 * l_Paced.LargeBeforeSilence), 'L') };
        Serve(l_Files);
        for (int l_Index = 0; l_Index < l_Files.size(); ++l_Index)
        {
            Fault l_Fault = Fault::Throttle(l_Paced.BytesPerSecond);
            // Only the last file, the large one, falls silent.
            if (l_Index == l_Files.size() - 1)
                l_Fault.StallAfterBytes = l_Paced.LargeBeforeSilence;
            m_Server.SetFault(QStringLiteral("/update/launcher/files/") + l_Files.at(l_Index).Path, l_Fault);
        }
        // Held in a variable so that it lasts until the end of the test.
        auto const l_Restore = SampleSpeedEvery(l_Paced.SampleMs);

        ShownSpeedCheck l_Check(m_Server, l_Paced.SampleMs); // outlives the run that feeds it
        UpdateRun l_Run;
        // Every status hands the current UI record to the check, which judges the speed shown
        // against the bytes the host sent.
        l_Run.WatchRecord = [&l_Check](ApplicationUISetting const& p_Record) { l_Check.Look(p_Record); };
        l_Run.Updater->Init();
        QString const l_Part = Local(QStringLiteral("updating/KestavornLauncher.part"));
        // Waits until the large file's .part holds exactly the bytes sent before the silence.
        QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(l_Part).size(), l_Paced.LargeBeforeSilence, 30000);
        // Then waits until the shown speed drops to 0 B/s while no bytes arrive.
        QTRY_COMPARE_WITH_TIMEOUT(l_Run.Statuses.last(), s_Downloading + QStringLiteral(" 0 B/s "), 30000);

        QVERIFY2(l_Check.Offence().isEmpty(), qPrintable(l_Check.Offence()));
        // There must be more samples than RateSampleCount, so the speed is also checked after the
        // ring has wrapped.
        QVERIFY(l_Check.Samples() > ApplicationUISetting::RateSampleCount);
        QVERIFY(l_Check.MostShown() > 0);
        // The large download never ends, so the check is still running.
        QCOMPARE(l_Run.Outcome(), LauncherUpdateOutcome::Checking);
    }

    /// A length the server does not tell gives the file no share until it ends: never a
    /// division by zero.
    void UnknownLengthCountsAtTheEnd()
    {
        QList<LauncherFile> const l_Files{ { QStringLiteral("KestavornLauncher"), QByteArray(50000, 'L'), 2 } };
        Serve(l_Files);
        // With the ChunkedCutAfter fault the file is sent without a length.
        m_Server.SetFault(QStringLiteral("/update/launcher/files/KestavornLauncher"), Fault::ChunkedCutAfter(-1));

        UpdateRun l_Run;
        RunToEnd(l_Run);
        QCOMPARE(l_Run.Outcome(), LauncherUpdateOutcome::UpdateReady);
        for (int l_Percent : l_Run.Progress)
            QVERIFY2(l_Percent == 0 || l_Percent == 100, qPrintable(QString::number(l_Percent)));
        QCOMPARE(l_Run.Progress.last(), 100);
    }

    /// A bad download is fetched again, and only then does the next file follow.
    void BadFileServedOnceIsRetried()
    {
        QList<LauncherFile> const l_Files = ThreeFiles();
        Serve(l_Files);
        Fault l_Corrupt;
        l_Corrupt.CorruptBytes = true;
        QString const l_Second = QStringLiteral("/update/launcher/files/") + l_Files.at(1).Path;
        // Only the first answer for the second file is corrupted, so the retry gets good bytes.
        m_Server.QueueFault(l_Second, l_Corrupt, 1);

        UpdateRun l_Run;
        RunToEnd(l_Run);
        QCOMPARE(l_Run.Outcome(), LauncherUpdateOutcome::UpdateReady);
        QCOMPARE(l_Run.Updater->State()->UpdateManifestLines().size(), std::size_t(3));
        QStringList const l_Paths = RequestedPaths();
        // The second file is fetched twice, and the third file only after the second attempt.
        QCOMPARE(l_Paths.count(l_Second), 2);
        QVERIFY(l_Paths.lastIndexOf(l_Second) < l_Paths.indexOf(QStringLiteral("/update/launcher/files/") + l_Files.at(2).Path));
        QFile l_Staged(Local(QStringLiteral("updating/") + l_Files.at(1).Path));
        QVERIFY(l_Staged.open(QIODevice::ReadOnly));
        QVERIFY(l_Staged.readAll() == l_Files.at(1).Content);
    }

    void FileNeverRightAbandonsTheUpdate_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("wrong MD5") << "corrupt";
        QTest::newRow("not found") << "404";
        QTest::newRow("download cannot be written") << "part is a folder";
    }

    /// Bounded attempts per file; then no update, and nothing staged is left behind.
    void FileNeverRightAbandonsTheUpdate()
    {
        QFETCH(QString, failure);
        QList<LauncherFile> const l_Files = ThreeFiles();
        Serve(l_Files);
        QString const l_Second = QStringLiteral("/update/launcher/files/") + l_Files.at(1).Path;
        if (failure == QLatin1String("corrupt"))
        {
            Fault l_Corrupt;
            l_Corrupt.CorruptBytes = true;
            m_Server.SetFault(l_Second, l_Corrupt);
        }
        else if (failure == QLatin1String("404"))
            m_Server.SetFault(l_Second, Fault::AnswerStatus(404));
        else
            QVERIFY(QDir().mkpath(Local(QStringLiteral("updating/") + l_Files.at(1).Path + QStringLiteral(".part/x"))));

        UpdateRun l_Run;
        RunToEnd(l_Run);
        QCOMPARE(l_Run.Outcome(), LauncherUpdateOutcome::NoUpdate);
        QVERIFY(l_Run.Updater->IsFinished());
        QVERIFY(!l_Run.Updater->IsUpdateReady());
        QVERIFY(l_Run.Updater->State()->UpdateManifestLines().empty());
        // The staging folder, which already holds the first file, is removed when the update is
        // abandoned.
        QVERIFY(!QFileInfo::exists(Local(QStringLiteral("updating"))));
        QStringList const l_Paths = RequestedPaths();
        // The third file is never requested: the update stops at the failing file.
        QVERIFY(!l_Paths.contains(QStringLiteral("/update/launcher/files/") + l_Files.at(2).Path));
        if (failure != QLatin1String("part is a folder"))
            QCOMPARE(l_Paths.count(l_Second), LauncherUpdater::s_MaxAttemptsPerFile);
        // A file that never comes right ends without calling the failure callback, unlike an info
        // file that cannot be fetched.
        QCOMPARE(l_Run.Failures, 0);
    }

    void InfoFileNotFetchedCallsTheFailure_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<int>("status");
        QTest::newRow("unreachable host") << true << 0;
        QTest::newRow("server error") << false << 500;
        QTest::newRow("forbidden") << false << 403;
    }

    void InfoFileNotFetchedCallsTheFailure()
    {
        QFETCH(bool, refused);
        QFETCH(int, status);
        QByteArray const l_Host = qgetenv("KESTAVORN_UPDATE_URL");
        if (refused)
            qputenv("KESTAVORN_UPDATE_URL", QStringLiteral("http://127.0.0.1:%1/update").arg(Kestavorn::TestKit::RefusingPort()).toUtf8());
        else
            m_Server.SetFault(QStringLiteral("/update/launcher/info_second.json"), Fault::AnswerStatus(status, "{}"));
        Serve(ThreeFiles());

        UpdateRun l_Run;
        RunToEnd(l_Run);
        // The host is put back before the comparisons, so a failed QCOMPARE does not leave it
        // changed.
        qputenv("KESTAVORN_UPDATE_URL", l_Host);
        QCOMPARE(l_Run.Outcome(), LauncherUpdateOutcome::Failed);
        QCOMPARE(l_Run.Failures, 1);
        // The Failed outcome leaves IsFinished false, unlike the NoUpdate cases.
        QVERIFY(!l_Run.Updater->IsFinished());
        QCOMPARE(l_Run.Statuses, QStringList{ s_Searching });
    }

    /// The host answers and has no info file: no update (logged), and the start-up goes on.
    void InfoFileNotFoundIsNoUpdate()
    {
        Serve(ThreeFiles());
        // A 404 on the info file counts as no update, whereas the 500 and 403 rows above count as
        // failures.
        m_Server.SetFault(QStringLiteral("/update/launcher/info_second.json"), Fault::AnswerStatus(404, "{}"));

        MessageRecorder l_Log;
        UpdateRun l_Run;
        RunToEnd(l_Run);
        QCOMPARE(l_Run.Outcome(), LauncherUpdateOutcome::NoUpdate);
        QVERIFY(l_Run.Updater->IsFinished());
        QCOMPARE(l_Run.Failures, 0);
        QCOMPARE(l_Run.Statuses, QStringList{ s_Searching });
        QCOMPARE(m_Server.Requests().size(), 1);
        QVERIFY(!QFileInfo::exists(Local(QStringLiteral("updating"))));
        // The status code appears exactly once among the lines MessageRecorder collected.
        QCOMPARE(MessageRecorder::Lines().filter(QStringLiteral("(404)")).size(), 1);
    }

    void InfoFileUnusableIsNoUpdate_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("not JSON") << QByteArray("<html>maintenance</html>");
        QTest::newRow("JSON array") << QByteArray("[1, 2]");
        QTest::newRow("empty") << QByteArray();
        QByteArray l_Huge = InfoFile(ThreeFiles());
        // Inserts a padding field right after the opening brace, so the body is still valid JSON
        // but larger than s_MaxInfoFileBytes.
        l_Huge.insert(1, "\"padding\": \"" + QByteArray(LauncherUpdater::s_MaxInfoFileBytes, 'x') + "\",");
        QTest::newRow("over the size bound") << l_Huge;
    }

    /// Start-up goes on to the token check: finished, no update, no failure.
    void InfoFileUnusableIsNoUpdate()
    {
        QFETCH(QByteArray, body);
        Serve(ThreeFiles());
        m_Server.SetFile(QStringLiteral("/update/launcher/info_second.json"), body);

        UpdateRun l_Run;
        RunToEnd(l_Run);
        QCOMPARE(l_Run.Outcome(), LauncherUpdateOutcome::NoUpdate);
        QVERIFY(l_Run.Updater->IsFinished());
        QCOMPARE(l_Run.Failures, 0);
        // Only the info file is fetched.
        QCOMPARE(m_Server.Requests().size(), 1);
    }

    void UnsafePathRefusesTheUpdate_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("location");
        QTest::newRow("parent segment") << "../KestavornLauncher" << "files/a";
        QTest::newRow("parent segment inside") << "Apps/../../x" << "files/a";
        QTest::newRow("absolute") << "/tmp/KestavornLauncher" << "files/a";
        // A bar, a line end, a carriage return or a NUL in a path would break the
        // one-entry-per-line path|staged|EXE hand-over format.
        QTest::newRow("field separator") << "Apps/a|EXE" << "files/a";
        QTest::newRow("line end") << "Apps/a\nb" << "files/a";
        QTest::newRow("carriage return") << "Apps/a\r" << "files/a";
        QTest::newRow("NUL") << QStringLiteral("Apps/a") + QChar(0) + QStringLiteral("b") << "files/a";
        // outside is made below as a link to another temporary folder, so this path leads out of
        // the working folder.
        QTest::newRow("link out of the folder") << "outside/KestavornLauncher" << "files/a";
        QTest::newRow("inside the staging folder") << "./updating/KestavornLauncher" << "files/a";
        QTest::newRow("location with parent segment") << "Apps/a" << "../../secret";
    }

    /// One unsafe entry refuses the whole update before anything is fetched or written.
    void UnsafePathRefusesTheUpdate()
    {
        QFETCH(QString, path);
        QFETCH(QString, location);
        QTemporaryDir l_Outside;
        // A symbolic link in the working folder to an empty temporary folder, which must still be
        // empty at the end.
        QVERIFY(QFile::link(l_Outside.path(), Local(QStringLiteral("outside"))));
        // The first entry is valid and the second carries the row's path and location, so a single
        // bad entry must refuse the whole update.
        QJsonArray const l_Entries{
            QJsonObject{ { QStringLiteral("location"), QStringLiteral("files/KestavornLauncher") },
                         { QStringLiteral("path"), QStringLiteral("KestavornLauncher") },
                         { QStringLiteral("md5"), Md5Of("x") } },
            QJsonObject{ { QStringLiteral("location"), location },
                         { QStringLiteral("path"), path },
                         { QStringLiteral("md5"), Md5Of("x") } } };
        QJsonObject const l_Content{ { QStringLiteral("base_mac_sierra"), l_Entries } };
        m_Server.SetFile(QStringLiteral("/update/launcher/info_second.json"),
                         QJsonDocument(QJsonObject{ { QStringLiteral("content"), l_Content } }).toJson());

        UpdateRun l_Run;
        RunToEnd(l_Run);
        QCOMPARE(l_Run.Outcome(), LauncherUpdateOutcome::NoUpdate);
        // Only the info file is fetched: the refusal comes before any download.
        QCOMPARE(m_Server.Requests().size(), 1);
        QVERIFY(!QFileInfo::exists(Local(QStringLiteral("updating"))));
        QVERIFY(QDir(l_Outside.path()).isEmpty());
        QCOMPARE(l_Run.Failures, 0);
    }

    /// What becomes the launcher never comes over plain HTTP from anywhere but the loopback.
    void PlainHttpHostIsRefused()
    {
        QByteArray const l_Host = qgetenv("KESTAVORN_UPDATE_URL");
        qputenv("KESTAVORN_UPDATE_URL", "http://update.kestavorn.invalid");
        UpdateRun l_Run;
        // The outcome is read right after Init with no wait, so the refusal happens inside Init,
        // before any request.
        l_Run.Updater->Init();
        qputenv("KESTAVORN_UPDATE_URL", l_Host);
        QCOMPARE(l_Run.Outcome(), LauncherUpdateOutcome::NoUpdate);
        QCOMPARE(l_Run.Failures, 0);
    }

    void HostileStagingOrHostEndsWithoutUpdate_data()
    {
        QTest::addColumn<QString>("plant"); // below the working folder, a link into the outside folder
        QTest::addColumn<bool>("drip");
        // The plant path under updating/ is replaced by a link to the same name below the outside
        // folder.
        QTest::newRow("link at a staging file") << "updating/KestavornLauncher.part" << false;
        QTest::newRow("link at a folder of the path") << "updating/Locales" << false;
        QTest::newRow("the staging folder is a link") << "updating" << false;
        // No link here; instead the first file stalls, and short download limits let the
        // downloader give up.
        QTest::newRow("host that drips") << "" << true;
    }

    /// Nothing is written through a link, nothing outside is removed, and a host that never
    /// lets a download end cannot keep the check (and the loading window) waiting.
    void HostileStagingOrHostEndsWithoutUpdate()
    {
        QFETCH(QString, plant);
        QFETCH(bool, drip);
        QList<LauncherFile> const l_Files = ThreeFiles();
        Serve(l_Files);
        QTemporaryDir l_Outside;
        QVERIFY(QDir().mkpath(l_Outside.filePath(QStringLiteral("Locales"))));
        QStringList const l_OutsideFiles{ QStringLiteral("KestavornLauncher.part"),
                                          QStringLiteral("Locales/locale_enUS.qm.part") };
        // These are the files the updater would write or remove if it followed a link; each holds
        // the bytes "outside", which are checked at the end.
        for (QString const& l_Name : l_OutsideFiles)
        {
            QFile l_File(l_Outside.filePath(l_Name));
            QVERIFY(l_File.open(QIODevice::WriteOnly) && l_File.write("outside") == 7);
        }
        if (!plant.isEmpty())
        {
            QVERIFY(QDir().mkpath(Local(QStringLiteral("updating"))));
            // Clears whatever is at the plant path so the link can be made there.
            QDir(Local(plant)).removeRecursively();
            // The target is the plant path without updating/, below the outside folder: updating
            // links to the outside folder itself, and updating/Locales links to outside/Locales.
            QVERIFY(QFile::link(l_Outside.filePath(plant.mid(QStringLiteral("updating/").size())), Local(plant)));
        }
        DownloadTuning const l_Before = ApplicationAsyncHttpDownloader::Tuning();
        if (drip)
        {
            m_Server.SetFault(QStringLiteral("/update/launcher/files/") + l_Files.at(0).Path, Fault::StallAfter(1000));
            DownloadTuning l_Tuning = l_Before;
            // A short stall timeout and backoff, and a 64 KiB/s minimum speed over 500 ms, so the
            // dripping host is given up quickly.
            l_Tuning.StallTimeoutMs = 100;
            l_Tuning.RestartBackoffMs = 10;
            l_Tuning.LowSpeedBytesPerSecond = 64 * 1024;
            l_Tuning.LowSpeedWindowMs = 500;
            ApplicationAsyncHttpDownloader::SetTuning(l_Tuning);
        }

        UpdateRun l_Run;
        RunToEnd(l_Run);
        // The tuning is restored before any comparison can end the test early.
        ApplicationAsyncHttpDownloader::SetTuning(l_Before);
        QCOMPARE(l_Run.Outcome(), LauncherUpdateOutcome::NoUpdate);
        for (QString const& l_Name : l_OutsideFiles)
        {
            QFile l_File(l_Outside.filePath(l_Name));
            QVERIFY(l_File.open(QIODevice::ReadOnly));
            QCOMPARE(l_File.readAll(), QByteArray("outside"));
        }
        // Exactly the two planted entries remain outside: nothing was added and nothing removed.
        QCOMPARE(QDir(l_Outside.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 2);
    }

    /// A folder of the staging swapped for a link out of it once its file's last byte is
    /// written: the staged file is not put in place through the link, and the update ends
    /// without one.
    void StagingFolderSwappedForALinkBeforeTheCommit()
    {
        LauncherFile const l_File{ QStringLiteral("Locales/locale_enUS.qm"), QByteArray(30000, 'T'), 1 };
        Serve({ l_File });
        QTemporaryDir l_Outside;
        QString const l_Staged = Local(QStringLiteral("updating/Locales"));
        QString const l_Moved = l_Outside.filePath(QStringLiteral("Locales"));

        UpdateRun l_Run;
        std::atomic<bool> l_Seen{ false };
        std::atomic<bool> l_Swapped{ false };
        // On the download thread, right after the write that completes the file.
        connect(l_Run.Updater.get(), &Application::OnHTTPDownloadProgressUpdate,
                [&](HTTP_DownloadFileRequest* p_Request) {
                    // exchange lets only the first progress report at full size do the swap.
                    if (p_Request->OnDiskBytes == quint64(l_File.Content.size()) && !l_Seen.exchange(true))
                        l_Swapped = QDir().rename(l_Staged, l_Moved) && QFile::link(l_Moved, l_Staged);
                });
        RunToEnd(l_Run);

        QVERIFY(l_Swapped);
        QCOMPARE(l_Run.Outcome(), LauncherUpdateOutcome::NoUpdate);
        QVERIFY(l_Run.Updater->State()->UpdateManifestLines().empty());
        // The completed file is still a .part in the moved folder, because it was not renamed
        // through the link.
        QCOMPARE(QDir(l_Moved).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList{ QStringLiteral("locale_enUS.qm.part") });
    }

    void DestroyedUpdaterEndsThePoll_data()
    {
        QTest::addColumn<bool>("whileDownloading");
        QTest::newRow("while the info file is awaited") << false;
        QTest::newRow("while a file downloads") << true;
    }

    /// main destroys the updater after the event loop while the start-up job still polls:
    /// the job keeps the state, reads Failed and ends; the running download is ended first.
    void DestroyedUpdaterEndsThePoll()
    {
        QFETCH(bool, whileDownloading);
        QList<LauncherFile> const l_Files = ThreeFiles();
        Serve(l_Files);
        QString const l_Stalled = whileDownloading ? QStringLiteral("/update/launcher/files/") + l_Files.at(0).Path
                                                   : QStringLiteral("/update/launcher/info_second.json");
        // Silence holds back the info file; StallAfter holds back the first file's download.
        m_Server.SetFault(l_Stalled, whileDownloading ? Fault::StallAfter(100) : Fault::Silence());

        auto l_Run = std::make_unique<UpdateRun>();
        // A shared reference to the state, kept by the polling thread after the updater is gone.
        std::shared_ptr<LauncherUpdaterState const> const l_State = l_Run->Updater->State();
        std::atomic<bool> l_JobEnded{ false };
        // Polls every 10 ms until the outcome leaves Checking, the way the start-up job does.
        std::thread l_Job([l_State, &l_JobEnded] {
            while (l_State->Outcome() == LauncherUpdateOutcome::Checking)
                QThread::msleep(10);
            l_JobEnded = true;
        });
        l_Run->Updater->Init();
        // Waits for the info request, plus the first file's request when downloading, so the
        // destruction happens mid-fetch.
        QVERIFY(m_Server.WaitForRequests(whileDownloading ? 2 : 1, 10000));
        // Destroying the updater must set Failed so that the polling thread ends.
        l_Run.reset();
        QTRY_VERIFY_WITH_TIMEOUT(l_JobEnded.load(), 10000);
        l_Job.join();
        QCOMPARE(l_State->Outcome(), LauncherUpdateOutcome::Failed);
        QVERIFY(!l_State->IsFinished());
        // Clears the stall so it does not carry into the next test.
        m_Server.ClearFaults();
    }
};

QTEST_GUILESS_MAIN(LauncherUpdaterTest)
#include "tst_launcherupdater.moc"
