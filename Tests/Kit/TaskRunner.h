#pragma once

#include "Application.h"

#include <QThread>

#include <atomic>
#include <functional>

namespace Kestavorn::TestKit
{
    /// Runs an Application's queues the way the launcher does, inside a test: sync tasks on the
    /// test's (GUI) thread, one per pass, and async tasks on a worker thread of its own that
    /// runs the launcher's worker loop until StopWorker.
    class TaskRunner
    {
    public:
        explicit TaskRunner(Launcher::Application& p_Application, bool p_StartWorker = true);
        ~TaskRunner();

        TaskRunner(TaskRunner const&) = delete;
        TaskRunner& operator=(TaskRunner const&) = delete;

        /// Pumps sync tasks and Qt events until p_Done answers true or the time runs out;
        /// answers p_Done's last value.
        bool RunUntil(std::function<bool()> const& p_Done, int p_TimeoutMs = 10000);

        /// Pumps until the application is at rest: none of its requests open, and a marker
        /// sent through the async queue (when the worker runs) and back through the sync queue
        /// has returned with still none open, so every task queued before it has run and
        /// started nothing. Timers the application armed are not waited for.
        bool RunUntilSettled(int p_TimeoutMs = 10000);

        /// One pass of the GUI side: one sync task, then pending events.
        void Tick();

        void StopWorker();

    private:
        Launcher::Application& m_Application;
        std::atomic<bool> m_WorkerRunning{ false };
        QThread* m_Worker = nullptr;
    };

}
