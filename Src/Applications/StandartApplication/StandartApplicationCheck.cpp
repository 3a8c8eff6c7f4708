// The start of every manifest pass and the checks of the installed files against the
// manifest, which run on the edition's worker thread.
#include "StandartApplication.h"

#include "DownloadListFile.h"
#include "InstallPath.h"

#include <QDir>
#include <QMutexLocker>

#include <atomic>
#include <memory>

namespace Kestavorn::Launcher
{
    namespace
    {
        using Entries = std::vector<ApplicationManifestFileEntry>;

        /// How far a check on the worker thread is, for the GUI thread: at most one update
        /// waits in the sync queue at a time, and it shows the latest count when it runs.
        struct CheckProgress
        {
            // The worker thread stores Done and Total before it tests Posted, so an update already
            // waiting in the sync queue shows these newer counts when it runs.
            std::atomic<quint64> Done{ 0 };
            std::atomic<quint64> Total{ 0 };
            std::atomic<bool> Posted{ false };
        };

        // Adds "/" only when it is missing, so "C:/Games" and "C:/Games/" compare equal once both
        // pass through here.
        QString WithTrailingSlash(QString p_Folder)
        {
            if (!p_Folder.endsWith(QLatin1Char('/')))
                p_Folder += QLatin1Char('/');
            return p_Folder;
        }
    }

    void StandartApplication::OnManifestReceived()
    {
        // Ending the previous pass comes first, so nothing queued for it acts on the settings and
        // lists this pass reads.
        BeginPass();
        bool const l_Installed = IsInstalled();

        QString l_Folder = WithTrailingSlash(GetInstallationPath());
        // When the recorded folder is the launcher's own working folder, the game moves to a
        // subfolder named after the edition: with name Foo, "C:/L/" becomes "C:/L/Foo/". That
        // folder's contents are unknown, so a full verification is forced.
        if (l_Installed && l_Folder == WithTrailingSlash(QDir::currentPath()))
        {
            // The game must not fill the launcher's own folder.
            l_Folder += m_Name + QLatin1Char('/');
            SetSetting(EditionSetting::InstallFolder, l_Folder);
            m_FullVerify = true;
            m_InstallPath = l_Folder;
        }

        if (l_Installed)
        {
            quint64 const l_Entries = m_Manifest.base_content.size();
            QString const l_Version = m_Manifest.build_str;
            UpdateUISetting([&](ApplicationUISetting& p_Setting) {
                p_Setting.View = Main;
                p_Setting.Status.IsPlayDisabled = true;
                p_Setting.Status.Version = l_Version;
                p_Setting.Status.DownloadedBytes = 0;
                // While the view shows Analysing, TotalBytes holds the count of base entries, not
                // bytes; ShowCheckProgress later overwrites it with the check's own counts.
                p_Setting.Status.TotalBytes = l_Entries;
                p_Setting.Status.Percent = 0;
                p_Setting.Status.IsBusy = true;
                p_Setting.Status.State = Analysing;
                p_Setting.Status.InfoText = QStringLiteral("");
            });
            // The pending flag is stored before the check starts, so a full verification cut short
            // is redone on the next start. OnFileCheckDone removes it only once both lists are
            // written.
            if (m_FullVerify)
                SetSetting(EditionSetting::FullVerifyPending, true);
            StartFileCheck(true);
        }
        else
        {
            // An edition that is not installed has nothing to check, so the pass ends at once.
            EndPass();
            UpdateUISetting([](ApplicationUISetting& p_Setting) {
                p_Setting.View = InstallOrLocate;
                p_Setting.Status.IsBusy = false;
            });
            SetSetting(EditionSetting::ManifestBuilt, false);
        }

        // Both branches reach these calls right after the check was queued, so they run without
        // waiting for it.
        FixPermissions();
        AfterOnManifestReceived();
    }

    void StandartApplication::ProcessStreamedContentDownload()
    {
        // The base files are complete here, so the play button is enabled and the base stage shows
        // 100 percent. The check of the streamed files starts with an empty list.
        m_IsBaseDownload = false;
        m_DownloadList.clear();
        m_DownloadIndex = 0;
        quint64 const l_Entries = m_Manifest.streamed_content.size();
        UpdateUISetting([l_Entries](ApplicationUISetting& p_Setting) {
            p_Setting.Status.IsPlayDisabled = false;
            p_Setting.Status.Percent = 100;
            p_Setting.Status.IsBusy = true;
            p_Setting.Status.DownloadedBytes = 0;
            p_Setting.Status.TotalBytes = l_Entries;
            p_Setting.Status.State = Analysing;
        });
        StartFileCheck(false);
    }

    void StandartApplication::StartFileCheck(bool p_Base)
    {
        // The token is copied so that every closure below belongs to this pass. Guard drops each
        // of them once the pass has ended.
        PassToken const l_Pass = m_Pass;
        // The entries are copied into a shared block, so the worker thread reads its own copy even
        // if m_Manifest changes on the GUI thread.
        auto const l_Entries =
            std::make_shared<Entries const>(p_Base ? m_Manifest.base_content : m_Manifest.streamed_content);
        FileCheckInput l_Input;
        l_Input.InstallFolder = m_InstallPath;
        l_Input.Locale = GetAppLocale();
        l_Input.FullVerify = m_FullVerify;
        l_Input.KeepGoing = KeepGoingFor(l_Pass);
        auto const l_Progress = std::make_shared<CheckProgress>();
        l_Input.Progress = [this, l_Pass, l_Progress](std::size_t p_Done, std::size_t p_Total) {
            l_Progress->Done = p_Done;
            l_Progress->Total = p_Total;
            // Only the first call after an update has run queues a new one. If 500 progress calls
            // arrive before the GUI thread runs, one update is queued and shows the last counts.
            if (l_Progress->Posted.exchange(true))
                return;
            EnqueueSync(l_Pass.Guard([this, l_Progress] {
                // Posted is cleared before the counts are read. A count stored after this point
                // therefore queues a further update instead of being lost.
                l_Progress->Posted = false;
                ShowCheckProgress(l_Progress->Done, l_Progress->Total);
            }));
        };
        QString const l_List =
            ListFilePath(p_Base ? DownloadListFile::BaseListName : DownloadListFile::StreamedListName);

        EnqueueAsync(l_Pass.Guard([this, l_Pass, p_Base, l_Entries, l_Input, l_List]() mutable {
            // A quick check starts from the lines of the previous list; a missing or unreadable
            // list counts as empty. A full verification ignores the list.
            if (!l_Input.FullVerify && !l_List.isEmpty())
                l_Input.ListLines = DownloadListFile(l_List).Read().value_or(QStringList());
            FileCheckResult const l_Result =
                p_Base ? CheckBaseFiles(*l_Entries, l_Input) : CheckStreamedFiles(*l_Entries, l_Input);
            // The list is rewritten only when the check produced lines, the install folder accepts
            // the list's path, and the pass is still live.
            bool const l_ListWritten =
                l_Result.ListLines && !l_List.isEmpty() && WriteListOfPass(l_Pass, l_List, *l_Result.ListLines);
            EnqueueSync(l_Pass.Guard(
                [this, p_Base, l_Result, l_ListWritten] { OnFileCheckDone(p_Base, l_Result, l_ListWritten); }));
        }));
    }

    void StandartApplication::OnFileCheckDone(bool p_Base, FileCheckResult const& p_Result, bool p_ListWritten)
    {
        // A manifest that names a path the install folder refuses cannot be installed as it is.
        if (p_Result.Refused)
        {
            // A refused path is reported before completeness is looked at, and it names the entry
            // and whether it is a base file.
            FailPass(*p_Result.Refused, p_Base, WriteFault::RefusedPath);
            return;
        }
        // Cut short because the launcher is closing: what was found is not the whole story,
        // and nothing of it is acted on.
        if (!p_Result.Completed)
        {
            EndPass();
            return;
        }

        if (p_Base)
        {
            // The streamed stage needs this flag to tell whether both lists carry the full
            // verification's verdict.
            m_BaseListWritten = p_ListWritten;
            // With no base file to fetch, the same pass goes straight on to check the streamed
            // files.
            if (p_Result.ToFetch.empty())
                ProcessStreamedContentDownload();
            else
                BeginDownloadList(p_Result.ToFetch, true);
            return;
        }

        // Both lists now carry the verdict of the full verification: quick passes can go on
        // from them.
        if (m_FullVerify && m_BaseListWritten && p_ListWritten)
            RemoveLocaleSettingFunction(SettingKey(EditionSetting::FullVerifyPending));
        if (p_Result.ToFetch.empty())
            FinishDownloadList();
        else
            BeginDownloadList(p_Result.ToFetch, false);
    }

    void StandartApplication::ShowCheckProgress(quint64 p_Done, quint64 p_Total)
    {
        UpdateUISetting([p_Done, p_Total](ApplicationUISetting& p_Setting) {
            p_Setting.Status.DownloadedBytes = p_Done;
            p_Setting.Status.TotalBytes = p_Total;
            // PercentOf counts a total of 0 as 1, so an empty check shows 0 percent rather than
            // dividing by zero.
            p_Setting.Status.Percent = PercentOf(p_Done, p_Total);
        });
    }

    QString StandartApplication::ListFilePath(QLatin1String p_Name) const
    {
        // An empty path means the folder refused the name; StartFileCheck then neither reads nor
        // writes a list.
        return ResolveInstallPath(m_InstallPath, p_Name).value_or(QString());
    }

    bool StandartApplication::WriteListOfPass(PassToken const& p_Pass, QString const& p_File,
                                              QStringList const& p_Lines)
    {
        // The mutex is held across both the liveness test and the write, so the GUI thread cannot
        // drop the lists or end the pass between the two.
        QMutexLocker l_Lock(&m_InstallFilesMutex);
        return p_Pass.IsLive() && DownloadListFile(p_File).Write(p_Lines);
    }
}
