// The threaded file downloader against a local fake server: resume, restarts, failures and
// aborts, each ending in exactly one Complete that a GUI-thread receiver can read.
#include "ApplicationAsyncHttpDownloader.h"
#include "DownloadCommit.h"
#include "FakeApplication.h"
#include "FakeHostServices.h"
#include "FrameworkTestSupport.h"
#include "TaskRunner.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace Kestavorn::Launcher;
using namespace Kestavorn::TestKit;
using namespace Kestavorn::FrameworkTests;
using Failure = HTTP_DownloadFileRequest::FailureType;

Q_DECLARE_METATYPE(Kestavorn::Launcher::HTTP_DownloadFileRequest::FailureType)
Q_DECLARE_METATYPE(Kestavorn::Launcher::FolderOwner)

namespace
{
    QByteArray const s_Content = NoiseBytes(600 * 1024 + 11);
    QString const s_Path = QStringLiteral("/files/content.bin");

    QByteArray Md5(QByteArray const& p_Bytes)
    {
        return QCryptographicHash::hash(p_Bytes, QCryptographicHash::Md5);
    }

    /// The digest a download reports for the whole content.
    QString const s_ContentMd5 = QString::fromLatin1(Md5(s_Content).toHex().toUpper());

    QByteArray ReadFile(QString const& p_Path)
    {
        QFile l_File(p_Path);
        return l_File.open(QIODevice::ReadOnly) ? l_File.readAll() : QByteArray();
    }

    bool WriteFile(QString const& p_Path, QByteArray const& p_Bytes)
    {
        QFile l_File(p_Path);
        return l_File.open(QIODevice::WriteOnly) && l_File.write(p_Bytes) == p_Bytes.size();
    }

    /// Writes p_Bytes over the start of the file in place, as someone else would, and sets its
    /// modification time back to what it was, to hide the change: only the change time, once
    /// the clock has moved past the last write's, still shows it.
    bool RewriteHidingIt(QString const& p_Path, QByteArray const& p_Bytes)
    {
        QByteArray const l_Path = QFile::encodeName(p_Path);
        struct stat l_Before = {};
        int const l_Fd = ::open(l_Path.constData(), O_WRONLY | O_CLOEXEC);
        bool const l_Written = ::stat(l_Path.constData(), &l_Before) == 0 && l_Fd >= 0
            && ::pwrite(l_Fd, p_Bytes.constData(), size_t(p_Bytes.size()), 0) == p_Bytes.size();
        if (l_Fd >= 0)
            ::close(l_Fd);
        struct timespec const l_Times[2] = { { 0, UTIME_OMIT }, l_Before.st_mtim };
        struct stat l_After = {};
        QDeadlineTimer const l_Bound(10000);
        do
        {
            if (!l_Written || ::utimensat(AT_FDCWD, l_Path.constData(), l_Times, 0) != 0
                || ::stat(l_Path.constData(), &l_After) != 0)
                return false;
        } while (l_After.st_ctim.tv_sec == l_Before.st_ctim.tv_sec
                 && l_After.st_ctim.tv_nsec == l_Before.st_ctim.tv_nsec && !l_Bound.hasExpired());
        return l_After.st_size == l_Before.st_size && l_After.st_ino == l_Before.st_ino
            && (l_After.st_ctim.tv_sec != l_Before.st_ctim.tv_sec
                || l_After.st_ctim.tv_nsec != l_Before.st_ctim.tv_nsec);
    }

    /// Quick restarts; the stall time-out stays the default one, so a slow but live transfer
    /// on a loaded machine is never taken for a stall.
    DownloadTuning FastTuning()
    {
        DownloadTuning l_Tuning;
        l_Tuning.RestartBackoffMs = 10;
        l_Tuning.MaxRestartsWithoutProgress = 5;
        l_Tuning.AbortWaitMs = 10000; // an abort that waits for it fails its test
        return l_Tuning;
    }

    bool Stalls(Fault const& p_Fault)
    {
        return p_Fault.Silent || p_Fault.StallAfterBytes >= 0;
    }

    /// A short stall time-out only against a server that truly stalls, where it is the one
    /// possible way out whatever the machine's speed.
    void UseTuningFor(Fault const& p_Fault)
    {
        DownloadTuning l_Tuning = FastTuning();
        if (Stalls(p_Fault))
            l_Tuning.StallTimeoutMs = 300;
        ApplicationAsyncHttpDownloader::SetTuning(l_Tuning);
    }
}

Q_DECLARE_METATYPE(QList<Kestavorn::TestKit::Fault>)

/// Receives the download events the way an edition does: connected by signature, queued to
/// the GUI thread. Reads the request while handling Complete.
class DownloadWatcher : public QObject
{
    Q_OBJECT

public:
    int Completes = 0;
    int Restarts = 0;
    bool AllOnGuiThread = true;
    bool Succeeded = false;
    Failure FailureSeen = Failure::None;
    int HttpStatus = 0;
    quint64 OnDiskBytes = 0;
    QString Md5Seen;
    bool AbortRequested = false;
    std::function<void(HTTP_DownloadFileRequest*)> OnComplete;

public slots:
    void App_OnHTTPDownloadProgressComplete(Kestavorn::Launcher::HTTP_DownloadFileRequest* p_Request)
    {
        NoteThread();
        ++Completes;
        Succeeded = p_Request->Succeeded;
        FailureSeen = p_Request->Failure;
        HttpStatus = p_Request->HttpStatus;
        OnDiskBytes = p_Request->OnDiskBytes;
        Md5Seen = p_Request->Md5;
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
    FakeHttpServer m_Server;
    std::unique_ptr<QTemporaryDir> m_Dir;
    std::unique_ptr<FakeApplication> m_App;
    std::unique_ptr<TaskRunner> m_Runner;
    std::unique_ptr<DownloadWatcher> m_Watcher;

    QString PartPath() const
    {
        return m_Dir->filePath(QStringLiteral("Data/content.bin.part"));
    }

    QString ContentUrl() const
    {
        return m_Server.Url(s_Path).toString();
    }

    void WritePart(int p_Bytes)
    {
        if (p_Bytes >= 0)
            WritePartBytes(s_Content.left(p_Bytes));
    }

    void WritePartBytes(QByteArray const& p_Bytes)
    {
        QDir().mkpath(QFileInfo(PartPath()).absolutePath());
        QVERIFY(WriteFile(PartPath(), p_Bytes));
    }

    HTTP_DownloadFileRequest* Download(QString const& p_Url, bool p_Resume = true)
    {
        return m_App->DownloadFile(p_Url, PartPath(), p_Resume, WriteRoot(), DownloadDigest::Md5);
    }

    /// Runs until the first Complete, then until a second one would have been seen.
    void WaitForEnd()
    {
        QVERIFY(m_Runner->RunUntil([this] { return m_Watcher->Completes > 0; }, 15000));
        DrainFinishedDownloads();
    }

    /// The finished downloaders' deferred deletion joins their threads: after it, every event
    /// those threads posted (a second Complete among them) is queued before the marker.
    void DrainFinishedDownloads()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        bool l_Drained = false;
        QMetaObject::invokeMethod(m_App.get(), [&l_Drained] { l_Drained = true; }, Qt::QueuedConnection);
        QVERIFY(m_Runner->RunUntil([&l_Drained] { return l_Drained; }));
    }

    QByteArrayList RangesAsked() const
    {
        QByteArrayList l_Ranges;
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
        QVERIFY(connect(m_App.get(), SIGNAL(OnHTTPDownloadProgressComplete(Kestavorn::Launcher::HTTP_DownloadFileRequest*)),
                        m_Watcher.get(), SLOT(App_OnHTTPDownloadProgressComplete(Kestavorn::Launcher::HTTP_DownloadFileRequest*))));
        QVERIFY(connect(m_App.get(), SIGNAL(OnHTTPDownloadRestarted(Kestavorn::Launcher::HTTP_DownloadFileRequest*)),
                        m_Watcher.get(), SLOT(App_OnHTTPDownloadRestarted(Kestavorn::Launcher::HTTP_DownloadFileRequest*))));
    }

    void cleanup()
    {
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

        QTest::newRow("no part file") << -1 << false << QByteArray();
        QTest::newRow("empty part file") << 0 << false << QByteArray();
        QTest::newRow("1000 bytes on disk") << 1000 << false << QByteArray("bytes=1000-");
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
        QCOMPARE(RangesAsked(), QByteArrayList{ range });
        QCOMPARE(m_Watcher->OnDiskBytes, quint64(s_Content.size()));
        QCOMPARE(Md5(ReadFile(PartPath())), Md5(s_Content));
        // Hashed as written, resumed bytes and restarts included.
        QCOMPARE(m_Watcher->Md5Seen, s_ContentMd5);
    }

    void RestartsThenCompletesOnce_data()
    {
        QTest::addColumn<QByteArray>("part"); // null: no part file
        QTest::addColumn<QList<Fault>>("faults"); // each met by every request it applies to
        QTest::addColumn<QByteArrayList>("ranges");
        QTest::addColumn<int>("restarts");

        QByteArray const l_WholeRange = "bytes=" + QByteArray::number(s_Content.size()) + '-';
        QByteArray const l_Start = s_Content.left(1000);
        Fault l_NoLengthCut = Fault::CloseAfter(60000);
        l_NoLengthCut.IgnoreRange = true;
        l_NoLengthCut.OmitContentLength = true;
        int const l_ChunkedCuts = (s_Content.size() - 1000 - 1) / 50000;

        QTest::newRow("connection closed mid-file")
            << QByteArray() << QList<Fault>{ Fault::CloseAfter(50000).ForRange("") }
            << QByteArrayList{ "", "bytes=50000-" } << 1;
        // A part as long as the file makes the server refuse the range (416): the download
        // starts over from zero, so the junk in it must not survive.
        QTest::newRow("range refused")
            << QByteArray(s_Content.size(), 'x') << QList<Fault>() << QByteArrayList{ l_WholeRange, "" } << 1;
        // Appending an answer that starts elsewhere than asked would repeat the file's start.
        QTest::newRow("206 from byte 0 instead of 1000")
            << l_Start << QList<Fault>{ Fault::RangeFrom(0) } << QByteArrayList{ "bytes=1000-", "" } << 1;
        // Qt ends a cut chunked body without an error about half the time (it depends on
        // timing), and a cut body without a length always: only the total known tells they are
        // short. Every ranged request is cut here, so Qt almost surely reports one cut as whole.
        QTest::newRow("chunked bodies cut, total from Content-Range")
            << l_Start << QList<Fault>{ Fault::ChunkedCutAfter(50000) }
            << QByteArrayList{ "bytes=1000-", "bytes=" + QByteArray::number(1000 + l_ChunkedCuts * 50000) + '-' }
            << l_ChunkedCuts;
        QTest::newRow("body without length cut, total from the first answer")
            << QByteArray()
            << QList<Fault>{ Fault::CloseAfter(50000).ForRange(""), l_NoLengthCut.ForRange("bytes=50000-") }
            << QByteArrayList{ "", "bytes=60000-" } << 2;
    }

    void RestartsThenCompletesOnce()
    {
        QFETCH(QByteArray, part);
        QFETCH(QList<Fault>, faults);
        QFETCH(QByteArrayList, ranges);
        QFETCH(int, restarts);
        if (!part.isNull())
            WritePartBytes(part);
        for (Fault const& l_Fault : faults)
            m_Server.QueueFault(s_Path, l_Fault, -1);

        Download(ContentUrl());
        WaitForEnd();

        QCOMPARE(m_Watcher->Completes, 1);
        QVERIFY(m_Watcher->Succeeded);
        QCOMPARE(m_Watcher->Restarts, restarts);
        // Qt may send a request cut short once more by itself before it reports the end, so
        // only the first and the last request are the downloader's own for sure.
        QByteArrayList const l_Asked = RangesAsked();
        QVERIFY(l_Asked.size() >= ranges.size());
        QCOMPARE(l_Asked.first(), ranges.first());
        QCOMPARE(l_Asked.last(), ranges.last());
        QCOMPARE(Md5(ReadFile(PartPath())), Md5(s_Content));
        // Hashed as written, resumed bytes and restarts included.
        QCOMPARE(m_Watcher->Md5Seen, s_ContentMd5);
    }

    void StalledTransferRestarts_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QByteArrayList>("ranges"); // of the first two requests

        QTest::newRow("no answer at all") << Fault::Silence() << QByteArrayList{ "", "" };
        QTest::newRow("stalls mid-body") << Fault::StallAfter(50000) << QByteArrayList{ "", "bytes=50000-" };
    }

    void StalledTransferRestarts()
    {
        QFETCH(Fault, fault);
        QFETCH(QByteArrayList, ranges);
        UseTuningFor(fault);
        m_Server.SetFault(s_Path, fault, 1);

        Download(ContentUrl());
        WaitForEnd();

        QCOMPARE(m_Watcher->Completes, 1);
        QVERIFY(m_Watcher->Succeeded);
        // The short time-out also applies to the live transfer after the stall: on a slow
        // machine it may restart again, which only adds restarts.
        QVERIFY(m_Watcher->Restarts >= 1);
        QCOMPARE(RangesAsked().mid(0, 2), ranges);
        QCOMPARE(Md5(ReadFile(PartPath())), Md5(s_Content));
        // Hashed as written, resumed bytes and restarts included.
        QCOMPARE(m_Watcher->Md5Seen, s_ContentMd5);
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

        QTest::newRow("404") << "" << Fault::AnswerStatus(404) << Failure::HttpStatus << 404
                             << QStringList{ "Http Error 203" } << 0 << true;
        QTest::newRow("500") << "" << Fault::AnswerStatus(500) << Failure::HttpStatus << 500
                             << QStringList{ "Http Error 401" } << 0 << true;
        QTest::newRow("connection refused") << "refused" << Fault() << Failure::Network << 0
                                            << QStringList{ "Http Error 1" } << 0 << true;
        QTest::newRow("closed before any byte, always") << "" << Fault::CloseAfter(0) << Failure::TooManyRestarts << 206
                                                        << QStringList() << 5 << true;
        QTest::newRow("headers never come") << "" << Fault::Silence() << Failure::TooManyRestarts << 0
                                            << QStringList() << 5 << true;
        // Each restart empties the file again, so bytes arrive but the file never grows.
        Fault l_RangeIgnoredCut = Fault::CloseAfter(50000);
        l_RangeIgnoredCut.IgnoreRange = true;
        QTest::newRow("range ignored, closed mid-body every time") << "" << l_RangeIgnoredCut
                                                                   << Failure::TooManyRestarts << 200 << QStringList()
                                                                   << 5 << false;
        QTest::newRow("not resumable, closed mid-body every time") << "no resume" << Fault::CloseAfter(50000)
                                                                   << Failure::TooManyRestarts << 200 << QStringList()
                                                                   << 5 << false;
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
        UseTuningFor(fault);
        WritePart(1000);
        m_Server.SetFault(s_Path, fault);
        if (setup == QLatin1String("folder"))
        {
            QVERIFY(QFile::remove(PartPath()));
            QVERIFY(QDir().mkpath(PartPath()));
        }
        std::atomic<bool> l_Lost{ false };
        if (setup == QLatin1String("lost"))
            connect(m_App.get(), &Application::OnHTTPDownloadProgressUpdate, this, [this, &l_Lost] {
                // On the download thread, between two chunks: the file becomes unwritable.
                if (l_Lost.exchange(true))
                    return;
                QFile::remove(PartPath());
                QDir().mkpath(PartPath());
            }, Qt::DirectConnection);

        Download(setup == QLatin1String("refused") ? RefusingUrl(s_Path) : ContentUrl(),
                 setup != QLatin1String("no resume"));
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

    void ErrorStatusEndsAtItsHeaders_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("messages");

        QTest::newRow("404, its page stalls") << Fault::StallingErrorPage(404) << 404 << QStringList{ "Http Error 203" };
        QTest::newRow("500, its page drips") << Fault::DrippingErrorPage(500) << 500 << QStringList{ "Http Error 401" };
    }

    /// An error page that never ends is never read: the download fails at the status, as
    /// an error status, neither restarted nor told as too slow.
    void ErrorStatusEndsAtItsHeaders()
    {
        QFETCH(Fault, fault);
        QFETCH(int, status);
        QFETCH(QStringList, messages);
        DownloadTuning l_Tuning = FastTuning();
        l_Tuning.StallTimeoutMs = 60000;
        ApplicationAsyncHttpDownloader::SetTuning(l_Tuning); // the default floor: 60 s
        WritePart(1000);
        m_Server.SetFault(s_Path, fault);

        Download(ContentUrl());
        WaitForEnd();

        QCOMPARE(m_Watcher->Completes, 1);
        QCOMPARE(m_Watcher->FailureSeen, Failure::HttpStatus);
        QCOMPARE(m_Watcher->HttpStatus, status);
        QCOMPARE(m_Watcher->Restarts, 0);
        QCOMPARE(FakeHost().MessagesSnapshot(), messages);
        QVERIFY(ReadFile(PartPath()) == s_Content.left(1000));
    }

    void HostileTargetsAndHostsEndOnce_data()
    {
        QTest::addColumn<QString>("plant");  // a link put in the way before the download
        QTest::addColumn<bool>("dirAsRoot"); // the download's root: the test folder, else the file's own
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<Failure>("failure");

        QTest::newRow("link at the .part") << "Data/content.bin.part" << true << Fault() << Failure::LocalFile;
        QTest::newRow("link at a folder of the path") << "Data" << true << Fault() << Failure::LocalFile;
        QTest::newRow("the root is a link") << "Data" << false << Fault() << Failure::LocalFile;
        // 1000 bytes from the offset asked, then silence, at every request: each restart
        // brings the file a little further, so only the floor over the whole download ends it.
        QTest::newRow("host that drips") << "" << true << Fault::StallAfter(1000) << Failure::TooSlow;
        QTest::newRow("slow host") << "" << true << Fault::Throttle(2000) << Failure::TooSlow;
    }

    void HostileTargetsAndHostsEndOnce()
    {
        QFETCH(QString, plant);
        QFETCH(bool, dirAsRoot);
        QFETCH(Fault, fault);
        QFETCH(Failure, failure);
        DownloadTuning l_Tuning = FastTuning();
        l_Tuning.StallTimeoutMs = 100;
        l_Tuning.LowSpeedBytesPerSecond = 64 * 1024;
        l_Tuning.LowSpeedWindowMs = 500;
        ApplicationAsyncHttpDownloader::SetTuning(l_Tuning);
        m_Server.SetFault(s_Path, fault);
        QString const l_Outside = m_Dir->filePath(QStringLiteral("outside"));
        QVERIFY(QDir().mkpath(l_Outside));
        QVERIFY(WriteFile(l_Outside + QStringLiteral("/content.bin.part"), "outside"));
        if (!plant.isEmpty())
        {
            QVERIFY(QDir().mkpath(m_Dir->filePath(QStringLiteral("Data"))));
            if (plant == QLatin1String("Data"))
                QVERIFY(QDir(m_Dir->filePath(plant)).removeRecursively());
            QString const l_Target = plant == QLatin1String("Data") ? l_Outside : l_Outside + QStringLiteral("/content.bin.part");
            QVERIFY(QFile::link(l_Target, m_Dir->filePath(plant)));
        }

        m_App->DownloadFile(ContentUrl(), PartPath(), true, WriteRoot{ dirAsRoot ? m_Dir->path() : QString() });
        WaitForEnd();

        QCOMPARE(m_Watcher->Completes, 1);
        QCOMPARE(m_Watcher->FailureSeen, failure);
        QCOMPARE(ReadFile(l_Outside + QStringLiteral("/content.bin.part")), QByteArray("outside"));
        if (!plant.isEmpty())
            QVERIFY(m_Server.Requests().isEmpty());
        else
            QVERIFY(s_Content.startsWith(ReadFile(PartPath())));
    }

    void PlayersLinksAreFollowedNotWrittenThrough_data()
    {
        QTest::addColumn<FolderOwner>("owner");
        QTest::addColumn<QString>("link"); // "hard" or "symbolic" at the .part, "folder" at Data
        QTest::addColumn<int>("partBytes"); // of the other name's file, a right prefix

        QTest::newRow("hard link, player's folder") << FolderOwner::Player << "hard" << 1000;
        QTest::newRow("hard link, launcher's folder") << FolderOwner::Launcher << "hard" << 1000;
        QTest::newRow("hard link, whole file") << FolderOwner::Player << "hard" << int(s_Content.size());
        QTest::newRow("symbolic link, player's folder") << FolderOwner::Player << "symbolic" << 1000;
        QTest::newRow("folder moved by the player") << FolderOwner::Player << "folder" << 0;
    }

    /// A file the download writes never has another name: another file under the .part's name
    /// is left as it is and the download starts from zero. Folders of the player's own lead
    /// where the player moved them.
    void PlayersLinksAreFollowedNotWrittenThrough()
    {
        QFETCH(FolderOwner, owner);
        QFETCH(QString, link);
        QFETCH(int, partBytes);
        QString const l_Outside = m_Dir->filePath(QStringLiteral("outside"));
        QString const l_Other = l_Outside + QStringLiteral("/other");
        QVERIFY(QDir().mkpath(l_Outside));
        QVERIFY(QDir().mkpath(m_Dir->filePath(QStringLiteral("Data"))));
        QVERIFY(WriteFile(l_Other, s_Content.left(partBytes)));
        if (link == QLatin1String("hard"))
            QCOMPARE(::link(QFile::encodeName(l_Other).constData(), QFile::encodeName(PartPath()).constData()), 0);
        else if (link == QLatin1String("symbolic"))
            QVERIFY(QFile::link(l_Other, PartPath()));
        else
        {
            QVERIFY(QDir(m_Dir->filePath(QStringLiteral("Data"))).removeRecursively());
            QVERIFY(QFile::link(l_Outside, m_Dir->filePath(QStringLiteral("Data"))));
        }

        m_App->DownloadFile(ContentUrl(), PartPath(), true, WriteRoot{ m_Dir->path(), owner }, DownloadDigest::Md5);
        WaitForEnd();

        QVERIFY(m_Watcher->Succeeded);
        QCOMPARE(m_Watcher->Md5Seen, s_ContentMd5);
        QVERIFY(ReadFile(PartPath()) == s_Content);
        if (link == QLatin1String("folder"))
        {
            QVERIFY(QFileInfo(m_Dir->filePath(QStringLiteral("Data"))).isSymLink());
            QVERIFY(ReadFile(l_Outside + QStringLiteral("/content.bin.part")) == s_Content);
            return;
        }
        QVERIFY(ReadFile(l_Other) == s_Content.left(partBytes));
        QVERIFY(!QFileInfo(PartPath()).isSymLink());
        QCOMPARE(RangesAsked(), QByteArrayList{ QByteArray() });
    }

    /// The file rewritten in place by someone else after the download's last write and before
    /// its end, with the same size and its modification time set back: the digest of the bytes
    /// the download wrote is not taken for the file's, and the commit finds the damage.
    void RewriteAfterTheLastWriteIsNotCommitted()
    {
        QByteArray const l_FirstByteChanged(1, char(~s_Content.at(0)));
        std::atomic<bool> l_Seen{ false };
        std::atomic<bool> l_Rewritten{ false };
        // On the download thread, right after the write that completes the file.
        connect(m_App.get(), &Application::OnHTTPDownloadProgressUpdate, [&](HTTP_DownloadFileRequest* p_Request) {
            if (p_Request->OnDiskBytes == quint64(s_Content.size()) && !l_Seen.exchange(true))
                l_Rewritten = RewriteHidingIt(PartPath(), l_FirstByteChanged);
        });
        std::optional<CommitOutcome> l_Outcome;
        m_Watcher->OnComplete = [&](HTTP_DownloadFileRequest* p_Request) {
            ApplicationManifestFileEntry l_Entry;
            l_Entry.path = QStringLiteral("Data/content.bin");
            l_Entry.md5 = s_ContentMd5;
            l_Outcome =
                CommitDownloadedFile(WriteRoot{ m_Dir->path(), FolderOwner::Player }, l_Entry, {},
                                     WrittenBytes{ p_Request->Md5, p_Request->OnDiskBytes, p_Request->WrittenFile })
                    .Outcome;
        };

        Download(ContentUrl());
        WaitForEnd();

        QVERIFY(l_Rewritten);
        QVERIFY(m_Watcher->Succeeded);
        QCOMPARE(m_Watcher->Md5Seen, s_ContentMd5);
        QCOMPARE(l_Outcome, std::optional<CommitOutcome>(CommitOutcome::Md5Mismatch));
        QVERIFY(!QFileInfo::exists(m_Dir->filePath(QStringLiteral("Data/content.bin"))));
    }

    void CompleteReceiverMayRunANestedLoop()
    {
        // A receiver that shows a modal box: its loop runs until something later happens, here
        // the end of a second download, by which time every event the first download's end
        // posted has been handled. The request must still be readable afterwards.
        bool l_NestedDone = false;
        bool l_ReadAfterLoop = false;
        m_Watcher->OnComplete = [this, &l_NestedDone, &l_ReadAfterLoop](HTTP_DownloadFileRequest* p_Request) {
            if (m_Watcher->Completes != 1)
                return; // the second download's end, inside the loop below
            QEventLoop l_Loop;
            connect(m_App.get(), &Application::OnHTTPDownloadProgressComplete, &l_Loop, &QEventLoop::quit);
            QTimer::singleShot(15000, &l_Loop, &QEventLoop::quit); // a bound for a broken build only
            m_App->DownloadFile(ContentUrl(), m_Dir->filePath(QStringLiteral("second.bin")), true);
            l_Loop.exec();
            l_NestedDone = m_Watcher->Completes == 2;
            l_ReadAfterLoop = p_Request->Succeeded && p_Request->LocalPath == PartPath()
                              && p_Request->OnDiskBytes == quint64(s_Content.size());
        };

        Download(ContentUrl());
        QVERIFY(m_Runner->RunUntil([this] { return m_Watcher->Completes == 2; }, 30000));
        DrainFinishedDownloads();

        QVERIFY(l_NestedDone);
        QVERIFY(l_ReadAfterLoop);
        QCOMPARE(m_Watcher->Completes, 2);
        QCOMPARE(Md5(ReadFile(m_Dir->filePath(QStringLiteral("second.bin")))), Md5(s_Content));
    }

    void AbortWhileRunningEndsPromptly_data()
    {
        QTest::addColumn<bool>("resume");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<int>("partBytesAfter"); // -1: no file

        // A silent server gives the transfer no signal at which to notice an abort; after a
        // lost connection the download sits waiting for its restart with no reply at all.
        QTest::newRow("resumable, waiting for the answer") << true << Fault::Silence() << 1000;
        QTest::newRow("resumable, waiting to restart") << true << Fault::CloseAfter(50000) << 51000;
        QTest::newRow("not resumable, waiting to restart") << false << Fault::CloseAfter(50000) << -1;
    }

    void AbortWhileRunningEndsPromptly()
    {
        QFETCH(bool, resume);
        QFETCH(Fault, fault);
        QFETCH(int, partBytesAfter);
        DownloadTuning l_Tuning = FastTuning();
        l_Tuning.StallTimeoutMs = 60000; // only the abort may end these downloads
        l_Tuning.RestartBackoffMs = 10000;
        ApplicationAsyncHttpDownloader::SetTuning(l_Tuning);
        WritePart(1000);
        m_Server.SetFault(s_Path, fault);

        HTTP_DownloadFileRequest* const l_Request = Download(ContentUrl(), resume);
        QVERIFY(m_Server.WaitForRequests(1));
        if (fault.CloseAfterBytes > 0)
            QTRY_COMPARE(QFileInfo(PartPath()).size(), qint64(partBytesAfter < 0 ? 50000 : partBytesAfter));

        l_Request->Abort();
        QVERIFY(l_Request->Finished); // ended by the abort, not by the wait's bound
        WaitForEnd();

        QCOMPARE(m_Watcher->Completes, 1);
        QCOMPARE(m_Watcher->FailureSeen, Failure::Aborted);
        QVERIFY(m_Watcher->AbortRequested);
        QCOMPARE(m_Watcher->Restarts, 0);
        if (partBytesAfter < 0)
            QVERIFY(!QFile::exists(PartPath()));
        else
            QVERIFY(ReadFile(PartPath()) == s_Content.left(partBytesAfter));
    }

    /// Abort() raises the flag at once and ends the download on its thread a moment later: a
    /// restart that comes due in between must not send a request for a download that is ending.
    void RestartDueAfterTheAbortFlagSendsNothing()
    {
        DownloadTuning l_Tuning = FastTuning();
        l_Tuning.RestartBackoffMs = 300;
        ApplicationAsyncHttpDownloader::SetTuning(l_Tuning);
        m_Server.SetFault(s_Path, Fault::CloseAfter(50000).ForRange(""));

        HTTP_DownloadFileRequest* const l_Request = Download(ContentUrl());
        QTRY_COMPARE(QFileInfo(PartPath()).size(), qint64(50000));
        // The flag alone: the state between Abort()'s first step and its call on the download
        // thread, held here for as long as the restart takes to come due.
        l_Request->AbortRequested = true;
        WaitForEnd();

        QCOMPARE(m_Watcher->Completes, 1);
        QCOMPARE(m_Watcher->FailureSeen, Failure::Aborted);
        QCOMPARE(m_Watcher->Restarts, 0);
        QVERIFY(!RangesAsked().contains("bytes=50000-"));
        QVERIFY(ReadFile(PartPath()) == s_Content.left(50000));
    }

    void AbortAfterTheEndReturnsAtOnce()
    {
        DownloadTuning l_Tuning = FastTuning();
        l_Tuning.AbortWaitMs = 60000;
        ApplicationAsyncHttpDownloader::SetTuning(l_Tuning);
        qint64 l_AbortMs = -1;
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
        QVERIFY(l_AbortMs >= 0 && l_AbortMs < l_Tuning.AbortWaitMs / 2);
        QCOMPARE(Md5(ReadFile(PartPath())), Md5(s_Content));
        // Hashed as written, resumed bytes and restarts included.
        QCOMPARE(m_Watcher->Md5Seen, s_ContentMd5);
    }
};

QTEST_MAIN(DownloaderTest)
#include "tst_downloader.moc"
