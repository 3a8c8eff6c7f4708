#include "OwnFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace Kestavorn::Launcher
{
    namespace
    {
        /// The most links followed from one name, as the system itself allows.
        constexpr int s_MaxLinkSteps = 40;
        constexpr int s_MaxTemporaryNameTries = 100;

        /// The text of the symbolic link p_Name in p_Folder; none, with errno set, when p_Name is
        /// no link (EINVAL), names nothing (ENOENT) or cannot be read.
        std::optional<QByteArray> LinkText(int p_Folder, QByteArray const& p_Name)
        {
            QByteArray l_Text(256, Qt::Uninitialized);
            for (;;)
            {
                ssize_t const l_Length =
                    ::readlinkat(p_Folder, p_Name.constData(), l_Text.data(), static_cast<size_t>(l_Text.size()));
                if (l_Length < 0)
                    return std::nullopt;
                if (l_Length < l_Text.size())
                {
                    l_Text.truncate(static_cast<int>(l_Length));
                    return l_Text;
                }
                // Filled: perhaps cut, read again with room to spare.
                l_Text.resize(l_Text.size() * 2);
            }
        }

        /// A new file beside p_Name, made without following a link, whose name no other file
        /// has; -1 with errno set when none can be made.
        int CreateTemporary(int p_Folder, QByteArray const& p_Name, unsigned p_Mode, QByteArray& p_TemporaryName)
        {
            for (int l_Try = 0; l_Try < s_MaxTemporaryNameTries; ++l_Try)
            {
                p_TemporaryName = p_Name + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
                int const l_Fd = ::openat(p_Folder, p_TemporaryName.constData(),
                                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, p_Mode);
                if (l_Fd >= 0 || errno != EEXIST)
                    return l_Fd;
            }
            errno = EEXIST;
            return -1;
        }

        /// What stands at the name before the write.
        struct OldFile
        {
            bool Exists = false;
            struct stat Status = {};
        };

        /// Refuses what may not be replaced: a folder or anything else but a regular file or a
        /// link, and a regular file its owner cannot write. Answers 0 or the errno value.
        int RefusalOf(int p_Folder, QByteArray const& p_Name, OldFile const& p_Old)
        {
            if (!p_Old.Exists || S_ISLNK(p_Old.Status.st_mode))
                return 0;
            if (S_ISDIR(p_Old.Status.st_mode))
                return EISDIR;
            if (!S_ISREG(p_Old.Status.st_mode))
                return EINVAL;
            // Made read-only by its owner: the write-protection holds even for a user whom the
            // system would let write it.
            if ((p_Old.Status.st_mode & S_IWUSR) == 0)
                return EACCES;
            if (::faccessat(p_Folder, p_Name.constData(), W_OK, AT_EACCESS) != 0)
                return errno;
            return 0;
        }

        /// Reserves the blocks p_Content needs in the open file before a byte of its old content
        /// changes, its size kept: posix_fallocate would grow the file, and where the file system
        /// reserves nothing ahead it does so by writing zero bytes past the old end. There, a
        /// content no longer than the old one fits in the old one's blocks, and the part of a
        /// longer one past the old end is written first, where it belongs, and cut off again if
        /// it does not fit. Answers 0, the file then positioned at its start, or the errno value,
        /// the file's content and size as they were.
        int ReserveRoom(int p_Fd, QByteArray const& p_Content, qint64 p_OldSize)
        {
            qint64 const l_NewSize = p_Content.size();
            if (l_NewSize == 0 || ::fallocate(p_Fd, FALLOC_FL_KEEP_SIZE, 0, l_NewSize) == 0)
                return 0;
            if (errno != EOPNOTSUPP)
                return errno;
            if (l_NewSize <= p_OldSize)
                return 0;
            if (::lseek(p_Fd, p_OldSize, SEEK_SET) == p_OldSize
                && OwnFile::WriteAll(p_Fd, p_Content.constData() + p_OldSize, l_NewSize - p_OldSize)
                && ::lseek(p_Fd, 0, SEEK_SET) == 0)
                return 0;
            int const l_Error = errno;
            return ::ftruncate(p_Fd, p_OldSize) == 0 ? l_Error : errno;
        }

        /// Rewrites the regular file p_Name in place, when it has no other name: the room first,
        /// then the bytes from the start, and only then the cut of an old tail.
        bool WriteInPlace(int p_Folder, QByteArray const& p_Name, QByteArray const& p_Content, WriteFailure* p_Failure)
        {
            int const l_Fd = ::openat(p_Folder, p_Name.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
            if (l_Fd < 0)
                return FailWith(p_Failure, errno,
                                QStringLiteral("no temporary file can be made, and the file cannot be opened"));
            struct stat l_Status = {};
            bool l_Done = false;
            if (::fstat(l_Fd, &l_Status) != 0)
                FailWith(p_Failure, errno, QStringLiteral("the file cannot be examined"));
            else if (!S_ISREG(l_Status.st_mode))
                FailWith(p_Failure, EINVAL, QStringLiteral("no regular file"));
            else if (l_Status.st_nlink > 1)
                // Refused for what it is: no errno, whose text would name another cause.
                FailWith(p_Failure, 0, QStringLiteral("no temporary file can be made, and the file has another name"));
            else if (int const l_NoRoom = ReserveRoom(l_Fd, p_Content, l_Status.st_size))
                FailWith(
                    p_Failure, l_NoRoom,
                    QStringLiteral("no temporary file can be made, and no room can be reserved for the new content"));
            else if (!OwnFile::WriteAll(l_Fd, p_Content.constData(), p_Content.size())
                     || (p_Content.size() < l_Status.st_size && ::ftruncate(l_Fd, p_Content.size()) != 0)
                     || ::fdatasync(l_Fd) != 0)
                FailWith(p_Failure, errno, QStringLiteral("the file cannot be rewritten in place"));
            else
                l_Done = true;
            OwnFile::CloseKeepingErrno(l_Fd);
            return l_Done;
        }

        /// The temporary file's content and mode, flushed; the temporary file is removed on failure.
        bool FillTemporary(int p_Folder, int p_Fd, QByteArray const& p_TemporaryName, std::optional<unsigned> p_Mode,
                           QByteArray const& p_Content, WriteFailure* p_Failure)
        {
            bool const l_Filled = (!p_Mode || ::fchmod(p_Fd, static_cast<mode_t>(*p_Mode)) == 0)
                && OwnFile::WriteAll(p_Fd, p_Content.constData(), p_Content.size()) && ::fdatasync(p_Fd) == 0;
            OwnFile::CloseKeepingErrno(p_Fd);
            if (l_Filled)
                return true;
            FailWith(p_Failure, errno, QStringLiteral("the new content cannot be written"));
            ::unlinkat(p_Folder, p_TemporaryName.constData(), 0);
            return false;
        }

        /// What stands at p_Name, when it may be replaced; none, p_Failure filled, when it may not.
        std::optional<OldFile> ReplaceableAt(int p_Folder, QByteArray const& p_Name, WriteFailure* p_Failure)
        {
            OldFile l_Old;
            l_Old.Exists = ::fstatat(p_Folder, p_Name.constData(), &l_Old.Status, AT_SYMLINK_NOFOLLOW) == 0;
            if (!l_Old.Exists && errno != ENOENT)
            {
                FailWith(p_Failure, errno, QStringLiteral("the file cannot be examined"));
                return std::nullopt;
            }
            if (int const l_Refusal = RefusalOf(p_Folder, p_Name, l_Old))
            {
                FailWith(p_Failure, l_Refusal, QStringLiteral("the file is left as it is"));
                return std::nullopt;
            }
            return l_Old;
        }

        /// The new file's mode: p_How's, else the old regular file's; none: the creator's.
        std::optional<unsigned> NewModeFor(AtomicWrite const& p_How, OldFile const& p_Old)
        {
            if (!p_How.Mode && p_Old.Exists && S_ISREG(p_Old.Status.st_mode))
                return static_cast<unsigned>(p_Old.Status.st_mode & 07777);
            return p_How.Mode;
        }

        /// Renames p_From's p_FromName over p_Target's name; the file at p_FromName goes on failure.
        bool RenameOver(int p_From, QByteArray const& p_FromName, int p_Target, QByteArray const& p_Name,
                        WriteFailure* p_Failure)
        {
            // rename(2) replaces whatever has the name, a link itself rather than its target.
            if (::renameat(p_From, p_FromName.constData(), p_Target, p_Name.constData()) == 0)
                return true;
            FailWith(p_Failure, errno, QStringLiteral("the new file cannot take the name"));
            ::unlinkat(p_From, p_FromName.constData(), 0);
            return false;
        }

        bool WriteInFolder(int p_Folder, QByteArray const& p_Name, QByteArray const& p_Content,
                           AtomicWrite const& p_How, WriteFailure* p_Failure)
        {
            std::optional<OldFile> const l_Old = ReplaceableAt(p_Folder, p_Name, p_Failure);
            if (!l_Old)
                return false;
            std::optional<unsigned> const l_Mode = NewModeFor(p_How, *l_Old);

            QByteArray l_TemporaryName;
            // Owner-only until its mode is set, so that a secret is never readable by others.
            int const l_Fd = CreateTemporary(p_Folder, p_Name, l_Mode ? 0600 : 0666, l_TemporaryName);
            if (l_Fd < 0)
            {
                if (p_How.InPlaceFallback && l_Old->Exists && S_ISREG(l_Old->Status.st_mode))
                    return WriteInPlace(p_Folder, p_Name, p_Content, p_Failure);
                return FailWith(p_Failure, errno, QStringLiteral("no temporary file can be made beside it"));
            }
            if (!FillTemporary(p_Folder, l_Fd, l_TemporaryName, l_Mode, p_Content, p_Failure))
                return false;
            return RenameOver(p_Folder, l_TemporaryName, p_Folder, p_Name, p_Failure);
        }
    }

    bool FailWith(WriteFailure* p_Failure, int p_Error, QString const& p_Detail)
    {
        if (p_Failure)
        {
            p_Failure->SystemError = p_Error;
            p_Failure->Detail = p_Error != 0
                ? p_Detail + QStringLiteral(" (") + QString::fromLocal8Bit(std::strerror(p_Error)) + QLatin1Char(')')
                : p_Detail;
        }
        return false;
    }

    NameInFolder::NameInFolder(int p_Folder, QByteArray p_Name, int p_Error)
        : m_Folder(p_Folder), m_Name(std::move(p_Name)), m_Error(p_Folder >= 0 ? 0 : p_Error)
    {
    }

    NameInFolder::NameInFolder(NameInFolder&& p_Other) noexcept
        : m_Folder(std::exchange(p_Other.m_Folder, -1)), m_Name(std::move(p_Other.m_Name)), m_Error(p_Other.m_Error)
    {
    }

    NameInFolder& NameInFolder::operator=(NameInFolder&& p_Other) noexcept
    {
        if (this != &p_Other)
        {
            OwnFile::CloseKeepingErrno(m_Folder);
            m_Folder = std::exchange(p_Other.m_Folder, -1);
            m_Name = std::move(p_Other.m_Name);
            m_Error = p_Other.m_Error;
        }
        return *this;
    }

    NameInFolder::~NameInFolder()
    {
        OwnFile::CloseKeepingErrno(m_Folder);
    }

    NameInFolder NameInFolder::Of(QString const& p_Path)
    {
        QByteArray l_Name =
            QFile::encodeName(QFileInfo(QDir::cleanPath(QFileInfo(p_Path).absoluteFilePath())).fileName());
        if (l_Name.isEmpty())
            return NameInFolder(-1, QByteArray(), EISDIR);
        int const l_Folder = OwnFile::OpenFolderOf(p_Path);
        return NameInFolder(l_Folder, std::move(l_Name), errno);
    }

    NameInFolder NameInFolder::FollowingLinks(QString const& p_Path)
    {
        NameInFolder l_At = Of(p_Path);
        for (int l_Links = 0; l_At.IsOpen(); ++l_Links)
        {
            std::optional<QByteArray> const l_Target = LinkText(l_At.m_Folder, l_At.m_Name);
            if (!l_Target)
                return errno == EINVAL || errno == ENOENT ? std::move(l_At) : NameInFolder(-1, QByteArray(), errno);
            if (l_Links == s_MaxLinkSteps)
                return NameInFolder(-1, QByteArray(), ELOOP);
            l_At.Follow(*l_Target);
        }
        return l_At;
    }

    void NameInFolder::Follow(QByteArray const& p_Target)
    {
        int const l_Slash = p_Target.lastIndexOf('/');
        QByteArray l_Name = p_Target.mid(l_Slash + 1);
        // A target that ends in a folder ("dir/", "..", "/") leads to that folder, never to a file.
        if (l_Name.isEmpty() || l_Name == "." || l_Name == "..")
        {
            *this = NameInFolder(-1, QByteArray(), EISDIR);
            return;
        }
        if (l_Slash < 0)
        {
            m_Name = std::move(l_Name);
            return;
        }
        // The folder part opened from this folder (an absolute one from the root), so that the
        // system resolves it: ".." leaves the folder a link led to, not the link's own folder.
        int const l_Folder =
            ::openat(m_Folder, p_Target.left(l_Slash + 1).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        *this = NameInFolder(l_Folder, std::move(l_Name), errno);
    }

    bool WriteFileAtomically(NameInFolder const& p_Target, QByteArray const& p_Content, AtomicWrite const& p_How,
                             WriteFailure* p_Failure)
    {
        if (!p_Target.IsOpen())
            return FailWith(p_Failure, p_Target.Error(),
                            QStringLiteral("the path leads to no file in a folder that can be opened"));
        return WriteInFolder(p_Target.Folder(), p_Target.Name(), p_Content, p_How, p_Failure);
    }

    bool WriteFileAtomically(QString const& p_Path, QByteArray const& p_Content, AtomicWrite const& p_How,
                             WriteFailure* p_Failure)
    {
        return WriteFileAtomically(NameInFolder::Of(p_Path), p_Content, p_How, p_Failure);
    }

    bool MoveFileOver(int p_From, QByteArray const& p_FromName, int p_File, NameInFolder const& p_Target,
                      AtomicWrite const& p_How, WriteFailure* p_Failure)
    {
        if (!p_Target.IsOpen())
            return FailWith(p_Failure, p_Target.Error(),
                            QStringLiteral("the path leads to no file in a folder that can be opened"));
        std::optional<OldFile> const l_Old = ReplaceableAt(p_Target.Folder(), p_Target.Name(), p_Failure);
        if (!l_Old)
            return false;
        std::optional<unsigned> const l_Mode = NewModeFor(p_How, *l_Old);
        if (l_Mode && ::fchmod(p_File, static_cast<mode_t>(*l_Mode)) != 0)
            return FailWith(p_Failure, errno, QStringLiteral("the new file's mode cannot be set"));
        return RenameOver(p_From, p_FromName, p_Target.Folder(), p_Target.Name(), p_Failure);
    }

    int OpenForAppending(QString const& p_Path)
    {
        NameInFolder const l_Log = NameInFolder::Of(p_Path);
        if (!l_Log.IsOpen())
        {
            errno = l_Log.Error();
            return -1;
        }
        return OwnFile::OpenAt(l_Log.Folder(), l_Log.Name(), OwnFile::LinkRule::Replace, OwnFile::Access::WriteOnly,
                               0666);
    }

    bool AppendToOwnFile(QString const& p_Path, QByteArray const& p_Bytes)
    {
        int const l_Fd = OpenForAppending(p_Path);
        if (l_Fd < 0)
            return false;
        bool const l_Written = OwnFile::WriteAll(l_Fd, p_Bytes.constData(), p_Bytes.size());
        ::close(l_Fd);
        return l_Written;
    }

    namespace OwnFile
    {
        namespace
        {
            enum class FileState
            {
                Ours, ///< a regular file with this one name
                Replace, ///< a file with a second name: to be removed and made anew
                Refused ///< anything else: left as it is
            };

            FileState StateOf(int p_File)
            {
                struct stat l_Stat = {};
                if (::fstat(p_File, &l_Stat) != 0)
                    return FileState::Refused;
                if (!S_ISREG(l_Stat.st_mode))
                {
                    errno = S_ISDIR(l_Stat.st_mode) ? EISDIR : EINVAL;
                    return FileState::Refused;
                }
                return l_Stat.st_nlink > 1 ? FileState::Replace : FileState::Ours;
            }

            int OpenFlagged(int p_Folder, QByteArray const& p_Name, Access p_Access, int p_ExtraFlags,
                            unsigned p_CreateMode)
            {
                // Not blocking, so that a FIFO at its name cannot stall the open.
                int const l_Access = p_Access == Access::ReadWrite ? O_RDWR : O_WRONLY;
                return ::openat(p_Folder, p_Name.constData(),
                                l_Access | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | p_ExtraFlags,
                                static_cast<mode_t>(p_CreateMode));
            }
        }

        void CloseKeepingErrno(int p_Fd)
        {
            int const l_Error = errno;
            if (p_Fd >= 0)
                ::close(p_Fd);
            errno = l_Error;
        }

        int OpenFolderOf(QString const& p_Path)
        {
            QString const l_Folder = QFileInfo(QDir::cleanPath(QFileInfo(p_Path).absoluteFilePath())).path();
            return ::open(QFile::encodeName(l_Folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        }

        bool WriteAll(int p_Fd, char const* p_Data, qint64 p_Size)
        {
            for (qint64 l_Done = 0; l_Done < p_Size;)
            {
                ssize_t const l_Written = ::write(p_Fd, p_Data + l_Done, static_cast<size_t>(p_Size - l_Done));
                if (l_Written < 0 && errno == EINTR)
                    continue;
                if (l_Written <= 0)
                {
                    if (l_Written == 0)
                        errno = ENOSPC;
                    return false;
                }
                l_Done += l_Written;
            }
            return true;
        }

        int OpenAt(int p_Folder, QByteArray const& p_Name, LinkRule p_Links, Access p_Access, unsigned p_CreateMode)
        {
            int l_File = OpenFlagged(p_Folder, p_Name, p_Access, 0, p_CreateMode);
            bool l_Replace = false;
            if (l_File < 0)
            {
                if (errno != ELOOP || p_Links != LinkRule::Replace)
                    return -1;
                l_Replace = true;
            }
            else
            {
                FileState const l_State = StateOf(l_File);
                if (l_State == FileState::Refused)
                {
                    OwnFile::CloseKeepingErrno(l_File);
                    return -1;
                }
                l_Replace = l_State == FileState::Replace;
            }
            if (l_Replace)
            {
                OwnFile::CloseKeepingErrno(l_File);
                if (::unlinkat(p_Folder, p_Name.constData(), 0) != 0 && errno != ENOENT)
                    return -1;
                l_File = OpenFlagged(p_Folder, p_Name, p_Access, O_EXCL, p_CreateMode);
                if (l_File < 0)
                    return -1;
            }
            ::fcntl(l_File, F_SETFL, O_APPEND); // blocking again: a write is done whole
            return l_File;
        }
    }
}
