#include "TaskQueue.h"

#include "Application.h"

namespace Kestavorn::Launcher
{
    namespace
    {
        constexpr unsigned long s_WorkerPauseMs = 10;
    }

    bool RunNextSyncTask(Application* p_Application)
    {
        return RunFrontTask(p_Application->m_SyncTasks, p_Application->m_SyncTasksMutex);
    }

    bool RunNextAsyncTask(Application* p_Application)
    {
        return RunFrontTask(p_Application->m_AsyncTasks, p_Application->m_AsyncTasksMutex);
    }

    void ApplicationWorkerLoop(Application* p_Application, std::function<bool()> const& p_ContinueRunning)
    {
        // Queued tasks run back to back, and a pause ends when a task is queued: a pass queues
        // one or more per file, and a fixed pause after each made an install of many small
        // files wait more than it transferred.
        while (p_ContinueRunning())
        {
            if (RunNextAsyncTask(p_Application))
                continue;
            QMutexLocker l_Lock(&p_Application->m_AsyncTasksMutex);
            if (p_Application->m_AsyncTasks.empty())
                p_Application->m_AsyncTaskQueued.wait(&p_Application->m_AsyncTasksMutex, s_WorkerPauseMs);
        }
    }
}
