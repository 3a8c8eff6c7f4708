#pragma once

#include "FileHash.h"

#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace Kestavorn::Launcher
{
    /// Whose folder a path leads into, which decides what the links found there may do.
    enum class FolderOwner
    {
        /// The player's: an install folder. The links that already exist there (the folder
        /// itself, folders in it, a file) are the player's own, a game or its data moved to
        /// another disk, and are followed; a path is judged by its text alone.
        Player,
        /// The launcher's own (its working folder, the self-update's staging, its caches): no
        /// link on the way may lead out of the folder.
        Launcher
    };

    /// The folder below which a file is written, and whose it is.
    struct WriteRoot
    {
        QString Folder;
        FolderOwner Owner = FolderOwner::Launcher;
    };

    /// The one gate for every file operation on a path that a build manifest names: the path
    /// must be relative, free of ".." segments and of NULs, and lead strictly inside the
    /// folder by its text. In a folder of the launcher's own, it must still lead inside once
    /// the symbolic links that already exist on the way are followed. Answers the absolute
    /// path of the file, or none when the path is refused (or no folder is given).
    std::optional<QString> ResolveFolderPath(QString const& p_Folder, QString const& p_Path, FolderOwner p_Owner);

    /// ResolveFolderPath in the player's install folder.
    std::optional<QString> ResolveInstallPath(QString const& p_InstallFolder, QString const& p_ManifestPath);

    /// A manifest path opened for reading by InstallPathResolver::OpenForReading.
    struct InstallFileOpening
    {
        /// The absolute path, as Resolve answers it; none when the path is refused.
        std::optional<QString> Path;
        /// Set whenever Path is; not open when the file is missing or cannot be opened.
        std::unique_ptr<ReadOnlyFile> File;
    };

    /// ResolveFolderPath for many paths of one folder, as a file check over tens of thousands
    /// of files needs. In a folder of the launcher's own, a folder found to be a real folder
    /// (no link) is not examined again for the resolver's lifetime, so each path costs one
    /// lstat of its last part. Keep one only for one pass over the files; one thread at a time.
    class InstallPathResolver
    {
    public:
        InstallPathResolver(QString const& p_Folder, FolderOwner p_Owner);
        ~InstallPathResolver();
        InstallPathResolver(InstallPathResolver const&) = delete;
        InstallPathResolver& operator=(InstallPathResolver const&) = delete;

        std::optional<QString> Resolve(QString const& p_ManifestPath);

        /// Resolve and open in one, for reading: the same paths are refused, and a link is
        /// followed only where Resolve accepts it. A file costs one open(2), relative to its
        /// opened folder (kept for the next file of the same folder); in a folder of the
        /// launcher's own, a link met there costs the full resolution.
        InstallFileOpening OpenForReading(QString const& p_ManifestPath);

    private:
        /// The clean absolute path, when the manifest path passes the rules that need no file
        /// system: relative, no "..", strictly inside the folder.
        std::optional<QString> CheckedPath(QString const& p_ManifestPath) const;
        /// A descriptor of p_Folder, kept for the next file of the same folder; -1 when it
        /// cannot be opened. p_Follow: whether p_Folder itself may be a link.
        int OpenFolder(QString const& p_Folder, bool p_Follow);
        InstallFileOpening OpenInPlayersFolder(QString const& p_Path);
        InstallFileOpening OpenInLaunchersFolder(QString const& p_ManifestPath, QString const& p_Path);

        QString m_Folder; ///< absolute and clean; empty when no folder was given
        FolderOwner m_Owner;
        QSet<QString> m_PlainFolders;
        QString m_OpenFolderPath;
        int m_OpenFolder = -1;
    };
}
