#pragma once

#include "Application.h"
#include "ApplicationManifest.h"
#include "Completion.h"
#include "DownloadCommit.h"
#include "DownloadListRemovals.h"
#include "DownloadSpeedMeter.h"
#include "FileCheck.h"
#include "ProcessList.h"
#include "WriteFault.h"

#include <QLatin1String>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#ifndef KESTAVORN_EARLIER_FRAMEWORK
namespace Kestavorn::CASC
{
    class CASCApplication;
    using ProgressCallback = std::function<void(int p_Index, int p_Count, int p_Percent, quint64 p_Done,
                                                quint64 p_Total, quint64 p_BytesPerSecond)>;
}
#endif

namespace Kestavorn::Launcher
{
    class LoginScreenSignIn;

    /// Suffixes of the per-edition keys of the launcher's settings; each key is the edition
    /// key followed by one of them ("wow_wod.Installed").
    namespace EditionSetting
    {
        inline constexpr QLatin1String Installed(".Installed");
        inline constexpr QLatin1String InstallFolder(".InstallFolder");
        inline constexpr QLatin1String ManifestBuilt(".ManifestBuilt");
        inline constexpr QLatin1String InstallLocale(".InstallLocale");
        inline constexpr QLatin1String IsCASCEnabled(".IsCASCEnabled");
        inline constexpr QLatin1String FirstStart(".FirstStart");
        /// A full verification was asked for and has not yet written both download lists;
        /// the next start verifies in full again.
        inline constexpr QLatin1String FullVerifyPending(".FullVerifyPending");
    }

    /// The edition-independent engine of every game plug-in: fetches the edition's remote
    /// configuration, holds the build manifest and the state of the running download pass,
    /// and deals with the installed game. Each edition derives from it and answers
    /// GetRessource and SetAppLocale.
    ///
    /// A manifest pass (OnManifestReceived) checks the base files on the worker thread,
    /// downloads the bad ones one at a time under the launcher's download lock, then does the
    /// same for the streamed files and hands over to AfterProcessStreamedContentDownload. Every
    /// member of the engine, the UI record included, is read and written on the GUI thread
    /// only; work on the worker thread gets copies and reports back through the sync queue.
    /// Built with KESTAVORN_EARLIER_FRAMEWORK defined (the Burning Crusade plug-in), it is the
    /// framework's earlier revision: no retry counter member, no storage engine, no
    /// "base_mac_sierra" list. Its downloads are still verified before they are renamed and
    /// retried a bounded number of times.
    ///
    /// Each pass carries a PassToken: pause, abort, uninstall, a new pass and destruction end
    /// it, and nothing queued or completing for an ended pass acts. Whoever ends a pass
    /// releases the download lock if the pass held it.
    class StandartApplication : public Application
    {
        Q_OBJECT

    protected:
        QString m_Build;
        QString m_BaseUrl;
        ApplicationManifest m_Manifest;
        std::vector<ApplicationManifestFileEntry> m_DownloadList;
        bool m_IsBaseDownload = false;
        quint32 m_DownloadIndex = 0;
        quint32 m_SizeReplies = 0;
        quint64 m_FinishedBytes = 0;
        HTTP_DownloadFileRequest* m_CurrentRequest = nullptr;
        bool m_FullVerify = false;
        QStringList m_CDNHosts;
#ifndef KESTAVORN_EARLIER_FRAMEWORK
        /// Re-queues of failed downloads in the running pass; the limit is per file.
        quint32 m_RetryCount = 0;
        CASC::CASCApplication* m_CASCApplication = nullptr;
#endif

    public:
        /// Failed attempts a file may be retried after, within one pass; one more failure
        /// ends the pass as a failure.
        static constexpr quint32 MaxRetriesPerFile = 5;
        /// A file whose host falls below the low-speed floor is fetched once more, from a host
        /// drawn anew; the next such end fails the pass.
        static constexpr quint32 MaxSlowHostEndsPerFile = 1;

        StandartApplication(QString p_Name, QString p_Key);
        /// Ends the running pass: stops its download and releases the download lock.
        ~StandartApplication() override;

        /// Shows the loading view and starts fetching the remote configuration: version file,
        /// build manifest, content hosts. Each edition's Init calls it first.
        void Init() override;
        void Uninit() override;
        bool IsGameRunning() override;
        /// Records the install folder (with its trailing "/") and starts a pass: a full
        /// verification unless p_FolderHasGame, whose pending download lists are dropped.
        bool Install(QString const& p_Folder, bool p_FolderHasGame) override;
        /// Pauses a running download (SuspendDownload) and runs the manifest's game program
        /// (the first base entry flagged 4) detached, with the single argument
        /// "-noautolaunch64bit". Answers whether the program was started: false, with a
        /// message to the player, when the manifest names none, its path leaves the install
        /// folder or the system could not run it.
        bool Start(QString p_Login, QString p_Password) override;
        /// A full verification of an installed edition.
        void Repair() override;
        /// Ends the pass, drops the download lists and the pending full verification, and
        /// starts a quick pass.
        void AbortRepair() override;
        /// Ends the pass (a running download stops, its ".part" file stays), deletes the
        /// manifest's files when p_DeleteData, forgets every setting of the edition and shows
        /// the install-or-locate view.
        bool Uninstall(bool p_DeleteData) override;
        /// Pauses the running download: the pass ends, the edition shows itself paused and
        /// ResumeDownload goes on from the same entry. Otherwise the pass goes on (a check,
        /// size probes, the wait for the download lock and for the game to end) and, with no
        /// download pending, the main view is shown idle; the content storage step ends.
        void SuspendDownload() override;
        /// Goes on with a paused download list: waits for the game to close and for the
        /// download lock, then downloads from the paused entry on.
        void ResumeDownload() override;
        std::vector<ApplicationManifestLocale> GetAvailableLocales() const override;
        QString GetAppLocale() override;

        /// Called by Install just before the manifest pass.
        virtual void OnInstall() {}
        /// Called last by every manifest pass, installed or not.
        virtual void AfterOnManifestReceived() {}
        /// Begins a manifest pass, ending the previous one: decides the view and, when the
        /// edition is installed, checks the base files on the worker thread.
        virtual void OnManifestReceived();

        bool IsInstalled();
        /// The install folder from the settings; also refreshes m_InstallPath.
        QString GetInstallationPath();
        /// Gives the installed base files the modes that their manifest flags ask for.
        void FixPermissions();
        /// Replaces every line of a game text file that mentions p_Key (any letter case) by
        /// p_Line, placed last. A missing file is created only when p_Create is set; a file
        /// that cannot be read is left alone.
        void PatchWoWTextFile(QString p_File, QString p_Key, QString p_Line, bool p_Create);

    protected:
        /// A client file below the install folder, spelled as the disk has it: existing
        /// components are found whatever their letter case, missing ones keep the spelling
        /// given. None without an install folder or when the path would leave it, so nothing
        /// is ever written beside the launcher instead.
        std::optional<QString> ClientFile(QString const& p_RelativePath);
        /// Replaces the client's lines of p_Variable in p_RelativeFile by the line
        /// SET p_Variable "p_Value" (the file is created when missing); nothing for an edition
        /// that is not installed.
        void WriteClientSetting(QString const& p_RelativeFile, QString const& p_Variable, QString const& p_Value);
        /// Stores the game language the player chose; a tag that is not four letters is
        /// refused (logged) and answers false.
        bool StoreAppLocale(QString const& p_Tag);
        /// The game's start through the client's login screen: any earlier sign-in files go,
        /// new ones are written for the credentials unless the game already runs, then the
        /// game starts and the files live until it ends.
        bool StartSignedIn(LoginScreenSignIn& p_SignIn, QString p_Login, QString p_Password);
        /// Fetches the edition's "realmlist.info" from the update host; OnRealmlistReceived
        /// writes a good answer into the files p_Targets names when it arrives.
        void RequestRealmList(QString const& p_Key, std::function<QStringList()> p_Targets);
        /// Writes the realm-list lines of the answer, under p_Key, into each client file of
        /// p_Targets in order. A failed, oversized or malformed answer writes nothing: the
        /// files keep the realm list they had.
        void OnRealmlistReceived(QString const& p_Key, QStringList const& p_Targets, QByteArray const* p_Body);

        /// The last step of every pass, queued once the streamed files are done: forgets the
        /// finished list, then ends the pass, or, in the editions built with the content
        /// storage engine and with the edition's ".IsCASCEnabled" setting, goes on with the
        /// check and repair of the local data archives, which end the pass.
        virtual void AfterProcessStreamedContentDownload();
        /// Percent of a scan's progress: 0 to 100, a total of 0 counting as 1.
        static int ScanPercent(unsigned p_Done, unsigned p_Total);

        /// The steps of a pass, in the order they run (GUI thread). The base list waits for
        /// the game and the lock before its size probes; the streamed list probes first and
        /// waits only when the lock is not held yet.
        void OnManifestReceived_CheckStartDownload();
        void OnManifestReceived_StartDownload();
        void ProcessContentDownload();
        void ProcessStreamedContentDownload();
        void StartStreamedContentDownload();
        void StartStreamedContentDownload_CheckStartDownload();

        /// The processes of the system, for telling whether the game runs. Called on the
        /// worker thread too: an override must be thread-safe.
        virtual std::vector<Platform::ProcessInfo> RunningProcesses() const;

        /// Bounds of the engine's waits; tests shorten them. A size probe without an answer
        /// after p_SizeProbeTimeoutMs is a failed one; the n-th retry of a file starts
        /// n times p_RetryDelayMs after its failure.
        void SetWaitTimes(int p_SizeProbeTimeoutMs, int p_RetryDelayMs);
        /// How long the line of a file put in place may wait before its list is rewritten
        /// (DownloadListRemovals); tests lengthen or shorten it.
        void SetListSaveInterval(qint64 p_Ms);

        /// The edition's key in the launcher's settings for one of the EditionSetting suffixes.
        QString SettingKey(QLatin1String p_Suffix) const;
        QVariant GetSetting(QLatin1String p_Suffix, QVariant const& p_Default) const;
        void SetSetting(QLatin1String p_Suffix, QVariant const& p_Value);

        /// Root of every file the engine fetches from the update host; ends with "/".
        static QString UpdateRoot();
        /// A content host drawn from m_CDNHosts, as a base URL ending with "/".
        QString DrawContentBaseUrl() const;

        /// The absolute path of a manifest entry's file inside the install folder, or none
        /// (logged) when its path would leave the folder.
        std::optional<QString> InstallFilePath(ApplicationManifestFileEntry const& p_Entry) const;

    public slots:
        void App_OnHTTPDownloadProgressUpdate(Kestavorn::Launcher::HTTP_DownloadFileRequest* p_Request);
        void App_OnHTTPDownloadProgressComplete(Kestavorn::Launcher::HTTP_DownloadFileRequest* p_Request);

    private:
        // Start-up chain.
        void RequestVersionFile();
        void OnVersionFile(QByteArray const* p_Body);
        void RequestBuildManifest(QString p_Build);
        void OnBuildManifest(QByteArray* p_Body);
        void RequestContentHosts();
        void OnContentHosts(QByteArray const* p_Body);
        void ShowRemoteConfigurationFailure();

        // Passes and the download lock (StandartApplication.cpp).
        void BeginPass();
        void EndPass();
        /// Stops the running download, if any; the pass does not go on by itself after it.
        void StopDownload();
        /// Whether this pass now holds the download lock: taken in one atomic host call.
        bool TakeDownloadLock();
        void ReleaseDownloadLock();
        /// Live while the pass is and the launcher keeps running: the "keep going" of the
        /// pass's file work on the worker thread.
        KeepGoingPredicate KeepGoingFor(PassToken const& p_Pass) const;
        bool IsDownloadPending() const;
        /// The pending list's files are being fetched (one downloads, or is being verified, or
        /// the next one is about to start): past its size probes, under the download lock.
        bool IsTransferRunning() const;
        bool IsStorageStepRunning() const;
        void ShowIdleMainView();
        /// Percent of p_Done in p_Total, 0 to 100; a total of 0 counts as 1.
        static int PercentOf(quint64 p_Done, quint64 p_Total);

        // File checks (StandartApplicationCheck.cpp).
        void StartFileCheck(bool p_Base);
        void OnFileCheckDone(bool p_Base, FileCheckResult const& p_Result, bool p_ListWritten);
        void ShowCheckProgress(quint64 p_Done, quint64 p_Total);
        /// The download list file of that name in the install folder; empty when the install
        /// folder refuses it.
        QString ListFilePath(QLatin1String p_Name) const;
        /// Replaces a list file for a live pass; false when the pass ended or the write failed.
        bool WriteListOfPass(PassToken const& p_Pass, QString const& p_File, QStringList const& p_Lines);
        /// Writes the removals from the download lists recorded so far; waits for a commit
        /// under way on the worker thread, whose removal is written with them.
        void SaveListRemovals();
        /// The removals' clock finds a save due: it runs on the worker thread, after a commit
        /// under way, so that the GUI thread never waits for a commit's flush.
        void SaveDueListRemovals();
        /// The launcher is quitting, its workers about to end: the running download stops,
        /// what is recorded is written, and so is every removal a commit still records.
        void OnLauncherQuitting();

        // Downloads (StandartApplicationDownload.cpp).
        void BeginDownloadList(std::vector<ApplicationManifestFileEntry> p_Entries, bool p_Base);
        /// Runs the next step the current list lacks: wait, size probes or transfers.
        void ContinueDownloads();
        void WaitForDownloadSlot();
        void AskWhetherGameRuns(bool p_AfterPause);
        void OnDownloadSlotAnswer(bool p_GameRunning);
        void StartSizeProbes();
        void ProbeSize(quint32 p_Index);
        void QueueNextSizeProbe();
        void OnSizeAnswer(quint32 p_Index, std::optional<quint64> p_Size);
        void StartDownloads(QString const& p_InfoText);
        void StartEntryDownload();
        void SendEntryDownload();
        void CommitEntry(WrittenBytes const& p_Written);
        void OnEntryCommitted(CommitResult const& p_Result, quint64 p_Bytes);
        void OnEntryFailed(QString const& p_Reason, QString const& p_Detail, quint64 p_Bytes);
        void OnEntryDone(quint64 p_Bytes);
        void FinishDownloadList();
        /// The current entry's download failed: re-queued, or the pass ends when no further
        /// attempt can mend it.
        void OnDownloadFailed(HTTP_DownloadFileRequest const& p_Request);
        /// Ends the pass on a file that failed once too often.
        void GiveUpEntry(ApplicationManifestFileEntry const& p_Entry, QString const& p_Detail);
        /// Ends the pass at the current entry for a fault that no attempt can mend.
        void FailEntryAtOnce(WriteFault p_Fault, QString const& p_Detail);
        /// Ends the pass as a failure that names p_Entry's file to the player, with the cause
        /// when it is a fault of the install (p_Fault), else as a download that failed; the
        /// play button stays off when p_BaseFile, as the game may lack that file.
        void FailPass(ApplicationManifestFileEntry const& p_Entry, bool p_BaseFile,
                      WriteFault p_Fault = WriteFault::None);
        void DiscardPartFile(ApplicationManifestFileEntry const& p_Entry);
        QString DrawBaseUrlFor(ApplicationManifestFileEntry const& p_Entry) const;

        // Maintenance (StandartApplicationMaintenance.cpp).
        /// Ends the pass and removes the given download lists from the install folder.
        void RemoveDownloadLists(std::vector<QLatin1String> const& p_Names);

        // The content storage step (StandartApplicationStorage.cpp). Each run builds a new
        // engine; ending the pass stops it, and it is deleted once no worker task holds it.
        void StopStorageStep();
#ifndef KESTAVORN_EARLIER_FRAMEWORK
        void StartStorageStep();
        void OnStorageError(PassToken const& p_Pass, int p_Type, QString const& p_Message);
        void OnStorageInitComplete(PassToken const& p_Pass);
        CASC::ProgressCallback StorageProgress(PassToken const& p_Pass, std::optional<quint32> p_State);
        void RunStorageIndexTask(PassToken const& p_Pass);
        void RunStorageArchivesTask(PassToken const& p_Pass, bool p_FullVerify);
        void SetStorageInfo(PassToken const& p_Pass, char const* p_Text);
        /// The running engine while p_Pass is live; any thread.
        std::shared_ptr<CASC::CASCApplication> StorageEngineOf(PassToken const& p_Pass);
        void FinishStorageStep();
#endif

        // The game (StandartApplicationGame.cpp).
        /// Whether the game runs from p_Folder; any thread.
        bool GameRunsIn(QString const& p_Folder, QString* p_Candidate) const;
        /// Runs the manifest's game program; answers whether the system started it.
        bool LaunchGame();

        PassGeneration m_Passes;
        /// The running pass; stale once it ended.
        PassToken m_Pass;
        bool m_HoldsDownloadLock = false;
        /// m_DownloadList has been probed for sizes from m_DownloadIndex on.
        bool m_ListSized = false;
        /// The entry the next size probe asks for.
        quint32 m_NextProbe = 0;
        /// The base check of this pass has rewritten its list (a full verification).
        bool m_BaseListWritten = false;
        /// Failed attempts per entry path in the running pass.
        std::map<QString, quint32> m_FileFailures;
        /// Downloads ended by the low-speed floor per entry path in the running pass.
        std::map<QString, quint32> m_SlowHostEnds;
        /// The speed of the list being downloaded, over all of its files: runs from the start
        /// (or resume) of its transfers to the end of the list or of the pass.
        DownloadSpeedMeter m_DownloadSpeed{ [this](DownloadSpeedSample const& p_Sample) {
            RecordSpeedSample(p_Sample);
        } };
        /// Serialises the changes of the install's files between the GUI thread (lists
        /// dropped, uninstall) and the worker thread (commits, lists written); a worker that
        /// takes it acts only while its pass is live.
        QMutex m_InstallFilesMutex;
        /// The lines of the files put in place, still to leave their lists; guarded by
        /// m_InstallFilesMutex. A commit records one only while its pass is live, and every end
        /// of a list or a pass writes them, before the next pass can read or write a list. Its
        /// clock runs on the GUI thread, and the saves it asks for on the worker thread.
        DownloadListRemovals m_ListRemovals{ {}, [this] { SaveDueListRemovals(); } };
#ifndef KESTAVORN_EARLIER_FRAMEWORK
        std::shared_ptr<CASC::CASCApplication> m_CASCEngine;
        QMutex m_CASCEngineMutex;
        std::vector<QMetaObject::Connection> m_CASCConnections;
#endif
        int m_SizeProbeTimeoutMs = 30000;
        int m_RetryDelayMs = 1000;
    };
}
