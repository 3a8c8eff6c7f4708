#pragma once

#include <QString>

namespace Kestavorn::Launcher
{
    enum class CacheRemoval
    {
        Removed,       ///< the cache folder (or a link standing in its place) is gone
        Absent,        ///< there was none
        RefusedFolder, ///< no install folder, or it is the launcher's own folder: nothing touched
        Failed         ///< some of it could not be removed
    };

    /// Removes the game client's cache folder, "Cache/" in the install folder in whatever
    /// letter case the disk has it. Refused for an empty install folder and for the launcher's
    /// own folder (its working folder or the current one), whose "Cache/" holds the launcher's
    /// image cache. No symbolic link is ever followed: a "Cache" that is a link, and every link
    /// inside the folder, is removed as a link and what it points to is left alone.
    CacheRemoval RemoveClientCache(QString const& p_InstallFolder);
}
