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
        FileInTheWay,   ///< a file stands where a folder of the file's path must be
        RefusedPath     ///< the manifest names a path that the install folder refuses
    };

    /// The fault that the errno value of a failed open, write, flush or rename tells; None for
    /// one that another attempt may mend (or that says nothing of the kind).
    WriteFault WriteFaultOf(int p_SystemError);

    /// What stands at a file's final name before it is downloaded: an empty folder there is
    /// removed (nothing of the player's is lost, and the rename could never replace it); a
    /// folder with content is FolderInTheWay. A link, even to a folder, is no fault: the
    /// rename replaces the link itself. Blocking.
    WriteFault ClearFinalName(QString const& p_Path);

    /// The player's words for a fault (not None), in the launcher's language.
    QString WriteFaultText(WriteFault p_Fault);
}
