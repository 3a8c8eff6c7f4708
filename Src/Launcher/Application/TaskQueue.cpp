#include "TaskQueue.h"

#include "Application.h"

#include <QThread>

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
        // Queued tasks run back to back: a pass queues one or more per file, and a pause after
        // each one made an install of many small files wait more than it transferred.
        while (p_ContinueRunning())
        {
            if (!RunNextAsyncTask(p_Application))
                QThread::msleep(s_WorkerPauseMs);
        }
    }
}
