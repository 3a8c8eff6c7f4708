#include "TaskRunner.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutexLocker>

namespace Kestavorn::TestKit
{
    bool RunOneTask(std::queue<std::function<void()>>& p_Queue, QMutex& p_Mutex)
    {
        std::function<void()> l_Task;
        {
            QMutexLocker l_Lock(&p_Mutex);
            if (p_Queue.empty())
                return false;
            l_Task = std::move(p_Queue.front());
            p_Queue.pop();
        }
        if (l_Task)
            l_Task();
        return true;
    }

    TaskRunner::TaskRunner(Launcher::Application& p_Application, bool p_StartWorker) : m_Application(p_Application)
    {
        if (!p_StartWorker)
            return;
        m_WorkerRunning = true;
        m_Worker = QThread::create([this] {
            while (m_WorkerRunning)
            {
                RunOneTask(m_Application.m_AsyncTasks, m_Application.m_AsyncTasksMutex);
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
        RunOneTask(m_Application.m_SyncTasks, m_Application.m_SyncTasksMutex);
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
