// Downloads of a pass: the wait for the game and the download lock, the size probes, one file
// at a time into its ".part" file, its verification and commit on the worker thread, retries
// and the end of each list.
#include "StandartApplication.h"

#include "ApplicationAsyncHttpDownloader.h"
#include "DownloadListFile.h"
#include "EscapedText.h"
#include "WriteFault.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QMutexLocker>
#include <QThread>
#include <QTimer>

#include <memory>
#include <optional>

namespace Kestavorn::Launcher
{
    namespace
    {
        /// The wait for the game and the download lock asks again after this long.
        constexpr unsigned long s_WaitPollMs = 100;
        /// Size probes under way at once. Each probe's time limit runs from its start, so
        /// they are not all sent at once to wait in the network manager's queue.
        constexpr quint32 s_ProbesInFlight = 6;

        void Log(QString const& p_Line)
        {
            qWarning().noquote() << p_Line;
        }

        QString DescribeFailure(HTTP_DownloadFileRequest const& p_Request)
        {
            using FailureType = HTTP_DownloadFileRequest::FailureType;
            switch (p_Request.Failure)
            {
                case FailureType::HttpStatus:
                    return QStringLiteral("the server answered ") + QString::number(p_Request.HttpStatus);
                case FailureType::Network:
                    return QStringLiteral("network error ") + QString::number(p_Request.ErrorCode);
                case FailureType::LocalFile:
                    return QStringLiteral("the download could not be written");
                case FailureType::TooManyRestarts:
                    return QStringLiteral("too many interrupted transfers");
                case FailureType::TooSlow:
                    return QStringLiteral("the download was too slow");
                case FailureType::Aborted:
                    return QStringLiteral("aborted");
                case FailureType::None:
                    break;
            }
            return QStringLiteral("incomplete download");
        }

        /// The file is verified and under its final name, whatever became of its mode.
        bool IsInPlace(CommitOutcome p_Outcome)
        {
            return p_Outcome == CommitOutcome::Committed || p_Outcome == CommitOutcome::ModeFailed;
        }
    }

    void StandartApplication::BeginDownloadList(std::vector<ApplicationManifestFileEntry> p_Entries, bool p_Base)
    {
        m_DownloadList = std::move(p_Entries);
        m_IsBaseDownload = p_Base;
        m_DownloadIndex = 0;
        m_SizeReplies = 0;
        m_FinishedBytes = 0;
        m_ListSized = false;
        ContinueDownloads();
    }

    void StandartApplication::ContinueDownloads()
    {
        if (m_IsBaseDownload && !m_HoldsDownloadLock)
            OnManifestReceived_CheckStartDownload();
        else if (!m_ListSized && m_IsBaseDownload)
            OnManifestReceived_StartDownload();
        else if (!m_ListSized)
            StartSizeProbes();
        else if (m_IsBaseDownload)
            ProcessContentDownload();
        else
            StartStreamedContentDownload();
    }

    void StandartApplication::OnManifestReceived_CheckStartDownload()
    {
        WaitForDownloadSlot();
    }

    void StandartApplication::OnManifestReceived_StartDownload()
    {
        StartSizeProbes();
    }

    void StandartApplication::ProcessContentDownload()
    {
        StartDownloads(QCoreApplication::translate("StandartApplication", "Downloading base files..."));
    }

    void StandartApplication::StartStreamedContentDownload()
    {
        if (!m_HoldsDownloadLock)
        {
            StartStreamedContentDownload_CheckStartDownload();
            return;
        }
        StartDownloads(QCoreApplication::translate("StandartApplication", "Downloading streammed files..."));
    }

    void StandartApplication::StartStreamedContentDownload_CheckStartDownload()
    {
        WaitForDownloadSlot();
    }

    // The wait. The game is looked for on the worker thread (reading the process table takes
    // a while); the lock is taken on the GUI thread, which alone knows whether the pass is
    // still live, so that no ended pass ever holds it.

    void StandartApplication::WaitForDownloadSlot()
    {
        UpdateUISetting([](ApplicationUISetting& p_Setting) {
            p_Setting.Status.Percent = 100;
            p_Setting.Status.State = WaitingForOtherUpdate;
            p_Setting.Status.InfoText = QStringLiteral("");
        });
        AskWhetherGameRuns(false);
    }

    void StandartApplication::AskWhetherGameRuns(bool p_AfterPause)
    {
        PassToken const l_Pass = m_Pass;
        QString const l_Folder = m_InstallPath;
        EnqueueAsync(l_Pass.Guard([this, l_Pass, l_Folder, p_AfterPause] {
            if (p_AfterPause)
                QThread::msleep(s_WaitPollMs);
            if (!l_Pass.IsLive())
                return;
            bool const l_Running = GameRunsIn(l_Folder, nullptr);
            EnqueueSync(l_Pass.Guard([this, l_Running] { OnDownloadSlotAnswer(l_Running); }));
        }));
    }

    void StandartApplication::OnDownloadSlotAnswer(bool p_GameRunning)
    {
        if (!p_GameRunning && TakeDownloadLock())
        {
            // The speed of an earlier pass, or of this one before a pause, says nothing of the
            // downloads that start now: none is shown until they write.
            UpdateUISetting([](ApplicationUISetting& p_Setting) { p_Setting.Status.ClearDownloadRate(); });
            ContinueDownloads();
            return;
        }
        UpdateUISetting([p_GameRunning](ApplicationUISetting& p_Setting) {
            p_Setting.Status.State = p_GameRunning ? GameRunning : WaitingForOtherUpdate;
        });
        AskWhetherGameRuns(true);
    }

    // Size probes: one per entry still to download, each started by its own sync task, a few
    // under way at once. Only their count matters; a failed or silent probe counts as answered
    // with 0 bytes.

    void StandartApplication::StartSizeProbes()
    {
        quint64 const l_Finished = m_FinishedBytes;
        UpdateUISetting([l_Finished](ApplicationUISetting& p_Setting) {
            p_Setting.Status.Percent = 100;
            p_Setting.Status.IsBusy = true;
            p_Setting.Status.DownloadedBytes = l_Finished;
            p_Setting.Status.TotalBytes = l_Finished;
            p_Setting.Status.State = FetchingInformation;
            p_Setting.Status.InfoText = QCoreApplication::translate("StandartApplication", "Requesting files size...");
        });
        m_SizeReplies = 0;
        m_NextProbe = m_DownloadIndex;
        for (quint32 l_Probe = 0; l_Probe < s_ProbesInFlight; ++l_Probe)
            QueueNextSizeProbe();
    }

    void StandartApplication::QueueNextSizeProbe()
    {
        if (m_NextProbe >= m_DownloadList.size())
            return;
        quint32 const l_Index = m_NextProbe++;
        EnqueueSync(m_Pass.Guard([this, l_Index] { ProbeSize(l_Index); }));
    }

    void StandartApplication::ProbeSize(quint32 p_Index)
    {
        ApplicationManifestFileEntry const& l_Entry = m_DownloadList[p_Index];
        m_BaseUrl = DrawBaseUrlFor(l_Entry);
        QString const l_Url = m_BaseUrl + m_Key + QLatin1Char('/') + l_Entry.location;
        Log(m_Name + QStringLiteral(" Fetch file ") + l_Entry.location + QLatin1Char(' ') + l_Url);

        PassToken const l_Pass = m_Pass;
        auto const l_Answered = std::make_shared<OnceFlag>();
        auto const l_Answer = [this, l_Pass, l_Answered, p_Index](std::optional<quint64> p_Size) {
            if (l_Answered->Claim() && l_Pass.IsLive())
                OnSizeAnswer(p_Index, p_Size);
        };
        GetRemoteFileSize(l_Url, [l_Answer](QString, std::optional<quint64> p_Size) { l_Answer(p_Size); });
        QTimer::singleShot(m_SizeProbeTimeoutMs, this, [l_Answer] { l_Answer(std::nullopt); });
    }

    void StandartApplication::OnSizeAnswer(quint32 p_Index, std::optional<quint64> p_Size)
    {
        ApplicationManifestFileEntry const& l_Entry = m_DownloadList[p_Index];
        Log(m_Name + QStringLiteral(" Fetched file ") + l_Entry.location);
        if (!p_Size)
        {
            Log(QStringLiteral("StandartApplication::OnSizeAnswer no size for ") + l_Entry.location);
            ++m_FileFailures[l_Entry.path];
        }
        quint64 const l_Size = p_Size.value_or(0);
        UpdateUISetting([l_Size](ApplicationUISetting& p_Setting) { p_Setting.Status.TotalBytes += l_Size; });

        ++m_SizeReplies;
        QueueNextSizeProbe();
        if (m_SizeReplies < m_DownloadList.size() - m_DownloadIndex)
            return;
        m_ListSized = true;
        EnqueueSync(m_Pass.Guard([this] { ContinueDownloads(); }));
    }

    // Transfers: strictly one file at a time, each started from the completion of the one
    // before (or from a retry's back-off).

    void StandartApplication::StartDownloads(QString const& p_InfoText)
    {
        // The byte counter keeps its value (the size probes set it when a list starts): after
        // a pause it holds the bytes of the entry's ".part" file too, which the transfer goes
        // on from, and the bar must not fall back to the finished files until a byte comes.
        UpdateUISetting([&](ApplicationUISetting& p_Setting) {
            p_Setting.Status.State = Downloading;
            p_Setting.Status.InfoText = p_InfoText;
            p_Setting.Status.IsBusy = true;
            p_Setting.Status.Percent = PercentOf(p_Setting.Status.DownloadedBytes, p_Setting.Status.TotalBytes);
        });
        m_DownloadSpeed.Start();
        StartEntryDownload();
    }

    void StandartApplication::StartEntryDownload()
    {
        auto const l_Found = m_FileFailures.find(m_DownloadList[m_DownloadIndex].path);
        quint32 const l_Failures = l_Found == m_FileFailures.end() ? 0 : l_Found->second;
        std::function<void()> const l_Send = m_Pass.Guard([this] { SendEntryDownload(); });
        if (l_Failures == 0)
        {
            EnqueueSync(l_Send);
            return;
        }
        // A host that fails is not asked again at once; the wait grows with each failure.
        QTimer::singleShot(static_cast<int>(l_Failures) * m_RetryDelayMs, this, l_Send);
    }

    void StandartApplication::SendEntryDownload()
    {
        ApplicationManifestFileEntry const& l_Entry = m_DownloadList[m_DownloadIndex];
        std::optional<QString> const l_File = InstallFilePath(l_Entry);
        WriteFault l_Fault = WriteFault::RefusedPath;
        if (l_File)
        {
            QMutexLocker l_Lock(&m_InstallFilesMutex);
            l_Fault = ClearDownloadNames(*l_File);
        }
        if (l_Fault != WriteFault::None)
        {
            FailPass(l_Entry, m_IsBaseDownload, l_Fault);
            return;
        }
        m_BaseUrl = DrawBaseUrlFor(l_Entry);
        Log(QStringLiteral("Selected CDN ") + m_Name + QLatin1Char(' ') + m_BaseUrl);
        m_CurrentRequest = DownloadFile(m_BaseUrl + m_Key + QLatin1Char('/') + l_Entry.location,
                                        *l_File + DownloadPartSuffix, true, WriteRoot{ m_InstallPath, FolderOwner::Player },
                                        DownloadDigest::Md5, m_DownloadSpeed.Tally());
    }

    void StandartApplication::App_OnHTTPDownloadProgressUpdate(HTTP_DownloadFileRequest* p_Request)
    {
        if (!p_Request || p_Request != m_CurrentRequest)
            return;
        quint64 const l_Done = m_FinishedBytes + p_Request->OnDiskBytes;
        UpdateUISetting([l_Done](ApplicationUISetting& p_Setting) {
            p_Setting.Status.DownloadedBytes = l_Done;
            p_Setting.Status.Percent = PercentOf(l_Done, p_Setting.Status.TotalBytes);
        });
    }

    void StandartApplication::App_OnHTTPDownloadProgressComplete(HTTP_DownloadFileRequest* p_Request)
    {
        // The download of an ended pass (paused, aborted, replaced, uninstalled) ends into
        // nothing: EndPass forgot it before stopping it.
        if (!p_Request || p_Request != m_CurrentRequest)
            return;
        m_CurrentRequest = nullptr;
        quint64 const l_Bytes = p_Request->OnDiskBytes;
        if (p_Request->Succeeded)
            CommitEntry(WrittenBytes{ p_Request->Md5, l_Bytes, p_Request->WrittenFile });
        else
            OnDownloadFailed(*p_Request);
    }

    void StandartApplication::OnDownloadFailed(HTTP_DownloadFileRequest const& p_Request)
    {
        using FailureType = HTTP_DownloadFileRequest::FailureType;
        ApplicationManifestFileEntry const& l_Entry = m_DownloadList[m_DownloadIndex];
        QString const l_Detail = DescribeFailure(p_Request);
        WriteFault const l_Fault =
            p_Request.Failure == FailureType::LocalFile ? DownloadFaultOf(p_Request.LocalError) : WriteFault::None;
        if (l_Fault != WriteFault::None)
        {
            FailEntryAtOnce(l_Fault, l_Detail);
            return;
        }
        // A host below the low-speed floor holds a file a minute or more: another host is drawn
        // once, and a second such end is the pass's.
        if (p_Request.Failure == FailureType::TooSlow && ++m_SlowHostEnds[l_Entry.path] > MaxSlowHostEndsPerFile)
        {
            DiscardPartFile(l_Entry);
            GiveUpEntry(l_Entry, l_Detail);
            return;
        }
        OnEntryFailed(QStringLiteral("(HTTP)"), l_Detail, p_Request.OnDiskBytes);
    }

    void StandartApplication::GiveUpEntry(ApplicationManifestFileEntry const& p_Entry, QString const& p_Detail)
    {
        Log(QStringLiteral("(ToManyRetry) Download aborded for ") + p_Entry.location + QStringLiteral(": ") + p_Detail);
        FailPass(p_Entry, m_IsBaseDownload);
    }

    void StandartApplication::FailEntryAtOnce(WriteFault p_Fault, QString const& p_Detail)
    {
        ApplicationManifestFileEntry const l_Entry = m_DownloadList[m_DownloadIndex];
        Log(QStringLiteral("StandartApplication: ") + l_Entry.path + QStringLiteral(" cannot be put in place: ")
            + p_Detail);
        DiscardPartFile(l_Entry);
        FailPass(l_Entry, m_IsBaseDownload, p_Fault);
    }

    void StandartApplication::CommitEntry(WrittenBytes const& p_Written)
    {
        PassToken const l_Pass = m_Pass;
        ApplicationManifestFileEntry const l_Entry = m_DownloadList[m_DownloadIndex];
        QString const l_Folder = m_InstallPath;
        QString const l_List =
            ListFilePath(m_IsBaseDownload ? DownloadListFile::BaseListName : DownloadListFile::StreamedListName);
        KeepGoingPredicate const l_KeepGoing = KeepGoingFor(l_Pass);

        // Flushing (or hashing, when the download could not) a large file takes a while: not on
        // the GUI thread.
        EnqueueAsync(l_Pass.Guard([this, l_Pass, l_Entry, l_Folder, l_List, l_KeepGoing, p_Written] {
            CommitResult l_Result;
            {
                QMutexLocker l_Lock(&m_InstallFilesMutex);
                if (!l_Pass.IsLive())
                    return;
                l_Result = CommitDownloadedFile({ l_Folder, FolderOwner::Player }, l_Entry, l_KeepGoing, p_Written);
                // A line leaves its list only once its file is verified in place.
                if (IsInPlace(l_Result.Outcome) && !l_List.isEmpty())
                    m_ListRemovals.Remove(l_List, l_Entry.path);
            }
            quint64 const l_Bytes = p_Written.Size;
            EnqueueSync(l_Pass.Guard([this, l_Result, l_Bytes] { OnEntryCommitted(l_Result, l_Bytes); }));
        }));
    }

    void StandartApplication::OnEntryCommitted(CommitResult const& p_Result, quint64 p_Bytes)
    {
        switch (p_Result.Outcome)
        {
            case CommitOutcome::Committed:
                break;
            case CommitOutcome::ModeFailed:
                // In place; the next pass's FixPermissions tries the mode again.
                Log(QStringLiteral("StandartApplication::OnEntryCommitted ") + p_Result.Detail);
                break;
            case CommitOutcome::Interrupted:
                // The launcher is closing; the ".part" file stays for the next start.
                EndPass();
                return;
            case CommitOutcome::PathRefused:
                Log(QStringLiteral("StandartApplication::OnEntryCommitted ") + p_Result.Detail);
                FailPass(m_DownloadList[m_DownloadIndex], m_IsBaseDownload, WriteFault::RefusedPath);
                return;
            case CommitOutcome::Md5Mismatch:
                OnEntryFailed(QStringLiteral("(MD5)"), p_Result.Detail, p_Bytes);
                return;
            case CommitOutcome::RenameFailed:
            case CommitOutcome::Unreadable:
            case CommitOutcome::FlushFailed:
                if (WriteFault const l_Fault = WriteFaultOf(p_Result.SystemError); l_Fault != WriteFault::None)
                    FailEntryAtOnce(l_Fault, p_Result.Detail);
                else
                    OnEntryFailed(p_Result.Outcome == CommitOutcome::RenameFailed ? QStringLiteral("(RENAME)")
                                                                                   : QStringLiteral("(IO)"),
                                  p_Result.Detail, p_Bytes);
                return;
        }
        OnEntryDone(p_Bytes);
    }

    void StandartApplication::OnEntryFailed(QString const& p_Reason, QString const& p_Detail, quint64 p_Bytes)
    {
        // A copy: the re-queue below may move the list's storage.
        ApplicationManifestFileEntry const l_Entry = m_DownloadList[m_DownloadIndex];
        DiscardPartFile(l_Entry);
        quint32 const l_Failures = ++m_FileFailures[l_Entry.path];
        if (l_Failures > MaxRetriesPerFile)
        {
            GiveUpEntry(l_Entry, p_Detail);
            return;
        }

        Log(p_Reason + QStringLiteral(" Download restarted for ") + l_Entry.location + QStringLiteral(": ") + p_Detail);
#ifndef KESTAVORN_EARLIER_FRAMEWORK
        ++m_RetryCount;
#endif
        m_DownloadList.push_back(l_Entry);
        // The bytes of the failed attempt count as done and as still to do, so that the bar
        // neither goes back nor passes its end.
        UpdateUISetting([p_Bytes](ApplicationUISetting& p_Setting) { p_Setting.Status.TotalBytes += p_Bytes; });
        OnEntryDone(p_Bytes);
    }

    void StandartApplication::OnEntryDone(quint64 p_Bytes)
    {
        m_FinishedBytes += p_Bytes;
        quint64 const l_Finished = m_FinishedBytes;
        UpdateUISetting([l_Finished](ApplicationUISetting& p_Setting) {
            p_Setting.Status.DownloadedBytes = l_Finished;
            p_Setting.Status.Percent = PercentOf(l_Finished, p_Setting.Status.TotalBytes);
        });
        ++m_DownloadIndex;
        if (IsDownloadPending())
            StartEntryDownload();
        else
            FinishDownloadList();
    }

    void StandartApplication::FinishDownloadList()
    {
        m_DownloadSpeed.Stop();
        // The next step, or the next pass, reads the lists as the disk has them.
        SaveListRemovals();
        if (m_IsBaseDownload)
        {
            // The lock stays held from the base files to the streamed ones.
            ProcessStreamedContentDownload();
            return;
        }
        ReleaseDownloadLock();
        UpdateUISetting([](ApplicationUISetting& p_Setting) {
            p_Setting.View = Main;
            p_Setting.Status.IsPlayDisabled = false;
            p_Setting.Status.IsBusy = false;
            p_Setting.Status.InfoText = QStringLiteral("");
        });
        EnqueueSync(m_Pass.Guard([this] { AfterProcessStreamedContentDownload(); }));
    }

    void StandartApplication::FailPass(ApplicationManifestFileEntry const& p_Entry, bool p_BaseFile, WriteFault p_Fault)
    {
        // Nothing stays pending: the list files keep the failed entries' lines, and the next
        // pass (a repair, the next start) takes them up again.
        EndPass();
        m_DownloadList.clear();
        m_DownloadIndex = 0;

        QString const l_Path = WithControlCharactersEscaped(p_Entry.path);
        QString l_Info;
        QString l_Message;
        if (p_Fault == WriteFault::None)
        {
            l_Info = QCoreApplication::translate("StandartApplication", "Le fichier %1 n'a pas pu être téléchargé.")
                         .arg(l_Path);
            l_Message = QCoreApplication::translate("StandartApplication",
                                                    "%1 : le fichier %2 n'a pas pu être téléchargé. "
                                                    "Réessayez plus tard ou réparez le jeu.")
                            .arg(m_Name, l_Path);
        }
        else
        {
            // Said as what it is: waiting or repairing would meet the same wall.
            QString const l_Cause = WriteFaultText(p_Fault, l_Path);
            l_Info = QCoreApplication::translate("StandartApplication", "Le fichier %1 n'a pas pu être installé : %2.")
                         .arg(l_Path, l_Cause);
            l_Message = QCoreApplication::translate("StandartApplication",
                                                    "%1 : le fichier %2 n'a pas pu être installé : %3.")
                            .arg(m_Name, l_Path, l_Cause);
        }
        UpdateUISetting([&](ApplicationUISetting& p_Setting) {
            p_Setting.View = Main;
            p_Setting.Status.IsBusy = false;
            p_Setting.Status.IsPlayDisabled = p_BaseFile;
            p_Setting.Status.InfoText = l_Info;
        });
        ShowMessageBoxFunction(l_Message, false);
    }

    void StandartApplication::DiscardPartFile(ApplicationManifestFileEntry const& p_Entry)
    {
        std::optional<QString> const l_File = InstallFilePath(p_Entry);
        if (!l_File)
            return;
        // The next attempt starts from the first byte.
        QMutexLocker l_Lock(&m_InstallFilesMutex);
        QFile::remove(*l_File + DownloadPartSuffix);
    }

    QString StandartApplication::DrawBaseUrlFor(ApplicationManifestFileEntry const& p_Entry) const
    {
        if (p_Entry.flags & ManifestFlags::FromUpdateHost)
            return UpdateRoot();
        return DrawContentBaseUrl();
    }
}
