#pragma once

#include "HttpTransfer.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>

class QNetworkAccessManager;
class QPixmap;

namespace Kestavorn::Launcher::Helper
{
    /// Fetches the web site's pictures and keeps each one it downloaded in the permanent disk
    /// cache (PictureCache), so a picture is downloaded once and read from disk ever after.
    /// One fetcher for the whole launcher, living on the GUI thread; GUI thread only.
    class RemotePixmap : public QObject
    {
        Q_OBJECT

    public:
        /// Gets the picture of one request. It is a null pixmap when the picture could not be
        /// had (download failed, refused, or bytes that are not a picture): the receiver then
        /// keeps its placeholder. The receiver copies what it needs during the call.
        using PixmapCallback = std::function<void(QPixmap* p_Pixmap)>;

        /// A download is refused past this many bytes or this long after it started.
        struct Limits
        {
            qint64 MaxBytes = 16 * 1024 * 1024;
            int TimeoutMs = 60000;
        };

        /// The fetcher, created on the first call, which must come from the GUI thread.
        static RemotePixmap* GetSingleton();

        /// Asks for the picture at p_Url. p_Callback runs exactly once: before this returns
        /// when the disk cache holds the picture, else when the download ends, successful or
        /// not; never once p_Receiver is destroyed (p_Receiver may be null for a callback that
        /// touches nothing that can go away).
        void GetPixmap(QString const& p_Url, QObject* p_Receiver, PixmapCallback p_Callback);

        /// Tests bound downloads tighter; applies to downloads started afterwards.
        void SetLimits(Limits const& p_Limits) { m_Limits = p_Limits; }
        Limits const& GetLimits() const { return m_Limits; }
        /// Downloads under way.
        int PendingCount() const { return static_cast<int>(m_PendingRequests.size()); }

    private:
        struct PendingPixmapRequest
        {
            QString CacheKey;
            QPointer<QObject> Receiver;
            bool HasReceiver = false;
            PixmapCallback Callback;
            qint64 MaxBytes = 0;
            std::shared_ptr<MemorySink> Body;
        };

        RemotePixmap();
        void StartDownload(QString const& p_Url, PendingPixmapRequest p_Request);
        /// The end of a download, successful or not.
        void OnPixmapReceived(HttpTransfer* p_Transfer, TransferOutcome const& p_Outcome);
        static void Deliver(PendingPixmapRequest const& p_Request, QPixmap* p_Pixmap);

        static RemotePixmap* m_Instance;
        QNetworkAccessManager* m_NetworkManager;
        std::map<HttpTransfer*, PendingPixmapRequest> m_PendingRequests;
        Limits m_Limits;
    };
}
