/*
 * Polls the launcher info file on a timer and compares the MD5 of each fetched body with the hash
 * known at start. A failed fetch, an equal hash or a refused address re-arms the timer. A
 * different hash stops the timer, sets the asking flag and emits UpdateAvailable; the check then
 * stays quiet until Resume clears the flag and re-arms. While the transfer pointer is set or the
 * asking flag is up, a new check returns at once.
 */
#include "LauncherUpdateCheck.h"

#include "Global.h"
#include "Platform.h"

#include <QCryptographicHash>
#include <QTimer>
#include <QUrl>

namespace Kestavorn::Launcher
{
    QString LauncherInfoFileUrl()
    {
        // The host base is joined straight to "launcher", so it must end with "/".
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
        // The first look comes one full interval after Start, not at once.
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
            // A refused address sends no request and waits a full interval, like a failed fetch.
            Rearm();
            return;
        }
        TransferRequest l_Request;
        l_Request.Url = QUrl(m_InfoFileUrl);
        l_Request.MaxBodyBytes = s_MaxInfoFileBytes;
        l_Request.Limits.StallTimeoutMs = m_RequestTimeoutMs;
        l_Request.Limits.OverallTimeoutMs = m_RequestTimeoutMs;
        m_Body.Restart();
        m_Transfer = new HttpTransfer(*m_Network, l_Request, &m_Body, this);
        m_Transfer->Start([this](TransferOutcome const& p_Outcome) { OnReplyFinished(p_Outcome); });
    }

    void LauncherUpdateCheck::OnReplyFinished(TransferOutcome const& p_Outcome)
    {
        // The transfer is the one calling back, so it is deleted later rather than now. Clearing
        // the pointer makes IsFetching false again.
        m_Transfer->deleteLater();
        m_Transfer.clear();
        if (!p_Outcome.Succeeded())
        {
            Rearm();
            return;
        }
        // toHex gives lower-case digits, so m_KnownMd5 must be lower case to compare equal.
        QString const l_Md5 = QString::fromLatin1(QCryptographicHash::hash(m_Body.Data(), QCryptographicHash::Md5).toHex());
        if (l_Md5 == m_KnownMd5)
        {
            Rearm();
            return;
        }
        // The timer is stopped and the flag set before emitting, so a handler that calls
        // CheckLauncherUpdate gets an immediate return.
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
        // start() restarts the count, so the next look is a full interval away.
        m_UpdateTimer->start(s_IntervalMs);
    }
}
