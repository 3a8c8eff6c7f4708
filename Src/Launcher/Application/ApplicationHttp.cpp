// Remote file requests of Application: small GETs into memory and size probes, all on the
// GUI thread, plus the start of threaded file downloads.
#include "Application.h"
#include "ApplicationAsyncHttpDownloader.h"
#include "HttpAnswer.h"
#include "LockedValue.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>

#include <memory>

namespace Kestavorn::Launcher
{
    namespace
    {
        LockedValue<RemoteFileTuning> s_Tuning;

        /// The running request of p_Reply; null once it has ended, so that a late signal of a
        /// finished request does nothing.
        template <typename Record>
        Record* FindRecord(std::map<QNetworkReply*, Record*> const& p_Running, QNetworkReply* p_Reply)
        {
            auto const l_Found = p_Running.find(p_Reply);
            return l_Found == p_Running.end() ? nullptr : l_Found->second;
        }

        /// Ends a request with p_Outcome unless it has ended already: its callback runs, then
        /// the record is forgotten and deleted and its reply, if still running, is aborted.
        template <typename Record, typename Outcome>
        void EndRequest(std::map<QNetworkReply*, Record*>& p_Running, Record* p_Record, Outcome p_Outcome)
        {
            if (!p_Record->End.Finish(std::move(p_Outcome)))
                return;
            std::unique_ptr<Record> const l_Ended(p_Record);
            p_Running.erase(p_Record->Reply);
            // Its signals find no record from here on; a size probe's body is not wanted.
            p_Record->Reply->abort();
            p_Record->Reply->deleteLater();
        }

        /// The two failures that callers hear of through onError, before the failed onDone.
        bool IsOnErrorCode(int p_Error)
        {
            return p_Error == QNetworkReply::RemoteHostClosedError || p_Error == QNetworkReply::UnknownContentError;
        }

        /// A clean end and a 200: anything else is a failure for the caller.
        bool IsCleanContentAnswer(QNetworkReply const* p_Reply)
        {
            return p_Reply->error() == QNetworkReply::NoError
                   && HttpAnswer::IsContentStatus(HttpAnswer::StatusOf(p_Reply), false);
        }

        /// Appends what the reply has; false once the body is larger than the record allows.
        bool TakeBody(HTTP_GetRemotefileContentRequest& p_Record, QNetworkReply* p_Reply)
        {
            if (p_Reply->isOpen())
                p_Record.Data.append(p_Reply->readAll());
            return p_Record.Data.size() <= p_Record.MaxBytes;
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

    QNetworkReply* Application::SendRemoteFileRequest(QString const& p_Url)
    {
        QNetworkReply* const l_Reply = m_NetworkManager->get(QNetworkRequest(QUrl(p_Url)));
        int const l_TimeoutMs = CurrentRemoteFileTuning().StallTimeoutMs;
        // Its end goes through the failure path of the request like any other broken transfer.
        HttpAnswer::WatchForSilence(l_Reply, l_TimeoutMs, [l_Reply, l_TimeoutMs, p_Url] {
            qWarning().noquote() << QStringLiteral("Application::SendRemoteFileRequest no data for ")
                                        + QString::number(l_TimeoutMs) + QStringLiteral(" ms from ")
                                        + HttpAnswer::LoggableUrl(p_Url);
            l_Reply->abort();
        });
        return l_Reply;
    }

    HTTP_GetRemotefileContentRequest* Application::GetRemoteFileContent(QString p_Url,
                                                                        std::function<void(QString, QByteArray*)> p_OnDone,
                                                                        std::function<void(int)> p_OnError,
                                                                        qint64 p_MaxBytes)
    {
        Q_ASSERT(QThread::currentThread() == qApp->thread());
        auto* l_Record = new HTTP_GetRemotefileContentRequest();
        l_Record->Url = p_Url;
        l_Record->Callback = std::move(p_OnDone);
        l_Record->OnError = std::move(p_OnError);
        l_Record->MaxBytes = p_MaxBytes;
        l_Record->End.SetHandler([l_Record](QByteArray* p_Body) {
            if (l_Record->Callback)
                l_Record->Callback(l_Record->Url, p_Body);
        });

        QNetworkReply* const l_Reply = SendRemoteFileRequest(p_Url);
        connect(l_Reply, &QNetworkReply::readyRead, this, &Application::HTTP_GetContent_OnReadyRead);
        connect(l_Reply, &QNetworkReply::finished, this, &Application::HTTP_GetContent_DownloadFinished);
        connect(l_Reply, &QNetworkReply::errorOccurred, this,
                [this, l_Reply](QNetworkReply::NetworkError p_Error) { OnContentError(l_Reply, p_Error); });
        l_Record->Reply = l_Reply;
        m_ContentRequests[l_Reply] = l_Record;
        return l_Record;
    }

    void Application::OnContentError(QNetworkReply* p_Reply, int p_Error)
    {
        // Only tells the caller: Qt ends the reply right after these errors by itself, and
        // aborting it from here would only make it report a second error.
        HTTP_GetRemotefileContentRequest* const l_Record = FindRecord(m_ContentRequests, p_Reply);
        if (l_Record && !l_Record->End.IsFinished() && IsOnErrorCode(p_Error) && l_Record->OnError)
            l_Record->OnError(p_Error);
    }

    void Application::HTTP_GetContent_OnReadyRead()
    {
        auto* l_Reply = qobject_cast<QNetworkReply*>(sender());
        HTTP_GetRemotefileContentRequest* const l_Record = FindRecord(m_ContentRequests, l_Reply);
        if (!l_Record || l_Record->End.IsFinished())
            return;
        if (!TakeBody(*l_Record, l_Reply))
        {
            qWarning().noquote() << QStringLiteral("Application::HTTP_GetContent_OnReadyRead body larger than ")
                                        + QString::number(l_Record->MaxBytes) + QStringLiteral(" bytes from ")
                                        + HttpAnswer::LoggableUrl(l_Record->Url);
            l_Reply->abort(); // its end reports the failure
        }
    }

    void Application::HTTP_GetContent_DownloadFinished()
    {
        auto* l_Reply = qobject_cast<QNetworkReply*>(sender());
        HTTP_GetRemotefileContentRequest* const l_Record = FindRecord(m_ContentRequests, l_Reply);
        if (!l_Record)
            return;
        bool l_Whole = TakeBody(*l_Record, l_Reply) && IsCleanContentAnswer(l_Reply);
        if (l_Whole && HttpAnswer::IsShorterThanAnnounced(l_Reply, static_cast<quint64>(l_Record->Data.size())))
        {
            // Cut short by the server, though Qt saw no error: the same case as a closed connection.
            l_Whole = false;
            OnContentError(l_Reply, QNetworkReply::RemoteHostClosedError);
        }
        EndRequest(m_ContentRequests, l_Record, l_Whole ? &l_Record->Data : nullptr);
    }

    void Application::GetRemoteFileSize(QString p_Url, std::function<void(QString, std::optional<quint64>)> p_OnSize)
    {
        Q_ASSERT(QThread::currentThread() == qApp->thread());
        auto* l_Record = new HTTP_GetRemotefileContentSizeRequest();
        l_Record->Url = p_Url;
        l_Record->Callback = std::move(p_OnSize);
        l_Record->End.SetHandler([l_Record](std::optional<quint64> p_Size) {
            if (l_Record->Callback)
                l_Record->Callback(l_Record->Url, p_Size);
        });

        QNetworkReply* const l_Reply = SendRemoteFileRequest(p_Url);
        connect(l_Reply, &QNetworkReply::metaDataChanged, this, &Application::HTTP_GetContentSize_MedaDataChanged);
        // A probe that fails before any header never changes its meta-data: its end answers.
        connect(l_Reply, &QNetworkReply::finished, this, &Application::HTTP_GetContentSize_MedaDataChanged);
        l_Record->Reply = l_Reply;
        m_SizeRequests[l_Reply] = l_Record;
    }

    void Application::HTTP_GetContentSize_MedaDataChanged()
    {
        auto* l_Reply = qobject_cast<QNetworkReply*>(sender());
        HTTP_GetRemotefileContentSizeRequest* const l_Record = FindRecord(m_SizeRequests, l_Reply);
        if (!l_Record)
            return;
        std::optional<quint64> l_Size;
        if (HttpAnswer::IsContentStatus(HttpAnswer::StatusOf(l_Reply), false))
            l_Size = HttpAnswer::ContentLengthOf(l_Reply);
        EndRequest(m_SizeRequests, l_Record, l_Size);
    }

    HTTP_DownloadFileRequest* Application::DownloadFile(QString p_Url, QString p_LocalPath, bool p_Resume,
                                                        QString const& p_Root)
    {
        qRegisterMetaType<HTTP_DownloadFileRequest*>();
        auto* l_Downloader = new ApplicationAsyncHttpDownloader(thread());
        l_Downloader->moveToThread(l_Downloader);
        l_Downloader->ShowMessageBoxFunction = ShowMessageBoxFunction;
        l_Downloader->SetRoot(p_Root);
        l_Downloader->m_EnqueueFunction = [this](std::function<void()> p_Task) { EnqueueAsync(std::move(p_Task)); };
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
        m_DownloadRateClock.start();
        return l_Downloader->Start(p_Url, p_LocalPath, p_Resume);
    }
}
