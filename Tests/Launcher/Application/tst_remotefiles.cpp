// In-memory GETs and size probes of Application against a local fake server: each request
// answers exactly once, and only a clean 200 counts as content.
#include "FakeApplication.h"
#include "FrameworkTestSupport.h"

#include <QtTest>

#include <optional>

using namespace Kestavorn::Launcher;
using namespace Kestavorn::TestKit;
using namespace Kestavorn::FrameworkTests;

namespace
{
    /// Sees the running-request maps, to check that finished requests leave nothing behind.
    class ProbedApplication : public FakeApplication
    {
    public:
        // Adds up both running-request maps so cleanup can check that each finished request was
        // removed from them.
        std::size_t RunningRequests() const
        {
            return m_ContentRequests.size() + m_SizeRequests.size();
        }
    };

    // What FetchContent saw: how often the done callback ran, whether it got a body and which
    // error codes arrived.
    struct ContentAnswer
    {
        int DoneCalls = 0;
        bool GotBody = false;
        QByteArray Body;
        QList<int> Errors;
        // Stays true only while every error code arrives before the done callback.
        bool ErrorBeforeDone = true;
    };

    struct SizeAnswer
    {
        int Calls = 0;
        // Empty both before any answer and when the probe answered without a size; Calls tells the
        // two apart.
        std::optional<quint64> Size;
    };

    // 3 * 1024 * 1024 + 17 = 3,145,745 bytes, so the body is not a round number of chunks.
    QByteArray const s_Body = NoiseBytes(3 * 1024 * 1024 + 17); // several chunks of the server
}

class RemoteFilesTest : public QObject
{
    Q_OBJECT

private:
    FakeHttpServer m_Server;
    ProbedApplication m_App;

    // Starts a GET whose callbacks record into the local answer by reference, then blocks on
    // WaitForOneAnswer before returning a copy.
    ContentAnswer FetchContent(QString const& p_Url, qint64 p_MaxBytes = Application::s_DefaultMaxContentBytes)
    {
        ContentAnswer l_Answer;
        m_App.GetRemoteFileContent(
            p_Url,
            [&l_Answer](QString, QByteArray* p_Body) {
                ++l_Answer.DoneCalls;
                // A null body pointer is the failure signal; only a non-null one is copied.
                l_Answer.GotBody = p_Body != nullptr;
                if (p_Body)
                    l_Answer.Body = *p_Body;
            },
            [&l_Answer](int p_Code) {
                l_Answer.ErrorBeforeDone = l_Answer.ErrorBeforeDone && l_Answer.DoneCalls == 0;
                l_Answer.Errors << p_Code;
            },
            p_MaxBytes);
        WaitForOneAnswer(l_Answer.DoneCalls);
        return l_Answer;
    }

    SizeAnswer ProbeSize(QString const& p_Url)
    {
        SizeAnswer l_Answer;
        m_App.GetRemoteFileSize(p_Url, [&l_Answer](QString, std::optional<quint64> p_Size) {
            ++l_Answer.Calls;
            l_Answer.Size = p_Size;
        });
        WaitForOneAnswer(l_Answer.Calls);
        return l_Answer;
    }

    /// Waits for the first answer, then a little longer so a second one would be seen.
    static void WaitForOneAnswer(int const& p_Calls)
    {
        // The counter is taken by reference so QTRY re-reads it as the event loop runs the
        // callbacks; it gives up after 10 s.
        QTRY_VERIFY_WITH_TIMEOUT(p_Calls > 0, 10000);
        // The extra 100 ms keeps the event loop running, so a duplicate callback would raise the
        // count the tests compare with 1.
        QTest::qWait(100);
    }

private slots:
    void initTestCase()
    {
        // One server and one file serve every test; faults are set per test on /body.bin.
        QVERIFY(m_Server.Start());
        m_Server.SetFile(QStringLiteral("/body.bin"), s_Body);
    }

    void init()
    {
        // Clears faults left by the previous row, so each test starts from a plain 200.
        m_Server.ClearFaults();
    }

    void cleanup()
    {
        // Restores default tuning after SilenceEndsTheRequest's short limits, then checks that the
        // finished request left no entry in either map.
        Application::SetRemoteFileTuning(RemoteFileTuning());
        QCOMPARE(m_App.RunningRequests(), std::size_t(0));
    }

    void ContentArrivesWholeOnce()
    {
        // The whole body must come back byte for byte through one done call with no error code.
        ContentAnswer const l_Answer = FetchContent(m_Server.Url(QStringLiteral("/body.bin")).toString());
        QCOMPARE(l_Answer.DoneCalls, 1);
        QVERIFY(l_Answer.GotBody);
        QVERIFY(l_Answer.Body == s_Body);
        QVERIFY(l_Answer.Errors.isEmpty());
    }

    void FailedContentIsNeverABody_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QList<int>>("errors");

        Fault l_Closed;
        l_Closed.CloseAfterBytes = 1000;
        // The 404 and 500 error pages are discarded with no error code; 429 and a mid-body close
        // each report the single code listed, and a refused connection reports none.
        QTest::newRow("404 with an error page") << Fault::AnswerStatus(404) << false << QList<int>{};
        QTest::newRow("500") << Fault::AnswerStatus(500) << false << QList<int>{};
        QTest::newRow("429, unknown content") << Fault::AnswerStatus(429) << false << QList<int>{ 299 };
        QTest::newRow("closed mid-body") << l_Closed << false << QList<int>{ 2 };
        QTest::newRow("connection refused") << Fault() << true << QList<int>{};
    }

    void FailedContentIsNeverABody()
    {
        QFETCH(Fault, fault);
        QFETCH(bool, refused);
        QFETCH(QList<int>, errors);
        // Refused rows go to RefusingUrl instead of the fake server, so their default Fault is
        // never served.
        m_Server.SetFault(QStringLiteral("/body.bin"), fault);
        QString const l_Url = refused ? RefusingUrl(QStringLiteral("/body.bin"))
                                      : m_Server.Url(QStringLiteral("/body.bin")).toString();

        ContentAnswer const l_Answer = FetchContent(l_Url);

        // Every failure must end in exactly one done call with a null body, and any error code
        // must come before it.
        QCOMPARE(l_Answer.DoneCalls, 1);
        QVERIFY(!l_Answer.GotBody);
        QCOMPARE(l_Answer.Errors, errors);
        QVERIFY(l_Answer.ErrorBeforeDone);
    }

    void ContentIsBoundedInSize_data()
    {
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<bool>("gotBody");

        // The cap is inclusive: a body of exactly maxBytes is delivered, one byte more is refused.
        QTest::newRow("exactly the cap") << qint64(s_Body.size()) << true;
        QTest::newRow("one byte over the cap") << qint64(s_Body.size() - 1) << false;
        QTest::newRow("far over the cap") << qint64(1000) << false;
    }

    void ContentIsBoundedInSize()
    {
        QFETCH(qint64, maxBytes);
        QFETCH(bool, gotBody);

        ContentAnswer const l_Answer = FetchContent(m_Server.Url(QStringLiteral("/body.bin")).toString(), maxBytes);

        QCOMPARE(l_Answer.DoneCalls, 1);
        QCOMPARE(l_Answer.GotBody, gotBody);
        // An oversized body is reported only as a null body, never through an error code.
        QVERIFY(l_Answer.Errors.isEmpty());
        if (gotBody)
            QVERIFY(l_Answer.Body == s_Body);
    }

    /// A server that stops sending, or sends too slowly, leaves the time-out or the low-speed
    /// floor as the only way out: each request ends once, through its failure path.
    void SilenceEndsTheRequest_data()
    {
        QTest::addColumn<bool>("sizeProbe");
        QTest::addColumn<Fault>("fault");

        QTest::newRow("content, no answer") << false << Fault::Silence();
        QTest::newRow("content, stalls mid-body") << false << Fault::StallAfter(1000);
        QTest::newRow("size, no answer") << true << Fault::Silence();
        QTest::newRow("content, below the floor") << false << Fault::Throttle(2000);
    }

    void SilenceEndsTheRequest()
    {
        QFETCH(bool, sizeProbe);
        QFETCH(Fault, fault);
        // Tight limits keep the test short: a 200 ms stall ends a silent request, and staying
        // under 64 KiB/s over a 300 ms window ends a throttled one.
        RemoteFileTuning l_Tuning;
        l_Tuning.StallTimeoutMs = 200;
        l_Tuning.LowSpeedBytesPerSecond = 64 * 1024;
        l_Tuning.LowSpeedWindowMs = 300;
        Application::SetRemoteFileTuning(l_Tuning);
        m_Server.SetFault(QStringLiteral("/body.bin"), fault);
        QString const l_Url = m_Server.Url(QStringLiteral("/body.bin")).toString();

        if (sizeProbe)
        {
            SizeAnswer const l_Answer = ProbeSize(l_Url);
            QCOMPARE(l_Answer.Calls, 1);
            // A silent server leaves the size unknown.
            QVERIFY(!l_Answer.Size.has_value());
            return;
        }
        // Timeouts end in one done call with a null body and no error code, unlike the status
        // failures above.
        ContentAnswer const l_Answer = FetchContent(l_Url);
        QCOMPARE(l_Answer.DoneCalls, 1);
        QVERIFY(!l_Answer.GotBody);
        QVERIFY(l_Answer.Errors.isEmpty());
    }

    void SizeProbeAnswersOnce_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("known");
        QTest::addColumn<quint64>("size");

        Fault l_NoLength;
        l_NoLength.OmitContentLength = true;
        // A 200 without Content-Length counts as known with size 0, while 404 and a refused
        // connection leave the size unknown.
        QTest::newRow("with a length") << Fault() << false << true << quint64(s_Body.size());
        QTest::newRow("without a length") << l_NoLength << false << true << quint64(0);
        QTest::newRow("404") << Fault::AnswerStatus(404) << false << false << quint64(0);
        QTest::newRow("connection refused") << Fault() << true << false << quint64(0);
    }

    void SizeProbeAnswersOnce()
    {
        QFETCH(Fault, fault);
        QFETCH(bool, refused);
        QFETCH(bool, known);
        QFETCH(quint64, size);
        m_Server.SetFault(QStringLiteral("/body.bin"), fault);
        QString const l_Url = refused ? RefusingUrl(QStringLiteral("/body.bin"))
                                      : m_Server.Url(QStringLiteral("/body.bin")).toString();

        SizeAnswer const l_Answer = ProbeSize(l_Url);

        // The probe's callback must run once whatever the outcome.
        QCOMPARE(l_Answer.Calls, 1);
        QCOMPARE(l_Answer.Size.has_value(), known);
        if (known)
            QCOMPARE(*l_Answer.Size, size);
    }
};

QTEST_MAIN(RemoteFilesTest)
#include "tst_remotefiles.moc"
