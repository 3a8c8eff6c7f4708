/*
 * Runs the launcher's self-update on the GUI thread, as an Application whose downloads it drives.
 * Init fetches the info file, OnInfoFile parses it, IsAcceptableManifest vets every entry, and
 * CheckLocalFiles queues each file whose local MD5 differs. The queued files are then downloaded
 * one at a time into the staging folder, and the Application's download signals drive the progress
 * and completion slots, which commit each file, retry it or abandon the update. Every path ends in
 * one call to the shared LauncherUpdaterState's End, and another thread polls that state under its
 * mutex.
 */
#include "LauncherUpdater.h"

#include "ApplicationAsyncHttpDownloader.h"
#include "DownloadCommit.h"
#include "FileHash.h"
#include "Global.h"
#include "HttpAnswer.h"
#include "InstallPath.h"
#include "LauncherUpdateCheck.h"
#include "FolderTree.h"
#include "Platform.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QMutexLocker>
#include <QThread>
#include <QUrl>

#include <cmath>

namespace Kestavorn::Launcher
{
    namespace
    {
        // One name serves both the staging folder below the working folder and the relative second
        // field of each hand-over line, so the two always agree.
        QString const s_StagingFolderName = QStringLiteral("updating");

        void Log(QString const& p_Line)
        {
            qWarning().noquote() << p_Line;
        }

        /// Texts given with QT_TRANSLATE_NOOP("Updater", ...), so that lupdate finds them.
        QString Tr(char const* p_Text)
        {
            return QCoreApplication::translate("Updater", p_Text);
        }

        bool SameHost(QUrl const& p_Url, QUrl const& p_Root)
        {
            return p_Url.scheme() == p_Root.scheme() && p_Url.host() == p_Root.host() && p_Url.port() == p_Root.port();
        }
    }

    LauncherUpdateOutcome LauncherUpdaterState::Outcome() const
    {
        // Every read takes the mutex, because the start-up job polls from another thread while End
        // may run on the GUI thread.
        QMutexLocker l_Lock(&m_Mutex);
        return m_Outcome;
    }

    bool LauncherUpdaterState::IsFinished() const
    {
        // Failed and Checking both answer false, so a poller must read Outcome() to tell a failure
        // from a check still running.
        LauncherUpdateOutcome const l_Outcome = Outcome();
        return l_Outcome == LauncherUpdateOutcome::NoUpdate || l_Outcome == LauncherUpdateOutcome::UpdateReady;
    }

    bool LauncherUpdaterState::IsUpdateReady() const
    {
        return Outcome() == LauncherUpdateOutcome::UpdateReady;
    }

    std::vector<QString> LauncherUpdaterState::UpdateManifestLines() const
    {
        QMutexLocker l_Lock(&m_Mutex);
        // Only the lines of m_Update are copied out; before UpdateReady this is the
        // default-constructed update's empty list.
        return m_Update.Lines;
    }

    StagedUpdate LauncherUpdaterState::Update() const
    {
        QMutexLocker l_Lock(&m_Mutex);
        return m_Update;
    }

    // Only the first End leaves Checking, and asking to end as Checking is refused. For example,
    // the destructor's End(Failed) after a NoUpdate returns false and the outcome stays NoUpdate.
    // p_Update is kept only for UpdateReady.
    bool LauncherUpdaterState::End(LauncherUpdateOutcome p_Outcome, StagedUpdate p_Update)
    {
        QMutexLocker l_Lock(&m_Mutex);
        if (m_Outcome != LauncherUpdateOutcome::Checking || p_Outcome == LauncherUpdateOutcome::Checking)
            return false;
        m_Outcome = p_Outcome;
        if (p_Outcome == LauncherUpdateOutcome::UpdateReady)
            m_Update = std::move(p_Update);
        return true;
    }

    LauncherUpdater::LauncherUpdater(std::function<void(QString)> p_OnStatus, std::function<void(int)> p_OnProgress,
                                     std::function<void()> p_OnFailure)
        : Application(QStringLiteral(""), QStringLiteral("launcher")), m_OnStatus(std::move(p_OnStatus)),
          m_OnProgress(std::move(p_OnProgress)), m_OnFailure(std::move(p_OnFailure))
    {
        Q_ASSERT(m_OnStatus && m_OnProgress && m_OnFailure);
        // The host-service table stays empty on purpose: a failed download is this class's to
        // report (it retries, then gives up), not a message box of the downloader's.
        connect(this, &Application::OnHTTPDownloadProgressUpdate, this, &LauncherUpdater::App_OnHTTPDownloadProgressUpdate);
        connect(this, &Application::OnHTTPDownloadProgressComplete, this, &LauncherUpdater::App_OnHTTPDownloadProgressComplete);
        connect(this, &Application::OnHTTPDownloadRestarted, this, &LauncherUpdater::App_OnHTTPDownloadRestarted);
    }

    // End returns false when the check has already ended, so destruction changes no settled
    // outcome into Failed.
    LauncherUpdater::~LauncherUpdater()
    {
        // The download thread calls into this object until its download has ended: end it
        // first. The job polling the state then learns that nothing more will come.
        if (m_CurrentRequest)
            m_CurrentRequest->Abort();
        m_State->End(LauncherUpdateOutcome::Failed);
    }

    QString LauncherUpdater::GetRessource(ApplicationRessource::Type p_Type)
    {
        // The updater shows no resources of its own, so every type answers an empty string.
        Q_UNUSED(p_Type);
        return QString();
    }

    QString LauncherUpdater::InfoFileUrl() const
    {
        return LauncherInfoFileUrl();
    }

    QString LauncherUpdater::FileUrl(ApplicationManifestFileEntry const& p_Entry) const
    {
        // The download URL is the update host base, then m_Key, then the entry's location.
        // IsAcceptableManifest checks that this URL still points at the host of the base.
        return Platform::UpdateHostBase() + m_Key + QLatin1Char('/') + p_Entry.location;
    }

    QString LauncherUpdater::StagingFolder() const
    {
        return m_WorkingFolder + QLatin1Char('/') + s_StagingFolderName;
    }

    void LauncherUpdater::RemoveStagingFolder() const
    {
        Platform::RemoveFolderTree(StagingFolder());
    }

    void LauncherUpdater::Init()
    {
        // The working folder is captured once, here. Every later resolution, the staging folder
        // included, is relative to the current directory at this moment.
        Q_ASSERT(QThread::currentThread() == qApp->thread());
        m_WorkingFolder = QDir::currentPath();
        m_OnStatus(Tr(QT_TRANSLATE_NOOP("Updater", "Recherche d'une mise à jour en cours...")));

        QString const l_Url = InfoFileUrl();
        // What arrives here runs as the launcher: only an authenticated host may send it.
        if (!Platform::IsAllowedServiceUrl(l_Url))
        {
            FinishWithoutUpdate(QStringLiteral("the update host is neither HTTPS nor the loopback test service: ")
                                + HttpAnswer::LoggableUrl(l_Url));
            return;
        }
        m_InfoRequest = GetRemoteFileContent(
            l_Url,
            [this](QString, QByteArray* p_Body) {
                // The record lives until this callback returns; its data and status tell a body
                // cut for its size and a file the host does not have from one that never came.
                InfoFileAnswer l_Answer = InfoFileAnswer::Received;
                // The size check comes before the 404 check, so a cut body is reported as too
                // large whatever its status. The request record is cleared before OnInfoFile,
                // because the record does not outlive this callback.
                if (!p_Body && m_InfoRequest && m_InfoRequest->TooLarge)
                    l_Answer = InfoFileAnswer::TooLarge;
                else if (!p_Body && m_InfoRequest && m_InfoRequest->HttpStatus == 404)
                    l_Answer = InfoFileAnswer::NotFound;
                else if (!p_Body)
                    l_Answer = InfoFileAnswer::Failed;
                m_InfoRequest = nullptr;
                OnInfoFile(p_Body, l_Answer);
            },
            [](int p_Code) { Log(QStringLiteral("Network error : ") + QString::number(p_Code)); },
            s_MaxInfoFileBytes);
    }

    void LauncherUpdater::OnInfoFile(QByteArray const* p_Body, InfoFileAnswer p_Answer)
    {
        // A too-large body and a 404 both end as NoUpdate. Only a body that never came ends as
        // Failed and calls the failure callback.
        if (p_Answer == InfoFileAnswer::TooLarge)
        {
            FinishWithoutUpdate(QStringLiteral("the launcher's info file is larger than ")
                                + QString::number(s_MaxInfoFileBytes) + QStringLiteral(" bytes"));
            return;
        }
        if (p_Answer == InfoFileAnswer::NotFound)
        {
            // The host answered and has no update to offer: the player goes on with this launcher.
            FinishWithoutUpdate(QStringLiteral("the update host has no launcher info file (404), no update"));
            return;
        }
        if (!p_Body)
        {
            Log(QStringLiteral("LauncherUpdater can't fetch launcher infos"));
            m_State->End(LauncherUpdateOutcome::Failed);
            m_OnFailure();
            return;
        }

        QByteArray l_Body = *p_Body;
        bool l_Ok = false;
        m_Manifest = ParseApplicationManifest(l_Body, l_Ok, true);
        // The MD5 covers the exact bytes received and is stored even when parsing then fails.
        Global::LauncherManifestMD5 = QString::fromLatin1(QCryptographicHash::hash(l_Body, QCryptographicHash::Md5).toHex());
        Log(QStringLiteral("Manifest MD5 : ") + Global::LauncherManifestMD5);
        if (!l_Ok)
        {
            // An unparsable info file does not block start-up: it ends as NoUpdate, not Failed.
            FinishWithoutUpdate(QStringLiteral("LauncherUpdater can't fetch launcher infos"));
            return;
        }
        if (!IsAcceptableManifest())
            return;
        CheckLocalFiles();
    }

    bool LauncherUpdater::IsSafeManifestPath(QString const& p_Path)
    {
        // Empty, absolute and leading-slash paths are refused first, then separator and
        // line-breaking characters.
        if (p_Path.isEmpty() || QDir::isAbsolutePath(p_Path) || p_Path.startsWith(QLatin1Char('/')))
            return false;
        for (QChar const l_Char : p_Path)
        {
            if (l_Char == QLatin1Char('|') || l_Char == QLatin1Char('\n') || l_Char == QLatin1Char('\r')
                || l_Char == QChar(0) || l_Char == QLatin1Char('\\'))
                return false;
        }
        // Only whole ".." segments are refused. For example, "a/../b" fails while "a/..b" and
        // "./a" pass. Backslashes were refused above, so '/' is the only separator left to split
        // on.
        return !p_Path.split(QLatin1Char('/')).contains(QStringLiteral(".."));
    }

    bool LauncherUpdater::IsAcceptableManifest()
    {
        // These paths become files in "updating/", lines of the hand-over file and, at last,
        // the launcher's own files: one unsafe entry refuses the whole update.
        QUrl const l_Root(Platform::UpdateHostBase());
        InstallPathResolver l_Working(m_WorkingFolder, FolderOwner::Launcher);
        InstallPathResolver l_Staging(StagingFolder(), FolderOwner::Launcher);
        // The loop stops at the first unsafe entry, and no file is compared or downloaded for a
        // refused manifest.
        for (ApplicationManifestFileEntry const& l_Entry : m_Manifest.base_content)
        {
            std::optional<QString> const l_Local = l_Working.Resolve(l_Entry.path);
            // A file of the staging folder itself would never be put in place by the updater
            // program, and every start would download and hand it over again.
            bool const l_InStaging = l_Local && (*l_Local == StagingFolder()
                                                 || l_Local->startsWith(StagingFolder() + QLatin1Char('/')));
            // The entry must resolve under both the working folder and the staging folder. Its URL
            // must stay on the base host even after the location is appended.
            bool const l_Safe = IsSafeManifestPath(l_Entry.path) && IsSafeManifestPath(l_Entry.location) && l_Local
                                && !l_InStaging && l_Staging.Resolve(l_Entry.path)
                                && SameHost(QUrl(FileUrl(l_Entry)), l_Root);
            if (!l_Safe)
            {
                FinishWithoutUpdate(QStringLiteral("update refused, the info file names an unsafe file: ")
                                    + l_Entry.path);
                return false;
            }
        }
        return true;
    }

    void LauncherUpdater::CheckLocalFiles()
    {
        InstallPathResolver l_Working(m_WorkingFolder, FolderOwner::Launcher);
        Md5Reader l_Reader;
        for (ApplicationManifestFileEntry const& l_Entry : m_Manifest.base_content)
        {
            std::optional<QString> const l_Local = l_Working.Resolve(l_Entry.path);
            // When an entry cannot be resolved, a default FileMd5 is compared instead of a hash
            // read from disk.
            FileMd5 const l_Digest = l_Local ? l_Reader.HashFile(*l_Local, {}) : FileMd5();
            // An entry is queued when its file could not be hashed or when its MD5 differs from
            // the manifest's.
            if (l_Digest.Outcome != HashOutcome::Hashed || l_Digest.Md5 != l_Entry.md5)
                m_FilesToDownload.push_back(l_Entry);
        }

        // When every local file matches, the check ends as NoUpdate without touching the staging
        // folder.
        if (m_FilesToDownload.empty())
        {
            m_State->End(LauncherUpdateOutcome::NoUpdate);
            m_OnStatus(Tr(QT_TRANSLATE_NOOP("Updater", "Déjà la derniere version.")));
            return;
        }
        m_OnStatus(Tr(QT_TRANSLATE_NOOP("Updater", "Preparation du téléchargement de la mise à jour.")));
        StartDownloads();
    }

    void LauncherUpdater::StartDownloads()
    {
        m_CurrentFileIndex = 0;
        m_Attempts = 0;
        // The speed meter starts before the first request, so its tally spans every file of the
        // update.
        m_DownloadSpeed.Start();
        DownloadCurrentFile();
        m_OnStatus(Tr(QT_TRANSLATE_NOOP("Updater", "Téléchargement de la mise à jour.")));
    }

    void LauncherUpdater::DownloadCurrentFile()
    {
        // The caller must keep m_CurrentFileIndex below the queue's size. The attempt is counted
        // before the request, so the first download counts as attempt 1.
        ApplicationManifestFileEntry const& l_Entry = m_FilesToDownload[m_CurrentFileIndex];
        ++m_Attempts;
        // A partial file left by an earlier run is resumed; the MD5 check catches a stale one.
        m_CurrentRequest = DownloadFile(FileUrl(l_Entry), StagingFolder() + QLatin1Char('/') + l_Entry.path
                                                              + DownloadPartSuffix, true,
                                        WriteRoot{ StagingFolder(), FolderOwner::Launcher }, DownloadDigest::None,
                                        m_DownloadSpeed.Tally());
    }

    int LauncherUpdater::DoneProgress() const
    {
        // Progress counts only finished files. For example, with 3 files and index 2 the share is
        // 33.33 and 2 × 33.33 = 66.66, shown as 66.
        float const l_Share = 100.0f / static_cast<float>(m_FilesToDownload.size());
        return static_cast<int>(static_cast<float>(m_CurrentFileIndex) * l_Share);
    }

    QString LauncherUpdater::SpeedText(quint64 p_BytesPerSecond)
    {
        float const l_Speed = static_cast<float>(p_BytesPerSecond);
        float l_Value = std::round(l_Speed);
        QString l_Unit = QStringLiteral("B/s");
        // Speeds switch to KB/s from 1025 B/s, so 1024 still reads "1024 B/s". For example, 1536
        // B/s is 1.5 KB, rounded to "2 KB/s".
        if (p_BytesPerSecond >= 1025)
        {
            float const l_KiloBytes = l_Speed / 1024.0f;
            l_Value = std::round(l_KiloBytes);
            l_Unit = QStringLiteral("KB/s");
            if (l_KiloBytes > 1024.0f)
            {
                // MB/s keeps two decimals. For example, 3,000,000 B/s is 2929.7 KB, above 1024, so
                // 2.861 MB, then 286.1, rounded to 286, divided by 100, gives "2.86 MB/s".
                l_Value = std::round(l_Speed / 1024.0f / 1024.0f * 100.0f) / 100.0f;
                l_Unit = QStringLiteral("MB/s");
            }
        }
        return QString::number(static_cast<double>(l_Value), 'g', 6) + QLatin1Char(' ') + l_Unit;
    }

    QString LauncherUpdater::HandOverLine(ApplicationManifestFileEntry const& p_Entry)
    {
        // For example, the path "bin/app" with the Executable flag gives
        // "bin/app|updating/bin/app|EXE\n". IsSafeManifestPath already refused '|' and line ends,
        // so no path can add or split a field.
        QString l_Line = p_Entry.path + QLatin1Char('|') + s_StagingFolderName + QLatin1Char('/') + p_Entry.path;
        if (p_Entry.flags & ManifestFlags::Executable)
            l_Line += QStringLiteral("|EXE");
        return l_Line + QLatin1Char('\n');
    }

    void LauncherUpdater::App_OnHTTPDownloadProgressUpdate(HTTP_DownloadFileRequest* p_Request)
    {
        // Signals from a request that is no longer current, or arriving after the state has ended,
        // are ignored.
        if (p_Request != m_CurrentRequest || m_State->Outcome() != LauncherUpdateOutcome::Checking)
            return;
        float const l_Share = 100.0f / static_cast<float>(m_FilesToDownload.size());
        quint64 const l_Length = p_Request->ContentLength;
        // No length known (or none yet): the file's share waits for its end.
        float const l_Fraction =
            l_Length == 0 ? 0.0f
                          : qMin(1.0f, static_cast<float>(p_Request->CurrentBytes) / static_cast<float>(l_Length));
        // The file's own share is added to the finished files' shares. For example, with 4 files,
        // index 1 and half the bytes received: 25 + 0.5 × 25 = 37.5, shown as 37.
        m_OnProgress(static_cast<int>(static_cast<float>(m_CurrentFileIndex) * l_Share + l_Fraction * l_Share));
        ShowDownloadStatus();
    }

    void LauncherUpdater::OnSpeedSample(DownloadSpeedSample const& p_Sample)
    {
        // The status is refreshed on each speed sample as well as on each byte report.
        RecordSpeedSample(p_Sample);
        // Also while no byte comes: the speed shown falls with a host gone silent.
        ShowDownloadStatus();
    }

    void LauncherUpdater::ShowDownloadStatus()
    {
        m_OnStatus(Tr(QT_TRANSLATE_NOOP("Updater", "Téléchargement de la mise à jour.")) + QLatin1Char(' ')
                   + SpeedText(UISettingSnapshot().Status.BytesPerSecond) + QLatin1Char(' '));
    }

    void LauncherUpdater::App_OnHTTPDownloadRestarted(HTTP_DownloadFileRequest* p_Request)
    {
        // The downloader may restart a file under a new request. Tracking it keeps the identity
        // checks of the other slots matching and lets the destructor abort the live request.
        m_CurrentRequest = p_Request;
    }

    void LauncherUpdater::App_OnHTTPDownloadProgressComplete(HTTP_DownloadFileRequest* p_Request)
    {
        if (p_Request != m_CurrentRequest || m_State->Outcome() != LauncherUpdateOutcome::Checking)
            return;
        // The request is forgotten before the retry, so the destructor never aborts a request that
        // has already ended.
        m_CurrentRequest = nullptr;
        ApplicationManifestFileEntry const& l_Entry = m_FilesToDownload[m_CurrentFileIndex];
        if (!p_Request->Succeeded)
        {
            RetryOrAbandon(QStringLiteral("download of ") + HttpAnswer::LoggableUrl(p_Request->Url)
                           + QStringLiteral(" failed, error ") + QString::number(p_Request->ErrorCode)
                           + QStringLiteral(", status ") + QString::number(p_Request->HttpStatus));
            return;
        }

        // The staged file keeps no executable mode: its hand-over line carries "EXE" and the
        // updater program sets the mode where the file ends up.
        ApplicationManifestFileEntry l_Staged = l_Entry;
        // The mask keeps only the ReadOnly bit, so Executable and every other flag are dropped
        // from the staged copy.
        l_Staged.flags &= ManifestFlags::ReadOnly;
        CommitResult const l_Commit = CommitDownloadedFile({ StagingFolder(), FolderOwner::Launcher }, l_Staged);
        if (l_Commit.Outcome != CommitOutcome::Committed)
        {
            RetryOrAbandon(l_Commit.Detail);
            return;
        }
        // The line is built from the original entry, whose flags still hold Executable for the
        // "EXE" field.
        m_UpdateManifestLines.push_back(HandOverLine(l_Entry));
        NextFile();
    }

    void LauncherUpdater::RetryOrAbandon(QString const& p_Detail)
    {
        Log(QStringLiteral("LauncherUpdater ") + p_Detail);
        // m_Attempts is counted per file. With s_MaxAttemptsPerFile at 3, the third failure of the
        // same file abandons the whole update.
        if (m_Attempts >= s_MaxAttemptsPerFile)
        {
            RemoveStagingFolder();
            FinishWithoutUpdate(QStringLiteral("update abandoned after ") + QString::number(m_Attempts)
                                + QStringLiteral(" attempts at ") + m_FilesToDownload[m_CurrentFileIndex].path
                                + QStringLiteral("; \"updating/\" removed"));
            return;
        }
        // Progress falls back to the finished files, which drops the failed file's partial share
        // before it is downloaded again.
        m_OnProgress(DoneProgress());
        DownloadCurrentFile();
    }

    void LauncherUpdater::NextFile()
    {
        // The index is advanced before progress is reported, so after the last file DoneProgress
        // reaches exactly 100.
        ++m_CurrentFileIndex;
        m_OnProgress(DoneProgress());
        // The attempt counter restarts, so each file gets its full number of tries.
        m_Attempts = 0;
        if (m_CurrentFileIndex < m_FilesToDownload.size())
        {
            DownloadCurrentFile();
            return;
        }
        m_DownloadSpeed.Stop();
        // The state becomes UpdateReady only after every queued file has been committed and has
        // its hand-over line.
        m_State->End(LauncherUpdateOutcome::UpdateReady,
                     StagedUpdate{ m_UpdateManifestLines, m_FilesToDownload, UpdaterMd5Of(m_Manifest.base_content) });
    }

    // The check ends as NoUpdate rather than Failed, so start-up goes on with the current launcher
    // and the failure callback is not called.
    void LauncherUpdater::FinishWithoutUpdate(QString const& p_Reason)
    {
        Log(QStringLiteral("LauncherUpdater ") + p_Reason);
        m_DownloadSpeed.Stop();
        m_State->End(LauncherUpdateOutcome::NoUpdate);
    }
}
