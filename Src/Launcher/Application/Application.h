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
#include <optional>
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

    /// One running in-memory GET of GetRemoteFileContent; deleted right after its callback.
    struct HTTP_GetRemotefileContentRequest
    {
        QString Url;
        std::function<void(QString, QByteArray*)> Callback;
        QNetworkReply* Reply = nullptr;
        QByteArray Data;
        std::function<void(int)> OnError;
    };

    /// One running size probe of GetRemoteFileSize; deleted right after its callback.
    struct HTTP_GetRemotefileContentSizeRequest
    {
        QString Url;
        std::function<void(QString, std::optional<quint64>)> Callback;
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

        /// GETs a small file into memory. Call on this object's thread (the GUI thread); the
        /// callbacks run there too, with no lock held, so they may start new requests.
        /// p_OnDone runs exactly once per request: with the whole body when the server answered
        /// 200 and the transfer ended cleanly, and with a null pointer for every failure (any
        /// other status, refused or lost connection, time-out...). The body pointer is valid
        /// only while p_OnDone runs. p_OnError runs before p_OnDone, and only for a connection
        /// closed by the server (2, QNetworkReply::RemoteHostClosedError) or an unknown-content
        /// answer (299, QNetworkReply::UnknownContentError: a 4xx without a code of its own).
        /// The returned record is deleted after p_OnDone; callers need not keep it.
        HTTP_GetRemotefileContentRequest* GetRemoteFileContent(QString p_Url,
            std::function<void(QString, QByteArray*)> p_OnDone,
            std::function<void(int)> p_OnError = [](int) {});
        /// Learns a file's size from the headers of a GET, cut off as soon as a 200's headers
        /// have arrived. Call on the GUI thread. p_OnSize runs exactly once, on the GUI thread: with the Content-Length
        /// when the server answered 200 (0 when it sent no length), and with std::nullopt when
        /// the probe failed (no answer at all, or any other status).
        void GetRemoteFileSize(QString p_Url, std::function<void(QString, std::optional<quint64>)> p_OnSize);
        /// Downloads p_Url into p_LocalPath on a thread of its own (see
        /// ApplicationAsyncHttpDownloader.h for the request's fields and the end of a download).
        /// Any thread. Every download ends in exactly one OnHTTPDownloadProgressComplete; the
        /// returned request stays valid until the receivers of that signal on this object's
        /// thread have returned, and is deleted by this object's thread afterwards.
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
        // Emitted on the download's thread. Receivers on the GUI thread get them queued (the
        // request type is registered by DownloadFile); a receiver of Complete may read the
        // request until it returns, but must not run a nested event loop meanwhile.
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
