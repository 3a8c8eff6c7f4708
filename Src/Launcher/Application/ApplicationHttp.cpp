// Remote file requests of Application: small GETs into memory and size probes, all on the
// GUI thread, plus the start of threaded file downloads.
#include "Application.h"
#include "ApplicationAsyncHttpDownloader.h"
#include "HttpAnswer.h"

#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <memory>

namespace Kestavorn::Launcher
{
    namespace
    {
        /// Removes and returns the record of p_Reply; null when the reply is not (or no longer)
        /// in the map, so that a late signal of a finished request does nothing.
        template <typename Record>
        std::unique_ptr<Record> TakeRecord(std::map<QNetworkReply*, Record*>& p_Map, QRecursiveMutex& p_Mutex,
                                           QNetworkReply* p_Reply)
        {
            QMutexLocker l_Lock(&p_Mutex);
            auto const l_Found = p_Map.find(p_Reply);
            if (l_Found == p_Map.end())
                return nullptr;
            std::unique_ptr<Record> l_Record(l_Found->second);
            p_Map.erase(l_Found);
            return l_Record;
        }

        /// The two failures that callers hear of through onError, before the failed onDone.
        bool IsOnErrorCode(QNetworkReply::NetworkError p_Error)
        {
            return p_Error == QNetworkReply::RemoteHostClosedError || p_Error == QNetworkReply::UnknownContentError;
        }

        /// A clean end and a 200: anything else is a failure for the caller.
        bool IsCleanContentAnswer(QNetworkReply const* p_Reply)
        {
            return p_Reply->error() == QNetworkReply::NoError
                   && HttpAnswer::IsContentStatus(HttpAnswer::StatusOf(p_Reply), false);
        }
    }

    HTTP_GetRemotefileContentRequest* Application::GetRemoteFileContent(QString p_Url,
                                                                        std::function<void(QString, QByteArray*)> p_OnDone,
                                                                        std::function<void(int)> p_OnError)
    {
        auto* l_Record = new HTTP_GetRemotefileContentRequest{ p_Url, std::move(p_OnDone), nullptr, QByteArray(), p_OnError };

        QMutexLocker l_Lock(&m_ContentRequestsMutex);
        QNetworkReply* l_Reply = m_NetworkManager->get(QNetworkRequest(QUrl(p_Url)));
        connect(l_Reply, &QNetworkReply::readyRead, this, &Application::HTTP_GetContent_OnReadyRead);
        connect(l_Reply, &QNetworkReply::finished, this, &Application::HTTP_GetContent_DownloadFinished);
        // Qt ends the reply right after these errors by itself; aborting it from here would
        // only make it report a second error.
        connect(l_Reply, &QNetworkReply::errorOccurred, l_Reply,
                [l_OnError = std::move(p_OnError)](QNetworkReply::NetworkError p_Error) {
                    if (IsOnErrorCode(p_Error) && l_OnError)
                        l_OnError(p_Error);
                });
        l_Record->Reply = l_Reply;
        m_ContentRequests[l_Reply] = l_Record;
        return l_Record;
    }

    void Application::HTTP_GetContent_OnReadyRead()
    {
        auto* l_Reply = qobject_cast<QNetworkReply*>(sender());
        QMutexLocker l_Lock(&m_ContentRequestsMutex);
        auto const l_Found = m_ContentRequests.find(l_Reply);
        if (l_Found != m_ContentRequests.end())
            l_Found->second->Data.append(l_Reply->readAll());
    }

    void Application::HTTP_GetContent_DownloadFinished()
    {
        auto* l_Reply = qobject_cast<QNetworkReply*>(sender());
        std::unique_ptr<HTTP_GetRemotefileContentRequest> const l_Record =
            TakeRecord(m_ContentRequests, m_ContentRequestsMutex, l_Reply);
        if (!l_Record)
            return;
        if (l_Reply->isOpen())
            l_Record->Data.append(l_Reply->readAll());
        bool l_Complete = IsCleanContentAnswer(l_Reply);
        if (l_Complete && HttpAnswer::IsShorterThanAnnounced(l_Reply, static_cast<quint64>(l_Record->Data.size())))
        {
            // Cut short by the server, though Qt saw no error: the same case as a closed connection.
            l_Complete = false;
            if (l_Record->OnError)
                l_Record->OnError(QNetworkReply::RemoteHostClosedError);
        }
        l_Reply->deleteLater();
        if (l_Record->Callback)
            l_Record->Callback(l_Record->Url, l_Complete ? &l_Record->Data : nullptr);
    }

    void Application::GetRemoteFileSize(QString p_Url, std::function<void(QString, std::optional<quint64>)> p_OnSize)
    {
        auto* l_Record = new HTTP_GetRemotefileContentSizeRequest{ p_Url, std::move(p_OnSize), nullptr };

        QMutexLocker l_Lock(&m_SizeRequestsMutex);
        QNetworkReply* l_Reply = m_NetworkManager->get(QNetworkRequest(QUrl(p_Url)));
        connect(l_Reply, &QNetworkReply::metaDataChanged, this, &Application::HTTP_GetContentSize_MedaDataChanged);
        // A probe that fails before any header never changes its meta-data: its end answers.
        connect(l_Reply, &QNetworkReply::finished, this, &Application::HTTP_GetContentSize_MedaDataChanged);
        connect(l_Reply, &QNetworkReply::finished, l_Reply, &QObject::deleteLater);
        l_Record->Reply = l_Reply;
        m_SizeRequests[l_Reply] = l_Record;
    }

    void Application::HTTP_GetContentSize_MedaDataChanged()
    {
        auto* l_Reply = qobject_cast<QNetworkReply*>(sender());
        std::unique_ptr<HTTP_GetRemotefileContentSizeRequest> const l_Record =
            TakeRecord(m_SizeRequests, m_SizeRequestsMutex, l_Reply);
        if (!l_Record)
            return;
        std::optional<quint64> l_Size;
        if (HttpAnswer::IsContentStatus(HttpAnswer::StatusOf(l_Reply), false))
        {
            l_Size = HttpAnswer::ContentLengthOf(l_Reply);
            // The file itself is not wanted. The end of the reply comes back here and finds no
            // record; an error answer is short and ends by itself.
            l_Reply->abort();
        }
        if (l_Record->Callback)
            l_Record->Callback(l_Record->Url, l_Size);
    }

    HTTP_DownloadFileRequest* Application::DownloadFile(QString p_Url, QString p_LocalPath, bool p_Resume)
    {
        qRegisterMetaType<HTTP_DownloadFileRequest*>();
        auto* l_Downloader = new ApplicationAsyncHttpDownloader();
        l_Downloader->moveToThread(l_Downloader);
        l_Downloader->ShowMessageBoxFunction = ShowMessageBoxFunction;
        // The downloader is deleted on this object's thread by an event posted after its
        // Complete was emitted, so the queued Complete reaches its receivers here first.
        l_Downloader->m_EnqueueFunction = [l_Owner = QPointer<Application>(this)](std::function<void()> p_Task) {
            if (l_Owner)
                QMetaObject::invokeMethod(l_Owner, std::move(p_Task), Qt::QueuedConnection);
        };
        connect(l_Downloader, &ApplicationAsyncHttpDownloader::AsyncOnHTTPDownloadProgressUpdate, this,
                &Application::AppInt_OnHTTPDownloadProgressUpdate, Qt::DirectConnection);
        connect(l_Downloader, &ApplicationAsyncHttpDownloader::AsyncOnHTTPDownloadProgressComplete, this,
                &Application::AppInt_OnHTTPDownloadProgressComplete, Qt::DirectConnection);
        connect(l_Downloader, &ApplicationAsyncHttpDownloader::AsyncOnHTTPDownloadRestarted, this,
                &Application::AppInt_OnHTTPDownloadRestarted, Qt::DirectConnection);
        m_DownloadRateClock.start();
        return l_Downloader->Start(p_Url, p_LocalPath, p_Resume);
    }
}
