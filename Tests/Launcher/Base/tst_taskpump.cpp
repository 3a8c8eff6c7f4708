/*
 * Tests a pump that runs queued work on the GUI thread. Each tick runs at most one of the pump's
 * own tasks, then at most one sync task from each registered application, in the order they were
 * added. Each test starts with a new pump whose timer is stopped, so ticks happen only when the
 * test calls RunTick or when queuing asks for a run. The cases cover tasks queued during a tick,
 * applications added or destroyed mid-walk, sync tasks queued from other threads, a long queue
 * that yields, an application that outlives its pump, and the worker loop's stop condition.
 */
#include "FakeApplication.h"
#include "TaskPump.h"
#include "TaskQueue.h"

#include <QtTest>

#include <memory>

using namespace Kestavorn::Launcher;
using Kestavorn::TestKit::FakeApplication;

class TaskPumpTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // QtTest calls init before every test function, so no test sees tasks or registrations
        // left by another.
        m_Pump = std::make_unique<MoveToMainThreadClass>();
        m_Pump->StopTimer(); // the test drives the ticks
    }

    // cleanup runs after the test function returns, so the applications a test kept on its stack
    // are already destroyed when the pump goes.
    void cleanup() { m_Pump.reset(); }

    // Three applications each queue two sync tasks, and the pump queues two of its own. Tick one
    // gives own1, a1, b1, c1 and tick two gives own2, a2, b2, c2. The third tick finds every queue
    // empty, so the count stays at 8.
    void OneOwnTaskAndOneSyncTaskPerApplicationPerTick()
    {
        std::vector<std::unique_ptr<FakeApplication>> l_Apps;
        QStringList l_Ran;
        // l_Name is a per-iteration copy captured by value, so each task keeps its own name after
        // the loop moves on.
        for (QString l_Name : { "a", "b", "c" })
        {
            l_Apps.push_back(std::make_unique<FakeApplication>(l_Name));
            FakeApplication* l_App = l_Apps.back().get();
            m_Pump->AddApplication(l_App);
            for (int l_Task = 1; l_Task <= 2; ++l_Task)
                l_App->EnqueueSync([&l_Ran, l_Name, l_Task] { l_Ran << l_Name + QString::number(l_Task); });
        }
        m_Pump->Enqueue([&l_Ran] { l_Ran << "own1"; });
        m_Pump->Enqueue([&l_Ran] { l_Ran << "own2"; });

        m_Pump->RunTick();
        QCOMPARE(l_Ran, (QStringList{ "own1", "a1", "b1", "c1" }));
        m_Pump->RunTick();
        QCOMPARE(l_Ran.mid(4), (QStringList{ "own2", "a2", "b2", "c2" }));
        m_Pump->RunTick();
        QCOMPARE(l_Ran.size(), 8);
    }

    void TaskQueuedByATaskRunsOnALaterTick()
    {
        int l_Runs = 0;
        MoveToMainThreadClass* l_Pump = m_Pump.get();
        // The outer task queues the inner one while a tick is in progress. A count of 1 after the
        // first tick shows a tick does not run tasks added during it.
        m_Pump->Enqueue([l_Pump, &l_Runs] {
            ++l_Runs;
            l_Pump->Enqueue([&l_Runs] { ++l_Runs; });
        });
        m_Pump->RunTick();
        QCOMPARE(l_Runs, 1);
        m_Pump->RunTick();
        QCOMPARE(l_Runs, 2);
    }

    void RegisteringDuringATickIsSafe()
    {
        // Enough registrations from inside a sync task to force the list to reallocate.
        std::vector<std::unique_ptr<FakeApplication>> l_Late;
        FakeApplication l_Registrar;
        m_Pump->AddApplication(&l_Registrar);
        MoveToMainThreadClass* l_Pump = m_Pump.get();
        // The registrar's one sync task adds 64 applications while the pump is walking its list.
        l_Registrar.EnqueueSync([l_Pump, &l_Late] {
            for (int l_Index = 0; l_Index < 64; ++l_Index)
            {
                l_Late.push_back(std::make_unique<FakeApplication>());
                l_Pump->AddApplication(l_Late.back().get());
            }
        });
        bool l_LateRan = false;
        m_Pump->RunTick();
        // This task is queued only after the first tick, so it runs only if the second tick's walk
        // reaches an application registered in the middle of the earlier walk.
        l_Late.back()->EnqueueSync([&l_LateRan] { l_LateRan = true; });
        m_Pump->RunTick();
        QVERIFY(l_LateRan);
    }

    // In the first row doomed is reset before any tick, so each tick runs first then last. In the
    // second row, first's queue starts with the destroy task. Tick one gives destroy and last1,
    // tick two gives first1 and last2, tick three gives first2, and tick four finds nothing.
    void DestroyedApplicationIsNeverReadAgain_data()
    {
        QTest::addColumn<bool>("destroyedInTheWalk");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("destroyed between ticks") << false << QStringList{ "first1", "last1", "first2", "last2" };
        QTest::newRow("destroyed by an earlier application's task")
            << true << QStringList{ "destroy", "last1", "first1", "last2", "first2" };
    }

    void DestroyedApplicationIsNeverReadAgain()
    {
        QFETCH(bool, destroyedInTheWalk);
        QFETCH(QStringList, expected);
        QStringList l_Ran;
        FakeApplication l_First(QStringLiteral("first"));
        auto l_Doomed = std::make_unique<FakeApplication>(QStringLiteral("doomed"));
        FakeApplication l_Last(QStringLiteral("last"));
        if (destroyedInTheWalk)
        {
            // Queued before the loop below, so in that row this task sits ahead of first1 and
            // first2.
            l_First.EnqueueSync([&l_Ran, &l_Doomed] {
                l_Ran << QStringLiteral("destroy");
                l_Doomed.reset();
            });
        }
        for (FakeApplication* l_App : { &l_First, l_Doomed.get(), &l_Last })
        {
            m_Pump->AddApplication(l_App);
            for (int l_Task = 1; l_Task <= 2; ++l_Task)
                l_App->EnqueueSync([&l_Ran, l_App, l_Task] { l_Ran << l_App->GetName() + QString::number(l_Task); });
        }
        if (!destroyedInTheWalk)
            l_Doomed.reset();

        for (int l_Tick = 0; l_Tick < 4; ++l_Tick)
            m_Pump->RunTick();

        QCOMPARE(l_Ran, expected);
        // The list must end up holding only first and last, in order: the destroyed application is
        // removed from the registrations, not merely passed over.
        QCOMPARE(m_Pump->Applications(), (std::vector<Application*>{ &l_First, &l_Last }));
    }

    void SyncTasksQueuedFromAnyThreadRunWithoutWaitingForTicks()
    {
        // The timer is stopped: only the run that queuing asks for can serve the tasks.
        FakeApplication l_First(QStringLiteral("first"));
        FakeApplication l_Second(QStringLiteral("second"));
        m_Pump->AddApplication(&l_First);
        m_Pump->AddApplication(&l_Second);
        QStringList l_Ran;
        QThread* const l_Gui = QThread::currentThread();
        bool l_AllOnGui = true;
        // Builds a task that records its name and whether it ran on the GUI thread. It captures by
        // reference locals that outlive both the other thread and the runs.
        auto const l_Record = [&](QString const& p_Name) {
            return [&, p_Name] {
                l_Ran << p_Name;
                l_AllOnGui = l_AllOnGui && QThread::currentThread() == l_Gui;
            };
        };
        std::unique_ptr<QThread> const l_Other(QThread::create([&] {
            for (QString l_Task : { "1", "2", "3" })
                l_First.EnqueueSync(l_Record(QStringLiteral("first") + l_Task));
            l_Second.EnqueueSync(l_Record(QStringLiteral("second1")));
        }));
        l_Other->start();
        // Once the other thread has finished queuing, QTRY_COMPARE spins the event loop until the
        // runs that queuing requested have served all four tasks.
        QVERIFY(l_Other->wait(5000));
        QTRY_COMPARE(l_Ran.size(), 4);
        // One task of each application in turn, each queue in its order.
        QCOMPARE(l_Ran, (QStringList{ "first1", "second1", "first2", "first3" }));
        QVERIFY(l_AllOnGui);
    }

    void LongSyncQueueLeavesTheGuiThreadBetweenRuns()
    {
        FakeApplication l_App;
        m_Pump->AddApplication(&l_App);
        int l_Ran = 0;
        // Each task sleeps 1 ms, so twenty of them give a single run enough time to stop partway.
        for (int l_Task = 0; l_Task < 20; ++l_Task)
            l_App.EnqueueSync([&l_Ran] {
                QThread::msleep(1);
                ++l_Ran;
            });
        // One call must run some tasks but not all 20, and it must then request the next run
        // itself for the rest to finish.
        m_Pump->RunQueuedSyncTasks();
        QVERIFY(l_Ran > 0);
        QVERIFY(l_Ran < 20);
        QTRY_COMPARE(l_Ran, 20); // the run asked for the next one itself
    }

    void ApplicationOutlivingItsPumpQueuesSafely()
    {
        FakeApplication l_App;
        m_Pump->AddApplication(&l_App);
        // The pump is destroyed while the application is still alive and registered.
        m_Pump.reset();
        bool l_Ran = false;
        l_App.EnqueueSync([&l_Ran] { l_Ran = true; });
        // With no pump left, queuing must schedule nothing, so spinning the event loop leaves the
        // task unrun.
        QCoreApplication::processEvents();
        QVERIFY(!l_Ran);
        // RunNextSyncTask still runs the queued task directly and reports true for it.
        QVERIFY(RunNextSyncTask(&l_App));
        QVERIFY(l_Ran);
    }

    void WorkerStopsWhenItsStopConditionTurnsFalse()
    {
        FakeApplication l_App;
        std::atomic<bool> l_Running{ true };
        QSemaphore l_Started;
        QSemaphore l_MayFinish;
        std::atomic<int> l_Ran{ 0 };
        // The first async task signals that it started, then blocks, so the test can turn the
        // condition false while a task is in progress.
        l_App.EnqueueAsync([&] {
            l_Started.release();
            l_MayFinish.acquire();
            ++l_Ran;
        });
        l_App.EnqueueAsync([&] { ++l_Ran; });

        AsyncThread* l_Worker =
            AsyncThread::Launch([&] { ApplicationWorkerLoop(&l_App, [&l_Running] { return l_Running.load(); }); });
        QVERIFY(l_Started.tryAcquire(1, 5000));
        l_Running = false;
        l_MayFinish.release(); // the stop condition turned false while the first task ran

        QVERIFY(l_Worker->wait(5000));
        QCOMPARE(l_Ran.load(), 1); // the running task finished, the queued one never ran
        // Called after the worker has been awaited.
        AsyncThread::JoinAll();
    }

private:
    // Recreated by init and released by cleanup for each test function.
    std::unique_ptr<MoveToMainThreadClass> m_Pump;
};

QTEST_MAIN(TaskPumpTest)
#include "tst_taskpump.moc"
