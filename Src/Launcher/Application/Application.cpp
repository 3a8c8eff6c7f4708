/*
 * Holds the state that the launcher and a game plug-in share: two task queues, each behind its own
 * mutex, and the UI record behind m_UISettingMutex, with a changed flag that the launcher's poll
 * consumes. It also has slots that re-emit download signals from this object.
 */
#include "Application.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QThread>

namespace Kestavorn::Launcher
{
    Application::Application(QString const& p_Name, QString const& p_Key)
        : QObject(nullptr), m_Name(p_Name), m_Key(p_Key), m_InstallPath(QStringLiteral(""))
    {
        // Owned by this object and created on the thread that constructs it.
        m_NetworkManager = new QNetworkAccessManager(this);
    }

    Application::~Application()
    {
        // Ends requests still running before the members they use are destroyed.
        EndRemoteFileRequests();
    }

    void Application::EnqueueSync(std::function<void()> p_Task)
    {
        QMutexLocker l_Lock(&m_SyncTasksMutex);
        m_SyncTasks.push(std::move(p_Task));
        // Called while the lock is held, so the hook runs with the task already in the queue.
        if (m_SyncTaskQueued)
            m_SyncTaskQueued();
    }

    void Application::EnqueueAsync(std::function<void()> p_Task)
    {
        QMutexLocker l_Lock(&m_AsyncTasksMutex);
        m_AsyncTasks.push(std::move(p_Task));
        // Wakes every thread waiting on the condition, not just one.
        m_AsyncTaskQueued.wakeAll();
    }

    void Application::UpdateUISetting(std::function<void(ApplicationUISetting&)> const& p_Change)
    {
        Q_ASSERT(QThread::currentThread() == qApp->thread());
        QMutexLocker l_Lock(&m_UISettingMutex);
        p_Change(m_UISetting);
        // Set even when p_Change altered nothing, so the poll copies the record anyway.
        m_UISettingChanged = true;
    }

    ApplicationUISetting Application::UISettingSnapshot() const
    {
        QMutexLocker l_Lock(&m_UISettingMutex);
        return m_UISetting;
    }

    bool Application::TakeChangedUISetting(ApplicationUISetting& p_Copy)
    {
        QMutexLocker l_Lock(&m_UISettingMutex);
        if (!m_UISettingChanged)
            return false;
        m_UISettingChanged = false;
        p_Copy = m_UISetting;
        return true;
    }

    void Application::AppInt_OnHTTPDownloadProgressUpdate(HTTP_DownloadFileRequest* p_Request)
    {
        emit OnHTTPDownloadProgressUpdate(p_Request);
    }

    void Application::AppInt_OnHTTPDownloadProgressComplete(HTTP_DownloadFileRequest* p_Request)
    {
        emit OnHTTPDownloadProgressComplete(p_Request);
    }

    void Application::AppInt_OnHTTPDownloadRestarted(HTTP_DownloadFileRequest* p_Request)
    {
        emit OnHTTPDownloadRestarted(p_Request);
    }
}
