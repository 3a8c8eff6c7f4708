#pragma once

#include "ApplicationManifest.h"
#include "ApplicationUISetting.h"
#include "CallSettings.h"
#include "Completion.h"
#include "HttpTransfer.h"
#include "LauncherLocale.h"
#include "TransferFile.h"

#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QWaitCondition>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <queue>
#include <vector>

class QNetworkAccessManager;

namespace Kestavorn::Launcher
{
    class DownloadByteTally;
    struct DownloadSpeedSample;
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

    /// One running in-memory GET of GetRemoteFileContent; deleted right after its callback,
    /// which its transfer's one end calls.
    struct HTTP_GetRemotefileContentRequest
    {
        QString Url;
        std::function<void(QString, QByteArray*)> Callback;
        HttpTransfer* Transfer = nullptr;
        QByteArray Data;
        std::function<void(int)> OnError;
        qint64 MaxBytes = 0;
        /// The status of the server's answer, once the request has ended; 0 when none came.
        int HttpStatus = 0;
        bool TooLarge = false; ///< the body was (or was announced) larger than MaxBytes; set before Callback
        MemorySink Body; ///< what the transfer takes; moved into Data at the end
    };

    /// One running size probe of GetRemoteFileSize; deleted right after its callback, which its
    /// transfer's one end calls.
    struct HTTP_GetRemotefileContentSizeRequest
    {
        QString Url;
        std::function<void(QString, std::optional<quint64>)> Callback;
        HttpTransfer* Transfer = nullptr;
    };

    /// Limits of the in-memory requests (GetRemoteFileContent, GetRemoteFileSize); one set for
    /// the process, read when a request starts.
    struct RemoteFileTuning
    {
        /// Nothing of the answer for this long ends the request as failed.
        int StallTimeoutMs = TransferLimits::DefaultStallTimeoutMs;
        /// The low-speed floor: fewer body bytes a second than this over a window of
        /// LowSpeedWindowMs ends the request as failed (0: off).
        qint64 LowSpeedBytesPerSecond = TransferLimits::DefaultLowSpeedBytesPerSecond;
        int LowSpeedWindowMs = TransferLimits::DefaultLowSpeedWindowMs;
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
        /// The running requests by their transfer, so that a request still running when the
        /// Application goes is ended first. GUI thread only, like everything of these requests.
        std::map<HttpTransfer*, HTTP_GetRemotefileContentRequest*> m_ContentRequests;
        std::map<HttpTransfer*, HTTP_GetRemotefileContentSizeRequest*> m_SizeRequests;

    public:
        std::queue<std::function<void()>> m_AsyncTasks;
        QMutex m_AsyncTasksMutex;
        /// Woken by EnqueueAsync: the worker's pause ends as soon as a task is queued.
        QWaitCondition m_AsyncTaskQueued;
        std::queue<std::function<void()>> m_SyncTasks;
        QMutex m_SyncTasksMutex;
        /// Called by EnqueueSync under m_SyncTasksMutex, so that the launcher's pump runs the
        /// task soon instead of at its next tick; set and cleared by the pump under the same
        /// mutex. Must not block nor queue tasks.
        std::function<void()> m_SyncTaskQueued;

    protected:
        /// Written on the GUI thread (UpdateUISetting), read from any thread (UISettingSnapshot)
        /// and copied by the launcher's poll: every access goes through m_UISettingMutex.
        ApplicationUISetting m_UISetting;

    private:
        mutable QMutex m_UISettingMutex;

    public:
        Application(QString const& p_Name, QString const& p_Key);
        ~Application() override;

        void EnqueueSync(std::function<void()> p_Task);
        void EnqueueAsync(std::function<void()> p_Task);
        QString const& GetName() const { return m_Name; }

        /// Changes the UI record under its lock and marks it changed for the launcher's poll.
        /// GUI thread only (asserted in debug builds): work on other threads queues its change
        /// with EnqueueSync.
        void UpdateUISetting(std::function<void(ApplicationUISetting&)> const& p_Change);
        /// A consistent copy of the UI record.
        ApplicationUISetting UISettingSnapshot() const;
        /// For the launcher's poll: when the record changed since the last call, clears the
        /// flag, copies the record into p_Copy and answers true.
        bool TakeChangedUISetting(ApplicationUISetting& p_Copy);

        /// Largest body GetRemoteFileContent reads into memory unless told otherwise.
        static constexpr qint64 s_DefaultMaxContentBytes = 8 * 1024 * 1024;

        /// GETs a small file into memory. Call on the GUI thread (asserted in debug builds); the
        /// callbacks run there too, with no lock held, so they may start new requests.
        /// p_OnDone runs exactly once per request: with the whole body when the server answered
        /// 200 and the transfer ended cleanly, and with a null pointer for every failure (any
        /// other status, refused or lost connection, a body larger than p_MaxBytes or shorter
        /// than its Content-Length, nothing of the answer for the tuning's StallTimeoutMs, less
        /// than its low-speed floor...). The body pointer is valid only while
        /// p_OnDone runs. p_OnError runs before p_OnDone, and only for a connection closed by
        /// the server (2, QNetworkReply::RemoteHostClosedError) or an unknown-content answer
        /// (299, QNetworkReply::UnknownContentError: a 4xx without a code of its own). It only
        /// informs: the request does not abort its reply there, as Qt ends the reply by itself
        /// after these errors and an abort would only report a second error; the failure
        /// reaches p_OnDone as a null body either way.
        /// The returned record is deleted after p_OnDone; callers need not keep it.
        HTTP_GetRemotefileContentRequest* GetRemoteFileContent(QString p_Url,
            std::function<void(QString, QByteArray*)> p_OnDone,
            std::function<void(int)> p_OnError = [](int) {},
            qint64 p_MaxBytes = s_DefaultMaxContentBytes);
        /// Learns a file's size from the headers of a GET, cut off as soon as a 200's headers
        /// have arrived. Call on the GUI thread (asserted in debug builds). p_OnSize runs exactly
        /// once, on the GUI thread: with the Content-Length when the server answered 200 (0 when
        /// it sent no length), and with std::nullopt when the probe failed (no answer at all,
        /// nothing of it for the tuning's StallTimeoutMs, or any other status).
        void GetRemoteFileSize(QString p_Url, std::function<void(QString, std::optional<quint64>)> p_OnSize);
        static void SetRemoteFileTuning(RemoteFileTuning const& p_Tuning);
        static RemoteFileTuning CurrentRemoteFileTuning();
        /// Downloads p_Url into p_LocalPath on a thread of its own (see
        /// ApplicationAsyncHttpDownloader.h for the request's fields and the end of a download).
        /// Any thread. Every download ends in exactly one OnHTTPDownloadProgressComplete, emitted
        /// on this object's thread; the returned request stays valid until the receivers of that
        /// signal on this thread have returned (nested event loops included), and is deleted by
        /// this thread afterwards. The file is written only below p_Root (unset: the file's own
        /// folder, as a folder of the launcher's own), as TransferFile writes. With
        /// DownloadDigest::Md5 the request ends with the MD5 of the file's bytes, taken as they
        /// were written (for a caller that checks the file: it need not read it again). The
        /// bytes the download writes are added to p_Tally (the caller's DownloadSpeedMeter's),
        /// when given.
        HTTP_DownloadFileRequest* DownloadFile(QString p_Url, QString p_LocalPath, bool p_Resume,
                                               WriteRoot const& p_Root = WriteRoot(),
                                               DownloadDigest p_Digest = DownloadDigest::None,
                                               std::shared_ptr<DownloadByteTally> p_Tally = nullptr);
        /// Records one sample of a download speed meter in the UI record's speed ring. GUI
        /// thread only.
        void RecordSpeedSample(DownloadSpeedSample const& p_Sample);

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
        // Update and Restarted are emitted on the download's thread: receivers on the GUI thread
        // get them queued (the request type is registered by DownloadFile) and read a request
        // that the download thread may be writing. Complete is emitted on this object's thread,
        // once the download thread no longer touches the request; a receiver there may read the
        // request until it returns, even after running a nested event loop. The request is gone
        // once Complete has been handled: a receiver of Update or Restarted that runs a nested
        // event loop (in which Complete may be handled) must not read it afterwards, nor may a
        // receiver of Complete on another thread.
        void OnHTTPDownloadProgressUpdate(Kestavorn::Launcher::HTTP_DownloadFileRequest* p_Request);
        void OnHTTPDownloadProgressComplete(Kestavorn::Launcher::HTTP_DownloadFileRequest* p_Request);
        void OnHTTPDownloadRestarted(Kestavorn::Launcher::HTTP_DownloadFileRequest* p_Request);

    public slots:
        void AppInt_OnHTTPDownloadProgressUpdate(Kestavorn::Launcher::HTTP_DownloadFileRequest* p_Request);
        void AppInt_OnHTTPDownloadProgressComplete(Kestavorn::Launcher::HTTP_DownloadFileRequest* p_Request);
        void AppInt_OnHTTPDownloadRestarted(Kestavorn::Launcher::HTTP_DownloadFileRequest* p_Request);

    private:
        HttpTransfer* SendRemoteFileRequest(QString const& p_Url, qint64 p_MaxBytes, TransferSink* p_Sink);
        void HTTP_GetContent_DownloadFinished(HTTP_GetRemotefileContentRequest* p_Record, TransferOutcome const& p_Outcome);
        void HTTP_GetContentSize_MedaDataChanged(HTTP_GetRemotefileContentSizeRequest* p_Record,
                                                 TransferOutcome const& p_Outcome);
        void EndRemoteFileRequests();
    };
}

#define KestavornApplication_iid "Kestavorn.Application"
Q_DECLARE_INTERFACE(Kestavorn::Launcher::Application, KestavornApplication_iid)
