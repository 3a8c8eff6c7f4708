/*
 * Tests the launcher's plug-in host by starting a RunningLauncher over the edition plug-ins and
 * checking what it built. The checks cover the application list's entries and their order, and the
 * host services each Application carries. They also cover its single registration with
 * MoveToMainThreadClass, its own worker thread, the shared download lock, and the message and
 * input boxes that open inside the main window. The main-thread pump's timer is stopped once
 * before any test, so a test that needs queued GUI-thread work runs it by calling RunTick. One
 * test reruns this executable as a child process to watch a debug assertion end it.
 */
#include "HostWindowServices.h"
#include "Pages/ApplicationListWidget.h"
#include "Pages/ApplicationWidget.h"
#include "Pages/FrameApplicationWidget.h"
#include "PluginHost.h"
#include "RunningLauncher.h"
#include "Windows/InputBox.h"
#include "Windows/MessageBox.h"

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <thread>

using namespace Kestavorn::Launcher;
using Kestavorn::HostTests::RunningLauncher;

namespace
{
    // Gives the display names of the list's entries in the order the list holds its widgets, which
    // is the order the tests compare against.
    QStringList EntryNames(MainWindow const& p_Window)
    {
        QStringList l_Names;
        for (ApplicationWidget* l_Entry : p_Window.GetFrameApplication()->GetApplicationList()->GetApplicationWidgets())
            l_Names << l_Entry->GetApplication()->GetName();
        return l_Names;
    }

    // True only when each of the fifteen service members checked here points at the HostServices
    // function of the same name; a single one left unset or pointing elsewhere makes it false.
    bool HasTheLaunchersServices(Application const& p_App)
    {
        return p_App.ShowMessageBoxFunction == &HostServices::ShowMessageBoxFunction
            && p_App.GetLocalSettingFunction == &HostServices::GetLocalSettingFunction
            && p_App.SetLocalSettingFunction == &HostServices::SetLocalSettingFunction
            && p_App.GetSettingsAllKeyFunction == &HostServices::GetSettingsAllKeyFunction
            && p_App.RemoveLocaleSettingFunction == &HostServices::RemoveLocaleSettingFunction
            && p_App.GetLauncherLocaleFunction == &HostServices::GetLauncherLocaleFunction
            && p_App.IsDownloadLocked == &HostServices::IsDownloadLocked
            && p_App.DownloadLock == &HostServices::DownloadLock
            && p_App.DownloadUnlock == &HostServices::DownloadUnlock
            && p_App.ContinueRunning == &HostServices::ContinueRunning
            && p_App.IsDevMode == &HostServices::IsDevMode
            && p_App.GetToken == &HostServices::GetToken
            && p_App.CallApiAsync == &HostServices::CallApiAsync
            && p_App.ShowInputBox == &HostServices::ShowInputBox
            && p_App.HasServiceFlag == &HostServices::HasServiceFlag;
    }

    // Counts how often the Application appears in MoveToMainThreadClass's list: zero means it was
    // never registered, and two or more means it was registered again.
    long Registrations(Application* p_App)
    {
        std::vector<Application*> l_Registered = MoveToMainThreadClass::GetInstance()->Applications();
        return std::count(l_Registered.begin(), l_Registered.end(), p_App);
    }

    // Only direct children of the window are returned, so a box parented to some nested widget is
    // not found.
    template <typename Box>
    QList<Box*> BoxesOf(QWidget* p_Window)
    {
        return p_Window->findChildren<Box*>(QString(), Qt::FindDirectChildrenOnly);
    }
}

class PluginHostTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all tests; with the timer stopped, work queued for the main thread waits
    // until a test calls RunTick, so the message-box test can see the box absent before its tick.
    void initTestCase()
    {
        MoveToMainThreadClass::GetInstance()->StopTimer(); // the tests drive the pump
    }

    void FiveEditionsLoadInTheirFixedOrder()
    {
        RunningLauncher l_Launcher(EditionPluginNames());

        QStringList const l_Expected{ "Wrath of the Lich King", "Cataclysm", "Mists of Pandaria", "Warlords of Draenor", "Legion" };
        QCOMPARE(EntryNames(*l_Launcher.Window), l_Expected);
        QCOMPARE(l_Launcher.Apps().size(), std::size_t(5));

        auto const& l_Entries = l_Launcher.Window->GetFrameApplication()->GetApplicationList()->GetApplicationWidgets();
        auto l_Entry = l_Entries.begin();
        // The entry widgets and Apps() are walked side by side, so the i-th loaded Application
        // must carry the i-th expected name and own the i-th entry.
        for (Application* l_App : l_Launcher.Apps())
        {
            QCOMPARE(l_App->GetName(), l_Expected[int(std::distance(l_Entries.begin(), l_Entry))]);
            QVERIFY(HasTheLaunchersServices(*l_App));
            QCOMPARE(Registrations(l_App), 1L);
            QCOMPARE(l_App->property("initCount").toInt(), 1);
            QVERIFY2(l_App->property("initSawHostServices").toBool(), "services are written before Init");
            QVERIFY2(l_App->property("initSawRunning").toBool(), "the main window exists during Init");
            QVERIFY2(!l_App->property("initSawListEntry").toBool(), "Init runs before the entry is added");
            // The Application's widget pointer must be the very entry widget at the same position,
            // compared as void pointers.
            QCOMPARE(l_App->m_ApplicationWidget, static_cast<void*>(*l_Entry));
            ++l_Entry;
        }

        FrameApplicationWidget* l_Page = l_Launcher.Window->GetFrameApplication();
        // After loading, the first entry is both the current page and toggled, while the last is
        // not.
        QCOMPARE(l_Page->GetCurrentApplicationWidget(), l_Entries.front());
        QVERIFY(l_Entries.front()->IsToggled());
        QVERIFY(!l_Entries.back()->IsToggled());
    }

    // Queues three tasks on each of the five editions and records, per edition, the set of threads
    // that ran them.
    void EachEditionHasOneWorkerThatStopsWithTheWindow()
    {
        RunningLauncher l_Launcher(EditionPluginNames());
        QMutex l_Mutex;
        std::map<Application*, std::set<QThread*>> l_Threads;
        std::atomic<int> l_Ran{ 0 };
        for (Application* l_App : l_Launcher.Apps())
        {
            for (int l_Task = 0; l_Task < 3; ++l_Task)
            {
                // l_App is captured by value because the loop variable moves on; the mutex, map
                // and counter are captured by reference and outlive the tasks, since the test
                // waits for all of them below.
                l_App->EnqueueAsync([&, l_App] {
                    QMutexLocker l_Lock(&l_Mutex);
                    l_Threads[l_App].insert(QThread::currentThread());
                    ++l_Ran;
                });
            }
        }
        // Five editions times three tasks makes 15; events are processed while waiting, for at
        // most ten seconds.
        QTRY_COMPARE_WITH_TIMEOUT(l_Ran.load(), 15, 10000);

        std::set<QThread*> l_Workers;
        for (auto const& l_PerApp : l_Threads)
        {
            QCOMPARE(l_PerApp.second.size(), std::size_t(1)); // one worker runs all its tasks
            l_Workers.insert(*l_PerApp.second.begin());
        }
        QCOMPARE(l_Workers.size(), std::size_t(5)); // and no two editions share one
        // No task ran on the test's own thread, so EnqueueAsync did not run its work inline.
        QVERIFY(!l_Workers.count(QThread::currentThread()));

        Application* l_First = l_Launcher.Apps().front();
        QVERIFY(l_First->ContinueRunning());
        // Destroying the main window turns ContinueRunning false; each worker is then given ten
        // seconds to finish on its own.
        l_Launcher.Window.reset();
        QVERIFY(!l_First->ContinueRunning());
        for (QThread* l_Worker : l_Workers)
            QVERIFY(l_Worker->wait(10000));
        // Called only after every worker has been seen to finish.
        AsyncThread::JoinAll();
    }

    // In the second row the third installed name is swapped for OtherInterface while asBases keeps
    // all five edition names, and the expected warning then names libPlay_MoP.so.
    void UnusablePluginIsSkipped_data()
    {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QStringList>("asBases");
        QTest::addColumn<QString>("logged");

        QStringList l_WithoutMoP = EditionPluginNames();
        l_WithoutMoP.removeAll(QStringLiteral("Play_MoP"));
        // The last column is a regular expression, appended to the warning's prefix by the test.
        QTest::newRow("missing file") << l_WithoutMoP << QStringList() << "cannot load .*libPlay_MoP\\.so";
        QStringList l_Foreign = EditionPluginNames();
        l_Foreign.replace(2, QStringLiteral("OtherInterface"));
        QStringList l_AsBases = EditionPluginNames();
        QTest::newRow("other interface") << l_Foreign << l_AsBases << "libPlay_MoP\\.so.* is not a Kestavorn\\.Application plug-in";
    }

    void UnusablePluginIsSkipped()
    {
        QFETCH(QStringList, installed);
        QFETCH(QStringList, asBases);
        QFETCH(QString, logged);

        // Registrations from earlier tests stay in the singleton, so the check is on how much the
        // list grows, not on its size.
        std::size_t l_RegisteredBefore = MoveToMainThreadClass::GetInstance()->Applications().size();
        // If no warning matches, the test fails, so this also checks that the skipped plug-in was
        // logged.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^LoadApplicationPlugin: .*") + logged));
        RunningLauncher l_Launcher(installed, asBases);

        // Only Mists of Pandaria is gone; the other four keep their relative order.
        QCOMPARE(EntryNames(*l_Launcher.Window),
                 (QStringList{ "Wrath of the Lich King", "Cataclysm", "Warlords of Draenor", "Legion" }));
        QCOMPARE(l_Launcher.Apps().size(), std::size_t(4));
        // Exactly four new registrations: the unusable plug-in added none.
        QCOMPARE(MoveToMainThreadClass::GetInstance()->Applications().size(), l_RegisteredBefore + 4);
    }

    // The lock is shared by all editions: one taking it makes IsDownloadLocked true for another,
    // and a second DownloadLock returns false, even for the edition that holds it.
    void DownloadLockIsHeldByOneEditionAtATime()
    {
        RunningLauncher l_Launcher(EditionPluginNames());
        Application* l_First = l_Launcher.Apps().at(0);
        Application* l_Second = l_Launcher.Apps().at(1);

        QVERIFY(!l_Second->IsDownloadLocked());
        QVERIFY(l_First->DownloadLock());
        QVERIFY(l_Second->IsDownloadLocked());
        QVERIFY2(!l_Second->DownloadLock(), "a second edition must not get a lock that is held");
        QVERIFY(!l_First->DownloadLock());
        l_Second->DownloadUnlock(); // whoever releases it, it is free afterwards
        QVERIFY(!l_First->IsDownloadLocked());
        QVERIFY(l_Second->DownloadLock());
        l_Second->DownloadUnlock();
    }

    void MessageFromAWorkerAppearsOnALaterTick_data()
    {
        QTest::addColumn<bool>("noParent");
        QTest::newRow("main window as parent") << false;
        QTest::newRow("no parent asked") << true;
    }

    void MessageFromAWorkerAppearsOnALaterTick()
    {
        QFETCH(bool, noParent);
        RunningLauncher l_Launcher(EditionPluginNames());
        MainWindow* l_Window = l_Launcher.Window.get();
        l_Window->resize(1093, 720); // the main window's smallest size
        l_Window->show();
        Application* l_App = l_Launcher.Apps().front();

        std::atomic<bool> l_Posted{ false };
        // The box is asked for from a worker thread; the call returns without building a widget
        // there, and the box only appears once the main-thread pump runs.
        l_App->EnqueueAsync([&, l_App] {
            l_App->ShowMessageBoxFunction(QStringLiteral("Failed to get remote configuration."), noParent);
            l_Posted = true;
        });
        // Waits until the worker has returned from the call, so the absence check below cannot
        // race it.
        QTRY_VERIFY_WITH_TIMEOUT(l_Posted.load(), 10000);
        QVERIFY2(BoxesOf<MessageBox>(l_Window).isEmpty(), "the box is built by the pump, not by the caller");

        // The editions' views queue tasks of their own (their web calls fail here): tick until
        // the message's turn comes.
        for (int l_Tick = 0; l_Tick < 100 && BoxesOf<MessageBox>(l_Window).isEmpty(); ++l_Tick)
            MoveToMainThreadClass::GetInstance()->RunTick();
        // Exactly one box: the request was not handled twice over the ticks.
        QList<MessageBox*> l_Boxes = BoxesOf<MessageBox>(l_Window);
        QCOMPARE(l_Boxes.size(), 1);
        MessageBox* l_Box = l_Boxes.front();
        QVERIFY(l_Box->isVisible());
        QVERIFY2(!l_Box->isWindow(), "a box of the main window is a panel inside it");
        // The text reaches the ErrorMessage label unchanged, and a plain message keeps
        // SecondButton hidden.
        QCOMPARE(l_Box->findChild<QLabel*>(QStringLiteral("ErrorMessage"))->text(), QStringLiteral("Failed to get remote configuration."));
        QVERIFY(!l_Box->findChild<QPushButton*>(QStringLiteral("SecondButton"))->isVisible());
        QCOMPARE(l_Box->pos(), QPoint(200, 287)); // centred: (1092/2 - 693/2, 719/2 - 145/2)
    }

    void InputBoxOfAnEditionOpensInsideTheMainWindow()
    {
        RunningLauncher l_Launcher(EditionPluginNames());
        l_Launcher.Window->show();
        Application* l_App = l_Launcher.Apps().front();

        QString l_Answer;
        // With true as the last argument the line echoes as a password, as checked below; the
        // callback stores the typed text in l_Answer.
        l_App->ShowInputBox(QStringLiteral("Nom d'utilisateur"), [&l_Answer](QString p_Text) { l_Answer = p_Text; }, true);
        QList<InputBox*> l_Boxes = BoxesOf<InputBox>(l_Launcher.Window.get());
        QCOMPARE(l_Boxes.size(), 1);
        QVERIFY(l_Boxes.front()->isVisible());
        QLineEdit* l_Line = l_Boxes.front()->findChild<QLineEdit*>(QStringLiteral("InputLine"));
        QCOMPARE(l_Line->echoMode(), QLineEdit::Password);
        // Typing and then Return submits the box: by the next check the callback has already run,
        // and the box is hidden.
        QTest::keyClicks(l_Line, QStringLiteral("joueur"));
        QTest::keyClick(l_Line, Qt::Key_Return);
        QCOMPARE(l_Answer, QStringLiteral("joueur"));
        QVERIFY(!l_Boxes.front()->isVisible());
    }

    /// A plug-in that opens an input box from its worker thread is stopped in debug builds,
    /// before any widget is made off the GUI thread. The call is made in a child process.
    void InputBoxOffTheGuiThreadStopsADebugBuild()
    {
#ifdef QT_NO_DEBUG
        QSKIP("the thread check is an assertion of debug builds");
#endif
        // Only in the child run: the call is made from a plain std::thread, and reaching QFAIL
        // means no assertion stopped it.
        if (qEnvironmentVariableIsSet("KESTAVORN_INPUT_BOX_CHILD"))
        {
            std::thread l_Worker([] { HostServices::ShowInputBox(QStringLiteral("Code"), [](QString) {}, false); });
            l_Worker.join();
            QFAIL("the input box was opened off the GUI thread");
        }

        QProcess l_Child;
        QProcessEnvironment l_Env = QProcessEnvironment::systemEnvironment();
        l_Env.insert(QStringLiteral("KESTAVORN_INPUT_BOX_CHILD"), QStringLiteral("1"));
        l_Child.setProcessEnvironment(l_Env);
        l_Child.setProcessChannelMode(QProcess::MergedChannels);
        // Reruns this same binary limited to this one test function; -nocrashhandler turns off
        // QtTest's crash handler, so the assertion's abort ends the child.
        l_Child.start(QCoreApplication::applicationFilePath(),
                      { QStringLiteral("-nocrashhandler"), QStringLiteral("InputBoxOffTheGuiThreadStopsADebugBuild") });
        QVERIFY(l_Child.waitForFinished(30000));
        QByteArray l_Output = l_Child.readAll();
        // An assertion aborts the child, which QProcess reports as CrashExit; the merged output is
        // printed if either check fails.
        QVERIFY2(l_Child.exitStatus() == QProcess::CrashExit, l_Output.constData());
        QVERIFY2(l_Output.contains("ASSERT failure in HostServices::ShowInputBox"), l_Output.constData());
    }
};

// A full QApplication is created here because the tests build and show widgets.
QTEST_MAIN(PluginHostTest)
#include "tst_pluginhost.moc"
