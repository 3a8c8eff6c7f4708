#pragma once

#include "CASCTypes.h"

#include "Completion.h"
#include "HttpTransfer.h"
#include "TransferFile.h"

#include <QElapsedTimer>
#include <QObject>

#include <memory>
#include <vector>

class QNetworkAccessManager;

namespace Kestavorn::CASC
{
    class CASCApplication;

    /// The check of the build's configuration and CDN index files, on the GUI thread: `Scan`
    /// lists the missing ones, `InstallMissingFiles` asks their sizes one by one, then fetches
    /// them one by one. A run ends exactly once: m_OnFinished (after m_OnDownloadDone when
    /// something was fetched), or one error report through the application. A file takes its
    /// name only after a whole 200 answer.
    class CASCBaseVerifier : public QObject
    {
        Q_OBJECT

    public:
        explicit CASCBaseVerifier(CASCApplication* p_Application);
        ~CASCBaseVerifier() override;

        /// Rebuilds the list of missing files. A name from the network that is no hash, or a
        /// path that leads outside the install folder, is reported as CorruptedData and leaves
        /// nothing to fetch: the next InstallMissingFiles then does nothing.
        void Scan();
        void InstallMissingFiles();
        std::vector<CASCBaseVerifierMissingFile>& GetMissingFiles() { return m_MissingFiles; }
        void SuspendDownload();
        void ResumeDownload();

        CompletionCallback m_OnFinished;
        ProgressCallback m_OnSizeProgress;
        ProgressCallback m_OnDownloadProgress;
        ProgressCallback m_OnDownloadDone;

    public slots:
        void HTTP_OnReadyRead();
        void HTTP_DownloadFinished();

    private:
        bool AddIfMissing(std::optional<QString> const& p_LocalPath, std::optional<QString> const& p_Url, QString const& p_Name);
        void GetNextFileSize();
        void GetRemoteFileSize(QString url, std::function<void(QString, quint64)> onSize);
        void DownloadNextFile();
        void DownloadFile(QString url, QString localPath, std::function<void()> onDone);
        void StartCurrentRequest();
        void DetachTransfer();
        void DropFile();
        void EndDownload(bool p_Kept, Errors::Type p_ErrorType, QString const& p_Message);
        void TakeSpeedSample();

        CASCApplication* m_Application;
        QNetworkAccessManager* m_NetworkManager = nullptr;
        std::vector<CASCBaseVerifierMissingFile> m_MissingFiles;
        quint32 m_SizeReplies = 0;
        /// The sizes the hosts announced, in the order of m_MissingFiles (0: none).
        std::vector<quint64> m_Sizes;
        quint32 m_CurrentFileIndex = 0;
        quint64 m_TotalBytes = 0;
        quint64 m_DownloadedBytes = 0;
        quint64 m_LastSpeedBytes = 0;
        quint64 m_BytesPerSecond = 0;
        QElapsedTimer m_SpeedClock;
        HTTP_DownloadFileRequest* m_CurrentRequest;

        bool m_ScanRefused = false;
        std::unique_ptr<Launcher::TransferFile> m_File; ///< the ".part" beside the file being fetched
        Launcher::HttpTransfer* m_Transfer = nullptr;
        Launcher::TransferOutcome m_LastOutcome;
        std::unique_ptr<Launcher::OnceFlag> m_DownloadEnd;
    };
}
