#pragma once

#include <QMutex>
#include <QObject>
#include <QThread>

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
    /// each registered application per tick.
    class MoveToMainThreadClass : public QObject
    {
        Q_OBJECT

    public:
        static MoveToMainThreadClass* GetInstance();

        void Enqueue(std::function<void()> p_Task);
        void AddApplication(Application* p_Application);
        std::vector<Application*> Applications() const;

        /// One tick without touching the timer; tests drive the pump with it.
        void RunTick();
        void StopTimer();

    public slots:
        void OnTimerComplete();

    private:
        MoveToMainThreadClass();
        bool RunNextOwnTask();
        Application* ApplicationAt(std::size_t p_Index) const;

        static MoveToMainThreadClass* m_Instance;

        QTimer* m_Timer = nullptr;
        std::deque<std::function<void()>> m_Tasks;
        QMutex m_TasksMutex;
        std::vector<Application*> m_Applications;
        mutable QMutex m_ApplicationsMutex;
    };

    /// Run at most one task of the application's GUI-thread or worker queue.
    bool RunNextSyncTask(Application* p_Application);
    bool RunNextAsyncTask(Application* p_Application);

    /// Body of each plug-in's worker thread: one async task, 10 ms sleep, while the main
    /// window exists.
    void ApplicationWorkerLoop(Application* p_Application);
}
