/*
 * Deletes the client's Cache folder inside an install folder without following symbolic links.
 * RemoveClientCache first refuses an empty folder, or one that resolves to the launcher's current
 * or working folder. It then finds "Cache" in any letter case through ResolveCaseInsensitivePath
 * and hands it to RemoveWithoutFollowingLinks, which deletes the tree depth-first.
 */
#include "ClientCache.h"

#include "CaseInsensitivePath.h"
#include "Platform.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace Kestavorn::Launcher
{
    namespace
    {
        QString const s_CacheFolder = QStringLiteral("Cache");

        bool IsSameFolder(QString const& p_Folder, QString const& p_Other)
        {
            // Canonical paths resolve links and relative parts; a folder that does not exist gives
            // an empty path and is never taken as the same as another.
            QString const l_Real = QFileInfo(p_Folder).canonicalFilePath();
            return !l_Real.isEmpty() && l_Real == QFileInfo(p_Other).canonicalFilePath();
        }

        bool IsLauncherFolder(QString const& p_Folder)
        {
            return IsSameFolder(p_Folder, QDir::currentPath()) || IsSameFolder(p_Folder, Platform::WorkingFolder());
        }

        /// Removes a file, a link or a folder tree; links are removed as links, never entered.
        bool RemoveWithoutFollowingLinks(QString const& p_Path)
        {
            QFileInfo const l_Info(p_Path);
            // A link, even one to a folder, and every non-folder are removed as a single entry, so
            // the walk never enters what a link leads to.
            if (l_Info.isSymLink() || !l_Info.isDir())
                return QFile::remove(p_Path);

            bool l_Removed = true;
            QDirIterator l_Entries(p_Path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            while (l_Entries.hasNext())
                l_Removed = RemoveWithoutFollowingLinks(l_Entries.next()) && l_Removed;
            return l_Removed && QDir().rmdir(p_Path);
        }
    }

    CacheRemoval RemoveClientCache(QString const& p_InstallFolder)
    {
        if (p_InstallFolder.isEmpty() || IsLauncherFolder(p_InstallFolder))
            return CacheRemoval::RefusedFolder;

        // A link named like the cache folder, wherever it leads, is removed as a link.
        std::optional<QString> const l_Cache = ResolveCaseInsensitivePath(p_InstallFolder, s_CacheFolder);
        if (!l_Cache)
            return CacheRemoval::Absent;

        QFileInfo const l_Info(*l_Cache);
        // A dangling link does not exist as a target but does exist as a link, so it is removed
        // rather than reported absent.
        if (!l_Info.exists() && !l_Info.isSymLink())
            return CacheRemoval::Absent;
        return RemoveWithoutFollowingLinks(*l_Cache) ? CacheRemoval::Removed : CacheRemoval::Failed;
    }
}
