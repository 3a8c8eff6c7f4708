#include "TaskPump.h"

#include "Application.h"
#include "TaskQueue.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QMutexLocker>
#include <QTimer>

#include <algorithm>
#include <mutex>

namespace Kestavorn::Launcher
{
    namespace
    {
        constexpr int s_TickMs = 10;
        /// How long one run of the sync queues may hold the GUI thread.
        constexpr qint64 s_SyncRunBudgetNs = 4 * 1000 * 1000;

        QMutex s_LaunchedMutex;
        std::vector<AsyncThread*> s_Launched;
    }

    AsyncThread::AsyncThread(std::function<void()> p_Function) : QThread(nullptr), m_Function(std::move(p_Function))
    {
    }

    AsyncThread* AsyncThread::Launch(std::function<void()> p_Function)
    {
        AsyncThread* l_Thread = new AsyncThread(std::move(p_Function));
        if (QCoreApplication::instance())
            l_Thread->moveToThread(QCoreApplication::instance()->thread());
        {
            QMutexLocker l_Lock(&s_LaunchedMutex);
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

    MoveToMainThreadClass::~MoveToMainThreadClass()
    {
        // Under each queue's mutex: after this no EnqueueSync reaches this pump, and the run
        // requests already posted go with the object.
        for (Application* l_Application : Applications())
            SetSyncTaskHook(l_Application, nullptr);
    }

    void MoveToMainThreadClass::Enqueue(std::function<void()> p_Task)
    {
        QMutexLocker l_Lock(&m_TasksMutex);
        m_Tasks.push_back(std::move(p_Task));
    }

    void MoveToMainThreadClass::AddApplication(Application* p_Application)
    {
        {
            QMutexLocker l_Lock(&m_ApplicationsMutex);
            m_Applications.emplace_back(p_Application);
        }
        SetSyncTaskHook(p_Application, [this] { RequestSyncRun(); });
        // Tasks queued before the registration (by Init) need a run as well.
        RequestSyncRun();
    }

    void MoveToMainThreadClass::SetSyncTaskHook(Application* p_Application, std::function<void()> p_Hook)
    {
        QMutexLocker l_Lock(&p_Application->m_SyncTasksMutex);
        p_Application->m_SyncTaskQueued = std::move(p_Hook);
    }

    void MoveToMainThreadClass::RequestSyncRun()
    {
        if (!m_SyncRunRequested.exchange(true))
            QMetaObject::invokeMethod(this, &MoveToMainThreadClass::RunQueuedSyncTasks, Qt::QueuedConnection);
    }

    void MoveToMainThreadClass::RunQueuedSyncTasks()
    {
        // Cleared first: a task queued from here on asks for the next run.
        m_SyncRunRequested = false;
        // As in a tick: an application destroyed by a task of this run reads as null, one
        // registered by it is served from the next run.
        std::vector<QPointer<Application>> const l_Walk = ApplicationsToWalk();
        QElapsedTimer l_Clock;
        l_Clock.start();
        bool l_AnyRan = true;
        while (l_AnyRan && l_Clock.nsecsElapsed() < s_SyncRunBudgetNs)
        {
            l_AnyRan = false;
            for (QPointer<Application> const& l_Application : l_Walk)
            {
                if (l_Application && RunNextSyncTask(l_Application.data()))
                    l_AnyRan = true;
            }
        }
        if (l_AnyRan)
            RequestSyncRun();
        DropDestroyedApplications();
    }

    std::vector<QPointer<Application>> MoveToMainThreadClass::ApplicationsToWalk() const
    {
        QMutexLocker l_Lock(&m_ApplicationsMutex);
        return m_Applications;
    }

    std::vector<Application*> MoveToMainThreadClass::Applications() const
    {
        QMutexLocker l_Lock(&m_ApplicationsMutex);
        std::vector<Application*> l_Alive;
        for (QPointer<Application> const& l_Application : m_Applications)
        {
            if (l_Application)
                l_Alive.push_back(l_Application.data());
        }
        return l_Alive;
    }

    void MoveToMainThreadClass::OnTimerComplete()
    {
        RunTick();
        m_Timer->start(s_TickMs);
    }

    void MoveToMainThreadClass::StopTimer()
    {
        m_Timer->stop();
    }

    void MoveToMainThreadClass::RunTick()
    {
        RunNextOwnTask();

        // The walk goes over a copy taken once, with the lock released around each task, so a
        // task may register further applications (served from the next tick). Each copied
        // pointer still follows its application: one destroyed by an earlier task of this
        // walk reads as null and is skipped.
        for (QPointer<Application> const& l_Application : ApplicationsToWalk())
        {
            if (l_Application)
                RunNextSyncTask(l_Application.data());
        }
        DropDestroyedApplications();
    }

    void MoveToMainThreadClass::DropDestroyedApplications()
    {
        QMutexLocker l_Lock(&m_ApplicationsMutex);
        m_Applications.erase(std::remove_if(m_Applications.begin(), m_Applications.end(),
                                            [](QPointer<Application> const& p_Application) { return p_Application.isNull(); }),
                             m_Applications.end());
    }

    bool MoveToMainThreadClass::RunNextOwnTask()
    {
        return RunFrontTask(m_Tasks, m_TasksMutex);
    }
}
