/*
 * Drives an Application's queues from a test: the constructor may start a worker thread running
 * the launcher's worker loop, Tick runs one sync task and then events, and RunUntil repeats Tick
 * until a condition holds or time runs out. RunUntilSettled builds on RunUntil, waiting until no
 * replies are open and a queued marker has come back.
 */
#include "TaskRunner.h"

#include "TaskQueue.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QNetworkReply>

#include <memory>

namespace Kestavorn::TestKit
{
    TaskRunner::TaskRunner(Launcher::Application& p_Application, bool p_StartWorker) : m_Application(p_Application)
    {
        if (!p_StartWorker)
            return;
        // Set before the thread starts, so the loop's first check cannot see false and end at
        // once.
        m_WorkerRunning = true;
        m_Worker = QThread::create([this] {
            Launcher::ApplicationWorkerLoop(&m_Application, [this] { return m_WorkerRunning.load(); });
        });
        m_Worker->start();
    }

    TaskRunner::~TaskRunner()
    {
        StopWorker();
    }

    void TaskRunner::StopWorker()
    {
        if (!m_Worker)
            return;
        m_WorkerRunning = false;
        // Clearing the flag ends the loop; joining before delete keeps the thread object alive
        // while it runs.
        m_Worker->wait();
        delete m_Worker;
        m_Worker = nullptr;
    }

    void TaskRunner::Tick()
    {
        Launcher::RunNextSyncTask(&m_Application);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    bool TaskRunner::RunUntil(std::function<bool()> const& p_Done, int p_TimeoutMs)
    {
        QDeadlineTimer l_Deadline(p_TimeoutMs);
        while (!p_Done())
        {
            // p_Done is asked once more, so a condition met during the last Tick still counts.
            if (l_Deadline.hasExpired())
                return p_Done();
            Tick();
            QThread::msleep(1);
        }
        return true;
    }

    bool TaskRunner::RunUntilSettled(int p_TimeoutMs)
    {
        QDeadlineTimer const l_Deadline(p_TimeoutMs);
        auto const l_NoneOpen = [this] { return m_Application.findChildren<QNetworkReply*>().isEmpty(); };
        auto const l_Left = [&l_Deadline] { return static_cast<int>(qMax<qint64>(0, l_Deadline.remainingTime())); };
        for (;;)
        {
            if (!RunUntil(l_NoneOpen, l_Left()))
                return false;
            // Shared, so a marker that returns after a time-out still writes to a live flag.
            auto const l_Back = std::make_shared<std::atomic<bool>>(false);
            auto const l_ReturnSync = [this, l_Back] { m_Application.EnqueueSync([l_Back] { *l_Back = true; }); };
            if (m_Worker)
                m_Application.EnqueueAsync(l_ReturnSync);
            else
                l_ReturnSync();
            if (!RunUntil([&l_Back] { return l_Back->load(); }, l_Left()))
                return false;
            // Tasks run before the marker may have opened new replies; then the wait starts again.
            if (l_NoneOpen())
                return true;
        }
    }
}
