#pragma once

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <deque>
#include <functional>
#include <vector>

class QTimer;

namespace Kestavorn::Launcher
{
    class Application;

    /// A thread that runs one function once.
    class AsyncThread : public QThread
    {
        Q_OBJECT

    public:
        explicit AsyncThread(std::function<void()> p_Function);

        /// Creates the thread with the GUI thread's affinity, starts it and remembers it so
        /// that shut-down can join it (JoinAll).
        static AsyncThread* Launch(std::function<void()> p_Function);

        /// Waits for every launched thread to end, then deletes them. Called by main after the
        /// event loop, once the conditions their loops test have turned false.
        static void JoinAll(unsigned long p_TimeoutMsPerThread = 10000);

    protected:
        void run() override;

    private:
        std::function<void()> m_Function;
    };

    /// The GUI thread's task pump: a 10 ms timer runs one launcher task and one sync task of
    /// each registered application per tick. A sync task queued for a registered application
    /// also asks for a run of the applications' sync queues as soon as the GUI thread is free
    /// (RunQueuedSyncTasks), so that a plug-in's chain of tasks does not wait a tick per step.
    /// An application may be destroyed while it is registered (on the GUI thread): the pump
    /// drops it and never reads it again.
    class MoveToMainThreadClass : public QObject
    {
        Q_OBJECT

    public:
        /// The process's pump, created on the first call (made by start-up, on the GUI thread).
        static MoveToMainThreadClass* GetInstance();

        /// A pump of its own, timer running; only tests build one besides GetInstance's, so
        /// that nothing passes from one test to the next.
        MoveToMainThreadClass();
        ~MoveToMainThreadClass() override;

        void Enqueue(std::function<void()> p_Task);
        void AddApplication(Application* p_Application);
        /// The registered applications still alive, in registration order.
        std::vector<Application*> Applications() const;

        /// One tick without touching the timer; tests drive the pump with it.
        void RunTick();
        void StopTimer();

        /// Runs the registered applications' sync tasks, one of each in turn, until every
        /// queue is empty or a few milliseconds have passed; in the second case it asks for
        /// another run, so that input and painting come in between.
        void RunQueuedSyncTasks();

    public slots:
        void OnTimerComplete();

    private:
        bool RunNextOwnTask();
        void DropDestroyedApplications();
        std::vector<QPointer<Application>> ApplicationsToWalk() const;
        /// Thread-safe; at most one run is waiting in the GUI thread's event queue.
        void RequestSyncRun();
        void SetSyncTaskHook(Application* p_Application, std::function<void()> p_Hook);

        static MoveToMainThreadClass* m_Instance;

        QTimer* m_Timer = nullptr;
        std::deque<std::function<void()>> m_Tasks;
        QMutex m_TasksMutex;
        std::vector<QPointer<Application>> m_Applications;
        mutable QMutex m_ApplicationsMutex;
        std::atomic<bool> m_SyncRunRequested{ false };
    };
}
