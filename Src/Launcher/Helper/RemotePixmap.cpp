#include "RemotePixmap.h"

#include "PictureCache.h"
#include "Platform.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QPixmap>
#include <QThread>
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
    }

    void RemotePixmap::GetPixmap(QString const& p_Url, QObject* p_Receiver, PixmapCallback p_Callback)
    {
        Q_ASSERT(QThread::currentThread() == qApp->thread());
        QString const l_Url = OnPictureHost(p_Url);
        PendingPixmapRequest l_Request{ PictureCache::Key(l_Url), p_Receiver, p_Receiver != nullptr, std::move(p_Callback),
                                        m_Limits.MaxBytes, nullptr };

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

        // Redirects are not followed (the network access does not by default): a redirect is
        // no picture.
        TransferRequest l_Request;
        l_Request.Url = l_Url;
        l_Request.MaxBodyBytes = m_Limits.MaxBytes;
        l_Request.Limits.StallTimeoutMs = m_Limits.TimeoutMs;
        l_Request.Limits.OverallTimeoutMs = m_Limits.TimeoutMs;
        p_Request.Body = std::make_shared<MemorySink>();
        auto* const l_Transfer = new HttpTransfer(*m_NetworkManager, l_Request, p_Request.Body.get(), this);
        m_PendingRequests.emplace(l_Transfer, std::move(p_Request));
        l_Transfer->Start([this, l_Transfer](TransferOutcome const& p_Outcome) { OnPixmapReceived(l_Transfer, p_Outcome); });
    }

    void RemotePixmap::OnPixmapReceived(HttpTransfer* p_Transfer, TransferOutcome const& p_Outcome)
    {
        p_Transfer->deleteLater();
        auto l_Found = m_PendingRequests.find(p_Transfer);
        if (l_Found == m_PendingRequests.end())
        {
            qDebug() << Q_FUNC_INFO << "request not found in map";
            return;
        }
        PendingPixmapRequest const l_Request = std::move(l_Found->second);
        m_PendingRequests.erase(l_Found);

        if (!p_Outcome.Succeeded())
        {
            qDebug() << Q_FUNC_INFO << "pixmap receiving error" << TransferErrorText(p_Outcome.Error) << p_Outcome.NetworkError
                     << "status" << p_Outcome.HttpStatus << "url" << p_Transfer->Url();
            QPixmap l_None;
            Deliver(l_Request, &l_None);
            return;
        }

        QByteArray const& l_Body = l_Request.Body->Data();
        QPixmap l_Pixmap = Decode(l_Body);
        // Only pictures are kept: bytes that are none would be downloaded again anyway.
        if (l_Pixmap.isNull())
            qDebug() << Q_FUNC_INFO << "received pixmap looks like nothing" << p_Transfer->Url();
        else if (!PictureCache::Store(l_Request.CacheKey, l_Body))
            qDebug() << Q_FUNC_INFO << "could not cache the picture of" << p_Transfer->Url();
        Deliver(l_Request, &l_Pixmap);
    }

    void RemotePixmap::Deliver(PendingPixmapRequest const& p_Request, QPixmap* p_Pixmap)
    {
        if (p_Request.HasReceiver && p_Request.Receiver.isNull())
            return;
        p_Request.Callback(p_Pixmap);
    }
}
