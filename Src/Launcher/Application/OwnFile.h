#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace Kestavorn::Launcher
{
    /// Why a file could not be opened or written.
    struct WriteFailure
    {
        int SystemError = 0; ///< the errno value, 0 when the file was refused for what it is
        QString Detail; ///< in English, for the log
    };

    /// Fills p_Failure, when given, with p_Error and p_Detail followed by the error's text;
    /// answers false, for the caller to return.
    bool FailWith(WriteFailure* p_Failure, int p_Error, QString const& p_Detail);

    /// What a symbolic link at the name of a file written whole stands for.
    enum class LinkAtName
    {
        /// Nothing of ours: the file is one the launcher names itself (its lists, its hand-over
        /// file, a sign-in file), so a link at its name is replaced by the new file and what it
        /// leads to is left untouched.
        Replace,
        /// The player's own: the file is one of the game's settings, which the player may keep
        /// elsewhere, so the new file is written where the links lead and takes that name.
        Follow
    };

    /// How WriteFileAtomically writes a file.
    struct AtomicWrite
    {
        /// The new file's mode (for example 0600 for a file that holds a secret); none: the old
        /// file's mode, or, for a new file, what the process's umask leaves of 0666.
        std::optional<unsigned> Mode;
        LinkAtName Link = LinkAtName::Replace;
        /// Where no temporary file can be made beside the file (a folder that takes no new
        /// file), a regular file with one name is rewritten in place instead. A file with a
        /// second name never is: the other name's file would change too.
        bool InPlaceFallback = false;
    };

    /// Writes p_Content as the whole file p_Path: the bytes go to a new temporary file beside
    /// it, made without following a link and given its mode before the first byte, are
    /// flushed, and take the name in one rename. The file is thus either what it was or wholly
    /// the new content, and never written through a link or a second name at its name. An
    /// existing file its owner cannot write is left as it is and the write fails (EACCES);
    /// anything but a regular file or a link at the name refuses the write. The folders on the
    /// way are reached as their links lead. Answers whether the new content is in place;
    /// p_Failure then says why not. Blocking; any thread.
    bool WriteFileAtomically(QString const& p_Path, QByteArray const& p_Content, AtomicWrite const& p_How = {},
                             WriteFailure* p_Failure = nullptr);

    /// Opens a file of the launcher's own for appending (a log), creating it when missing with
    /// what the umask leaves of 0666. A symbolic link or a second name at its name is replaced
    /// by a new, empty file, what it led to untouched; anything but a regular file is refused.
    /// Answers the open descriptor (the caller closes it), or -1 with errno set.
    int OpenForAppending(QString const& p_Path);

    /// Appends p_Bytes to a file opened as OpenForAppending opens it, and closes it. Answers
    /// whether every byte was written.
    bool AppendToOwnFile(QString const& p_Path, QByteArray const& p_Bytes);

    /// Removes a symbolic link at p_Path, never what it leads to. Answers whether no link is
    /// left at that name.
    bool RemoveLinkAt(QString const& p_Path);

    namespace OwnFile
    {
        /// What TransferFile and OpenForAppending do with what they find at a file's name.
        enum class LinkRule
        {
            Replace, ///< a symbolic link is removed and the file made anew
            Refuse ///< a symbolic link refuses the file (ELOOP)
        };

        /// Opens the regular file p_Name of the open folder p_Folder for reading and appending,
        /// creating it with p_CreateMode when missing, without following a link and without
        /// blocking on a FIFO. A file with a second name (a hard link) is removed and made
        /// anew, so is a symbolic link under LinkRule::Replace; anything but a regular file is
        /// refused (EISDIR for a folder). Answers the descriptor, or -1 with errno set.
        int OpenAt(int p_Folder, QByteArray const& p_Name, LinkRule p_Links, unsigned p_CreateMode);

        /// Writes all p_Size bytes with write(2), again after an interruption; false with errno
        /// set when one fails (ENOSPC when the system takes no byte).
        bool WriteAll(int p_Fd, char const* p_Data, qint64 p_Size);

        /// Opens the folder that holds p_Path (made absolute and clean), as its links lead;
        /// -1 with errno set when it cannot be opened.
        int OpenFolderOf(QString const& p_Path);

        /// Closes p_Fd when it is open, leaving errno as it was.
        void CloseKeepingErrno(int p_Fd);
    }
}
