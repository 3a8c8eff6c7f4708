// The threaded file downloader against a local fake server: resume, restarts, failures and
// aborts, each ending in exactly one Complete that a GUI-thread receiver can read.
#include "ApplicationAsyncHttpDownloader.h"
#include "FakeApplication.h"
#include "FakeHostServices.h"
#include "FrameworkTestSupport.h"
#include "TaskRunner.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

using namespace Kestavorn::Launcher;
using namespace Kestavorn::TestKit;
using namespace Kestavorn::FrameworkTests;
using Failure = HTTP_DownloadFileRequest::FailureType;

// Lets the failure enum serve as a QTest data column and as a QFETCH argument in
// FailuresCompleteOnce.
Q_DECLARE_METATYPE(Kestavorn::Launcher::HTTP_DownloadFileRequest::FailureType)

namespace
{
    // 600 × 1024 + 11 = 614411 bytes, served at s_Path in every test. The whole-file Range row
    // therefore asks for bytes=614411-.
    QByteArray const s_Content = NoiseBytes(600 * 1024 + 11);
    QString const s_Path = QStringLiteral("/files/content.bin");

    QByteArray Md5(QByteArray const& p_Bytes)
    {
        return QCryptographicHash::hash(p_Bytes, QCryptographicHash::Md5);
    }

    QByteArray ReadFile(QString const& p_Path)
    {
        QFile l_File(p_Path);
        // A missing or unreadable file reads as an empty array.
        return l_File.open(QIODevice::ReadOnly) ? l_File.readAll() : QByteArray();
    }

    bool WriteFile(QString const& p_Path, QByteArray const& p_Bytes)
    {
        QFile l_File(p_Path);
        // Succeeds only when every byte was written.
        return l_File.open(QIODevice::WriteOnly) && l_File.write(p_Bytes) == p_Bytes.size();
    }



    // Short bounds so that faults play out fast. A 200 ms stall counts as stuck, so the 5000 ms
    // delays below always stall, and the rows expecting 5 restarts with TooManyRestarts rest on
    // MaxRestartsWithoutProgress.
    DownloadTuning FastTuning()
    {
        DownloadTuning l_Tuning;
        l_Tuning.StallTimeoutMs = 200;
        l_Tuning.RestartBackoffMs = 10;
        l_Tuning.MaxRestartsWithoutProgress = 5;
        l_Tuning.AbortWaitMs = 10000; // an abort that waits for it fails its test
        return l_Tuning;
    }
}

/// Receives the download events the way an edition does: connected by signature, queued to
/// the GUI thread. Reads the request while handling Complete.
class DownloadWatcher : public QObject
{
    Q_OBJECT

public:
    // Each test expects exactly one Complete, counted here.
    int Completes = 0;
    int Restarts = 0;
    // Turns false for good once any event arrives off the GUI thread; cleanup checks it after
    // every test.
    bool AllOnGuiThread = true;
    bool Succeeded = false;
    Failure FailureSeen = Failure::None;
    // These fields are copied from the request inside the Complete slot, and the tests read the
    // copies after the run.
    int HttpStatus = 0;
    quint64 OnDiskBytes = 0;
    bool AbortRequested = false;
    // Called last inside the Complete slot, on the GUI thread, while the request is still
    // readable. AbortAfterTheEndReturnsAtOnce uses it.
    std::function<void(HTTP_DownloadFileRequest*)> OnComplete;

public slots:
    // The name and argument type must match the SLOT string in init exactly, because the
    // connection is made by signature text.
    void App_OnHTTPDownloadProgressComplete(Kestavorn::Launcher::HTTP_DownloadFileRequest* p_Request)
    {
        NoteThread();
        ++Completes;
        Succeeded = p_Request->Succeeded;
        FailureSeen = p_Request->Failure;
        HttpStatus = p_Request->HttpStatus;
        OnDiskBytes = p_Request->OnDiskBytes;
        AbortRequested = p_Request->AbortRequested;
        if (OnComplete)
            OnComplete(p_Request);
    }

    void App_OnHTTPDownloadRestarted(Kestavorn::Launcher::HTTP_DownloadFileRequest*)
    {
        NoteThread();
        ++Restarts;
    }

private:
    void NoteThread()
    {
        AllOnGuiThread = AllOnGuiThread && QThread::currentThread() == qApp->thread();
    }
};

class DownloaderTest : public QObject
{
    Q_OBJECT

private:
    // Started once for all tests; init clears its faults and recorded requests.
    FakeHttpServer m_Server;
    std::unique_ptr<QTemporaryDir> m_Dir;
    std::unique_ptr<FakeApplication> m_App;
    std::unique_ptr<TaskRunner> m_Runner;
    std::unique_ptr<DownloadWatcher> m_Watcher;

    // Every download writes this one part file inside the test's temporary folder.
    QString PartPath() const
    {
        return m_Dir->filePath(QStringLiteral("Data/content.bin.part"));
    }

    QString ContentUrl() const
    {
        return m_Server.Url(s_Path).toString();
    }

    // A negative size leaves no part file at all. A non-zero filler writes that many copies of the
    // filler instead of the content's start, so any junk kept would break the final MD5.
    void WritePart(int p_Bytes, char p_Filler = 0)
    {
        if (p_Bytes < 0)
            return;
        // The part file lives below Data, so that folder is created first.
        QDir().mkpath(QFileInfo(PartPath()).absolutePath());
        QByteArray const l_Bytes = p_Filler ? QByteArray(p_Bytes, p_Filler) : s_Content.left(p_Bytes);
        QVERIFY(WriteFile(PartPath(), l_Bytes));
    }

    HTTP_DownloadFileRequest* Download(QString const& p_Url, bool p_Resume = true)
    {
        return m_App->DownloadFile(p_Url, PartPath(), p_Resume);
    }

    /// Runs until the first Complete, then a little longer so a second one would be seen
    /// and the finished downloader is deleted.
    void WaitForEnd()
    {
        // Fails after 15 seconds without a Complete. The extra 100 ms let a duplicate Complete
        // arrive and be counted.
        QVERIFY(m_Runner->RunUntil([this] { return m_Watcher->Completes > 0; }, 15000));
        m_Runner->RunFor(100);
    }

    QByteArrayList RangesAsked() const
    {
        QByteArrayList l_Ranges;
        // One entry per request, in order. The rows expect an empty entry for a request that
        // carries no Range header.
        for (RecordedRequest const& l_Request : m_Server.Requests())
            l_Ranges << l_Request.Header("range");
        return l_Ranges;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_Server.Start());
        m_Server.SetFile(s_Path, s_Content);
    }

    void init()
    {
        // Reset in each test because the abort tests change the tuning.
        ApplicationAsyncHttpDownloader::SetTuning(FastTuning());
        FakeHost().Reset();
        m_Server.ClearFaults();
        m_Server.ClearRequests();
        m_Dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_Dir->isValid());
        m_App = std::make_unique<FakeApplication>();
        InstallFakeHostServices(*m_App);
        m_Runner = std::make_unique<TaskRunner>(*m_App);
        m_Watcher = std::make_unique<DownloadWatcher>();
        // Connected by signature strings. With the default connection, events emitted on the
        // download thread reach the watcher queued on the GUI thread.
        QVERIFY(connect(m_App.get(), SIGNAL(OnHTTPDownloadProgressComplete(Kestavorn::Launcher::HTTP_DownloadFileRequest*)),
                        m_Watcher.get(), SLOT(App_OnHTTPDownloadProgressComplete(Kestavorn::Launcher::HTTP_DownloadFileRequest*))));
        QVERIFY(connect(m_App.get(), SIGNAL(OnHTTPDownloadRestarted(Kestavorn::Launcher::HTTP_DownloadFileRequest*)),
                        m_Watcher.get(), SLOT(App_OnHTTPDownloadRestarted(Kestavorn::Launcher::HTTP_DownloadFileRequest*))));
    }

    void cleanup()
    {
        // Checked before teardown. The runner is then released before the application it was built
        // on.
        QVERIFY(m_Watcher->AllOnGuiThread);
        m_Runner.reset();
        m_Watcher.reset();
        m_App.reset();
        m_Dir.reset();
    }

    void ResumeContinuesThePartFile_data()
    {
        QTest::addColumn<int>("partBytes");
        QTest::addColumn<bool>("ignoreRange");
        QTest::addColumn<QByteArray>("range");

        // Each row gives a part size (-1 for none), whether the server ignores Range, and the one
        // Range header expected. An empty part asks for no range, like a missing part, while 1000
        // bytes ask from byte 1000.
        QTest::newRow("no part file") << -1 << false << QByteArray();
        QTest::newRow("empty part file") << 0 << false << QByteArray();
        QTest::newRow("1000 bytes on disk") << 1000 << false << QByteArray("bytes=1000-");
        // The server sends the whole file despite the range. The download must still end with
        // exactly the content, not 1000 bytes followed by the whole file.
        QTest::newRow("server ignores the range") << 1000 << true << QByteArray("bytes=1000-");
    }

    void ResumeContinuesThePartFile()
    {
        QFETCH(int, partBytes);
        QFETCH(bool, ignoreRange);
        QFETCH(QByteArray, range);
        WritePart(partBytes);
        Fault l_Fault;
        l_Fault.IgnoreRange = ignoreRange;
        m_Server.SetFault(s_Path, l_Fault);

        Download(ContentUrl());
        WaitForEnd();

        QCOMPARE(m_Watcher->Completes, 1);
        QVERIFY(m_Watcher->Succeeded);
        QCOMPARE(m_Watcher->Restarts, 0);
        // Exactly one request is expected, since none of these cases may restart.
        QCOMPARE(RangesAsked(), QByteArrayList{ range });
        QCOMPARE(m_Watcher->OnDiskBytes, quint64(s_Content.size()));
        QCOMPARE(Md5(ReadFile(PartPath())), Md5(s_Content));
    }

    void RestartsThenCompletesOnce_data()
    {
        QTest::addColumn<int>("partBytes");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QByteArrayList>("ranges");

        // For example, bytes=614411-, one past the last byte.
        QByteArray const l_WholeRange = "bytes=" + QByteArray::number(s_Content.size()) + '-';
        // A part as long as the file makes the server refuse the range (416): the download
        // starts over from zero, so the junk in it must not survive.
        QTest::newRow("connection closed mid-file")
            << -1 << Fault::CloseAfter(50000) << QByteArrayList{ "", "bytes=50000-" };
        QTest::newRow("range refused")
            << s_Content.size() << Fault() << QByteArrayList{ l_WholeRange, "" };
        // With a 200 ms stall bound, the 5000 ms delay counts as a stall. No byte has arrived, so
        // the restart again asks for no range.
        QTest::newRow("answer stalls") << -1 << Fault::Delay(5000) << QByteArrayList{ "", "" };
    }

    void RestartsThenCompletesOnce()
    {
        QFETCH(int, partBytes);
        QFETCH(Fault, fault);
        QFETCH(QByteArrayList, ranges);
        WritePart(partBytes, 'x');
        m_Server.SetFault(s_Path, fault, 1);

        Download(ContentUrl());
        WaitForEnd();

        QCOMPARE(m_Watcher->Completes, 1);
        QVERIFY(m_Watcher->Succeeded);
        QCOMPARE(m_Watcher->Restarts, 1);
        // Qt may send a request cut short once more by itself before it reports the end, so
        // only the first and the last request are the downloader's own for sure.
        QByteArrayList const l_Asked = RangesAsked();
        QVERIFY(l_Asked.size() >= ranges.size());
        QCOMPARE(l_Asked.first(), ranges.first());
        QCOMPARE(l_Asked.last(), ranges.last());
        // For example, the x filler from the range-refused row must be gone from the final file.
        QCOMPARE(Md5(ReadFile(PartPath())), Md5(s_Content));
    }

    void FailuresCompleteOnce_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("restarts");
        QTest::addColumn<bool>("partUntouched");

        // Each row gives a setup, a fault, the expected failure kind, HTTP status, host messages
        // and restarts, and whether the 1000-byte part must survive unchanged.
        QTest::newRow("404") << "" << Fault::AnswerStatus(404) << Failure::HttpStatus << 404
                             << QStringList{ "Http Error 203" } << 0 << true;
        QTest::newRow("500") << "" << Fault::AnswerStatus(500) << Failure::HttpStatus << 500
                             << QStringList{ "Http Error 401" } << 0 << true;
        QTest::newRow("connection refused") << "refused" << Fault() << Failure::Network << 0
                                            << QStringList{ "Http Error 1" } << 0 << true;
        // With a 1000-byte part the server answers 206 and then closes. Five restarts without
        // progress end in TooManyRestarts.
        QTest::newRow("closed before any byte, always") << "" << Fault::CloseAfter(0) << Failure::TooManyRestarts << 206
                                                        << QStringList() << 5 << true;
        QTest::newRow("headers never come") << "" << Fault::Delay(5000) << Failure::TooManyRestarts << 0
                                            << QStringList() << 5 << true;
        // The part path is a folder, so the download fails locally without sending any request.
        QTest::newRow("target is a folder") << "folder" << Fault() << Failure::LocalFile << 0
                                            << QStringList() << 0 << false;
        QTest::newRow("target lost mid-file") << "lost" << Fault::CloseAfter(50000) << Failure::LocalFile << 206
                                              << QStringList() << 0 << false;
    }

    void FailuresCompleteOnce()
    {
        QFETCH(QString, setup);
        QFETCH(Fault, fault);
        QFETCH(Failure, failure);
        QFETCH(int, status);
        QFETCH(QStringList, messages);
        QFETCH(int, restarts);
        QFETCH(bool, partUntouched);
        WritePart(1000);
        m_Server.SetFault(s_Path, fault);
        if (setup == QLatin1String("folder"))
        {
            QVERIFY(QFile::remove(PartPath()));
            QVERIFY(QDir().mkpath(PartPath()));
        }
        // Set from the download thread, hence atomic. The exchange lets only the first progress
        // update act.
        std::atomic<bool> l_Lost{ false };
        if (setup == QLatin1String("lost"))
            connect(m_App.get(), &Application::OnHTTPDownloadProgressUpdate, this, [this, &l_Lost] {
                // On the download thread, between two chunks: the file becomes unwritable.
                if (l_Lost.exchange(true))
                    return;
                QFile::remove(PartPath());
                QDir().mkpath(PartPath());
            }, Qt::DirectConnection);

        Download(setup == QLatin1String("refused") ? RefusingUrl(s_Path) : ContentUrl());
        WaitForEnd();

        QCOMPARE(m_Watcher->Completes, 1);
        QVERIFY(!m_Watcher->Succeeded);
        QCOMPARE(m_Watcher->FailureSeen, failure);
        QCOMPARE(m_Watcher->HttpStatus, status);
        QCOMPARE(m_Watcher->Restarts, restarts);
        QCOMPARE(FakeHost().MessagesSnapshot(), messages);
        if (partUntouched)
            QVERIFY(ReadFile(PartPath()) == s_Content.left(1000));
        if (setup == QLatin1String("folder"))
            QVERIFY(m_Server.Requests().isEmpty());
    }

    void AbortWhileRunningEndsPromptly_data()
    {
        QTest::addColumn<bool>("resume");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<int>("partBytesAfter"); // -1: no file

        // A silent server gives the transfer no signal at which to notice an abort; after a
        // lost connection the download sits waiting for its restart with no reply at all.
        QTest::newRow("resumable, waiting for the answer") << true << Fault::Delay(30000) << 1000;
        // The 1000 bytes on disk plus the 50000 received before the close give 51000.
        QTest::newRow("resumable, waiting to restart") << true << Fault::CloseAfter(50000) << 51000;
        // Without resume the part starts from zero and reaches 50000 bytes; it must be deleted
        // after the abort.
        QTest::newRow("not resumable, waiting to restart") << false << Fault::CloseAfter(50000) << -1;
    }

    void AbortWhileRunningEndsPromptly()
    {
        QFETCH(bool, resume);
        QFETCH(Fault, fault);
        QFETCH(int, partBytesAfter);
        DownloadTuning l_Tuning = FastTuning();
        // Long stall and backoff bounds, so only the abort can end these downloads within the
        // test.
        l_Tuning.StallTimeoutMs = 60000; // only the abort may end these downloads
        l_Tuning.RestartBackoffMs = 10000;
        ApplicationAsyncHttpDownloader::SetTuning(l_Tuning);
        WritePart(1000);
        m_Server.SetFault(s_Path, fault);

        HTTP_DownloadFileRequest* const l_Request = Download(ContentUrl(), resume);
        QVERIFY(m_Server.WaitForRequests(1));
        // Waits until the part holds every byte sent before the close, so the abort lands while
        // the download waits to restart.
        if (fault.CloseAfterBytes > 0)
            QTRY_COMPARE(QFileInfo(PartPath()).size(), qint64(partBytesAfter < 0 ? 50000 : partBytesAfter));

        l_Request->Abort();
        QVERIFY(l_Request->Finished); // ended by the abort, not by the wait's bound
        WaitForEnd();

        QCOMPARE(m_Watcher->Completes, 1);
        QCOMPARE(m_Watcher->FailureSeen, Failure::Aborted);
        QVERIFY(m_Watcher->AbortRequested);
        // The 10000 ms backoff keeps any restart from starting before the abort.
        QCOMPARE(m_Watcher->Restarts, 0);
        if (partBytesAfter < 0)
            QVERIFY(!QFile::exists(PartPath()));
        else
            QVERIFY(ReadFile(PartPath()) == s_Content.left(partBytesAfter));
    }

    void AbortAfterTheEndReturnsAtOnce()
    {
        DownloadTuning l_Tuning = FastTuning();
        // A 60-second bound, so an Abort that waited for it would far exceed the half allowed
        // below.
        l_Tuning.AbortWaitMs = 60000;
        ApplicationAsyncHttpDownloader::SetTuning(l_Tuning);
        qint64 l_AbortMs = -1;
        // Aborts from inside the Complete slot, after the download has finished, and times the
        // call.
        m_Watcher->OnComplete = [&l_AbortMs](HTTP_DownloadFileRequest* p_Request) {
            QElapsedTimer l_Clock;
            l_Clock.start();
            p_Request->Abort();
            l_AbortMs = l_Clock.elapsed();
        };

        Download(ContentUrl());
        WaitForEnd();

        QCOMPARE(m_Watcher->Completes, 1);
        QVERIFY(m_Watcher->Succeeded);
        // Abort must return in under 30000 ms, half the wait bound, and the finished file must
        // stay whole.
        QVERIFY(l_AbortMs >= 0 && l_AbortMs < l_Tuning.AbortWaitMs / 2);
        QCOMPARE(Md5(ReadFile(PartPath())), Md5(s_Content));
    }
};

QTEST_MAIN(DownloaderTest)
#include "tst_downloader.moc"
