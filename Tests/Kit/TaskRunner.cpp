#include "TaskRunner.h"

#include "TaskQueue.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutexLocker>

namespace Kestavorn::TestKit
{
    using Launcher::RunFrontTask;

    TaskRunner::TaskRunner(Launcher::Application& p_Application, bool p_StartWorker) : m_Application(p_Application)
    {
        if (!p_StartWorker)
            return;
        m_WorkerRunning = true;
        m_Worker = QThread::create([this] {
            while (m_WorkerRunning)
            {
                RunFrontTask(m_Application.m_AsyncTasks, m_Application.m_AsyncTasksMutex);
                QThread::msleep(2);
            }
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
        RunFrontTask(m_Application.m_SyncTasks, m_Application.m_SyncTasksMutex);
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
