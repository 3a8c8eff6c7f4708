#include "LauncherUpdateCheck.h"

#include "Global.h"
#include "Platform.h"

#include <QCryptographicHash>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace Kestavorn::Launcher
{
    QString LauncherInfoFileUrl()
    {
        QString const l_File = Global::IsDevMode ? QStringLiteral("/info_dev.json") : QStringLiteral("/info_second.json");
        return Platform::UpdateHostBase() + QStringLiteral("launcher") + l_File;
    }

    LauncherUpdateCheck::LauncherUpdateCheck(QString p_InfoFileUrl, QString p_KnownMd5, QObject* p_Parent)
        : QObject(p_Parent),
          m_InfoFileUrl(std::move(p_InfoFileUrl)),
          m_KnownMd5(std::move(p_KnownMd5)),
          m_UpdateTimer(new QTimer(this)),
          m_Network(new QNetworkAccessManager(this))
    {
        m_UpdateTimer->setInterval(s_IntervalMs);
        connect(m_UpdateTimer, &QTimer::timeout, this, &LauncherUpdateCheck::CheckLauncherUpdate);
    }

    void LauncherUpdateCheck::Start()
    {
        m_UpdateTimer->start(s_IntervalMs);
    }

    void LauncherUpdateCheck::CheckLauncherUpdate()
    {
        // A slow host must not stack requests, and an open question must not be asked twice.
        if (IsFetching() || m_IsAsking)
            return;
        // What this file announces makes the launcher restart into its self-update: only an
        // authenticated host may announce it.
        if (!Platform::IsAllowedServiceUrl(m_InfoFileUrl))
        {
            Rearm();
            return;
        }
        QNetworkRequest l_Request{ QUrl(m_InfoFileUrl) };
        l_Request.setTransferTimeout(m_RequestTimeoutMs);
        QNetworkReply* l_Reply = m_Network->get(l_Request);
        m_Reply = l_Reply;
        connect(l_Reply, &QNetworkReply::downloadProgress, l_Reply, [l_Reply](qint64 p_Received, qint64 p_Total) {
            if (p_Received > s_MaxInfoFileBytes || p_Total > s_MaxInfoFileBytes)
                l_Reply->abort();
        });
        connect(l_Reply, &QNetworkReply::finished, this, [this, l_Reply] { OnReplyFinished(l_Reply); });
    }

    void LauncherUpdateCheck::OnReplyFinished(QNetworkReply* p_Reply)
    {
        p_Reply->deleteLater();
        m_Reply.clear();
        // The size is checked again here: a fast host may deliver the whole body before any
        // progress report could abort it.
        QByteArray const l_Body = p_Reply->read(s_MaxInfoFileBytes + 1);
        if (p_Reply->error() != QNetworkReply::NoError || l_Body.size() > s_MaxInfoFileBytes)
        {
            Rearm();
            return;
        }
        QString const l_Md5 = QString::fromLatin1(QCryptographicHash::hash(l_Body, QCryptographicHash::Md5).toHex());
        if (l_Md5 == m_KnownMd5)
        {
            Rearm();
            return;
        }
        m_UpdateTimer->stop();
        m_IsAsking = true;
        emit UpdateAvailable();
    }

    void LauncherUpdateCheck::Resume()
    {
        m_IsAsking = false;
        Rearm();
    }

    void LauncherUpdateCheck::Rearm()
    {
        m_UpdateTimer->start(s_IntervalMs);
    }
}
