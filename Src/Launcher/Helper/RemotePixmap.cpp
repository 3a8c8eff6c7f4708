#include "RemotePixmap.h"

#include "Helper/PictureCache.h"
#include "Platform.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPixmap>
#include <QThread>
#include <QTimer>
#include <QUrl>

namespace Kestavorn::Launcher::Helper
{
    RemotePixmap* RemotePixmap::m_Instance = nullptr;

    namespace
    {
        /// The picture in p_Bytes at the screen's pixel ratio; null when they are no picture.
        QPixmap Decode(QByteArray const& p_Bytes)
        {
            QPixmap l_Pixmap;
            if (!p_Bytes.isEmpty() && l_Pixmap.loadFromData(p_Bytes))
                l_Pixmap.setDevicePixelRatio(qApp->devicePixelRatio());
            return l_Pixmap;
        }
    }

    RemotePixmap* RemotePixmap::GetSingleton()
    {
        if (!m_Instance)
            m_Instance = new RemotePixmap();
        return m_Instance;
    }

    RemotePixmap::RemotePixmap() : m_NetworkManager(new QNetworkAccessManager(this))
    {
        connect(m_NetworkManager, &QNetworkAccessManager::finished, this, &RemotePixmap::OnPixmapReceived);
    }

    void RemotePixmap::GetPixmap(QString const& p_Url, QObject* p_Receiver, PixmapCallback p_Callback)
    {
        Q_ASSERT(QThread::currentThread() == qApp->thread());
        QString const l_Url = OnPictureHost(p_Url);
        PendingPixmapRequest l_Request{ PictureCache::Key(l_Url), p_Receiver, p_Receiver != nullptr, std::move(p_Callback),
                                        m_Limits.MaxBytes };

        // A cached file that is no picture (or too big to be one of ours) counts as missing.
        QPixmap l_Cached = Decode(PictureCache::Read(l_Request.CacheKey, m_Limits.MaxBytes));
        if (!l_Cached.isNull())
        {
            Deliver(l_Request, &l_Cached);
            return;
        }
        StartDownload(l_Url, std::move(l_Request));
    }

    void RemotePixmap::StartDownload(QString const& p_Url, PendingPixmapRequest p_Request)
    {
        // Only the service's own kind of address: HTTPS, or HTTP to the loopback test service;
        // never a local file or another scheme.
        QUrl const l_Url(p_Url);
        if (!Platform::IsAllowedServiceUrl(p_Url) || l_Url.host().isEmpty())
        {
            qDebug() << Q_FUNC_INFO << "refused picture address" << p_Url;
            QPixmap l_None;
            Deliver(p_Request, &l_None);
            return;
        }

        QNetworkRequest l_Request(l_Url);
        l_Request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply* l_Reply = m_NetworkManager->get(l_Request);
        m_PendingRequests.emplace(l_Reply, std::move(p_Request));
        BoundDownload(l_Reply);
    }

    void RemotePixmap::BoundDownload(QNetworkReply* p_Reply)
    {
        // Aborting ends the reply with an error, which OnPixmapReceived reports as a failure.
        qint64 const l_MaxBytes = m_Limits.MaxBytes;
        connect(p_Reply, &QNetworkReply::downloadProgress, p_Reply, [p_Reply, l_MaxBytes](qint64 p_Received, qint64 p_Total) {
            if (p_Received > l_MaxBytes || p_Total > l_MaxBytes)
                p_Reply->abort();
        });
        QTimer* l_Deadline = new QTimer(p_Reply);
        l_Deadline->setSingleShot(true);
        connect(l_Deadline, &QTimer::timeout, p_Reply, &QNetworkReply::abort);
        l_Deadline->start(m_Limits.TimeoutMs);
    }

    void RemotePixmap::OnPixmapReceived(QNetworkReply* p_Reply)
    {
        // Released once the receivers of finished() have all returned.
        p_Reply->deleteLater();
        auto l_Found = m_PendingRequests.find(p_Reply);
        if (l_Found == m_PendingRequests.end())
        {
            qDebug() << Q_FUNC_INFO << "request not found in map";
            return;
        }
        PendingPixmapRequest const l_Request = std::move(l_Found->second);
        m_PendingRequests.erase(l_Found);

        int const l_Status = p_Reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // A body that came whole in one piece may pass the progress check: it is measured again.
        bool const l_TooLarge = p_Reply->bytesAvailable() > l_Request.MaxBytes;
        if (p_Reply->error() != QNetworkReply::NoError || l_Status != 200 || l_TooLarge)
        {
            qDebug() << Q_FUNC_INFO << "pixmap receiving error" << p_Reply->error() << "status" << l_Status
                     << (l_TooLarge ? "too large" : "") << "url" << p_Reply->url();
            QPixmap l_None;
            Deliver(l_Request, &l_None);
            return;
        }

        QByteArray const l_Body = p_Reply->readAll();
        QPixmap l_Pixmap = Decode(l_Body);
        // Only pictures are kept: bytes that are none would be downloaded again anyway.
        if (l_Pixmap.isNull())
            qDebug() << Q_FUNC_INFO << "received pixmap looks like nothing" << p_Reply->url();
        else if (!PictureCache::Store(l_Request.CacheKey, l_Body))
            qDebug() << Q_FUNC_INFO << "could not cache the picture of" << p_Reply->url();
        Deliver(l_Request, &l_Pixmap);
    }

    void RemotePixmap::Deliver(PendingPixmapRequest const& p_Request, QPixmap* p_Pixmap)
    {
        if (p_Request.HasReceiver && p_Request.Receiver.isNull())
            return;
        p_Request.Callback(p_Pixmap);
    }
}
