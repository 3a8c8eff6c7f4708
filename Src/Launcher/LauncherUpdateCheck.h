#pragma once

#include "HttpTransfer.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>

class QTimer;

namespace Kestavorn::Launcher
{
    /// Address of the launcher info file on the update host ("info_dev.json" in dev mode), the
    /// file that the self-update reads at start and the running check compares.
    QString LauncherInfoFileUrl();

    /// The running launcher's look for a newer launcher: every s_IntervalMs it fetches the
    /// launcher info file and compares its MD5 with the one recorded by the start-up's
    /// self-update. A difference stops the check and emits UpdateAvailable once; the check
    /// stays quiet until Resume() (the player said no) re-arms it.
    ///
    /// At most one request is in flight, bounded by s_RequestTimeoutMs and s_MaxInfoFileBytes;
    /// its transfer is freed on every path. A failed request (network, status, time-out, oversize,
    /// an address that is neither HTTPS nor the loopback test service) is silent and re-arms
    /// the timer. GUI thread only; the timer and the network access belong to this object.
    class LauncherUpdateCheck : public QObject
    {
        Q_OBJECT

    public:
        static constexpr int s_IntervalMs = 300000;
        static constexpr int s_RequestTimeoutMs = 30000;
        static constexpr qint64 s_MaxInfoFileBytes = 1024 * 1024;

        /// p_KnownMd5: lower-case hexadecimal MD5 of the info file as read at start.
        LauncherUpdateCheck(QString p_InfoFileUrl, QString p_KnownMd5, QObject* p_Parent);

        /// Arms the timer for the first look.
        void Start();
        /// Fetches the info file now, unless a fetch runs or the player is being asked.
        void CheckLauncherUpdate();
        /// After a "no": waits a full interval again.
        void Resume();

        /// A shorter bound for tests; the default is s_RequestTimeoutMs.
        void SetRequestTimeoutMs(int p_Ms) { m_RequestTimeoutMs = p_Ms; }

        bool IsAsking() const { return m_IsAsking; }
        bool IsFetching() const { return !m_Transfer.isNull(); }
        QTimer* Timer() const { return m_UpdateTimer; }

    signals:
        /// The info file differs from the one read at start. Emitted once per detection.
        void UpdateAvailable();

    private:
        void OnReplyFinished(TransferOutcome const& p_Outcome);
        void Rearm();

        QString const m_InfoFileUrl;
        QString const m_KnownMd5;
        QTimer* m_UpdateTimer;
        QNetworkAccessManager* m_Network;
        QPointer<HttpTransfer> m_Transfer;
        MemorySink m_Body; ///< of the running fetch
        bool m_IsAsking = false;
        int m_RequestTimeoutMs = s_RequestTimeoutMs;
    };
}
