#pragma once

#include <QString>

#include <optional>

namespace Kestavorn::Launcher
{
    /// The one gate for every file operation on a path that a build manifest names: the path
    /// must be relative, free of ".." segments, and lead strictly inside the install folder,
    /// also once the symbolic links that already exist on the way are followed. Answers the
    /// absolute path of the file, or none when the path is refused (or no folder is given).
    std::optional<QString> ResolveInstallPath(QString const& p_InstallFolder, QString const& p_ManifestPath);
}
