#include "TaskRunner.h"

#include "TaskQueue.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace Kestavorn::TestKit
{
    TaskRunner::TaskRunner(Launcher::Application& p_Application, bool p_StartWorker) : m_Application(p_Application)
    {
        if (!p_StartWorker)
            return;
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
            if (l_Deadline.hasExpired())
                return p_Done();
            Tick();
            QThread::msleep(1);
        }
        return true;
    }

    void TaskRunner::RunFor(int p_Milliseconds)
    {
        QDeadlineTimer l_Deadline(p_Milliseconds);
        while (!l_Deadline.hasExpired())
        {
            Tick();
            QThread::msleep(1);
        }
    }
}
