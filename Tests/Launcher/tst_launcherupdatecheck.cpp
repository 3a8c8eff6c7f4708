/*
 * Tests LauncherUpdateCheck against a local FakeHttpServer that serves one info file at one path.
 * Each test builds a check from the server URL and an expected MD5, calls CheckLauncherUpdate,
 * then watches IsFetching, the UpdateAvailable signal, IsAsking and the timer. The tests expect a
 * matching digest to ask nothing and a different one to emit UpdateAvailable once. They also
 * expect every failure, time-out or refused address to end quietly with the timer re-armed. init
 * restores the served file and clears faults and recorded requests, so each test starts from the
 * same server state.
 */
#include "FakeHttpServer.h"
#include "Global.h"
#include "LauncherUpdateCheck.h"
#include "RefusingPort.h"

#include <QCryptographicHash>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using namespace Kestavorn::Launcher;
using Kestavorn::TestKit::Fault;

// Fault must be a registered metatype so that QTest::addColumn<Fault> and QFETCH can carry it in
// data rows.
Q_DECLARE_METATYPE(Kestavorn::TestKit::Fault)
using Kestavorn::TestKit::FakeHttpServer;

namespace
{
    // The body served at s_Path; its digest is what the "unchanged" cases pass as the expected
    // MD5.
    QByteArray const s_InfoFile = R"({"files":[{"path":"KestavornLauncher","md5":"00"}]})";
    QString const s_Path = QStringLiteral("/launcher/info_second.json");

    // Lowercase hex MD5 of the body, which is the form the check is given; hex digits are ASCII,
    // so Latin-1 decoding is exact.
    QString Md5(QByteArray const& p_Body)
    {
        return QString::fromLatin1(QCryptographicHash::hash(p_Body, QCryptographicHash::Md5).toHex());
    }
}

/// The running launcher's look for a new launcher: one bounded request at a time, one
/// question per change, silence on failure.
class LauncherUpdateCheckTest : public QObject
{
    Q_OBJECT

private slots:
    // The server starts once for the whole run; if it fails to start, no test can reach it.
    void initTestCase() { QVERIFY(m_Server.Start()); }

    void init()
    {
        // Faults such as Silence would otherwise carry over into the next test.
        m_Server.ClearFaults();
        // Requests().size() must count only the current test's requests.
        m_Server.ClearRequests();
        // The "oversized file" row replaces the body, so it is put back before every test.
        m_Server.SetFile(s_Path, s_InfoFile);
    }

    // The address is the environment base plus a file name picked by Global::IsDevMode; both are
    // reset at the end because globals and the environment outlive the test.
    void InfoFileAddressFollowsDevMode()
    {
        qputenv("KESTAVORN_UPDATE_URL", "https://update.example.test");
        QCOMPARE(LauncherInfoFileUrl(), QStringLiteral("https://update.example.test/launcher/info_second.json"));
        Global::IsDevMode = true;
        QCOMPARE(LauncherInfoFileUrl(), QStringLiteral("https://update.example.test/launcher/info_dev.json"));
        Global::IsDevMode = false;
        qunsetenv("KESTAVORN_UPDATE_URL");
    }

    void UnchangedFileAsksNothingAndRearms()
    {
        // The expected digest equals the served body's, so the fetched file counts as unchanged.
        LauncherUpdateCheck l_Check(Url(), Md5(s_InfoFile), nullptr);
        QSignalSpy l_Asked(&l_Check, &LauncherUpdateCheck::UpdateAvailable);
        l_Check.CheckLauncherUpdate();
        QVERIFY(m_Server.WaitForRequests(1));
        // IsFetching turns false once the reply has been handled; the check gets up to 10 s.
        QTRY_VERIFY_WITH_TIMEOUT(!l_Check.IsFetching(), 10000);
        QCOMPARE(l_Asked.count(), 0);
        QVERIFY(l_Check.Timer()->isActive());
        QCOMPARE(l_Check.Timer()->interval(), LauncherUpdateCheck::s_IntervalMs);
        QVERIFY(!l_Check.IsAsking());
    }

    /// A change stops the timer and asks once; while asked nothing more is fetched; "no"
    /// re-arms, and the next look asks again.
    void ChangedFileAsksOnceUntilAnswered()
    {
        // The digest of a different string makes the served file count as changed.
        LauncherUpdateCheck l_Check(Url(), Md5("the file read at start"), nullptr);
        l_Check.Start();
        QSignalSpy l_Asked(&l_Check, &LauncherUpdateCheck::UpdateAvailable);
        l_Check.CheckLauncherUpdate();
        QTRY_COMPARE_WITH_TIMEOUT(l_Asked.count(), 1, 10000);
        QVERIFY(l_Check.IsAsking());
        QVERIFY(!l_Check.Timer()->isActive());

        // A look while the player is being asked starts no fetch, so the server still holds one
        // request.
        l_Check.CheckLauncherUpdate();
        QVERIFY(!l_Check.IsFetching());
        QCOMPARE(m_Server.Requests().size(), 1);

        // Resume acts as the "no" answer: asking ends, the timer is armed again, and the next look
        // asks a second time.
        l_Check.Resume();
        QVERIFY(!l_Check.IsAsking());
        QVERIFY(l_Check.Timer()->isActive());
        l_Check.CheckLauncherUpdate();
        QTRY_COMPARE_WITH_TIMEOUT(l_Asked.count(), 2, 10000);
    }

    /// A slow host never gets a second request from the repeating timer.
    void OneRequestInFlight()
    {
        // Silence accepts the request but never answers, so only the check's own 500 ms time-out
        // can end it.
        m_Server.SetFault(s_Path, Fault::Silence());
        LauncherUpdateCheck l_Check(Url(), Md5(s_InfoFile), nullptr);
        l_Check.SetRequestTimeoutMs(500);
        l_Check.CheckLauncherUpdate();
        QVERIFY(m_Server.WaitForRequests(1));
        // Both extra looks fall while the first request is open; none of them reaches the server.
        l_Check.CheckLauncherUpdate();
        l_Check.CheckLauncherUpdate();
        QVERIFY(l_Check.IsFetching());
        // The time-out ends the silent request quietly.
        QTRY_VERIFY_WITH_TIMEOUT(!l_Check.IsFetching(), 20000);
        QVERIFY(l_Check.Timer()->isActive());
        QCOMPARE(m_Server.Requests().size(), 1);
    }

    // An empty url means the fake server's address. A nonzero status is answered instead of the
    // file. A nonzero bodyBytes replaces the file with that many 'x' bytes. The fault is set on
    // the path.
    void FailuresAreQuiet_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("bodyBytes");
        QTest::addColumn<Fault>("fault");
        QTest::newRow("error status") << QString() << 404 << qint64(0) << Fault();
        QTest::newRow("server error") << QString() << 500 << qint64(0) << Fault();
        // One byte past the check's limit on the info file size.
        QTest::newRow("oversized file") << QString() << 0 << LauncherUpdateCheck::s_MaxInfoFileBytes + 1 << Fault();
        QTest::newRow("refused connection") << Kestavorn::TestKit::RefusingUrl(s_Path) << 0 << qint64(0) << Fault();
        QTest::newRow("plain HTTP off the loopback") << QStringLiteral("http://update.example.test/launcher/info_second.json")
                                                     << 0 << qint64(0) << Fault();
        // Each would otherwise hand the player a changed file, or keep the check fetching.
        QTest::newRow("cut body") << QString() << 0 << qint64(0) << Fault::CloseAfter(10);
        QTest::newRow("stalls mid-body") << QString() << 0 << qint64(0) << Fault::StallAfter(10);
        QTest::newRow("slow") << QString() << 0 << qint64(0) << Fault::Throttle(20);
    }

    void FailuresAreQuiet()
    {
        QFETCH(QString, url);
        QFETCH(int, status);
        QFETCH(qint64, bodyBytes);
        QFETCH(Fault, fault);
        m_Server.SetFault(s_Path, fault);
        if (status)
            m_Server.SetFault(s_Path, Fault::AnswerStatus(status));
        if (bodyBytes)
            m_Server.SetFile(s_Path, QByteArray(int(bodyBytes), 'x'));
        // Rows without their own address use the fake server's.
        LauncherUpdateCheck l_Check(url.isEmpty() ? Url() : url, Md5(s_InfoFile), nullptr);
        // A short time-out keeps the stalled and slow rows within the 10 s wait.
        l_Check.SetRequestTimeoutMs(500);
        QSignalSpy l_Asked(&l_Check, &LauncherUpdateCheck::UpdateAvailable);
        l_Check.CheckLauncherUpdate();
        // Every row must end fetching, ask nothing, keep the timer armed and leave the check not
        // asking.
        QTRY_VERIFY_WITH_TIMEOUT(!l_Check.IsFetching(), 10000);
        QCOMPARE(l_Asked.count(), 0);
        QVERIFY(l_Check.Timer()->isActive());
        QVERIFY(!l_Check.IsAsking());
    }

    /// The reply goes with the check, also when the check ends first.
    void CheckDestroyedWhileFetching()
    {
        // Silence keeps the reply open, so the delete falls mid-request; the test passes if the
        // delete and the later event processing do not fail.
        m_Server.SetFault(s_Path, Fault::Silence());
        auto* l_Check = new LauncherUpdateCheck(Url(), Md5(s_InfoFile), nullptr);
        l_Check->CheckLauncherUpdate();
        QVERIFY(m_Server.WaitForRequests(1));
        delete l_Check;
    }

private:
    // The constructor takes the address as a string.
    QString Url() const { return m_Server.Url(s_Path).toString(); }

    FakeHttpServer m_Server;
};

// No widgets are needed here, only an event loop for the network replies.
QTEST_GUILESS_MAIN(LauncherUpdateCheckTest)
#include "tst_launcherupdatecheck.moc"
