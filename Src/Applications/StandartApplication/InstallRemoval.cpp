#include "InstallRemoval.h"

#include "InstallPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace Kestavorn::Launcher
{
    namespace
    {
        /// A folder itself, not a link to one.
        bool IsRealFolder(QString const& p_Path)
        {
            struct stat l_Status;
            return ::lstat(QFile::encodeName(p_Path).constData(), &l_Status) == 0 && S_ISDIR(l_Status.st_mode);
        }

        /// Whether p_Folder lies strictly inside p_Root by its path and is a real folder at its
        /// own name. The player's links on the way are followed; a link itself is never a
        /// folder to remove, so a linked folder and the folder it leads to stay.
        bool IsRemovableFolder(QString const& p_Root, QString const& p_Folder)
        {
            QString const l_Prefix = p_Root.endsWith(QLatin1Char('/')) ? p_Root : p_Root + QLatin1Char('/');
            return p_Folder.size() > l_Prefix.size() && p_Folder.startsWith(l_Prefix) && IsRealFolder(p_Folder);
        }

        /// Removes a real folder and everything below it; links inside are removed as links.
        void RemoveTree(QString const& p_Folder)
        {
            QDir const l_Folder(p_Folder);
            for (QFileInfo const& l_Entry :
                 l_Folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            {
                if (l_Entry.isDir() && !l_Entry.isSymLink())
                    RemoveTree(l_Entry.absoluteFilePath());
                else
                    QFile::remove(l_Entry.absoluteFilePath());
            }
            QDir().rmdir(p_Folder);
        }

        void RemoveFolderIfEmptied(QString const& p_Root, QString const& p_Folder)
        {
            if (!IsRemovableFolder(p_Root, p_Folder))
                return;
            // Without QDir::Hidden: hidden entries do not keep a folder.
            if (!QDir(p_Folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).isEmpty())
                return;
            RemoveTree(p_Folder);
        }
    }

    std::vector<RemovalFailure> RemoveInstalledFiles(QString const& p_InstallFolder,
                                                     std::vector<ApplicationManifestFileEntry> const& p_Entries)
    {
        std::vector<RemovalFailure> l_Failures;
        if (p_InstallFolder.isEmpty())
            return l_Failures;
        QString const l_Root = QDir::cleanPath(QFileInfo(p_InstallFolder).absoluteFilePath());
        for (ApplicationManifestFileEntry const& l_Entry : p_Entries)
        {
            std::optional<QString> const l_Path = ResolveInstallPath(p_InstallFolder, l_Entry.path);
            if (!l_Path)
                continue;
            QFileInfo const l_Info(*l_Path);
            if (!l_Info.exists() && !l_Info.isSymLink())
                continue;

            QFile l_File(*l_Path);
            if (!l_File.remove())
                l_Failures.push_back({ *l_Path, l_File.errorString() });
            RemoveFolderIfEmptied(l_Root, l_Info.path());
        }
        return l_Failures;
    }
}
