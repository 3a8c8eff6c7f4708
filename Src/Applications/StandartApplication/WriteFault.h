#pragma once

#include <QString>

namespace Kestavorn::Launcher
{
    /// Why a file of the install cannot be put in place when no further attempt can mend it.
    /// A download that meets one fails at once: asking the host again would fetch the same
    /// bytes into the same wall.
    enum class WriteFault
    {
        None,           ///< nothing, or a failure that another attempt may mend
        NotWritable,    ///< the folder (or the whole disk) takes no change
        DiskFull,
        FolderInTheWay, ///< a folder with content stands where the file must be
        FolderAtPart,   ///< a folder with content stands where the file is downloaded (its ".part")
        FileInTheWay,   ///< a file stands where a folder of the file's path must be
        /// A folder of the file's path cannot be found or made: a link of the player's that
        /// leads nowhere (a disk that is not mounted) or to itself, or a place where no folder
        /// can be made.
        FolderNotFound,
        RefusedPath     ///< the manifest names a path that the install folder refuses
    };

    /// The fault that the errno value of a failed open, write, flush or rename tells; None for
    /// one that another attempt may mend (or that says nothing of the kind).
    WriteFault WriteFaultOf(int p_SystemError);

    /// The fault that the errno value of a failed download tells. A download reaches the
    /// file's folders and opens its ".part" before it writes: a folder missing there
    /// (ENOENT, ELOOP) is FolderNotFound, where later, at the commit, a ".part" gone is only
    /// downloaded again.
    WriteFault DownloadFaultOf(int p_SystemError);

    /// What stands at a file's final name and at its ".part" before it is downloaded: an
    /// empty folder at either is removed (nothing of the player's is lost, and neither the
    /// download nor the rename could ever replace it); a folder with content is FolderInTheWay
    /// at the final name, FolderAtPart at the ".part". A link, even to a folder, is no fault:
    /// the download and the rename replace the link itself. Blocking.
    WriteFault ClearDownloadNames(QString const& p_Path);

    /// The player's words for a fault (not None) of the file p_Path (as the player reads it),
    /// in the launcher's language.
    QString WriteFaultText(WriteFault p_Fault, QString const& p_Path);
}
