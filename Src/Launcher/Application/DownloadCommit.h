#pragma once

#include "ApplicationManifest.h"
#include "FileHash.h"
#include "InstallPath.h"

#include <QLatin1String>
#include <QString>

#include <optional>

namespace Kestavorn::Launcher
{
    /// A file is downloaded beside its final file, under the final name plus this suffix.
    inline constexpr QLatin1String DownloadPartSuffix(".part");

    enum class CommitOutcome
    {
        Committed,    ///< verified, in place under its final name, modes applied
        PathRefused,  ///< the entry's path is refused (see ResolveInstallPath); nothing touched
        /// The ".part" file is missing, no regular file, unreadable, or has a second name (a
        /// hard link: whatever is put in place would share its bytes with another file); it
        /// is removed.
        Unreadable,
        Md5Mismatch,  ///< the ".part" file is removed; the previous final file is untouched
        Interrupted,  ///< stopped while hashing; nothing touched, the ".part" file stays
        FlushFailed,  ///< the verified bytes could not be flushed to disk; the ".part" file is removed
        RenameFailed, ///< the ".part" file is removed; the previous final file is untouched
        ModeFailed    ///< in place under its final name, but flag 1 or 2 could not be applied
    };

    struct CommitResult
    {
        CommitOutcome Outcome = CommitOutcome::Unreadable;
        /// What happened, in English, for the log.
        QString Detail;
        /// The errno value of a failed flush or rename (0 otherwise), for the caller to tell a
        /// failure that another attempt may mend from one that it cannot.
        int SystemError = 0;
    };

    /// What a download knows of the bytes it wrote: their MD5 (upper-case hexadecimal, empty
    /// when unknown), how many there are, and the file they were written to as it stood after
    /// the last of them.
    struct WrittenBytes
    {
        QString Md5;
        quint64 Size = 0;
        std::optional<FileIdentity> File;
    };

    /// Puts the downloaded file of an entry in place: the ".part" file beside the entry's
    /// final file must match the entry's md5 (upper-case hexadecimal, compared exactly) before
    /// anything happens to the final file; then it replaces the final file in one rename and
    /// takes the modes of its flags. The bytes never reach the final name unverified, and a
    /// failed download never costs the previous final file. The file's MD5 is the one its
    /// download took (p_Written) only when the ".part" file is the very file the download
    /// wrote, unchanged since its last write (same device, inode, size, modification and change
    /// times); otherwise the file is read and hashed, the predicate asked between blocks. The
    /// entry's path is judged by the rule of the folder's owner (see ResolveFolderPath). A link
    /// at the final name is replaced, its target untouched. Blocking; any thread, one commit
    /// per file at a time.
    CommitResult CommitDownloadedFile(WriteRoot const& p_Folder, ApplicationManifestFileEntry const& p_Entry,
                                      KeepGoingPredicate const& p_KeepGoing = {}, WrittenBytes const& p_Written = {});

    /// Gives an installed file the mode its manifest flags ask for: flag 1 (read-only) removes
    /// the write bits, flag 2 (executable) sets 0755, 0555 with flag 1 too; no other flag
    /// changes anything. A symbolic link at p_File is left as it is, and what it leads to too
    /// (the player's own link: see FolderOwner). Answers whether the mode was set (or nothing
    /// had to be).
    bool ApplyManifestFileMode(QString const& p_File, quint32 p_Flags);
}
