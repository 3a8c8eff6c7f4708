#pragma once

#include "FileHash.h"

#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace Kestavorn::Launcher
{
    /// The one gate for every file operation on a path that a build manifest names: the path
    /// must be relative, free of ".." segments and of NULs, and lead strictly inside the
    /// install folder, also once the symbolic links that already exist on the way are followed.
    /// Answers the absolute path of the file, or none when the path is refused (or no folder
    /// is given).
    std::optional<QString> ResolveInstallPath(QString const& p_InstallFolder, QString const& p_ManifestPath);

    /// A manifest path opened for reading by InstallPathResolver::OpenForReading.
    struct InstallFileOpening
    {
        /// The absolute path, as Resolve answers it; none when the path is refused.
        std::optional<QString> Path;
        /// Set whenever Path is; not open when the file is missing or cannot be opened.
        std::unique_ptr<ReadOnlyFile> File;
    };

    /// ResolveInstallPath for many paths of one folder, as a file check over tens of thousands
    /// of files needs: a folder found to be a real folder (no link) is not examined again for
    /// the resolver's lifetime, so each path costs one lstat of its last part. Keep one only
    /// for one pass over the files; one thread at a time.
    class InstallPathResolver
    {
    public:
        explicit InstallPathResolver(QString const& p_InstallFolder);
        ~InstallPathResolver();
        InstallPathResolver(InstallPathResolver const&) = delete;
        InstallPathResolver& operator=(InstallPathResolver const&) = delete;

        std::optional<QString> Resolve(QString const& p_ManifestPath);

        /// Resolve and open in one, for reading: the same paths are refused, and a link
        /// inside the folder is followed only where Resolve accepts it. A file whose folders
        /// are already known as plain costs one open(2), relative to its opened folder and
        /// without following a link; only a link met there costs the full resolution.
        InstallFileOpening OpenForReading(QString const& p_ManifestPath);

    private:
        /// The clean absolute path, when the manifest path passes the rules that need no file
        /// system: relative, no "..", strictly inside the folder.
        std::optional<QString> CheckedPath(QString const& p_ManifestPath) const;
        /// A descriptor of p_Folder (inside the install folder, known free of links), kept
        /// for the next file of the same folder; -1 when it cannot be opened.
        int OpenFolder(QString const& p_Folder);

        QString m_Folder; ///< absolute and clean; empty when no folder was given
        QSet<QString> m_PlainFolders;
        QString m_OpenFolderPath;
        int m_OpenFolder = -1;
    };
}
