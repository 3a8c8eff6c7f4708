// What the player asks of an installed edition: install, repair, abort a repair, uninstall,
// pause and resume.
#include "StandartApplication.h"

#include "DownloadListFile.h"
#include "EscapedText.h"
#include "InstallRemoval.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

namespace Kestavorn::Launcher
{
    bool StandartApplication::Install(QString const& p_Folder, bool p_FolderHasGame)
    {
        EndPass();
        SetSetting(EditionSetting::Installed, true);
        SetSetting(EditionSetting::InstallFolder, p_Folder);
        m_FullVerify = !p_FolderHasGame;
        if (!GetSetting(EditionSetting::ManifestBuilt, false).toBool())
            SetSetting(EditionSetting::ManifestBuilt, true);
        GetInstallationPath();
        if (p_FolderHasGame)
            RemoveDownloadLists(
                { DownloadListFile::BaseListName, DownloadListFile::StreamedListName, DownloadListFile::CASCListName });
        OnInstall();
        OnManifestReceived();
        return true;
    }

    void StandartApplication::Repair()
    {
        if (!IsInstalled())
            return;
        m_FullVerify = true;
        OnManifestReceived();
    }

    void StandartApplication::AbortRepair()
    {
        SuspendDownload();
        GetInstallationPath();
        RemoveDownloadLists(
            { DownloadListFile::CASCListName, DownloadListFile::BaseListName, DownloadListFile::StreamedListName });
        m_FullVerify = false;
        RemoveLocaleSettingFunction(SettingKey(EditionSetting::FullVerifyPending));
        if (!GetSetting(EditionSetting::ManifestBuilt, false).toBool())
            SetSetting(EditionSetting::ManifestBuilt, true);
        OnManifestReceived();
    }

    void StandartApplication::RemoveDownloadLists(std::vector<QLatin1String> const& p_Names)
    {
        // The pass ends first, so that no commit of it rewrites a list after it was removed.
        EndPass();
        QMutexLocker l_Lock(&m_InstallFilesMutex);
        for (QLatin1String const& l_Name : p_Names)
        {
            QString const l_File = ListFilePath(l_Name);
            if (!l_File.isEmpty() && (QFileInfo::exists(l_File) || QFileInfo(l_File).isSymLink()))
                QFile::remove(l_File);
        }
    }

    bool StandartApplication::Uninstall(bool p_DeleteData)
    {
        // A running download stops here, with its lock; its ".part" file is left as it is.
        EndPass();
        if (p_DeleteData)
        {
            std::vector<ApplicationManifestFileEntry> l_Entries = m_Manifest.base_content;
            l_Entries.insert(l_Entries.end(), m_Manifest.streamed_content.begin(), m_Manifest.streamed_content.end());
            std::vector<RemovalFailure> l_Failures;
            {
                QMutexLocker l_Lock(&m_InstallFilesMutex);
                l_Failures = RemoveInstalledFiles(m_InstallPath, l_Entries);
            }
            for (RemovalFailure const& l_Failure : l_Failures)
                ShowMessageBoxFunction(QCoreApplication::translate("StandartApplication", "File %1 error : %2")
                                           .arg(WithControlCharactersEscaped(l_Failure.Path), l_Failure.Error),
                                       false);
        }

        QString const l_Prefix = m_Key + QLatin1Char('.');
        for (QString const& l_Key : GetSettingsAllKeyFunction())
        {
            if (l_Key.contains(l_Prefix, Qt::CaseInsensitive))
                RemoveLocaleSettingFunction(l_Key);
        }

        m_DownloadList.clear();
        m_DownloadIndex = 0;
        OnManifestReceived();
        return true;
    }

    void StandartApplication::SuspendDownload()
    {
        if (IsTransferRunning())
        {
            EndPass();
            UpdateUISetting([](ApplicationUISetting& p_Setting) { p_Setting.Status.State = DownloadPaused; });
            return;
        }
        // Nothing downloads yet: a list still being sized, or waiting for the download lock and
        // for the game to end, goes on by itself.
        if (IsDownloadPending())
            return;
        // The checks go on too (the player may play while the streamed files are checked);
        // the content storage step ends, as it always has.
        if (IsStorageStepRunning())
            EndPass();
        ShowIdleMainView();
    }

    bool StandartApplication::IsStorageStepRunning() const
    {
#ifndef KESTAVORN_EARLIER_FRAMEWORK
        return m_CASCApplication != nullptr;
#else
        return false;
#endif
    }

    void StandartApplication::ResumeDownload()
    {
        // A running pass is left alone.
        if (m_Pass.IsLive())
            return;
        if (!IsDownloadPending())
        {
            ShowIdleMainView();
            return;
        }
        m_Pass = m_Passes.Begin();
        ContinueDownloads();
    }
}
