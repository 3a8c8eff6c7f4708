/*
 * Tests the launcher's start-up job and start-up launch by running the job on an AsyncThread whose
 * window actions only append event strings to m_Events, then comparing that sequence with the
 * expected road. The actions reach the GUI thread through the MoveToMainThreadClass pump, so
 * RunToEnd waits for the job, joins every thread, and drains the pump before any check. A
 * FakeHttpServer answers both the API and the update URLs, which initTestCase points at it once.
 * init rebuilds the per-test state: home, pump, starter record, server faults and requests, the
 * globals and the message recorder. cleanup joins the job threads before the pump they post to is
 * destroyed.
 */
#include "Api.h"
#include "FakeHttpServer.h"
#include "FrameworkTestSupport.h"
#include "Global.h"
#include "LauncherHome.h"
#include "ManifestFiles.h"
#include "MessageRecorder.h"
#include "StartupJob.h"
#include "TaskPump.h"
#include "UpdaterHandOver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <memory>
#include <optional>

using namespace Kestavorn::Launcher;
using Kestavorn::Api;
using Kestavorn::HostTests::LauncherHome;
using Kestavorn::HostTests::MessageRecorder;
using Kestavorn::FrameworkTests::RefusingUrl;
using Kestavorn::TestKit::FakeHttpServer;
using Kestavorn::TestKit::Fault;
using Kestavorn::TestKit::ManifestEntryOf;
using Kestavorn::TestKit::ManifestMd5;

// Lets LauncherUpdateOutcome be a QTest data column in SelfUpdateOutcomes_data.
Q_DECLARE_METATYPE(Kestavorn::Launcher::LauncherUpdateOutcome)

namespace
{
    // Stored as "LastToken". FirstWindowFromTheRememberedSignIn checks that it is sent as the only
    // parameter and that no recorded log line contains it.
    QString const s_Token = QStringLiteral("remembered-token-7f3a");
    // Path of the self-update's info file on the fake server; init serves it as a manifest with an
    // empty "base_mac_sierra" list, which the rows read as nothing to update.
    QString const s_InfoFile = QStringLiteral("/update/launcher/info_second.json");
    // Each line ends with "\n", so joining them with an empty separator gives the exact
    // UpdateManifest.txt that a hand-over must write, one entry per line.
    QStringList const s_Lines{ QStringLiteral("KestavornLauncher|updating/KestavornLauncher|EXE\n"),
                               QStringLiteral("Locales/locale_frFR.qm|updating/Locales/locale_frFR.qm\n") };

    // What the windows show once the job has gone past the self-update.
    QString const s_Connecting = QStringLiteral("text Connexion en cours...");

    // Text that fails to parse, or that is not an object, gives an empty object, the same as
    // Json("{}").
    QJsonObject Json(char const* p_Text)
    {
        return QJsonDocument::fromJson(p_Text).object();
    }

    /// The job's road after the self-update, ending with p_Window in place of the loading window
    /// and p_Message, if any, shown in front of it.
    QStringList RoadTo(QString const& p_Window, QString const& p_Message = QString())
    {
        // For example, RoadTo("logon", "message x") gives progress 90, the connecting text, logon,
        // close, message x, progress 100: the message comes after the loading window closes.
        QStringList l_Road{ QStringLiteral("progress 90"), s_Connecting, p_Window, QStringLiteral("close") };
        if (!p_Message.isEmpty())
            l_Road << p_Message;
        return l_Road << QStringLiteral("progress 100");
    }

    /// A starter of the updater program that records its calls instead of starting anything.
    struct StarterCalls
    {
        // Programs, Arguments and Folders are parallel lists with one entry appended per call of
        // the context's StartUpdater.
        QStringList Programs;
        QList<QStringList> Arguments;
        QStringList Folders;
        // What each recorded call answers; the "updater program does not start" row sets it false.
        bool Starts = true;
    };
}

/// The start-up job and the start-up launch, in a throw-away working folder, against the test
/// kit's service, with window actions that record what the GUI thread was asked to do.
class StartupJobTest : public QObject
{
    Q_OBJECT

private slots:
    // The Api singleton is initialised once against the same /api URL; LaunchWithTheRealSelfUpdate
    // swaps the update URL for a row and puts it back.
    void initTestCase()
    {
        QVERIFY(m_Server.Start());
        qputenv("KESTAVORN_API_URL", m_Server.Url(QStringLiteral("/api")).toString().toUtf8());
        qputenv("KESTAVORN_UPDATE_URL", m_Server.Url(QStringLiteral("/update")).toString().toUtf8());
        QVERIFY(Api::GetSingleton()->Init(5000, m_Server.Url(QStringLiteral("/api")).toString()));
    }

    void init()
    {
        // A new LauncherHome for each test; the tests then treat the current folder as the
        // launcher's home (WriteFile paths, QDir::current()).
        m_Home.emplace();
        m_Pump = std::make_unique<MoveToMainThreadClass>();
        m_Events.clear();
        m_Starter = std::make_shared<StarterCalls>();
        m_Server.ClearFaults();
        m_Server.ClearRequests();
        // Default info file and GetTokenInfo answer; rows that need other answers set them after
        // init.
        m_Server.SetFile(s_InfoFile, R"({"content": {"base_mac_sierra": []}})");
        m_Server.SetRpcResult(QStringLiteral("GetTokenInfo"), Json(R"({"TimeLeft": 3600})"));
        Global::Token.clear();
        // -1 is the value the serviceFlags column reads as "left as it was".
        Global::AccountServiceFlags = -1;
        m_Log.emplace();
    }

    void cleanup()
    {
        // Threads are joined before the pump is reset, since a job still running may enqueue
        // window actions on it.
        m_Log.reset();
        AsyncThread::JoinAll();
        m_Pump.reset();
        m_Home.reset();
    }

    void ProgressOfTheSelfUpdate_data()
    {
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("shown");
        QTest::newRow("0") << 0 << 10;
        QTest::newRow("1, truncated") << 1 << 10;
        QTest::newRow("50") << 50 << 50;
        // The rows fit 10 + percent × 80 / 100, truncated: 99 gives 89.2, shown as 89; 1 gives
        // 10.8, shown as 10.
        QTest::newRow("99, truncated") << 99 << 89;
        QTest::newRow("100") << 100 << 90;
    }

    void ProgressOfTheSelfUpdate()
    {
        QFETCH(int, percent);
        QFETCH(int, shown);
        QCOMPARE(LoadingProgressForUpdate(percent), shown);
    }

    void FirstWindowFromTheRememberedSignIn_data()
    {
        QTest::addColumn<bool>("remindAuth");
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<bool>("fails"); // the call itself fails (no usable answer)
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("serviceFlags"); // -1: left as it was
        QTest::newRow("time left") << true << Json(R"({"TimeLeft": 3600, "ServiceFlags": 5})") << false << "main" << 5;
        QTest::newRow("unlimited (-1)") << true << Json(R"({"TimeLeft": -1})") << false << "main" << 0;
        QTest::newRow("one second left") << true << Json(R"({"TimeLeft": 1})") << false << "main" << 0;
        QTest::newRow("expired (0), flags kept") << true << Json(R"({"TimeLeft": 0, "ServiceFlags": 7})") << false
                                                 << "logon" << 7;
        QTest::newRow("below -1") << true << Json(R"({"TimeLeft": -2})") << false << "logon" << 0;
        QTest::newRow("no time left given") << true << Json("{}") << false << "logon" << 0;
        // Answers without an ErrorID set the flags even when the window is logon (0 when absent);
        // only an error answer, a failed call or no remembered sign-in leave them at -1.
        QTest::newRow("service error") << true << Json(R"({"ErrorID": 2, "ErrorMsg": "expired"})") << false << "logon"
                                       << -1;
        QTest::newRow("network failure") << true << QJsonObject() << true << "network" << -1;
        QTest::newRow("no remembered sign-in") << false << Json(R"({"TimeLeft": -1})") << false << "logon" << -1;
    }

    /// Exactly one window replaces the loading window; the token is taken only when valid and
    /// never logged; without a remembered sign-in the service is not asked.
    void FirstWindowFromTheRememberedSignIn()
    {
        QFETCH(bool, remindAuth);
        QFETCH(QJsonObject, answer);
        QFETCH(bool, fails);
        QFETCH(QString, window);
        QFETCH(int, serviceFlags);
        m_Server.SetRpcResult(QStringLiteral("GetTokenInfo"), answer);
        // A 502 on every /api call leaves the token call without a usable answer, which leads to
        // the network window.
        if (fails)
            m_Server.SetFault(QStringLiteral("/api"), Fault::AnswerStatus(502));
        Global::Config->setValue(QStringLiteral("RemindAuth"), remindAuth);
        Global::Config->setValue(QStringLiteral("LastToken"), s_Token);

        // NoUpdate is true, so the self-update is skipped and the road starts at progress 10 and
        // goes straight to the sign-in check.
        RunToEnd(Context(true));

        QCOMPARE(m_Events, QStringList{ QStringLiteral("progress 10") } + RoadTo(window));
        QCOMPARE(TokenInfoParams(), remindAuth ? QList<QJsonArray>{ { s_Token } } : QList<QJsonArray>{});
        QCOMPARE(Global::Token, window == QLatin1String("main") ? s_Token : QString());
        QCOMPARE(Global::AccountServiceFlags.load(), serviceFlags);
        // A rejected token stays remembered in the configuration; only Global::Token is left
        // empty.
        QCOMPARE(Global::Config->value(QStringLiteral("LastToken")).toString(), s_Token);
        for (QString const& l_Line : qAsConst(MessageRecorder::Lines()))
            QVERIFY2(!l_Line.contains(s_Token), qPrintable(l_Line));
    }

    void SelfUpdateOutcomes_data()
    {
        QTest::addColumn<LauncherUpdateOutcome>("outcome");
        QTest::addColumn<bool>("updaterPresent");
        QTest::addColumn<bool>("starts");
        QTest::addColumn<bool>("noUpdateSetSince"); // "NoUpdate" turned on while the update ran
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<bool>("handedOver");
        // Text shown in front of the logon window when a ready update cannot be handed over.
        QString const l_Message = QStringLiteral("message ") + HandOverFailureText();
        QStringList const l_Start{ QStringLiteral("progress 10") };
        // No remembered sign-in is configured in these rows, so every road that goes on ends at
        // the logon window.
        QTest::newRow("nothing to update") << LauncherUpdateOutcome::NoUpdate << true << true << false
                                           << l_Start + RoadTo(QStringLiteral("logon")) << false;
        // The failure callback has opened the notice: the job opens nothing more.
        QTest::newRow("info file not fetched") << LauncherUpdateOutcome::Failed << true << true << false << l_Start
                                               << false;
        QTest::newRow("update ready") << LauncherUpdateOutcome::UpdateReady << true << true << false
                                      << l_Start + QStringList{ QStringLiteral("close") } << true;
        // The staged update carries an empty MD5 for the updater program, and the hand-over still
        // happens.
        QTest::newRow("update ready, info file names no updater")
            << LauncherUpdateOutcome::UpdateReady << true << true << false
            << l_Start + QStringList{ QStringLiteral("close") } << true;
        // The job's own NoUpdate is false, but the configuration says NoUpdate; the job goes on
        // and the updater is never started.
        QTest::newRow("update ready, NoUpdate set since")
            << LauncherUpdateOutcome::UpdateReady << true << true << true << l_Start + RoadTo(QStringLiteral("logon"))
            << false;
        // Nothing is started when the updater program is missing; the hand-over failure is shown
        // instead.
        QTest::newRow("updater program missing") << LauncherUpdateOutcome::UpdateReady << false << true << false
                                                 << l_Start + RoadTo(QStringLiteral("logon"), l_Message)
                                                 << false;
        // Here the starter is called once and answers false.
        QTest::newRow("updater program does not start")
            << LauncherUpdateOutcome::UpdateReady << true << false << false
            << l_Start + RoadTo(QStringLiteral("logon"), l_Message) << false;
        // The staged launcher is rewritten after its manifest entry was taken, so it no longer
        // matches and the starter is never called.
        QTest::newRow("staged launcher replaced since its download")
            << LauncherUpdateOutcome::UpdateReady << true << true << false
            << l_Start + RoadTo(QStringLiteral("logon"), l_Message) << false;
    }

    /// A ready update is handed over (the exact lines, the copy started with its one argument)
    /// and nothing else opens; a hand-over that fails is told, and this launcher goes on.
    void SelfUpdateOutcomes()
    {
        QFETCH(LauncherUpdateOutcome, outcome);
        QFETCH(bool, updaterPresent);
        QFETCH(bool, starts);
        QFETCH(bool, noUpdateSetSince);
        QFETCH(QStringList, events);
        QFETCH(bool, handedOver);
        // Body of the updater program; its MD5 is what the staged update records for it, unless
        // the row names no updater.
        QByteArray const l_Updater = "#!/bin/sh\n";
        if (updaterPresent)
            WriteFile(QStringLiteral("KestavornUpdater"), l_Updater);
        WriteFile(QStringLiteral("updating/KestavornLauncher"), "new launcher");
        WriteFile(QStringLiteral("updating/Locales/locale_frFR.qm"), "new translation");
        m_Starter->Starts = starts;
        Global::Config->setValue(QStringLiteral("NoUpdate"), noUpdateSetSince);
        bool const l_NamesNoUpdater = QByteArray(QTest::currentDataTag()).contains("names no updater");
        auto l_State = std::make_shared<LauncherUpdaterState>();
        // The shared state is ended before the job starts, so the job finds the outcome at once
        // instead of waiting for a running update.
        l_State->End(outcome,
                     StagedUpdate{ std::vector<QString>(s_Lines.begin(), s_Lines.end()),
                                   { ManifestEntryOf(QStringLiteral("KestavornLauncher"), "new launcher"),
                                     ManifestEntryOf(QStringLiteral("Locales/locale_frFR.qm"), "new translation") },
                                   l_NamesNoUpdater ? QString() : ManifestMd5(l_Updater) });
        bool const l_Replaced = QByteArray(QTest::currentDataTag()).startsWith("staged launcher replaced");
        if (l_Replaced)
            WriteFile(QStringLiteral("updating/KestavornLauncher"), "planted after the download");

        // NoUpdate false makes the job read the ended state.
        RunToEnd(Context(false, l_State));

        QCOMPARE(m_Events, events);
        QDir const l_Home = QDir::current();
        // Besides a hand-over, a call is made only for a ready update with the updater present,
        // NoUpdate unset and the staged files unchanged, that is only the "does not start" row.
        QCOMPARE(m_Starter->Programs.size(),
                 handedOver ? 1
                            : int(updaterPresent && !noUpdateSetSince && !l_Replaced
                                  && outcome == LauncherUpdateOutcome::UpdateReady));
        if (handedOver)
        {
            // The program started is tmpKestavornUpdater in the home folder, not KestavornUpdater
            // itself, with the manifest's name as its one argument.
            QCOMPARE(m_Starter->Programs, QStringList{ l_Home.filePath(QStringLiteral("tmpKestavornUpdater")) });
            QCOMPARE(m_Starter->Arguments, QList<QStringList>{ { QStringLiteral("UpdateManifest.txt") } });
            QCOMPARE(m_Starter->Folders, QStringList{ l_Home.absolutePath() });
            QFile l_Manifest(l_Home.filePath(QStringLiteral("UpdateManifest.txt")));
            QVERIFY(l_Manifest.open(QIODevice::ReadOnly));
            QCOMPARE(QString::fromUtf8(l_Manifest.readAll()), s_Lines.join(QString()));
        }
        // The staged files stay for the updater program; otherwise they are dropped.
        bool const l_GoesOn = outcome != LauncherUpdateOutcome::Failed && !handedOver;
        // For example, "updater program missing" goes on, so "updating" is dropped; a failed
        // update or a hand-over leaves it.
        QCOMPARE(l_Home.exists(QStringLiteral("updating")), !l_GoesOn);
        // Every outcome but Failed logs whether an update was ready.
        if (outcome != LauncherUpdateOutcome::Failed)
            QVERIFY(MessageRecorder::Lines().contains(QStringLiteral("Updater Complete true << ")
                                      + QLatin1String(outcome == LauncherUpdateOutcome::UpdateReady ? "true" : "false")));
    }

    /// The staging folder left over is dropped; when it is a link, the link alone goes and the
    /// folder it leads to keeps its files.
    void StagingFolderLinkIsOnlyUnlinked()
    {
        WriteFile(QStringLiteral("Apps/libPlay_WoD.so"), "plug-in");
        // "updating" becomes a symbolic link to the Apps folder holding a plug-in, as the staging
        // folder left over.
        QVERIFY(QFile::link(QDir::current().filePath(QStringLiteral("Apps")), QStringLiteral("updating")));

        RunToEnd(Context(true));

        QCOMPARE(m_Events, QStringList{ QStringLiteral("progress 10") } + RoadTo(QStringLiteral("logon")));
        QVERIFY(!QFileInfo(QStringLiteral("updating")).isSymLink());
        QVERIFY(QFileInfo::exists(QStringLiteral("Apps/libPlay_WoD.so")));
    }

    void WaitEndsWithTheLauncher_data()
    {
        QTest::addColumn<bool>("destroyUpdater");
        QTest::newRow("launcher quits") << false;
        QTest::newRow("updater destroyed") << true;
    }

    /// A job still waiting for the self-update when the event loop ends neither goes on to the
    /// sign-in nor reads a destroyed updater: it holds only the shared state record.
    void WaitEndsWithTheLauncher()
    {
        QFETCH(bool, destroyUpdater);
        // The info file request is never answered, so the real updater stays in its wait for the
        // whole test.
        m_Server.SetFault(s_InfoFile, Fault::Silence());
        StartupJobContext l_Context = Context(false);
        // The callbacks do nothing; only the updater's state record goes into the context.
        auto l_Updater = std::make_unique<LauncherUpdater>([](QString) {}, [](int) {}, [] {});
        l_Updater->Init();
        l_Context.Updater = l_Updater->State();
        // Waits until the info request has reached the server, so the update is in progress before
        // the job starts.
        QVERIFY(m_Server.WaitForRequests(1));

        // The lambda holds its own copy of the context; Stopping is reached through a pointer, so
        // the flag set below on the test's copy is the one the job reads.
        AsyncThread* l_Job = AsyncThread::Launch([l_Context] { RunStartupJob(l_Context); });
        // The job has shown its first progress and is now waiting for the self-update.
        QTRY_COMPARE(m_Events, QStringList{ QStringLiteral("progress 10") });
        QVERIFY(!l_Job->isFinished());
        if (destroyUpdater)
            l_Updater.reset();
        else
            l_Context.Stopping->store(true);
        QTRY_VERIFY_WITH_TIMEOUT(l_Job->isFinished(), 30000);
        AsyncThread::JoinAll();
        Drain();
        // Nothing after progress 10: no window opened and the loading window was not closed.
        QCOMPARE(m_Events, QStringList{ QStringLiteral("progress 10") });
        // The sign-in check was never reached, so no GetTokenInfo call was made.
        QCOMPARE(TokenInfoParams(), QList<QJsonArray>{});
    }

    void LaunchWithTheRealSelfUpdate_data()
    {
        QTest::addColumn<QString>("infoFile"); // "refused", "404", "500", or the body served
        QTest::addColumn<bool>("noUpdate");
        QTest::addColumn<QStringList>("windows");
        QTest::addColumn<int>("infoRequests");
        QString const l_Current = QStringLiteral(R"({"content": {"base_mac_sierra": []}})");
        // An unreachable host gets no request to the server at all and ends at the network window.
        QTest::newRow("info file host unreachable") << "refused" << false << QStringList{ "network" } << 0;
        // A 404 counts as no update and the start goes on, while a 500 counts as a failed fetch.
        QTest::newRow("info file not found: no update") << "404" << false << QStringList{ "logon" } << 1;
        QTest::newRow("info file server error") << "500" << false << QStringList{ "network" } << 1;
        QTest::newRow("info file not a manifest") << "<html>maintenance</html>" << false << QStringList{ "logon" } << 1;
        // The padding alone has s_MaxInfoFileBytes characters, so the whole body is larger than
        // that limit; the start still goes on.
        QTest::newRow("info file too large")
            << QStringLiteral(R"({"padding": ")") + QString(int(LauncherUpdater::s_MaxInfoFileBytes), QLatin1Char('x'))
                   + QStringLiteral(R"("})")
            << false << QStringList{ "logon" } << 1;
        QTest::newRow("nothing to update") << l_Current << false << QStringList{ "logon" } << 1;
        // With NoUpdate the updater is never started, so the info file is never asked for.
        QTest::newRow("NoUpdate: updater never started") << l_Current << true << QStringList{ "logon" } << 0;
    }

    /// The launch as main runs it, with the real self-update: an info file that cannot be
    /// fetched ends with the network-failure notice alone, one that cannot be used or that the
    /// host does not have lets the start-up go on, and "NoUpdate" never starts the updater.
    void LaunchWithTheRealSelfUpdate()
    {
        QFETCH(QString, infoFile);
        QFETCH(bool, noUpdate);
        QFETCH(QStringList, windows);
        QFETCH(int, infoRequests);
        // The update URL is saved here and restored before any check, so a refusing URL cannot
        // stay set for the later rows.
        QByteArray const l_Host = qgetenv("KESTAVORN_UPDATE_URL");
        if (infoFile == QLatin1String("refused"))
            qputenv("KESTAVORN_UPDATE_URL", RefusingUrl(QStringLiteral("/update")).toUtf8());
        else if (infoFile == QLatin1String("404") || infoFile == QLatin1String("500"))
            m_Server.SetFault(s_InfoFile, Fault::AnswerStatus(infoFile.toInt(), "{}"));
        else
            m_Server.SetFile(s_InfoFile, infoFile.toUtf8());
        Global::Config->setValue(QStringLiteral("NoUpdate"), noUpdate);

        // Start gives the job function that RunToEnd runs on its own thread; Stop is called only
        // after that job has ended.
        StartupLaunch l_Launch(Context(false));
        RunToEnd(l_Launch.Start());
        l_Launch.Stop();
        qputenv("KESTAVORN_UPDATE_URL", l_Host);

        QStringList l_Windows;
        // Progress and text events are left out; only the windows and messages are compared, in
        // order.
        for (QString const& l_Event : qAsConst(m_Events))
        {
            if (l_Event == QLatin1String("main") || l_Event == QLatin1String("logon")
                || l_Event == QLatin1String("network") || l_Event.startsWith(QLatin1String("message")))
                l_Windows << l_Event;
        }
        QCOMPARE(l_Windows, windows);
        // The loading window is closed exactly once on every road, even the failing ones.
        QCOMPARE(m_Events.count(QStringLiteral("close")), 1);
        int l_InfoRequests = 0;
        for (auto const& l_Request : m_Server.Requests())
            l_InfoRequests += l_Request.Path == s_InfoFile;
        QCOMPARE(l_InfoRequests, infoRequests);
        QVERIFY(MessageRecorder::Lines().contains(QStringLiteral("Start main part")));
    }

private:
    /// Window actions that record, in the order the pump runs them, what they were asked.
    StartupWindows RecordingWindows()
    {
        // The actions run on the GUI thread through the pump and append to the test's own list
        // through this pointer.
        QStringList* const l_Events = &m_Events;
        StartupWindows l_Windows;
        l_Windows.SetProgress = [l_Events](int p_Percent) { *l_Events << QStringLiteral("progress %1").arg(p_Percent); };
        l_Windows.SetText = [l_Events](QString p_Text) {
            // The self-update's own status texts are not part of the job's road.
            if (p_Text.startsWith(QLatin1String("Connexion")))
                *l_Events << QStringLiteral("text ") + p_Text;
        };
        l_Windows.OpenMainWindow = [l_Events] { *l_Events << QStringLiteral("main"); };
        l_Windows.OpenLogonWindow = [l_Events] { *l_Events << QStringLiteral("logon"); };
        l_Windows.OpenBrokenNetwork = [l_Events] { *l_Events << QStringLiteral("network"); };
        l_Windows.ShowMessage = [l_Events](QString p_Text) { *l_Events << QStringLiteral("message ") + p_Text; };
        l_Windows.CloseLoadingWindow = [l_Events] { *l_Events << QStringLiteral("close"); };
        return l_Windows;
    }

    // p_NoUpdate true skips the self-update; the default state is a new record with no outcome
    // ended yet.
    StartupJobContext Context(bool p_NoUpdate,
                              std::shared_ptr<LauncherUpdaterState const> p_State = std::make_shared<LauncherUpdaterState>())
    {
        StartupJobContext l_Context;
        l_Context.Windows = RecordingWindows();
        l_Context.Pump = m_Pump.get();
        l_Context.Updater = std::move(p_State);
        l_Context.NoUpdate = p_NoUpdate;
        l_Context.WorkingFolder = QDir::currentPath();
        // No pause between the job's steps, so tests don't wait for them.
        l_Context.PauseMs = 0;
        // The lambda shares the record with m_Starter, so calls made through any copy of the
        // context land in the record that this test checks; init gives each test a new one.
        std::shared_ptr<StarterCalls> const l_Starter = m_Starter;
        l_Context.StartUpdater = [l_Starter](QString const& p_Program, QStringList const& p_Arguments,
                                             QString const& p_Folder) {
            l_Starter->Programs << p_Program;
            l_Starter->Arguments << p_Arguments;
            l_Starter->Folders << p_Folder;
            return l_Starter->Starts;
        };
        return l_Context;
    }

    void RunToEnd(StartupJobContext const& p_Context)
    {
        // Both the job of a context and StartupLaunch's job run through the same wait, join and
        // drain.
        RunToEnd(std::function<void()>([p_Context] { RunStartupJob(p_Context); }));
    }

    /// Runs the job on its own thread as the loading window does, waits for its end while the
    /// GUI thread serves the self-update, then lets the pump run every task it queued.
    void RunToEnd(std::function<void()> p_Job)
    {
        AsyncThread* l_Job = AsyncThread::Launch(std::move(p_Job));
        // QTRY_VERIFY_WITH_TIMEOUT runs the event loop while it waits, which lets the GUI thread
        // serve the self-update and the job's queued tasks.
        QTRY_VERIFY_WITH_TIMEOUT(l_Job->isFinished(), 30000);
        AsyncThread::JoinAll();
        Drain();
    }

    /// Tasks run in queuing order: once this one has run, every earlier one has.
    void Drain()
    {
        bool l_Reached = false;
        // l_Reached is captured by reference, so the wait below must end before this function
        // returns.
        m_Pump->Enqueue([&l_Reached] { l_Reached = true; });
        QTRY_VERIFY(l_Reached);
    }

    void WriteFile(QString const& p_Path, QByteArray const& p_Content)
    {
        // Makes the parent folders first, for example "updating/Locales" for the staged
        // translation.
        QVERIFY(QDir().mkpath(QFileInfo(p_Path).absolutePath()));
        QFile l_File(p_Path);
        QVERIFY(l_File.open(QIODevice::WriteOnly));
        l_File.write(p_Content);
    }

    // Parameters of every GetTokenInfo call the server received, in the order the requests came.
    QList<QJsonArray> TokenInfoParams() const
    {
        QList<QJsonArray> l_Params;
        for (auto const& l_Request : m_Server.Requests())
        {
            QJsonObject const l_Body = l_Request.JsonBody();
            if (l_Body.value(QStringLiteral("method")).toString() == QLatin1String("GetTokenInfo"))
                l_Params << l_Body.value(QStringLiteral("params")).toArray();
        }
        return l_Params;
    }

    FakeHttpServer m_Server;
    // Optional so that init can rebuild it and cleanup can drop it at a chosen point in each test.
    std::optional<LauncherHome> m_Home;
    std::optional<MessageRecorder> m_Log;
    std::unique_ptr<MoveToMainThreadClass> m_Pump;
    // The starter record of the current test; init replaces it, so calls never carry over between
    // tests.
    std::shared_ptr<StarterCalls> m_Starter;
    QStringList m_Events;
};

// Runs the tests under a QCoreApplication whose event loop the QTRY waits spin.
QTEST_GUILESS_MAIN(StartupJobTest)
#include "tst_startupjob.moc"
