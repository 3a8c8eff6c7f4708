#pragma once

#include <QSet>
#include <QString>

#include <optional>

namespace Kestavorn::Launcher
{
    /// The one gate for every file operation on a path that a build manifest names: the path
    /// must be relative, free of ".." segments and of NULs, and lead strictly inside the
    /// install folder, also once the symbolic links that already exist on the way are followed.
    /// Answers the absolute path of the file, or none when the path is refused (or no folder
    /// is given).
    std::optional<QString> ResolveInstallPath(QString const& p_InstallFolder, QString const& p_ManifestPath);

    /// ResolveInstallPath for many paths of one folder, as a file check over tens of thousands
    /// of files needs: a folder found to be a real folder (no link) is not examined again for
    /// the resolver's lifetime, so each path costs one lstat of its last part. Keep one only
    /// for one pass over the files; one thread at a time.
    class InstallPathResolver
    {
    public:
        explicit InstallPathResolver(QString const& p_InstallFolder);

        std::optional<QString> Resolve(QString const& p_ManifestPath);

    private:
        QString m_Folder; ///< absolute and clean; empty when no folder was given
        QSet<QString> m_PlainFolders;
    };
}
