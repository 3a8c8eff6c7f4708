#pragma once

#include "ApplicationManifest.h"

#include <QString>

#include <vector>

namespace Kestavorn::Launcher
{
    /// A file that could not be removed, with the system's reason.
    struct RemovalFailure
    {
        QString Path;
        QString Error;
    };

    /// Removes the files of the entries from the install folder, in their order. Each path goes
    /// through ResolveInstallPath; refused and missing ones are skipped. A file is removed as it
    /// is, its mode untouched; a symbolic link is removed, never what it leads to. After each
    /// entry, whether or not its file went, the folder that held it is removed when nothing
    /// visible is left in it (its hidden entries go with it), unless it is the install folder
    /// itself or a symbolic link (the player's links on the way are followed: a linked folder
    /// and the folder it leads to stay). Blocking; any thread.
    std::vector<RemovalFailure> RemoveInstalledFiles(QString const& p_InstallFolder,
                                                     std::vector<ApplicationManifestFileEntry> const& p_Entries);
}
