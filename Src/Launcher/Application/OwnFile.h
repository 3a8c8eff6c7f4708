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

    /// How WriteFileAtomically writes a file.
    struct AtomicWrite
    {
        /// The new file's mode (for example 0600 for a file that holds a secret); none: the old
        /// file's mode, or, for a new file, what the process's umask leaves of 0666.
        std::optional<unsigned> Mode;
        /// Where no temporary file can be made beside the file (a folder that takes no new
        /// file), a regular file with one name is rewritten in place instead. A file with a
        /// second name never is: the other name's file would change too. The room for the new
        /// content is reserved before the first old byte changes, and an old tail is cut only
        /// once the new content is written, so a rewrite that the disk or a quota cannot take
        /// leaves the old content whole. Where the file system reserves nothing ahead, the part
        /// of a longer content past the old end is written first, and cut off again when it does
        /// not fit. A crash or a failing device in the middle of the write can still leave a mix
        /// of both.
        bool InPlaceFallback = false;
    };

    /// A file's name in its folder, the folder held open: where a file is read and written
    /// whole, so that the read and the write reach the same file. Owns the folder's descriptor.
    class NameInFolder
    {
    public:
        /// The folder that holds p_Path (made absolute and clean), as its links lead, and p_Path's
        /// file name; a symbolic link at that name is left as it is.
        static NameInFolder Of(QString const& p_Path);
        /// Where p_Path's name leads when the symbolic links at it are followed as the system
        /// follows them: each link read in the folder that holds it, a relative target resolved
        /// from that folder (".." through the folders as they are, never by the target's text),
        /// an absolute one from the root, at most as many links as the system follows (ELOOP
        /// beyond). The name found is no link, but may name nothing: a link that leads nowhere
        /// leads to where the system would make the file. Not open, Error() telling why, where a
        /// folder on the way cannot be opened or the links lead to a folder (EISDIR).
        static NameInFolder FollowingLinks(QString const& p_Path);

        NameInFolder(NameInFolder&& p_Other) noexcept;
        NameInFolder& operator=(NameInFolder&& p_Other) noexcept;
        NameInFolder(NameInFolder const&) = delete;
        NameInFolder& operator=(NameInFolder const&) = delete;
        ~NameInFolder();

        bool IsOpen() const { return m_Folder >= 0; }
        int Folder() const { return m_Folder; }
        QByteArray const& Name() const { return m_Name; } ///< in the file system's encoding
        int Error() const { return m_Error; } ///< the errno value when not open

    private:
        NameInFolder(int p_Folder, QByteArray p_Name, int p_Error);
        /// Goes where the link text p_Target, read in this folder, leads.
        void Follow(QByteArray const& p_Target);

        int m_Folder = -1;
        QByteArray m_Name;
        int m_Error = 0;
    };

    /// Writes p_Content as the whole file p_Target: the bytes go to a new temporary file beside
    /// it, made without following a link and given its mode before the first byte, are
    /// flushed, and take the name in one rename. The file is thus either what it was or wholly
    /// the new content, and never written through a link or a second name at its name, which
    /// are replaced, what they lead to untouched. An existing file its owner cannot write is
    /// left as it is and the write fails (EACCES); anything but a regular file or a link at the
    /// name refuses the write. Answers whether the new content is in place; p_Failure then says
    /// why not. Blocking; any thread.
    bool WriteFileAtomically(NameInFolder const& p_Target, QByteArray const& p_Content, AtomicWrite const& p_How = {},
                             WriteFailure* p_Failure = nullptr);

    /// WriteFileAtomically at NameInFolder::Of(p_Path): the folders on the way are reached as
    /// their links lead, a link at the name itself is replaced. For the launcher's own files
    /// (its lists, its hand-over file, a sign-in file).
    bool WriteFileAtomically(QString const& p_Path, QByteArray const& p_Content, AtomicWrite const& p_How = {},
                             WriteFailure* p_Failure = nullptr);

    /// Gives p_Target the regular file p_FromName of the open folder p_From in one rename, as
    /// WriteFileAtomically gives it new content: refused for the same things at the name, what
    /// stands there replaced, never written through. p_File is that file, open: its mode is set
    /// first (p_How's, else the old file's). For a file already whole and flushed by its writer,
    /// on the file system of p_Target: nothing is copied or flushed. On failure the file at
    /// p_FromName is removed when the rename failed, kept otherwise. Blocking; any thread.
    bool MoveFileOver(int p_From, QByteArray const& p_FromName, int p_File, NameInFolder const& p_Target,
                      AtomicWrite const& p_How = {}, WriteFailure* p_Failure = nullptr);

    /// Opens a file of the launcher's own write-only for appending (a log), creating it when
    /// missing with what the umask leaves of 0666. A symbolic link or a second name at its name
    /// is replaced by a new, empty file, what it led to untouched; anything but a regular file
    /// is refused. Answers the open descriptor (the caller closes it), or -1 with errno set.
    int OpenForAppending(QString const& p_Path);

    /// Appends p_Bytes to a file opened as OpenForAppending opens it, and closes it. Answers
    /// whether every byte was written.
    bool AppendToOwnFile(QString const& p_Path, QByteArray const& p_Bytes);

    namespace OwnFile
    {
        /// What TransferFile and OpenForAppending do with what they find at a file's name.
        enum class LinkRule
        {
            Replace, ///< a symbolic link is removed and the file made anew
            Refuse ///< a symbolic link refuses the file (ELOOP)
        };

        /// Whether a file of the launcher's own is read as well as appended to.
        enum class Access
        {
            WriteOnly, ///< a log: never read, so one its owner made write-only is still written
            ReadWrite ///< a download, whose bytes are hashed from this very file
        };

        /// Opens the regular file p_Name of the open folder p_Folder for appending, creating it
        /// with p_CreateMode when missing, without following a link and without blocking on a
        /// FIFO. A file with a second name (a hard link) is removed and made anew, so is a
        /// symbolic link under LinkRule::Replace; anything but a regular file is refused
        /// (EISDIR for a folder). Answers the descriptor, or -1 with errno set.
        int OpenAt(int p_Folder, QByteArray const& p_Name, LinkRule p_Links, Access p_Access, unsigned p_CreateMode);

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
