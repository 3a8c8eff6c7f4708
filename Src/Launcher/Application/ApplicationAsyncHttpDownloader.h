#pragma once

#include <QElapsedTimer>
#include <QMetaType>
#include <QNetworkReply>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>

class QNetworkAccessManager;
class QTimer;

namespace Kestavorn::Launcher
{
    class ApplicationAsyncHttpDownloader;

    /// One file download, kept up to date by its download thread and read by the owner.
    ///
    /// The counters and the two flags are atomics: the owner's GUI thread reads them while the
    /// download thread writes them. The outcome (Succeeded, Failure, ErrorCode, HttpStatus) is
    /// written once, before OnHTTPDownloadProgressComplete is emitted, and is what a receiver of
    /// Complete reads. The request is deleted by the owner's thread after the receivers of
    /// Complete there have returned.
    class HTTP_DownloadFileRequest
    {
    public:
        /// Why a download did not succeed.
        enum class FailureType
        {
            None,            ///< succeeded (or still running)
            Aborted,         ///< Abort() was called
            HttpStatus,      ///< the server answered, but not with the file (404, 500, a redirect...)
            Network,         ///< no usable answer: refused, host not found, time-out...
            LocalFile,       ///< the target file could not be opened or written
            TooManyRestarts  ///< lost connections, refused ranges or stalls, too many in a row without progress
        };

        QString Url;
        QString LocalPath;
        QNetworkReply* Reply = nullptr;         ///< download thread only; a new one after each restart
        QElapsedTimer RateClock;                ///< download thread only
        std::atomic<quint64> LastSampleBytes{ 0 };
        std::atomic<quint64> Speed{ 0 };        ///< bytes per second over the last sample of 1 s or more
        /// Bytes of the current reply's body; after a resume it first holds the bytes already
        /// on disk, until the new reply reports progress.
        std::atomic<quint64> CurrentBytes{ 0 };
        std::atomic<quint64> ContentLength{ 0 }; ///< of the current reply (the rest of the file when resuming)
        std::atomic<quint64> OnDiskBytes{ 0 };
        std::atomic<bool> AbortRequested{ false };
        bool RestartPending = false;            ///< download thread only
        bool Resume = false;
        std::function<void()> RestartFunction = [] {}; ///< download thread only
        std::atomic<bool> Finished{ false };    ///< the download has ended; set after Complete is emitted

        bool Succeeded = false;                 ///< the whole file is in LocalPath
        FailureType Failure = FailureType::None;
        int ErrorCode = 0;                      ///< QNetworkReply::NetworkError of the last reply (0: none)
        int HttpStatus = 0;                     ///< status of the last answer (0: no answer)

        /// Ends the download from any thread. After the end it returns at once. While the
        /// download runs, the abort is carried out on the download thread right away and this
        /// waits until the download has ended (Finished), but never longer than the tuning's
        /// AbortWaitMs. A resumable download keeps its partial file; any other loses it.
        void Abort();

    private:
        friend class ApplicationAsyncHttpDownloader;
        ApplicationAsyncHttpDownloader* m_Downloader = nullptr;
    };

    /// Limits of every download; one set for the process, read when a download starts.
    struct DownloadTuning
    {
        int StallTimeoutMs = 30000;            ///< no byte for this long restarts the transfer
        int RestartBackoffMs = 200;            ///< wait before restart n is n times this
        int MaxRestartsWithoutProgress = 5;    ///< one more restart without any byte written ends the download
        int AbortWaitMs = 2000;                ///< longest wait of Abort() for the download's end
    };

    /// Downloads one file on a thread of its own, with resume from the bytes on disk, bounded
    /// restarts after lost connections, refused ranges and stalls, and a bounded read buffer.
    /// Created by Application::DownloadFile only.
    class ApplicationAsyncHttpDownloader : public QThread
    {
        Q_OBJECT

    public:
        void (*ShowMessageBoxFunction)(QString p_Text, bool p_NoParent) = nullptr;
        /// Posts a task to the owning Application's thread; it carries the end task that
        /// deletes this object.
        std::function<void(std::function<void()>)> m_EnqueueFunction;
        QNetworkAccessManager* m_NetworkManager = nullptr;
        HTTP_DownloadFileRequest* m_Request = nullptr;
        QString m_Url;
        QString m_LocalPath;
        bool m_Resume = false;

        ApplicationAsyncHttpDownloader();
        ~ApplicationAsyncHttpDownloader() override;

        HTTP_DownloadFileRequest* Start(QString p_Url, QString p_Path, bool p_Resume);
        /// Sends the request for the current state of the file (download thread).
        bool StartDownload();

        static void SetTuning(DownloadTuning const& p_Tuning);
        static DownloadTuning Tuning();

    signals:
        void CloseThread();
        void AsyncOnHTTPDownloadProgressUpdate(Kestavorn::Launcher::HTTP_DownloadFileRequest* p_Request);
        void AsyncOnHTTPDownloadProgressComplete(Kestavorn::Launcher::HTTP_DownloadFileRequest* p_Request);
        void AsyncOnHTTPDownloadRestarted(Kestavorn::Launcher::HTTP_DownloadFileRequest* p_Request);

    public slots:
        void HTTP_OnError(QNetworkReply::NetworkError p_Error);
        void HTTP_OnReadyRead();
        void HTTP_MedaDataChanged();
        void HTTP_OnProgressUpdate(qint64 p_CurrentBytes, qint64 p_TotalBytes);
        void HTTP_DownloadFinished();

    protected:
        void run() override;

    private:
        friend class HTTP_DownloadFileRequest;

        bool IsCurrentReply() const;
        bool AcceptAnswer();
        bool AppendChunk(QByteArray const& p_Chunk);
        void SampleSpeed();
        void OnStalled();
        void ScheduleRestart();
        void ContinueRestart();
        void FreshRestart();
        void RunRestart();
        void AbortTransfer();
        void AbortIfRequested();
        void EndDownload(HTTP_DownloadFileRequest::FailureType p_Failure);
        HTTP_DownloadFileRequest::FailureType FailureOfEndedReply() const;

        DownloadTuning m_Tuning;
        QTimer* m_StallTimer = nullptr;
        QTimer* m_RestartTimer = nullptr;
        int m_RestartsWithoutProgress = 0;
        quint64 m_BytesWrittenByReply = 0;
        bool m_Ranged = false;            ///< the current reply asked for "bytes=N-"
        bool m_AnswerChecked = false;     ///< the current reply's status was looked at
        bool m_AnswerAccepted = false;    ///< ... and it carries the file: its body is written
        HTTP_DownloadFileRequest::FailureType m_ReplyFailure = HTTP_DownloadFileRequest::FailureType::None;
        bool m_Ended = false;
    };
}

Q_DECLARE_METATYPE(Kestavorn::Launcher::HTTP_DownloadFileRequest*)
