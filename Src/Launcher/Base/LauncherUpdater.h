#pragma once

#include "Application.h"
#include "DownloadSpeedMeter.h"
#include "UpdaterHandOver.h"

#include <QMutex>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace Kestavorn::Launcher
{
    /// How the self-update ended, as the start-up job sees it.
    enum class LauncherUpdateOutcome
    {
        Checking,    ///< not ended yet
        NoUpdate,    ///< nothing to update, or the update was refused or abandoned: go on
        UpdateReady, ///< every file is staged in "updating/": hand over to the updater program
        /// The info file could not be fetched (the failure callback has run), or the updater was
        /// destroyed before it ended: the start-up goes no further.
        Failed
    };

    /// What the start-up job reads of the self-update from its own thread. Shared between the
    /// updater and the job, so that the job may go on polling after main has destroyed the
    /// updater: it then reads Failed. Ends once; every access is under one lock. Any thread.
    class LauncherUpdaterState
    {
    public:
        LauncherUpdateOutcome Outcome() const;
        /// The check is over with or without files downloaded (NoUpdate or UpdateReady).
        bool IsFinished() const;
        bool IsUpdateReady() const;
        /// The lines of "UpdateManifest.txt", each ending with a line feed; complete once
        /// IsUpdateReady() answers true, empty before.
        std::vector<QString> UpdateManifestLines() const;
        /// The staged update to hand over; complete once IsUpdateReady() answers true.
        StagedUpdate Update() const;

        /// Ends the check; false (and nothing changes) when it had ended already.
        bool End(LauncherUpdateOutcome p_Outcome, StagedUpdate p_Update = {});

    private:
        mutable QMutex m_Mutex;
        LauncherUpdateOutcome m_Outcome = LauncherUpdateOutcome::Checking;
        StagedUpdate m_Update;
    };

    /// The launcher's self-update: compares the launcher's own files with the launcher's info
    /// file on the update host and downloads those that differ into "updating/" below the
    /// working folder, where the updater program picks them up. It replaces no file itself.
    ///
    /// GUI thread only: construction, Init, the download slots, the callbacks and destruction.
    /// The callbacks run on the GUI thread: status texts (translation context "Updater"),
    /// overall progress 0 to 100, and the failure to fetch the info file (a host that answers
    /// 404 for it has no update to offer: that is no update, not a failure). The outcome is in
    /// State(), which the start-up job keeps and polls from its thread; destroying the updater
    /// before it ended aborts the running download and ends the state as Failed.
    ///
    /// Safe forms: the info file and the files come only from an HTTPS update host (plain HTTP
    /// only towards the loopback test service); the info file is bounded in size; an update
    /// whose info file names a path that is absolute, has ".." segments, holds "|", a line end
    /// or a NUL, or leads out of the working folder, is refused whole; each file has a bounded
    /// number of attempts, after which the update is abandoned and "updating/" removed.
    class LauncherUpdater : public Application
    {
        Q_OBJECT

    public:
        /// Largest info file read; a larger one ends the check without an update.
        static constexpr qint64 s_MaxInfoFileBytes = 1024 * 1024;
        /// Downloads of one file (the first and its retries) before the update is abandoned.
        static constexpr int s_MaxAttemptsPerFile = 3;

        /// All three callbacks must be set.
        LauncherUpdater(std::function<void(QString)> p_OnStatus, std::function<void(int)> p_OnProgress,
                        std::function<void()> p_OnFailure);
        ~LauncherUpdater() override;

        /// Starts the check against the files of the current folder. Once.
        void Init() override;
        void Uninit() override {}
        QString GetRessource(ApplicationRessource::Type p_Type) override;
        std::vector<ApplicationManifestLocale> GetAvailableLocales() const override { return {}; }
        QString GetAppLocale() override { return QString(); }
        void SetAppLocale(QString p_Code) override { Q_UNUSED(p_Code); }

        std::shared_ptr<LauncherUpdaterState const> State() const { return m_State; }
        bool IsFinished() const { return m_State->IsFinished(); }
        bool IsUpdateReady() const { return m_State->IsUpdateReady(); }

        /// The text of the download status with the speed, from a speed in bytes per second.
        static QString SpeedText(quint64 p_BytesPerSecond);
        /// The hand-over line of one staged file.
        static QString HandOverLine(ApplicationManifestFileEntry const& p_Entry);
        /// Whether a path or location of the info file may be used; see the class comment.
        static bool IsSafeManifestPath(QString const& p_Path);

    public slots:
        void App_OnHTTPDownloadProgressUpdate(Kestavorn::Launcher::HTTP_DownloadFileRequest* p_Request);
        void App_OnHTTPDownloadProgressComplete(Kestavorn::Launcher::HTTP_DownloadFileRequest* p_Request);
        void App_OnHTTPDownloadRestarted(Kestavorn::Launcher::HTTP_DownloadFileRequest* p_Request);

    private:
        /// How the request for the info file ended.
        enum class InfoFileAnswer
        {
            Received,
            TooLarge,
            NotFound, ///< the host answered 404: it offers no update
            Failed
        };

        QString InfoFileUrl() const;
        QString FileUrl(ApplicationManifestFileEntry const& p_Entry) const;
        void OnInfoFile(QByteArray const* p_Body, InfoFileAnswer p_Answer);
        bool IsAcceptableManifest();
        void CheckLocalFiles();
        void StartDownloads();
        void DownloadCurrentFile();
        void RetryOrAbandon(QString const& p_Detail);
        void NextFile();
        void OnSpeedSample(DownloadSpeedSample const& p_Sample);
        void ShowDownloadStatus();
        int DoneProgress() const;
        void FinishWithoutUpdate(QString const& p_Reason);
        QString StagingFolder() const;
        void RemoveStagingFolder() const;

        std::shared_ptr<LauncherUpdaterState> m_State = std::make_shared<LauncherUpdaterState>();
        std::vector<QString> m_UpdateManifestLines;
        std::vector<ApplicationManifestFileEntry> m_FilesToDownload;
        quint32 m_CurrentFileIndex = 0; ///< also the number of files already staged
        ApplicationManifest m_Manifest;
        HTTP_DownloadFileRequest* m_CurrentRequest = nullptr;
        std::function<void(QString)> m_OnStatus;
        std::function<void(int)> m_OnProgress;
        std::function<void()> m_OnFailure;
        int m_Attempts = 0; ///< downloads of the current file so far
        /// The speed of the downloads, over all of their files, from the first one's start.
        DownloadSpeedMeter m_DownloadSpeed{ [this](DownloadSpeedSample const& p_Sample) {
            OnSpeedSample(p_Sample);
        } };
        QString m_WorkingFolder;
        HTTP_GetRemotefileContentRequest* m_InfoRequest = nullptr;
    };
}
