// The transfer core against a local fake server: what is taken as the content, every bounded
// wait, and the file sink that never writes through a link.
#include "FakeHttpServer.h"
#include "FrameworkTestSupport.h"
#include "HttpTransfer.h"
#include "TestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>

using namespace Kestavorn::Launcher;
using namespace Kestavorn::TestKit;
using namespace Kestavorn::FrameworkTests;

Q_DECLARE_METATYPE(Kestavorn::Launcher::TransferError)
Q_DECLARE_METATYPE(Kestavorn::Launcher::TransferFile::Mode)
Q_DECLARE_METATYPE(Kestavorn::Launcher::FolderOwner)

namespace
{
    // The body every test serves: 300 KiB plus 7 bytes of noise. The resume offsets 1000 and
    // 70000, the slice 1000..5999 and the cuts at 5000 all fall well inside it.
    QByteArray const s_Content = NoiseBytes(300 * 1024 + 7);
    // The only path the server is given; every request in these tests asks for it.
    QString const s_Path = QStringLiteral("/files/content.bin");
    // Bytes placed in a file outside the write root and read back afterwards, to show that no open
    // or write reached them.
    QByteArray const s_Outside = "outside, keep me";

    /// Limits where only the fault under test can end a transfer early, whatever the load.
    TransferLimits RelaxedLimits()
    {
        // The stall bound is raised to 60 seconds and the low-speed floor is set to zero. Each
        // test then sets only the limit its fault is meant to trip.
        TransferLimits l_Limits;
        l_Limits.StallTimeoutMs = 60000;
        l_Limits.LowSpeedBytesPerSecond = 0;
        return l_Limits;
    }

    // Records how many times the end callback ran and the last outcome it got, so a test can check
    // that a transfer ended exactly once.
    struct Ends
    {
        int Count = 0;
        TransferOutcome Last;
    };
}

class HttpTransferTest : public QObject
{
    Q_OBJECT

private:
    // Started once in initTestCase and kept for the whole run; each test changes only its faults
    // and clears its request log.
    FakeHttpServer m_Server;
    std::unique_ptr<QNetworkAccessManager> m_Manager;
    std::unique_ptr<QTemporaryDir> m_Dir;

    // The write root for the file-sink tests. It is not created here: tests make it with mkpath,
    // or let TransferFile::Open build it.
    QString Root() const { return m_Dir->filePath(QStringLiteral("root")); }

    /// Runs one transfer to its end; the end must come exactly once.
    Ends Run(TransferRequest p_Request, TransferSink* p_Sink)
    {
        Ends l_Ends;
        // The transfer lives only inside Run, so the sink must outlive this call; a null sink is
        // passed only for headers-only requests.
        HttpTransfer l_Transfer(*m_Manager, std::move(p_Request), p_Sink);
        l_Transfer.Start([&l_Ends](TransferOutcome const& p_Outcome) {
            ++l_Ends.Count;
            l_Ends.Last = p_Outcome;
        });
        // Spins the event loop for up to 20 s. On timeout it only warns, and the caller's check
        // that Count is 1 is what fails.
        if (!QTest::qWaitFor([&l_Ends] { return l_Ends.Count > 0; }, 20000))
            qWarning("the transfer never ended");
        // Abort is called after the end has already come; the caller's Count check shows it
        // produced no second end.
        l_Transfer.Abort(); // after the end: must change nothing
        return l_Ends;
    }

    TransferRequest Request(TransferLimits const& p_Limits = RelaxedLimits())
    {
        TransferRequest l_Request;
        l_Request.Url = m_Server.Url(s_Path);
        l_Request.Limits = p_Limits;
        return l_Request;
    }

private slots:
    // The file is registered once; a fault set later for the same path changes how it is answered.
    void initTestCase()
    {
        QVERIFY(m_Server.Start());
        m_Server.SetFile(s_Path, s_Content);
    }

    void init()
    {
        // Faults and the request log are reset for every test and every data row.
        // SliceIsExactlyTheBytesAsked reads Requests().first(), which depends on this.
        m_Server.ClearFaults();
        m_Server.ClearRequests();
        // A fresh manager per test, dropped in cleanup, so no connection or reply carries over
        // between rows.
        m_Manager = std::make_unique<QNetworkAccessManager>();
        // A fresh temporary folder per row, so links, FIFOs and folders planted by one row never
        // meet the next.
        m_Dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_Dir->isValid());
    }

    void cleanup()
    {
        m_Manager.reset();
    }

    // In each row, every limit except the one under test is kept out of reach. The expected column
    // lists every error the row accepts.
    void FaultsEndOnceAndNeverAsContent_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<quint64>("rangeStart");
        QTest::addColumn<bool>("knownTotal");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<int>("stallMs");
        QTest::addColumn<int>("overallMs");
        QTest::addColumn<qint64>("floor");
        QTest::addColumn<QList<TransferError>>("expected");
        using E = TransferError;
        // -1 in the maxBytes column for rows that don't test body size; only the two oversized
        // rows use 1000.
        qint64 const l_None = -1;
        int const l_Long = 60000;
        QTest::newRow("error page") << Fault::AnswerStatus(404) << quint64(0) << false << l_None << l_Long << 0 << qint64(0)
                                    << QList<E>{ E::HttpStatus };
        // A 206 when no range was asked (rangeStart 0) is an HttpStatus failure, not partial
        // content to keep.
        QTest::newRow("206 not asked for") << Fault::AnswerStatus(206, "part") << quint64(0) << false << l_None << l_Long << 0
                                           << qint64(0) << QList<E>{ E::HttpStatus };
        // Either CutShort or Network is accepted for a body that ends before its announced length.
        QTest::newRow("cut with length") << Fault::CloseAfter(5000) << quint64(0) << false << l_None << l_Long << 0 << qint64(0)
                                         << QList<E>{ E::CutShort, E::Network };
        QTest::newRow("cut chunked, total known") << Fault::ChunkedCutAfter(5000) << quint64(0) << true << l_None << l_Long << 0
                                                  << qint64(0) << QList<E>{ E::CutShort, E::Network };
        // With no Content-Length and the body ended by the close, only KnownTotal shows that the
        // 5000 bytes are short.
        Fault l_CutClose = Fault::CloseAfter(5000);
        l_CutClose.OmitContentLength = true;
        QTest::newRow("cut by the close, total known") << l_CutClose << quint64(0) << true << l_None << l_Long << 0 << qint64(0)
                                                       << QList<E>{ E::CutShort, E::Network };
        // 1000 bytes are asked from; a 206 starting at 0, or 10 bytes off, must end as
        // MisplacedRange.
        QTest::newRow("206 at the wrong offset") << Fault::RangeFrom(0) << quint64(1000) << false << l_None << l_Long << 0
                                                 << qint64(0) << QList<E>{ E::MisplacedRange };
        QTest::newRow("206 shifted") << Fault::RangeShiftedBy(10) << quint64(1000) << false << l_None << l_Long << 0 << qint64(0)
                                     << QList<E>{ E::MisplacedRange };
        // Stall rows set the stall bound to 300 ms; the server stops after 1000 bytes, or sends
        // nothing at all.
        QTest::newRow("mid-body stall") << Fault::StallAfter(1000) << quint64(0) << false << l_None << 300 << 0 << qint64(0)
                                        << QList<E>{ E::Stalled };
        QTest::newRow("silence") << Fault::Silence() << quint64(0) << false << l_None << 300 << 0 << qint64(0)
                                 << QList<E>{ E::Stalled };
        // Silence with the stall bound kept long but a 300 ms overall bound must end as TimedOut,
        // not Stalled.
        QTest::newRow("overall bound") << Fault::Silence() << quint64(0) << false << l_None << l_Long << 300 << qint64(0)
                                       << QList<E>{ E::TimedOut };
        // A throttled server against a floor of 1 MiB/s over the 300 ms window set below must end
        // as TooSlow.
        QTest::newRow("slow") << Fault::Throttle(2000) << quint64(0) << false << l_None << l_Long << 0 << qint64(1024 * 1024)
                              << QList<E>{ E::TooSlow };
        // Fault() answers normally with its length announced, so the size check can refuse it
        // before the body, against a 1000-byte maximum.
        QTest::newRow("oversized, announced") << Fault() << quint64(0) << false << qint64(1000) << l_Long << 0 << qint64(0)
                                              << QList<E>{ E::TooLarge };
        // ChunkedCutAfter(-1) sends the whole body chunked with no length, as the "chunked" row of
        // ContentArrivesWhole shows; the limit must be caught from counted bytes.
        QTest::newRow("oversized, chunked") << Fault::ChunkedCutAfter(-1) << quint64(0) << false << qint64(1000) << l_Long << 0
                                            << qint64(0) << QList<E>{ E::TooLarge };
    }

    void FaultsEndOnceAndNeverAsContent()
    {
        QFETCH(Fault, fault);
        QFETCH(quint64, rangeStart);
        QFETCH(bool, knownTotal);
        QFETCH(qint64, maxBytes);
        QFETCH(int, stallMs);
        QFETCH(int, overallMs);
        QFETCH(qint64, floor);
        QFETCH(QList<TransferError>, expected);
        m_Server.SetFault(s_Path, fault);

        TransferLimits l_Limits = RelaxedLimits();
        l_Limits.StallTimeoutMs = stallMs;
        l_Limits.OverallTimeoutMs = overallMs;
        l_Limits.LowSpeedBytesPerSecond = floor;
        // A short low-speed window, so the slow row is judged within a second rather than after a
        // long default.
        l_Limits.LowSpeedWindowMs = 300;
        TransferRequest l_Request = Request(l_Limits);
        l_Request.RangeStart = rangeStart;
        l_Request.MaxBodyBytes = maxBytes;
        if (knownTotal)
            l_Request.KnownTotal = quint64(s_Content.size());
        MemorySink l_Sink;
        // Preloads the sink with the first rangeStart bytes, as a resumed download would hold
        // them; for rangeStart 0 nothing is written.
        l_Sink.Write(s_Content.constData(), qint64(rangeStart));

        Ends const l_Ends = Run(l_Request, &l_Sink);
        QCOMPARE(l_Ends.Count, 1);
        // On failure, prints the text of the error actually received.
        QVERIFY2(expected.contains(l_Ends.Last.Error), qPrintable(TransferErrorText(l_Ends.Last.Error)));
    }

    void ErrorStatusEndsAtItsHeaders_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<int>("qtError");

        QTest::newRow("404, its page stalls") << Fault::StallingErrorPage(404) << int(QNetworkReply::ContentNotFoundError);
        // Each expected code is the one QNetworkReply gives its status: ContentNotFoundError for
        // 404, UnknownContentError for 429.
        QTest::newRow("429, its page drips") << Fault::DrippingErrorPage(429) << int(QNetworkReply::UnknownContentError);
    }

    /// An error status ends the transfer when its headers arrive, with the code Qt gives it:
    /// its page, however long or slow, is not waited for.
    void ErrorStatusEndsAtItsHeaders()
    {
        QFETCH(Fault, fault);
        QFETCH(int, qtError);
        m_Server.SetFault(s_Path, fault);
        MemorySink l_Sink;
        QElapsedTimer l_Clock;
        l_Clock.start();

        Ends const l_Ends = Run(Request(), &l_Sink);

        QCOMPARE(l_Ends.Count, 1);
        // The stall bound is 60 s, so ending within 10 s shows that the stalling or dripping page
        // was not read to its end.
        QVERIFY2(l_Clock.elapsed() < 10000, qPrintable(QString::number(l_Clock.elapsed())));
        QCOMPARE(l_Ends.Last.Error, TransferError::HttpStatus);
        QCOMPARE(l_Ends.Last.NetworkError, qtError);
        // The raw NetworkError field and QtErrorOf must both carry Qt's code.
        QCOMPARE(QtErrorOf(l_Ends.Last), qtError);
        // Nothing of the error page reaches the sink.
        QCOMPARE(l_Sink.Size(), quint64(0));
    }

    void ContentArrivesWhole_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<int>("rangeStart");
        QTest::newRow("200") << Fault() << 0;
        QTest::newRow("chunked") << Fault::ChunkedCutAfter(-1) << 0;
        QTest::newRow("206 resumed") << Fault() << 70000;
        // The server ignores Range and answers 200 from byte 0. The transfer must drop the 70000
        // kept bytes and write the body from the start.
        QTest::newRow("range ignored: the sink starts over") << [] {
            Fault l_Fault;
            l_Fault.IgnoreRange = true;
            return l_Fault;
        }() << 70000;
    }

    void ContentArrivesWhole()
    {
        QFETCH(Fault, fault);
        QFETCH(int, rangeStart);
        m_Server.SetFault(s_Path, fault);
        QString const l_Target = Root() + QStringLiteral("/Data/content.bin.part");
        QVERIFY(QDir().mkpath(Root() + QStringLiteral("/Data")));
        // Seeds the .part file with the first rangeStart bytes; Keep mode, checked on the next
        // lines, leaves them in place.
        QVERIFY(WriteFile(l_Target, s_Content.left(rangeStart)));
        std::unique_ptr<TransferFile> l_File = TransferFile::Open(WriteRoot{ Root() }, l_Target, TransferFile::Mode::Keep);
        QVERIFY(l_File);
        QCOMPARE(l_File->Size(), quint64(rangeStart));

        TransferRequest l_Request = Request();
        l_Request.RangeStart = quint64(rangeStart);
        quint64 l_Reported = 0;
        HttpTransfer l_Transfer(*m_Manager, l_Request, l_File.get());
        // OnBytes reports the total the sink holds. Its last value must be the full size, with the
        // resumed prefix counted.
        l_Transfer.OnBytes([&l_Reported](quint64 p_Held) { l_Reported = p_Held; });
        Ends l_Ends;
        l_Transfer.Start([&l_Ends](TransferOutcome const& p_Outcome) {
            ++l_Ends.Count;
            l_Ends.Last = p_Outcome;
        });
        QTRY_COMPARE_WITH_TIMEOUT(l_Ends.Count, 1, 20000);
        QVERIFY2(l_Ends.Last.Succeeded(), qPrintable(TransferErrorText(l_Ends.Last.Error)));
        QCOMPARE(l_Reported, quint64(s_Content.size()));
        // Closes the file before it is read back.
        l_File.reset();
        QCOMPARE(ReadFile(l_Target), s_Content);
    }

    void SliceIsExactlyTheBytesAsked_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<int>("rangeEnd"); // -1: a whole body asked as "bytes=0-"
        QTest::addColumn<bool>("succeeds");
        Fault l_Ignored;
        l_Ignored.IgnoreRange = true;
        QTest::newRow("the slice") << Fault() << 5999 << true;
        QTest::newRow("whole body from byte 0") << Fault() << -1 << true;
        QTest::newRow("slice answered whole") << l_Ignored << 5999 << false;
        QTest::newRow("slice shifted") << Fault::RangeShiftedBy(10) << 5999 << false;
        QTest::newRow("slice from elsewhere") << Fault::RangeFrom(0) << 5999 << false;
        QTest::newRow("slice cut") << Fault::CloseAfter(100) << 5999 << false;
    }

    void SliceIsExactlyTheBytesAsked()
    {
        QFETCH(Fault, fault);
        QFETCH(int, rangeEnd);
        QFETCH(bool, succeeds);
        m_Server.SetFault(s_Path, fault);
        TransferRequest l_Request = Request();
        // AskRangeFromStart sends a Range header even from byte 0, giving "bytes=0-" in the
        // whole-body row.
        l_Request.AskRangeFromStart = true;
        l_Request.RangeStart = rangeEnd < 0 ? 0 : 1000;
        if (rangeEnd >= 0)
            l_Request.RangeLast = quint64(rangeEnd);
        MemorySink l_Sink;
        Ends const l_Ends = Run(l_Request, &l_Sink);
        QCOMPARE(l_Ends.Count, 1);
        QCOMPARE(m_Server.Requests().first().Header("range"), rangeEnd < 0 ? QByteArray("bytes=0-") : QByteArray("bytes=1000-5999"));
        QVERIFY2(l_Ends.Last.Succeeded() == succeeds, qPrintable(TransferErrorText(l_Ends.Last.Error)));
        // A correct slice is 1000..5999 inclusive, 5000 bytes. Among the failures, every row
        // except "slice cut" must be MisplacedRange; the cut row may end with another error.
        if (succeeds)
            QCOMPARE(l_Sink.Data(), rangeEnd < 0 ? s_Content : s_Content.mid(1000, 5000));
        else if (QByteArray(QTest::currentDataTag()) != "slice cut")
            QCOMPARE(l_Ends.Last.Error, TransferError::MisplacedRange);
    }

    void SizeProbeEndsAtTheHeaders_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<bool>("succeeds");
        // The body stalls after 10 bytes, yet the probe succeeds, since it ends once the headers
        // give the length.
        QTest::newRow("200") << Fault::StallAfter(10) << true;
        QTest::newRow("404") << Fault::AnswerStatus(404) << false;
    }

    void SizeProbeEndsAtTheHeaders()
    {
        QFETCH(Fault, fault);
        QFETCH(bool, succeeds);
        m_Server.SetFault(s_Path, fault);
        TransferRequest l_Request = Request();
        l_Request.HeadersOnly = true;
        // A headers-only request takes no sink.
        Ends const l_Ends = Run(l_Request, nullptr);
        QCOMPARE(l_Ends.Count, 1);
        QCOMPARE(l_Ends.Last.Succeeded(), succeeds);
        if (succeeds)
            QCOMPARE(l_Ends.Last.ContentLength, std::optional<quint64>(s_Content.size()));
    }

    void SharedGuardCountsAcrossTransfers()
    {
        // A host that drips: each request gets a little from the offset asked, then silence.
        m_Server.SetFault(s_Path, Fault::StallAfter(1000));
        TransferLimits l_Limits = RelaxedLimits();
        // Each transfer stalls out 100 ms after its drip. No single one runs long enough to be
        // judged slow; only the shared guard, across transfers, can reach its 400 ms window.
        l_Limits.StallTimeoutMs = 100;
        l_Limits.LowSpeedBytesPerSecond = 100 * 1024;
        l_Limits.LowSpeedWindowMs = 400;
        bool l_TooSlow = false;
        LowSpeedGuard l_Guard(l_Limits, [&l_TooSlow] { l_TooSlow = true; });
        l_Guard.Start();
        MemorySink l_Sink;
        int l_Transfers = 0;
        // The cap of 1000 transfers keeps a guard that never fires from looping forever.
        while (!l_TooSlow && l_Transfers < 1000)
        {
            TransferRequest l_Request = Request(l_Limits);
            // Each transfer resumes at the sink's size, so the drips join into one continuous
            // prefix.
            l_Request.RangeStart = l_Sink.Size();
            l_Request.SharedGuard = &l_Guard;
            Ends const l_Ends = Run(l_Request, &l_Sink);
            // Every transfer, including the last, must still end Stalled; the guard's verdict
            // shows only through l_TooSlow.
            QCOMPARE(l_Ends.Last.Error, TransferError::Stalled);
            ++l_Transfers;
        }
        QVERIFY(l_TooSlow);
        // The stitched bytes must equal the content's prefix of the same length, with nothing lost
        // or repeated across resumes.
        QCOMPARE(l_Sink.Data(), s_Content.left(l_Sink.Data().size()));
    }

    void AbortEndsOnce()
    {
        m_Server.SetFault(s_Path, Fault::Silence());
        MemorySink l_Sink;
        Ends l_Ends;
        HttpTransfer l_Transfer(*m_Manager, Request(), &l_Sink);
        l_Transfer.Start([&l_Ends](TransferOutcome const& p_Outcome) {
            ++l_Ends.Count;
            l_Ends.Last = p_Outcome;
        });
        // Waits until the server has the request, so Abort meets a live transfer.
        QVERIFY(m_Server.WaitForRequests(1));
        l_Transfer.Abort();
        // A Stop after Abort must add no second end and must not replace Aborted.
        l_Transfer.Stop(TransferError::Stalled);
        QCOMPARE(l_Ends.Count, 1);
        QCOMPARE(l_Ends.Last.Error, TransferError::Aborted);
    }

    // The plant forms: a path where a link to the outside is placed, empty or "/" for replacing
    // the root itself, "fifo:" and "dir:" for a FIFO or folder at the path, and "none".
    void FileSinkNeverFollowsALink_data()
    {
        QTest::addColumn<QString>("plant");
        QTest::addColumn<QString>("target");
        QTest::newRow("link at the file") << QStringLiteral("Data/content.bin.part") << QStringLiteral("Data/content.bin.part");
        QTest::newRow("link at a folder") << QStringLiteral("Data") << QStringLiteral("Data/content.bin.part");
        QTest::newRow("link at a deeper folder") << QStringLiteral("Data/Sub") << QStringLiteral("Data/Sub/x.part");
        QTest::newRow("the root is a link") << QString() << QStringLiteral("Data/content.bin.part");
        // The root is given with a trailing slash below; it must still be seen as a link.
        QTest::newRow("the root is a link, named with a slash") << QStringLiteral("/") << QStringLiteral("Data/content.bin.part");
        QTest::newRow("FIFO in the way") << QStringLiteral("fifo:Data/content.bin.part")
                                         << QStringLiteral("Data/content.bin.part");
        QTest::newRow("folder in the way") << QStringLiteral("dir:Data/content.bin.part")
                                           << QStringLiteral("Data/content.bin.part");
        QTest::newRow("outside the root") << QStringLiteral("none") << QStringLiteral("../escape.part");
    }

    void FileSinkNeverFollowsALink()
    {
        QFETCH(QString, plant);
        QFETCH(QString, target);
        // The outside folder holds exactly Sub and victim, the two entries counted after the open.
        QString const l_Outside = m_Dir->filePath(QStringLiteral("outside"));
        QVERIFY(QDir().mkpath(l_Outside + QStringLiteral("/Sub")));
        QString const l_OutsideFile = l_Outside + QStringLiteral("/victim");
        QVERIFY(WriteFile(l_OutsideFile, s_Outside));
        QVERIFY(QDir().mkpath(Root() + QStringLiteral("/Data")));
        if (plant.isEmpty() || plant == QLatin1String("/"))
        {
            // The real root is replaced by a link to the outside folder.
            QVERIFY(QDir(Root()).removeRecursively());
            QVERIFY(QFile::link(l_Outside, Root()));
        }
        else if (plant.startsWith(QLatin1String("fifo:")))
            QCOMPARE(::mkfifo(QFile::encodeName(Root() + QLatin1Char('/') + plant.mid(5)).constData(), 0600), 0);
        else if (plant.startsWith(QLatin1String("dir:")))
            QVERIFY(QDir().mkpath(Root() + QLatin1Char('/') + plant.mid(4)));
        else if (plant != QLatin1String("none"))
        {
            QString const l_Planted = Root() + QLatin1Char('/') + plant;
            // Removes any real folder first, so the link can take its name.
            QDir(l_Planted).removeRecursively();
            // A .part path links to the victim file; a folder path links to the outside folder.
            QVERIFY(QFile::link(plant.endsWith(QLatin1String(".part")) ? l_OutsideFile : l_Outside, l_Planted));
        }

        WriteFailure l_Failure;
        std::unique_ptr<TransferFile> const l_File =
            TransferFile::Open(WriteRoot{ plant == QLatin1String("/") ? Root() + plant : Root(), FolderOwner::Launcher },
                               Root() + QLatin1Char('/') + target, TransferFile::Mode::Empty, &l_Failure);
        QVERIFY(!l_File);
        QVERIFY(!l_Failure.Detail.isEmpty());
        QCOMPARE(ReadFile(l_OutsideFile), s_Outside);
        // Two entries still: nothing was created in the outside folder.
        QCOMPARE(QDir(l_Outside).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 2);
        QVERIFY(!QFile::exists(m_Dir->filePath(QStringLiteral("escape.part"))));
    }

    // written names where the bytes land, prefixed "root:" or "outside:"; it is empty for rows
    // where the open is refused.
    void FileSinkInPlayersFolder_data()
    {
        QTest::addColumn<FolderOwner>("owner");
        QTest::addColumn<QString>("plant");
        QTest::addColumn<QString>("written"); // where the bytes land, below the outside folder or the root
        QTest::addColumn<int>("error");       // the errno a refused file gives, 0 when it opens

        // Hard links are treated the same in both owners' folders: the open succeeds, but the
        // bytes go to a new file and the victim stays as it was.
        QTest::newRow("hard link at the file") << FolderOwner::Player << "hard" << "root:Data/content.bin.part" << 0;
        QTest::newRow("hard link, launcher's folder") << FolderOwner::Launcher << "hard" << "root:Data/content.bin.part" << 0;
        QTest::newRow("symbolic link at the file") << FolderOwner::Player << "symbolic" << "root:Data/content.bin.part" << 0;
        // In the player's folder a linked folder or root is followed, so the file is made inside
        // the outside folder.
        QTest::newRow("the folder is a link") << FolderOwner::Player << "Data" << "outside:content.bin.part" << 0;
        QTest::newRow("the root is a link") << FolderOwner::Player << "root" << "outside:Data/content.bin.part" << 0;
        // A folder at the file's path and a plain file where a folder is needed fail with EISDIR
        // and ENOTDIR.
        QTest::newRow("folder at the file") << FolderOwner::Player << "dir" << "" << EISDIR;
        QTest::newRow("file at a folder") << FolderOwner::Player << "file:Data" << "" << ENOTDIR;
    }

    /// In a folder of the player's, the links on the way are the player's own and lead where
    /// the player moved things; the file itself is never written while it has another name.
    void FileSinkInPlayersFolder()
    {
        QFETCH(FolderOwner, owner);
        QFETCH(QString, plant);
        QFETCH(QString, written);
        QFETCH(int, error);
        QString const l_Outside = m_Dir->filePath(QStringLiteral("outside"));
        QString const l_Victim = l_Outside + QStringLiteral("/victim");
        QString const l_Target = Root() + QStringLiteral("/Data/content.bin.part");
        QVERIFY(QDir().mkpath(l_Outside));
        QVERIFY(WriteFile(l_Victim, s_Outside));
        QVERIFY(QDir().mkpath(Root() + QStringLiteral("/Data")));
        if (plant == QLatin1String("hard"))
            QCOMPARE(::link(QFile::encodeName(l_Victim).constData(), QFile::encodeName(l_Target).constData()), 0);
        else if (plant == QLatin1String("symbolic"))
            QVERIFY(QFile::link(l_Victim, l_Target));
        else if (plant == QLatin1String("dir"))
            QVERIFY(QDir().mkpath(l_Target));
        else if (plant == QLatin1String("file:Data"))
        {
            QVERIFY(QDir(Root() + QStringLiteral("/Data")).removeRecursively());
            QVERIFY(WriteFile(Root() + QStringLiteral("/Data"), "file"));
        }
        else
        {
            // "root" replaces the whole root with the link; "Data" replaces only that folder.
            QString const l_Linked = plant == QLatin1String("root") ? Root() : Root() + QLatin1Char('/') + plant;
            QVERIFY(QDir(l_Linked).removeRecursively());
            QVERIFY(QFile::link(l_Outside, l_Linked));
        }

        WriteFailure l_Failure;
        std::unique_ptr<TransferFile> l_File =
            TransferFile::Open(WriteRoot{ Root(), owner }, l_Target, TransferFile::Mode::Keep, &l_Failure);
        // The victim is checked right after the open, before any write.
        QCOMPARE(ReadFile(l_Victim), s_Outside);
        if (error != 0)
        {
            QVERIFY(!l_File);
            QCOMPARE(l_Failure.SystemError, error);
            return;
        }
        QVERIFY2(l_File, qPrintable(l_Failure.Detail));
        // The size is 0 even in Keep mode: the bytes of the file the link names are not kept as
        // the file's own.
        QCOMPARE(l_File->Size(), quint64(0));
        QVERIFY(l_File->Write("new", 3));
        l_File.reset();
        // mid(5) drops "root:", mid(8) drops "outside:".
        QString const l_Written = written.startsWith(QLatin1String("root:")) ? Root() + QLatin1Char('/') + written.mid(5)
                                                                            : l_Outside + QLatin1Char('/') + written.mid(8);
        QCOMPARE(ReadFile(l_Written), QByteArray("new"));
        // The written file must be a plain file, with no link left in its place.
        QVERIFY(!QFileInfo(l_Written).isSymLink());
        QCOMPARE(ReadFile(l_Victim), s_Outside);
    }

    void FileSinkCreatesTheWayAndKeepsOrEmpties_data()
    {
        QTest::addColumn<TransferFile::Mode>("mode");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("keep") << TransferFile::Mode::Keep << QByteArray("headtail");
        QTest::newRow("empty") << TransferFile::Mode::Empty << QByteArray("tail");
    }

    // Neither the root nor A/B exists beforehand; the first Open creates the folders on the way.
    void FileSinkCreatesTheWayAndKeepsOrEmpties()
    {
        QFETCH(TransferFile::Mode, mode);
        QFETCH(QByteArray, expected);
        QString const l_Target = Root() + QStringLiteral("/A/B/file.part");
        std::unique_ptr<TransferFile> l_New = TransferFile::Open(WriteRoot{ Root() }, l_Target, TransferFile::Mode::Keep);
        QVERIFY(l_New);
        QVERIFY(l_New->Write("head", 4));
        l_New.reset();
        std::unique_ptr<TransferFile> l_File = TransferFile::Open(WriteRoot{ Root() }, l_Target, mode);
        QVERIFY(l_File);
        QVERIFY(l_File->Write("tail", 4));
        // Keep appends to the 4 bytes already there (8 in all); Empty starts from nothing (4).
        QCOMPARE(l_File->Size(), quint64(expected.size()));
        QCOMPARE(ReadFile(l_Target), expected);
        // Remove must delete the file from disk.
        QVERIFY(l_File->Remove());
        QVERIFY(!QFile::exists(l_Target));
    }
};

// Runs without a GUI; the core application's event loop is what the transfers and QTRY waits turn.
QTEST_GUILESS_MAIN(HttpTransferTest)
#include "tst_httptransfer.moc"
