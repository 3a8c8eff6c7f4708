#pragma once

#include "Completion.h"
#include "HttpTransfer.h"
#include "TransferFile.h"

#include <QMetaType>
#include <QNetworkReply>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QTimer;

namespace Kestavorn::Launcher
{
    class ApplicationAsyncHttpDownloader;
    class DownloadByteTally;

    /// One file download, kept up to date by its download thread and read by the owner.
    ///
    /// The counters and the two flags are atomics: the owner's GUI thread reads them while the
    /// download thread writes them. The outcome (Succeeded, Failure, ErrorCode, HttpStatus, Md5) is
    /// written once, before Finished is set and before OnHTTPDownloadProgressComplete is
    /// emitted, and is what a receiver of Complete reads. Complete is emitted on the owner's
    /// thread, and the request is deleted there only after every receiver of Complete on that
    /// thread has returned, nested event loops included (a modal box in a receiver is safe).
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
            /// The target file could not be opened or written. A chunk that cannot be written
            /// ends the download here at once, instead of being dropped for the MD5 check to
            /// find later: the file on disk would no longer be what the server sent.
            LocalFile,
            /// Lost connections, refused or misplaced ranges, cut bodies or stalls, too many in
            /// a row without the file growing past its longest length so far.
            TooManyRestarts,
            /// The download as a whole, restarts included, stayed below the low-speed floor
            /// (DownloadTuning): a host that sends a little and falls silent again and again.
            TooSlow
        };

        QString Url;
        QString LocalPath;
        /// Bytes of the current reply's body; after a resume it first holds the bytes already
        /// on disk, until the new reply reports progress.
        std::atomic<quint64> CurrentBytes{ 0 };
        std::atomic<quint64> ContentLength{ 0 }; ///< of the current reply (the rest of the file when resuming)
        std::atomic<quint64> OnDiskBytes{ 0 };
        std::atomic<bool> AbortRequested{ false };
        bool RestartPending = false;            ///< download thread only
        bool Resume = false;
        std::function<void()> RestartFunction = [] {}; ///< download thread only
        /// The download has ended and its outcome is final; Complete follows on the owner's thread.
        std::atomic<bool> Finished{ false };

        bool Succeeded = false;                 ///< the whole file is in LocalPath
        FailureType Failure = FailureType::None;
        int ErrorCode = 0;                      ///< how the last transfer ended in Qt's terms (QtErrorOf; 0: whole)
        int HttpStatus = 0;                     ///< status of the last answer (0: no answer)
        /// MD5 of the file's OnDiskBytes bytes as the download wrote them (32 upper-case
        /// hexadecimal digits), with a successful outcome of a download asked for it
        /// (DownloadDigest::Md5); empty otherwise, or when they could not be hashed.
        QString Md5;
        /// The file as it stood after the last byte written, with a successful outcome: whoever
        /// takes Md5 as the file's checks first that the file is still that one.
        std::optional<FileIdentity> WrittenFile;
        /// With a LocalFile failure, the errno value of what failed (0: not known): reaching the
        /// file's folders and opening it, or a write. For the owner to tell a full disk from a
        /// folder that cannot be written, or found.
        int LocalError = 0;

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
        int StallTimeoutMs = TransferLimits::DefaultStallTimeoutMs; ///< no byte for this long restarts the transfer
        int RestartBackoffMs = 200;            ///< wait before restart n is n times this
        /// One more restart than this, without the file growing past its longest length so
        /// far, ends the download. Bytes that arrive only to be written again after the file
        /// was emptied (a server ignoring the range, a download that does not resume) are no
        /// progress.
        int MaxRestartsWithoutProgress = 5;
        int AbortWaitMs = 2000;                ///< longest wait of Abort() for the download's end
        /// The low-speed floor over the whole download, restarts included: fewer bytes than
        /// this per second over a window of LowSpeedWindowMs ends it as TooSlow (0: off).
        qint64 LowSpeedBytesPerSecond = TransferLimits::DefaultLowSpeedBytesPerSecond;
        int LowSpeedWindowMs = TransferLimits::DefaultLowSpeedWindowMs;
        /// A download speed meter takes a sample this often while it runs (DownloadSpeedMeter).
        int SpeedSampleMs = 500;
    };

    /// Downloads one file on a thread of its own, with resume from the bytes on disk, bounded
    /// restarts after lost connections, refused ranges and stalls, and a low-speed floor over
    /// the whole download. Created by Application::DownloadFile only. Each transfer is an
    /// HttpTransfer into the file, opened through no link below the download's root; this class
    /// decides what follows a transfer's end (restart, fresh restart, end) and reports it.
    ///
    /// A file is reported whole only when it is: a 206 is appended only when its Content-Range
    /// starts at the byte asked for (any other start empties the file and asks for all of it
    /// again), and where the file's total is known (Content-Length, the total of Content-Range,
    /// or an earlier answer for the same file) the finished file must have that size, whatever
    /// Qt says of a body without a length that the server cut short.
    ///
    /// Every download ends exactly once (complete, fail, abort), through one Completion. The end
    /// is then delivered to the owner: this object moves itself to the owner's thread, emits
    /// AsyncOnHTTPDownloadProgressComplete there (queued), and the owner deletes it once its
    /// receivers of Complete have returned. Progress and restarts are emitted on the download
    /// thread.
    class ApplicationAsyncHttpDownloader : public QThread
    {
        Q_OBJECT

    public:
        void (*ShowMessageBoxFunction)(QString p_Text, bool p_NoParent) = nullptr;
        QNetworkAccessManager* m_NetworkManager = nullptr;
        HTTP_DownloadFileRequest* m_Request = nullptr;
        QString m_Url;
        QString m_LocalPath;
        bool m_Resume = false;

        /// p_OwnerThread: the thread of the object that receives Complete and deletes this one.
        explicit ApplicationAsyncHttpDownloader(QThread* p_OwnerThread);
        ~ApplicationAsyncHttpDownloader() override;

        HTTP_DownloadFileRequest* Start(QString p_Url, QString p_Path, bool p_Resume);
        /// The folder below which the file is written, and whose it is (see TransferFile);
        /// before Start. Unset, the file's own folder, as a folder of the launcher's own.
        void SetRoot(WriteRoot const& p_Root) { m_Root = p_Root; }
        /// Whether the file's bytes are hashed as they are written; before Start.
        void SetDigest(DownloadDigest p_Digest) { m_Digest = p_Digest; }
        /// Where the bytes written to the file are counted, for the owner's speed (unset: nowhere);
        /// before Start. Bytes the file held before a transfer started are not counted.
        void SetByteTally(std::shared_ptr<DownloadByteTally> p_Tally) { m_ByteTally = std::move(p_Tally); }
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
        // The steps of a transfer, called on the download thread by its callbacks: the error Qt
        // reported, bytes written, the answer's headers, progress, and the transfer's end.
        void HTTP_OnError(QNetworkReply::NetworkError p_Error);
        void HTTP_OnReadyRead();
        void HTTP_MedaDataChanged();
        void HTTP_OnProgressUpdate(qint64 p_CurrentBytes, qint64 p_TotalBytes);
        void HTTP_DownloadFinished();

    protected:
        void run() override;

    private:
        friend class HTTP_DownloadFileRequest;
        using FailureType = HTTP_DownloadFileRequest::FailureType;

        bool OpenTarget();
        TransferLimits LimitsOfTransfers() const;
        void OnAnswer(TransferOutcome const& p_Answer);
        void OnBytes(quint64 p_Held);
        void OnTransferEnd(TransferOutcome const& p_Outcome);
        void LogOwnEnd(TransferOutcome const& p_Outcome);
        void PlanRestart(TransferOutcome const& p_Outcome);
        void ScheduleRestart();
        void ContinueRestart();
        void FreshRestart();
        void RunRestart();
        void AbortTransfer();
        void AbortIfRequested();
        void OnTooSlow();
        void EndDownload(FailureType p_Failure);
        void Conclude(FailureType p_Failure);
        void DeliverEnd();
        FailureType FailureOf(TransferOutcome const& p_Outcome) const;

        QThread* const m_OwnerThread;
        WriteRoot m_Root;
        DownloadDigest m_Digest = DownloadDigest::None;
        DownloadTuning m_Tuning;
        std::shared_ptr<DownloadByteTally> m_ByteTally;
        QTimer* m_RestartTimer = nullptr;
        LowSpeedGuard* m_SpeedGuard = nullptr;     ///< over every transfer of the download
        std::unique_ptr<TransferFile> m_File;      ///< open from one transfer's start to the next one's
        HttpTransfer* m_Transfer = nullptr;        ///< the running transfer, if any
        TransferOutcome m_LastOutcome;             ///< of the transfer that just ended
        int m_RestartsWithoutProgress = 0;
        quint64 m_LongestFile = 0;          ///< the most the file has held during this download
        std::optional<quint64> m_FileTotal; ///< the file's whole size, once an answer told it
        quint64 m_RangeStart = 0;           ///< the byte the current transfer asked from
        quint64 m_BodyStart = 0;            ///< the byte the current answer's body starts at
        /// The one end of the download: the first EndDownload decides the outcome.
        Completion<FailureType> m_End{ [this](FailureType p_Failure) { Conclude(p_Failure); } };
    };
}

Q_DECLARE_METATYPE(Kestavorn::Launcher::HTTP_DownloadFileRequest*)
