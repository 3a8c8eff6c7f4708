/*
 * Finds which configuration and index files of the selected build are absent or empty on disk,
 * then fetches each one into a part file that is renamed on success. Scan fills m_MissingFiles
 * through AddIfMissing. InstallMissingFiles then probes every size in turn through
 * GetNextFileSize, whose callback chains to the next probe, and DownloadNextFile chains the
 * downloads the same way through each file's OnDone. Each download runs StartCurrentRequest, which
 * opens the part file and an HttpTransfer; byte notices reach HTTP_OnReadyRead, and the end
 * reaches HTTP_DownloadFinished and then EndDownload, which a once flag lets act only once per
 * attempt. SuspendDownload and ResumeDownload cancel the current file and restart it from its
 * first byte.
 */
#include "CASCBaseVerifier.h"

#include "CASCApplication.h"
#include "CASCHttp.h"
#include "CASCVersion.h"
#include "DownloadCommit.h"

#include <QFileInfo>
#include <QNetworkAccessManager>

namespace Kestavorn::CASC
{
    // The single request object is reused for every file of every run; m_NetworkManager stays null
    // until Scan renews it.
    CASCBaseVerifier::CASCBaseVerifier(CASCApplication* p_Application)
        : QObject(nullptr), m_Application(p_Application), m_CurrentRequest(new HTTP_DownloadFileRequest())
    {
    }

    CASCBaseVerifier::~CASCBaseVerifier()
    {
        // The transfer is cancelled before its part file is removed.
        DetachTransfer();
        DropFile();
        delete m_NetworkManager;
        delete m_CurrentRequest;
    }

    // Returns false only for a refused name or path, which stops the whole Scan: the list is
    // emptied, and m_ScanRefused turns the next InstallMissingFiles into a no-op. An existing
    // directory or a non-empty file counts as present.
    bool CASCBaseVerifier::AddIfMissing(std::optional<QString> const& p_LocalPath, std::optional<QString> const& p_Url,
                                        QString const& p_Name)
    {
        if (!p_LocalPath || !p_Url)
        {
            m_MissingFiles.clear();
            m_ScanRefused = true;
            m_Application->_OnError(Errors::CorruptedData, QStringLiteral("CASCBaseVerifier::Scan(): Refused file name ") + p_Name);
            return false;
        }
        QFileInfo const l_Info(*p_LocalPath);
        // An empty file is what an interrupted or refused fetch leaves behind: fetch it again.
        if (l_Info.exists() && (l_Info.isDir() || l_Info.size() > 0))
            return true;
        // Clears the empty file, if there is one, so the fetch starts from nothing.
        QFile::remove(*p_LocalPath);
        qWarning().noquote() << QStringLiteral("CASCBaseVerifier::Scan(): Missing file ") + *p_LocalPath;
        m_MissingFiles.push_back({ *p_LocalPath, *p_Url });
        return true;
    }

    void CASCBaseVerifier::Scan()
    {
        m_MissingFiles.clear();
        m_ScanRefused = false;
        // Every size probe and transfer of the coming run uses the manager renewed here.
        CASCHttp::RenewNetworkManager(m_NetworkManager, this);
        Region::Type const l_Region = m_Application->GetSelectedWorldRegion();
        CDNsEntry const* const l_Host = m_Application->HostForSelectedRegionOrReport();
        if (!l_Host)
        {
            // Without a host nothing can be fetched, so the scan is refused as a whole.
            m_ScanRefused = true;
            return;
        }
        VersionsEntry const l_Row = m_Application->GetVersionForWorldRegion(l_Region);
        CASCVersion const* const l_Version = m_Application->GetVersion();
        // A config file lives under data/config, in the hash-folder form of its lowercased name. A
        // name that is not a hash gets no local path, which AddIfMissing refuses.
        auto const l_Config = [this, l_Host](QString const& p_Name) {
            QString const l_Relative = QStringLiteral("data/config/") + HashFolderForm(p_Name.toLower());
            return AddIfMissing(IsHashName(p_Name) ? m_Application->LocalPath(l_Relative) : std::nullopt,
                                m_Application->ContentUrl(*l_Host, QStringLiteral("config"), p_Name), p_Name);
        };
        // Index files keep their name as given, plus .index under data/indices; p_Folder selects
        // the CDN folder, data or patch.
        auto const l_Index = [this, l_Host](QString const& p_Name, QString const& p_Folder) {
            QString const l_Relative = QStringLiteral("data/indices/") + p_Name + QStringLiteral(".index");
            return AddIfMissing(IsHashName(p_Name) ? m_Application->LocalPath(l_Relative) : std::nullopt,
                                m_Application->ContentUrl(*l_Host, p_Folder, p_Name, QStringLiteral(".index")), p_Name);
        };
        // Any refusal stops the scan at once, keeping the emptied list.
        if (!l_Config(l_Row.CDNConfig) || !l_Config(l_Row.BuildConfig))
            return;
        // A build without patch configuration names none: nothing to look for.
        QString const l_Patch = l_Version ? l_Version->GetBuildConfiguration().PatchConfig : QString();
        if (!l_Patch.isEmpty() && !l_Config(l_Patch))
            return;
        // Without a loaded version the archive lists are unknown, so only the config files are
        // checked.
        if (!l_Version)
            return;
        for (QString const& l_Name : l_Version->GetCDNConfiguration().Archives)
            if (!l_Index(l_Name, QStringLiteral("data")))
                return;
        for (QString const& l_Name : l_Version->GetCDNConfiguration().PatchArchives)
            if (!l_Index(l_Name, QStringLiteral("patch")))
                return;
    }

    void CASCBaseVerifier::InstallMissingFiles()
    {
        if (m_ScanRefused)
            return;
        if (m_MissingFiles.empty())
        {
            if (m_OnFinished)
                m_OnFinished();
            return;
        }
        // All sizes are gathered before any byte is fetched, so the percentage has a total from
        // the start.
        m_SizeReplies = 0;
        m_Sizes.clear();
        m_TotalBytes = 0;
        m_DownloadedBytes = 0;
        GetNextFileSize();
    }

    void CASCBaseVerifier::GetNextFileSize()
    {
        quint32 const l_Count = static_cast<quint32>(m_MissingFiles.size());
        if (m_SizeReplies < l_Count)
        {
            // Probes run strictly one at a time: each reply's callback records the size and
            // recurses. A failed probe reports a Network error and ends the chain, so no download
            // starts.
            GetRemoteFileSize(m_MissingFiles[m_SizeReplies].Url, [this](QString, quint64 p_Size) {
                m_TotalBytes += p_Size;
                m_Sizes.push_back(p_Size);
                m_SizeReplies += 1;
                GetNextFileSize();
            });
            return;
        }
        qWarning().noquote() << QStringLiteral("CASCBaseVerifier::GetNextFileSize() Total bytes ") + QString::number(m_TotalBytes)
                                    + QStringLiteral(" in mo ") + QString::number(m_TotalBytes / 1048576);
        // m_CurrentFileIndex is one-based: 1 names m_MissingFiles[0], and Count+1 means done. With
        // 3 files, downloads run at 1, 2 and 3, and index 4 ends the run.
        m_CurrentFileIndex = 1;
        m_DownloadedBytes = 0;
        m_LastSpeedBytes = 0;
        m_SpeedClock.start();
        if (m_OnSizeProgress)
            m_OnSizeProgress(1, static_cast<int>(l_Count), 0, 0, m_TotalBytes, 0);
        DownloadNextFile();
    }

    void CASCBaseVerifier::GetRemoteFileSize(QString url, std::function<void(QString, quint64)> onSize)
    {
        CASCHttp::ProbeSize(m_NetworkManager, url, this, [this, url, onSize](CASCHttp::Outcome p_Outcome) {
            if (p_Outcome.Ok)
                onSize(url, p_Outcome.Size);
            else
                m_Application->_OnError(Errors::Network, CASCHttp::FailureMessage(p_Outcome.Code, url));
        });
    }

    void CASCBaseVerifier::DownloadNextFile()
    {
        int const l_Count = static_cast<int>(m_MissingFiles.size());
        if (m_CurrentFileIndex != static_cast<quint32>(l_Count) + 1)
        {
            CASCBaseVerifierMissingFile const l_File = m_MissingFiles[m_CurrentFileIndex - 1];
            DownloadFile(l_File.Url, l_File.LocalPath, [this] {
                m_CurrentFileIndex += 1;
                DownloadNextFile();
            });
            return;
        }
        // The list is cleared between the two callbacks, so an InstallMissingFiles without a new
        // Scan finishes at once.
        if (m_OnDownloadDone)
            m_OnDownloadDone(l_Count, l_Count, 100, m_DownloadedBytes, m_TotalBytes, 0);
        m_MissingFiles.clear();
        if (m_OnFinished)
            m_OnFinished();
    }

    void CASCBaseVerifier::DownloadFile(QString url, QString localPath, std::function<void()> onDone)
    {
        // DownloadFile only fills the shared request; StartCurrentRequest reads it again when a
        // suspended file resumes.
        m_CurrentRequest->LocalPath = localPath;
        m_CurrentRequest->Url = url;
        m_CurrentRequest->OnDone = std::move(onDone);
        StartCurrentRequest();
    }

    void CASCBaseVerifier::StartCurrentRequest()
    {
        // Each attempt drops any leftover part file and gets a fresh once flag, and its
        // ReceivedBytes restarts at 0 because the part file is written from empty.
        DropFile();
        m_DownloadEnd = std::make_unique<Launcher::OnceFlag>();
        m_CurrentRequest->ReceivedBytes = 0;
        m_CurrentRequest->Aborted = false;
        // Fetched beside its final name, below the install folder and never through a link at
        // its own name, and renamed only once whole.
        Launcher::WriteFailure l_Failure;
        m_File = Launcher::TransferFile::Open({ m_Application->GetApplicationPath(), Launcher::FolderOwner::Player },
                                              m_CurrentRequest->LocalPath + Launcher::DownloadPartSuffix,
                                              Launcher::TransferFile::Mode::Empty, &l_Failure);
        if (!m_File)
        {
            qWarning().noquote() << QStringLiteral("CASCBaseVerifier::DownloadFile refused ") + m_CurrentRequest->LocalPath
                                        + QStringLiteral(": ") + l_Failure.Detail;
            // The flag was just renewed, so this EndDownload passes its Claim, drops the file and
            // reports the error.
            EndDownload(false, Errors::FileSystem, QStringLiteral("CASCBaseVerifier::DownloadFile cannot write ") + m_CurrentRequest->LocalPath);
            return;
        }
        Launcher::TransferRequest l_Request;
        l_Request.Url = QUrl(m_CurrentRequest->Url);
        l_Request.Limits = CASCHttp::Limits();
        // The size the host announced tells a body cut short that Qt would end cleanly.
        std::size_t const l_File = m_CurrentFileIndex - 1;
        if (l_File < m_Sizes.size() && m_Sizes[l_File] > 0)
            l_Request.KnownTotal = m_Sizes[l_File];
        m_Transfer = new Launcher::HttpTransfer(*m_NetworkManager, l_Request, m_File.get(), this);
        // A byte notice only triggers HTTP_OnReadyRead, which measures the part file rather than
        // the amount reported.
        m_Transfer->OnBytes([this](quint64) { HTTP_OnReadyRead(); });
        m_Transfer->Start([this](Launcher::TransferOutcome const& p_Outcome) {
            m_LastOutcome = p_Outcome;
            HTTP_DownloadFinished();
        });
    }

    void CASCBaseVerifier::DetachTransfer()
    {
        if (!m_Transfer)
            return;
        m_Transfer->Cancel();
        m_Transfer->deleteLater();
        m_Transfer = nullptr;
    }

    // Deletes the part file from disk. EndDownload's success path resets m_File without this,
    // which keeps the renamed file.
    void CASCBaseVerifier::DropFile()
    {
        if (m_File)
            m_File->Remove();
        m_File.reset();
    }

    void CASCBaseVerifier::EndDownload(bool p_Kept, Errors::Type p_ErrorType, QString const& p_Message)
    {
        // Only the first call per attempt passes Claim; a later one, such as a finish arriving
        // after SuspendDownload took the flag, returns here.
        if (!m_DownloadEnd->Claim())
            return;
        m_CurrentRequest->Aborted = true;
        DetachTransfer();
        // Only the file name changes, since the part file sits beside its final path. A failed
        // rename turns success into a FileSystem error.
        if (p_Kept && !m_File->RenameTo(QFileInfo(m_CurrentRequest->LocalPath).fileName()))
        {
            p_Kept = false;
            p_ErrorType = Errors::FileSystem;
        }
        if (!p_Kept)
        {
            DropFile();
            m_Application->_OnError(p_ErrorType, p_Message);
            return;
        }
        m_File.reset();
        // The last sample is taken only after at least a second, so the speed never comes from a
        // tiny interval.
        if (m_SpeedClock.elapsed() >= 1000)
            TakeSpeedSample();
        // OnDone runs last, with the file already in place; it moves on to the next file.
        if (m_CurrentRequest->OnDone)
            m_CurrentRequest->OnDone();
    }

    void CASCBaseVerifier::HTTP_OnReadyRead()
    {
        // Notices with no open part file, or after this attempt ended, are ignored.
        if (!m_File || m_DownloadEnd->IsClaimed())
            return;
        quint64 const l_Held = m_File->Size();
        // Progress is the part file's growth since the last notice: held 5000 after 3000 adds 2000
        // to m_DownloadedBytes.
        m_DownloadedBytes += l_Held - m_CurrentRequest->ReceivedBytes;
        m_CurrentRequest->ReceivedBytes = l_Held;
        if (m_SpeedClock.elapsed() >= 1000)
            TakeSpeedSample();
    }

    void CASCBaseVerifier::HTTP_DownloadFinished()
    {
        // The transfer has already ended, so it is only scheduled for deletion, not cancelled as
        // in DetachTransfer.
        m_Transfer->deleteLater();
        m_Transfer = nullptr;
        // A local write failure is a FileSystem error. Any other outcome is judged by its Qt error
        // code, and only 0 keeps the file.
        if (m_LastOutcome.Error == Launcher::TransferError::LocalFile)
        {
            EndDownload(false, Errors::FileSystem, QStringLiteral("CASCBaseVerifier::HTTP_OnReadyRead cannot write ") + m_CurrentRequest->LocalPath);
            return;
        }
        int const l_Code = Launcher::QtErrorOf(m_LastOutcome);
        EndDownload(l_Code == 0, Errors::Network, CASCHttp::FailureMessage(l_Code, m_CurrentRequest->Url));
    }

    void CASCBaseVerifier::TakeSpeedSample()
    {
        // The speed covers the interval since the last sample; the restarted clock makes the next
        // sample cover fresh time only.
        m_BytesPerSecond = Launcher::SpeedOf(m_DownloadedBytes - m_LastSpeedBytes, m_SpeedClock.elapsed());
        m_LastSpeedBytes = m_DownloadedBytes;
        m_SpeedClock.restart();
        // A zero total divides by 1 instead. With a total, 30 MiB of 120 MiB gives 25.
        float const l_Total = m_TotalBytes > 0 ? static_cast<float>(m_TotalBytes) : 1.0f;
        int const l_Percent = static_cast<int>(static_cast<float>(m_DownloadedBytes) / l_Total * 100.0f);
        if (m_OnDownloadProgress)
            m_OnDownloadProgress(static_cast<int>(m_CurrentFileIndex), static_cast<int>(m_MissingFiles.size()), l_Percent,
                                 m_DownloadedBytes, m_TotalBytes, m_BytesPerSecond);
    }

    void CASCBaseVerifier::SuspendDownload()
    {
        // Only a running transfer whose attempt has not ended can be suspended.
        if (!m_Transfer || !m_DownloadEnd || m_DownloadEnd->IsClaimed())
            return;
        // Taking the flag makes any later end of the cancelled transfer a no-op in EndDownload.
        // Dropping the part file means a resume refetches the whole file.
        m_DownloadEnd->Claim();
        DetachTransfer();
        m_CurrentRequest->Aborted = true;
        DropFile();
    }

    void CASCBaseVerifier::ResumeDownload()
    {
        // Acts only after an abort that left no part file open, as SuspendDownload does.
        if (!m_CurrentRequest->Aborted || m_File)
            return;
        // The dropped attempt's bytes leave the total, since the file is fetched again from its
        // start: with 40 counted, 10 of them from this file, the total returns to 30.
        m_DownloadedBytes -= m_CurrentRequest->ReceivedBytes;
        m_LastSpeedBytes = m_DownloadedBytes;
        m_SpeedClock.start();
        StartCurrentRequest();
    }
}
