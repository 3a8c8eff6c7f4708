#pragma once

#include <QString>

namespace Kestavorn::Launcher
{
    class LockedSettings;

    /// True when one folder is the other or lies inside it. The paths are cleaned first and
    /// compared by whole segments, ignoring case as the player's file system does, so
    /// "/Games/WoW" neither holds "/Games/WoWLegion" nor lies inside "/Games/Wo".
    bool FoldersOverlap(QString const& p_First, QString const& p_Second);

    /// The first settings key containing ".InstallFolder" (in any case) whose non-empty value
    /// overlaps p_Chosen: an edition may not be installed inside another edition's folder nor
    /// in a folder that holds one. The asking edition's own key counts too. Empty when no key
    /// clashes.
    QString FindInstallFolderClash(LockedSettings const& p_Settings, QString const& p_Chosen);
}
