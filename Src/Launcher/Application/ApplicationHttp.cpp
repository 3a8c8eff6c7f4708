// Remote file requests of Application: small GETs into memory and size probes, all on the
// GUI thread, plus the start of threaded file downloads.
#include "Application.h"
#include "ApplicationAsyncHttpDownloader.h"
#include "DownloadSpeedMeter.h"
#include "HttpAnswer.h"
#include "HttpTransfer.h"
#include "LockedValue.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>

#include <memory>

namespace Kestavorn::Launcher
{
    namespace
    {
        // One set of limits for every in-memory GET and size probe. SendRemoteFileRequest copies
        // it into each request, so a change reaches only requests sent after it, not transfers
        // already running.
        LockedValue<RemoteFileTuning> s_Tuning;

        void Log(QString const& p_Line)
        {
            qWarning().noquote() << p_Line;
        }

        /// The two failures that callers hear of through onError, before the failed onDone: a
        /// connection closed by the server (also a body cut short though Qt saw no error) and an
        /// unknown-content answer. 0 for any other end; a body over the cap is told by the
        /// record's TooLarge instead.
        int OnErrorCodeOf(TransferOutcome const& p_Outcome)
        {
            // TooLarge is checked first: the record's TooLarge flag reports an over-cap body, so
            // whatever Qt code that transfer carries never reaches onError.
            if (p_Outcome.Error == TransferError::TooLarge)
                return 0;
            // Only two Qt codes pass. For example, RemoteHostClosedError is returned as is, while
            // ConnectionRefusedError or HostNotFoundError gives 0, and onError is then not called
            // at all.
            int const l_Code = QtErrorOf(p_Outcome);
            return l_Code == QNetworkReply::RemoteHostClosedError || l_Code == QNetworkReply::UnknownContentError ? l_Code : 0;
        }

        void LogFailure(QString const& p_Url, qint64 p_MaxBytes, TransferOutcome const& p_Outcome)
        {
            // An outcome without an error logs nothing. Only GetRemoteFileContent calls this;
            // failed size probes are not logged here.
            if (p_Outcome.Error == TransferError::TooLarge)
                Log(QStringLiteral("Application::GetRemoteFileContent body larger than ") + QString::number(p_MaxBytes)
                    + QStringLiteral(" bytes from ") + HttpAnswer::LoggableUrl(p_Url));
            else if (p_Outcome.Error != TransferError::None)
                Log(QStringLiteral("Application::SendRemoteFileRequest ") + TransferErrorText(p_Outcome.Error)
                    + QStringLiteral(" from ") + HttpAnswer::LoggableUrl(p_Url));
        }
    }

    void Application::SetRemoteFileTuning(RemoteFileTuning const& p_Tuning)
    {
        s_Tuning.Set(p_Tuning);
    }

    RemoteFileTuning Application::CurrentRemoteFileTuning()
    {
        return s_Tuning.Get();
    }

    HttpTransfer* Application::SendRemoteFileRequest(QString const& p_Url, qint64 p_MaxBytes, TransferSink* p_Sink)
    {
        // Taken once, so the three limits below all come from the same tuning set even if
        // SetRemoteFileTuning runs meanwhile.
        RemoteFileTuning const l_Tuning = CurrentRemoteFileTuning();
        TransferRequest l_Request;
        l_Request.Url = QUrl(p_Url);
        // A null sink turns the request into a headers-only one, as GetRemoteFileSize uses with a
        // cap of -1.
        l_Request.HeadersOnly = p_Sink == nullptr;
        l_Request.MaxBodyBytes = p_MaxBytes;
        l_Request.Limits.StallTimeoutMs = l_Tuning.StallTimeoutMs;
        l_Request.Limits.LowSpeedBytesPerSecond = l_Tuning.LowSpeedBytesPerSecond;
        l_Request.Limits.LowSpeedWindowMs = l_Tuning.LowSpeedWindowMs;
        // No parent: a transfer whose callback lets this Application go must outlive it.
        return new HttpTransfer(*m_NetworkManager, l_Request, p_Sink);
    }

    HTTP_GetRemotefileContentRequest* Application::GetRemoteFileContent(QString p_Url,
                                                                        std::function<void(QString, QByteArray*)> p_OnDone,
                                                                        std::function<void(int)> p_OnError,
                                                                        qint64 p_MaxBytes)
    {
        // GUI thread only: the two request maps are used without a lock, and the callbacks run on
        // this thread.
        Q_ASSERT(QThread::currentThread() == qApp->thread());
        auto* l_Record = new HTTP_GetRemotefileContentRequest();
        l_Record->Url = p_Url;
        l_Record->Callback = std::move(p_OnDone);
        l_Record->OnError = std::move(p_OnError);
        l_Record->MaxBytes = p_MaxBytes;
        l_Record->Transfer = SendRemoteFileRequest(p_Url, p_MaxBytes, &l_Record->Body);
        // Keyed by its transfer, so EndRemoteFileRequests can delete both the transfer and the
        // record if the Application goes first.
        m_ContentRequests[l_Record->Transfer] = l_Record;
        l_Record->Transfer->Start([this, l_Record](TransferOutcome const& p_Outcome) {
            HTTP_GetContent_DownloadFinished(l_Record, p_Outcome);
        });
        // The record stays owned by this Application and is deleted as soon as onDone returns.
        // Callers must not keep the pointer past that point.
        return l_Record;
    }

    void Application::HTTP_GetContent_DownloadFinished(HTTP_GetRemotefileContentRequest* p_Record,
                                                       TransferOutcome const& p_Outcome)
    {
        // The record is freed when this method returns, after both callbacks have run. Holding it
        // in a unique_ptr frees it on every path out.
        std::unique_ptr<HTTP_GetRemotefileContentRequest> const l_Ended(p_Record);
        m_ContentRequests.erase(p_Record->Transfer);
        // Deferred rather than deleted: this runs inside the transfer's own completion callback.
        p_Record->Transfer->deleteLater();
        LogFailure(p_Record->Url, p_Record->MaxBytes, p_Outcome);
        int const l_ErrorCode = OnErrorCodeOf(p_Outcome);
        // onError, when it is called at all, always comes before onDone and with the same record
        // still alive.
        if (l_ErrorCode != 0 && p_Record->OnError)
            p_Record->OnError(l_ErrorCode);
        // The body is kept even when the transfer failed. onDone sees it only on success,
        // otherwise nullptr. The pointer points into the record, so it is valid only during the
        // callback.
        p_Record->Data = std::move(p_Record->Body.Data());
        p_Record->TooLarge = p_Outcome.Error == TransferError::TooLarge;
        p_Record->HttpStatus = p_Outcome.HttpStatus;
        if (p_Record->Callback)
            p_Record->Callback(p_Record->Url, p_Outcome.Succeeded() ? &p_Record->Data : nullptr);
    }

    void Application::GetRemoteFileSize(QString p_Url, std::function<void(QString, std::optional<quint64>)> p_OnSize)
    {
        Q_ASSERT(QThread::currentThread() == qApp->thread());
        auto* l_Record = new HTTP_GetRemotefileContentSizeRequest();
        l_Record->Url = p_Url;
        l_Record->Callback = std::move(p_OnSize);
        // A cap of -1 and no sink: only the headers are asked for, and Start's callback ends the
        // probe.
        l_Record->Transfer = SendRemoteFileRequest(p_Url, -1, nullptr);
        m_SizeRequests[l_Record->Transfer] = l_Record;
        l_Record->Transfer->Start([this, l_Record](TransferOutcome const& p_Outcome) {
            HTTP_GetContentSize_MedaDataChanged(l_Record, p_Outcome);
        });
    }

    void Application::HTTP_GetContentSize_MedaDataChanged(HTTP_GetRemotefileContentSizeRequest* p_Record,
                                                          TransferOutcome const& p_Outcome)
    {
        std::unique_ptr<HTTP_GetRemotefileContentSizeRequest> const l_Ended(p_Record);
        m_SizeRequests.erase(p_Record->Transfer);
        p_Record->Transfer->deleteLater();
        std::optional<quint64> l_Size;
        if (p_Outcome.Succeeded())
            l_Size = p_Outcome.ContentLength.value_or(0);
        if (p_Record->Callback)
            p_Record->Callback(p_Record->Url, l_Size);
    }

    void Application::EndRemoteFileRequests()
    {
        // Deleted while the network manager still lives: each aborts its reply, and no
        // callback runs for an Application that is going.
        for (auto const& [l_Transfer, l_Record] : m_ContentRequests)
        {
            delete l_Transfer;
            delete l_Record;
        }
        for (auto const& [l_Transfer, l_Record] : m_SizeRequests)
        {
            delete l_Transfer;
            delete l_Record;
        }
        // The maps are cleared after both loops, so no entry is left pointing at a deleted
        // transfer or record.
        m_ContentRequests.clear();
        m_SizeRequests.clear();
    }

    void Application::RecordSpeedSample(DownloadSpeedSample const& p_Sample)
    {
        // The speed is computed once here and captured by value for the settings update.
        quint64 const l_Speed = p_Sample.BytesPerSecond();
        UpdateUISetting([l_Speed](ApplicationUISetting& p_Setting) { p_Setting.Status.LogDownloadRate(l_Speed); });
    }

    HTTP_DownloadFileRequest* Application::DownloadFile(QString p_Url, QString p_LocalPath, bool p_Resume,
                                                        WriteRoot const& p_Root, DownloadDigest p_Digest,
                                                        std::shared_ptr<DownloadByteTally> p_Tally)
    {
        // Needed before the queued connection below can carry the request pointer from the
        // download thread to this one.
        qRegisterMetaType<HTTP_DownloadFileRequest*>();
        // The owner thread is this Application's thread. That is where Complete is delivered and
        // where the downloader is deleted.
        auto* l_Downloader = new ApplicationAsyncHttpDownloader(thread());
        // The downloader lives on its own thread, so queued calls to it run in run()'s event loop
        // and not on the GUI thread.
        l_Downloader->moveToThread(l_Downloader);
        l_Downloader->ShowMessageBoxFunction = ShowMessageBoxFunction;
        l_Downloader->SetRoot(p_Root);
        l_Downloader->SetDigest(p_Digest);
        l_Downloader->SetByteTally(std::move(p_Tally));
        // Direct: progress and restart handlers run on the download thread. They may read only the
        // request's atomics, not its outcome fields.
        connect(l_Downloader, &ApplicationAsyncHttpDownloader::AsyncOnHTTPDownloadProgressUpdate, this,
                &Application::AppInt_OnHTTPDownloadProgressUpdate, Qt::DirectConnection);
        connect(l_Downloader, &ApplicationAsyncHttpDownloader::AsyncOnHTTPDownloadRestarted, this,
                &Application::AppInt_OnHTTPDownloadRestarted, Qt::DirectConnection);
        // Delivered on this object's thread once the download thread is done with the request.
        // deleteLater() posted after the emit has returned is not run by an event loop nested
        // in a receiver, so the request outlives every receiver of Complete here.
        connect(
            l_Downloader, &ApplicationAsyncHttpDownloader::AsyncOnHTTPDownloadProgressComplete, this,
            [this, l_Downloader](HTTP_DownloadFileRequest* p_Request) {
                AppInt_OnHTTPDownloadProgressComplete(p_Request);
                l_Downloader->deleteLater();
            },
            Qt::QueuedConnection);
        // The returned request is valid until the downloader is deleted, after the receivers of
        // Complete have returned.
        return l_Downloader->Start(p_Url, p_LocalPath, p_Resume);
    }
}
