/*
 * Runs work on two sides. AsyncThread runs one function on its own thread and records each launch
 * so shut-down can join it. MoveToMainThreadClass is a singleton pumped on the GUI thread by a
 * single-shot timer that is restarted after each tick. Each tick takes one task from the pump's
 * own queue, then one from each registered application's sync queue. Worker threads drain an
 * application's async queue one task per 10 ms while the main window exists.
 */
#include "TaskPump.h"

#include "Application.h"
#include "MainWindow.h"
#include "TaskQueue.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMutexLocker>
#include <QTimer>

#include <mutex>

namespace Kestavorn::Launcher
{
    namespace
    {
        constexpr int s_TickMs = 10;

        QMutex s_LaunchedMutex;
        std::vector<AsyncThread*> s_Launched;
    }

    AsyncThread::AsyncThread(std::function<void()> p_Function) : QThread(nullptr), m_Function(std::move(p_Function))
    {
    }

    AsyncThread* AsyncThread::Launch(std::function<void()> p_Function)
    {
        AsyncThread* l_Thread = new AsyncThread(std::move(p_Function));
        // The QThread object itself gets the GUI thread's affinity, so its queued slots run there;
        // without an application it stays with the caller's thread.
        if (QCoreApplication::instance())
            l_Thread->moveToThread(QCoreApplication::instance()->thread());
        {
            QMutexLocker l_Lock(&s_LaunchedMutex);
            // Recorded before start, so a JoinAll that follows Launch always sees the thread.
            s_Launched.push_back(l_Thread);
        }
        l_Thread->start(QThread::InheritPriority);
        return l_Thread;
    }

    void AsyncThread::JoinAll(unsigned long p_TimeoutMsPerThread)
    {
        std::vector<AsyncThread*> l_Threads;
        {
            QMutexLocker l_Lock(&s_LaunchedMutex);
            // Swapping empties the list under the lock; threads launched after this are left to a
            // later call.
            l_Threads.swap(s_Launched);
        }
        for (AsyncThread* l_Thread : l_Threads)
        {
            if (l_Thread->wait(p_TimeoutMsPerThread))
                delete l_Thread;
            else
                qWarning() << "AsyncThread::JoinAll a thread did not end in time; leaving it";
        }
    }

    void AsyncThread::run()
    {
        if (m_Function)
            m_Function();
    }

    MoveToMainThreadClass* MoveToMainThreadClass::m_Instance = nullptr;

    MoveToMainThreadClass* MoveToMainThreadClass::GetInstance()
    {
        // Created once, by the first caller (main, on the GUI thread); later calls only read it.
        static std::once_flag s_Created;
        std::call_once(s_Created, [] { m_Instance = new MoveToMainThreadClass(); });
        return m_Instance;
    }

    MoveToMainThreadClass::MoveToMainThreadClass() : QObject(nullptr)
    {
        m_Timer = new QTimer(this);
        m_Timer->setSingleShot(true);
        connect(m_Timer, &QTimer::timeout, this, &MoveToMainThreadClass::OnTimerComplete);
        m_Timer->start(s_TickMs);
    }

    void MoveToMainThreadClass::Enqueue(std::function<void()> p_Task)
    {
        QMutexLocker l_Lock(&m_TasksMutex);
        m_Tasks.push_back(std::move(p_Task));
    }

    void MoveToMainThreadClass::AddApplication(Application* p_Application)
    {
        QMutexLocker l_Lock(&m_ApplicationsMutex);
        m_Applications.push_back(p_Application);
    }

    std::vector<Application*> MoveToMainThreadClass::Applications() const
    {
        QMutexLocker l_Lock(&m_ApplicationsMutex);
        return m_Applications;
    }

    void MoveToMainThreadClass::OnTimerComplete()
    {
        RunTick();
        // Restarted only after the tick returns, so ticks never overlap and a slow tick pushes the
        // next one back.
        m_Timer->start(s_TickMs);
    }

    void MoveToMainThreadClass::StopTimer()
    {
        m_Timer->stop();
    }

    void MoveToMainThreadClass::RunTick()
    {
        RunNextOwnTask();

        // Applications registered by a task during this walk are served from the next tick:
        // the bound is read once and each element is read under the lock by index, so growth
        // of the list never invalidates the walk.
        std::size_t l_Count = 0;
        {
            QMutexLocker l_Lock(&m_ApplicationsMutex);
            l_Count = m_Applications.size();
        }
        // With three applications a tick runs at most four tasks: one of its own, then one per
        // application.
        for (std::size_t l_Index = 0; l_Index < l_Count; ++l_Index)
            RunNextSyncTask(ApplicationAt(l_Index));
    }

    bool MoveToMainThreadClass::RunNextOwnTask()
    {
        return RunFrontTask(m_Tasks, m_TasksMutex);
    }

    Application* MoveToMainThreadClass::ApplicationAt(std::size_t p_Index) const
    {
        QMutexLocker l_Lock(&m_ApplicationsMutex);
        return m_Applications.at(p_Index);
    }

    bool RunNextSyncTask(Application* p_Application)
    {
        return RunFrontTask(p_Application->m_SyncTasks, p_Application->m_SyncTasksMutex);
    }

    bool RunNextAsyncTask(Application* p_Application)
    {
        return RunFrontTask(p_Application->m_AsyncTasks, p_Application->m_AsyncTasksMutex);
    }

    void ApplicationWorkerLoop(Application* p_Application)
    {
        // RunLauncher clears MainWindow::Instance before JoinAll, which ends this loop after the
        // current task and one sleep.
        while (MainWindow::Instance.load() != nullptr)
        {
            RunNextAsyncTask(p_Application);
            QThread::msleep(s_TickMs);
        }
    }
}
