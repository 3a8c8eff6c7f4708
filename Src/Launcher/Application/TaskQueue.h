#pragma once

#include <QMutex>
#include <QMutexLocker>

#include <deque>
#include <functional>
#include <queue>

namespace Kestavorn::Launcher
{
    namespace TaskQueueDetail
    {
        template <typename Task>
        void PopFront(std::queue<Task>& p_Queue) { p_Queue.pop(); }

        template <typename Task>
        void PopFront(std::deque<Task>& p_Queue) { p_Queue.pop_front(); }
    }

    /// Runs the oldest task of a queue, if any. The mutex guards only the pop: the task runs
    /// unlocked, so it may queue further tasks (on this queue or another) without deadlock.
    template <typename Queue>
    bool RunFrontTask(Queue& p_Queue, QMutex& p_Mutex)
    {
        std::function<void()> l_Task;
        {
            QMutexLocker l_Lock(&p_Mutex);
            if (p_Queue.empty())
                return false;
            l_Task = std::move(p_Queue.front());
            TaskQueueDetail::PopFront(p_Queue);
        }
        if (l_Task)
            l_Task();
        return true;
    }

    class Application;

    /// Run at most one task of the application's sync queue (on the GUI thread) or async queue
    /// (on its worker thread); answer whether one ran.
    bool RunNextSyncTask(Application* p_Application);
    bool RunNextAsyncTask(Application* p_Application);

    /// Body of an application's worker thread: while p_ContinueRunning answers true, the next
    /// async task, or when none is queued a pause of at most 10 ms that a newly queued task
    /// ends; p_ContinueRunning is asked before each task. A task that runs when it turns false
    /// finishes; the tasks left in the queue are not run. The launcher passes the application's ContinueRunning host
    /// service; p_ContinueRunning is called on the worker thread.
    void ApplicationWorkerLoop(Application* p_Application, std::function<bool()> const& p_ContinueRunning);
}
