#pragma once

#include "ApplicationManifest.h"
#include "ApplicationUISetting.h"
#include "CallSettings.h"
#include "LauncherLocale.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <map>
#include <queue>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

namespace Kestavorn::Launcher
{
    class HTTP_DownloadFileRequest;

    namespace ApplicationRessource
    {
        enum Type
        {
            BackgroundImage     = 0,
            BackgroundColor     = 1,
            BackgroundPosition  = 2,
            Icon                = 3,
            IconActive          = 4,
            NewsCategoryIds     = 5,
            SlideCategory       = 6,
            GroupName           = 7,
            NewsPlaceholder     = 8
        };
    }

    /// One running in-memory GET of GetRemoteFileContent.
    struct HTTP_GetRemotefileContentRequest
    {
        QString Url;
        std::function<void(QString, QByteArray*)> Callback;
        QNetworkReply* Reply = nullptr;
        QByteArray Data;
    };

    /// One running size probe of GetRemoteFileSize.
    struct HTTP_GetRemotefileContentSizeRequest
    {
        QString Url;
        std::function<void(QString, quint64)> Callback;
        QNetworkReply* Reply = nullptr;
    };

    /// The one class through which the launcher and a game plug-in meet. The launcher fills
    /// the host-service table before Init() and then drives the two task queues.
    class Application : public QObject
    {
        Q_OBJECT

    public:
        // Host services, written by the launcher's plug-in loader, in this order.
        void (*ShowMessageBoxFunction)(QString p_Text, bool p_NoParent) = nullptr;
        QVariant (*GetLocalSettingFunction)(QString p_Key, QVariant p_Default) = nullptr;
        void (*SetLocalSettingFunction)(QString p_Key, QVariant p_Value) = nullptr;
        QStringList (*GetSettingsAllKeyFunction)() = nullptr;
        void (*RemoveLocaleSettingFunction)(QString p_Key) = nullptr;
        LauncherLocale (*GetLauncherLocaleFunction)() = nullptr;
        bool (*IsDownloadLocked)() = nullptr;
        /// Takes the launcher-wide download lock when it is free, in one atomic step;
        /// answers whether this caller now holds it.
        bool (*DownloadLock)() = nullptr;
        void (*DownloadUnlock)() = nullptr;
        bool (*ContinueRunning)() = nullptr;
        bool (*IsDevMode)() = nullptr;
        QString (*GetToken)() = nullptr;
        void (*CallApiAsync)(QString const& p_Method, Kestavorn::CallSettings p_Params,
                             Kestavorn::ApiResultHandler p_OnResult, Kestavorn::ApiErrorHandler p_OnError,
                             Kestavorn::ApiFailureHandler p_OnFailure) = nullptr;
        void (*ShowInputBox)(QString p_Text, std::function<void(QString)> p_OnText, bool p_Password) = nullptr;
        bool (*HasServiceFlag)(int p_Flag) = nullptr;

        void* m_ApplicationWidget = nullptr;
        bool m_UISettingChanged = false;
        QString m_Name;
        QString m_Key;
        QString m_InstallPath;

    protected:
        QNetworkAccessManager* m_NetworkManager = nullptr;
        std::map<QNetworkReply*, HTTP_GetRemotefileContentRequest*> m_ContentRequests;
        QRecursiveMutex m_ContentRequestsMutex;
        std::map<QNetworkReply*, HTTP_GetRemotefileContentSizeRequest*> m_SizeRequests;
        QRecursiveMutex m_SizeRequestsMutex;

    public:
        std::queue<std::function<void()>> m_AsyncTasks;
        QMutex m_AsyncTasksMutex;
        std::queue<std::function<void()>> m_SyncTasks;
        QMutex m_SyncTasksMutex;

    protected:
        /// Written on the worker thread and on the GUI thread, copied by the launcher on the
        /// GUI thread: every access goes through m_UISettingMutex (see UpdateUISetting).
        ApplicationUISetting m_UISetting;
        QElapsedTimer m_DownloadRateClock;

    private:
        mutable QMutex m_UISettingMutex;

    public:
        Application(QString const& p_Name, QString const& p_Key);
        ~Application() override;

        void EnqueueSync(std::function<void()> p_Task);
        void EnqueueAsync(std::function<void()> p_Task);
        QString const& GetName() const { return m_Name; }

        /// Changes the UI record under its lock and marks it changed for the launcher's poll.
        void UpdateUISetting(std::function<void(ApplicationUISetting&)> const& p_Change);
        /// A consistent copy of the UI record.
        ApplicationUISetting UISettingSnapshot() const;
        /// For the launcher's poll: when the record changed since the last call, clears the
        /// flag, copies the record into p_Copy and answers true.
        bool TakeChangedUISetting(ApplicationUISetting& p_Copy);

        HTTP_GetRemotefileContentRequest* GetRemoteFileContent(QString p_Url,
            std::function<void(QString, QByteArray*)> p_OnDone,
            std::function<void(int)> p_OnError = [](int) {});
        void GetRemoteFileSize(QString p_Url, std::function<void(QString, quint64)> p_OnSize);
        HTTP_DownloadFileRequest* DownloadFile(QString p_Url, QString p_LocalPath, bool p_Resume);

        virtual void Init() = 0;
        virtual void Uninit() = 0;
        virtual QString GetRessource(ApplicationRessource::Type p_Type) = 0;
        virtual bool IsGameRunning() { return false; }
        virtual bool Install(QString const& p_Folder, bool p_FolderHasGame) { Q_UNUSED(p_Folder); return p_FolderHasGame; }
        virtual bool Start(QString p_Login, QString p_Password) { Q_UNUSED(p_Login); Q_UNUSED(p_Password); return false; }
        virtual void Repair() {}
        virtual void AbortRepair() {}
        virtual bool Uninstall(bool p_DeleteData) { return p_DeleteData; }
        virtual void SuspendDownload() {}
        virtual void ResumeDownload() {}
        virtual std::vector<ApplicationManifestLocale> GetAvailableLocales() const = 0;
        virtual QString GetAppLocale() = 0;
        virtual void SetAppLocale(QString p_Code) = 0;
        virtual bool IsCASCApp() { return false; }
        virtual void EnableCASC() {}
        virtual bool IsApplicationUnlocked() { return true; }
        virtual std::vector<QString> GetCustomIconAnimation() { return {}; }
        virtual int GetCustomIconAnimationFramerate() { return 0; }

    signals:
        void OnHTTPDownloadProgressUpdate(Kestavorn::Launcher::HTTP_DownloadFileRequest* p_Request);
        void OnHTTPDownloadProgressComplete(Kestavorn::Launcher::HTTP_DownloadFileRequest* p_Request);
        void OnHTTPDownloadRestarted(Kestavorn::Launcher::HTTP_DownloadFileRequest* p_Request);

    public slots:
        void AppInt_OnHTTPDownloadProgressUpdate(Kestavorn::Launcher::HTTP_DownloadFileRequest* p_Request);
        void AppInt_OnHTTPDownloadProgressComplete(Kestavorn::Launcher::HTTP_DownloadFileRequest* p_Request);
        void AppInt_OnHTTPDownloadRestarted(Kestavorn::Launcher::HTTP_DownloadFileRequest* p_Request);

        void HTTP_GetContent_OnReadyRead();
        void HTTP_GetContent_DownloadFinished();
        void HTTP_GetContentSize_MedaDataChanged();
    };
}

#define KestavornApplication_iid "Kestavorn.Application"
Q_DECLARE_INTERFACE(Kestavorn::Launcher::Application, KestavornApplication_iid)
