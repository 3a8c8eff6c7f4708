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

namespace Kestavorn::Launcher
{
    namespace
    {
        /// The most links followed from one name, as the system itself allows.
        constexpr int s_MaxLinkSteps = 40;
        constexpr int s_MaxTemporaryNameTries = 100;

        /// Where the symbolic links at p_Path's name lead (the folders on the way are left to
        /// the system); p_Path itself when it is no link. A chain too long stops where it is.
        QString WhereLinksLead(QString const& p_Path)
        {
            QString l_Path = QDir::cleanPath(QFileInfo(p_Path).absoluteFilePath());
            for (int l_Step = 0; l_Step < s_MaxLinkSteps; ++l_Step)
            {
                QFileInfo const l_Info(l_Path);
                if (!l_Info.isSymLink())
                    break;
                QString const l_Target = QFile::symLinkTarget(l_Path);
                if (l_Target.isEmpty())
                    break;
                l_Path = QDir::cleanPath(l_Target);
            }
            return l_Path;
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

        /// Rewrites the regular file p_Name in place, when it has no other name.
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
                FailWith(p_Failure, EMLINK,
                         QStringLiteral("no temporary file can be made, and the file has another name"));
            else if (::ftruncate(l_Fd, 0) != 0 || !OwnFile::WriteAll(l_Fd, p_Content.constData(), p_Content.size())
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

        bool WriteInFolder(int p_Folder, QByteArray const& p_Name, QByteArray const& p_Content,
                           AtomicWrite const& p_How, WriteFailure* p_Failure)
        {
            OldFile l_Old;
            l_Old.Exists = ::fstatat(p_Folder, p_Name.constData(), &l_Old.Status, AT_SYMLINK_NOFOLLOW) == 0;
            if (!l_Old.Exists && errno != ENOENT)
                return FailWith(p_Failure, errno, QStringLiteral("the file cannot be examined"));
            if (int const l_Refusal = RefusalOf(p_Folder, p_Name, l_Old))
                return FailWith(p_Failure, l_Refusal, QStringLiteral("the file is left as it is"));

            std::optional<unsigned> l_Mode = p_How.Mode;
            if (!l_Mode && l_Old.Exists && S_ISREG(l_Old.Status.st_mode))
                l_Mode = static_cast<unsigned>(l_Old.Status.st_mode & 07777);

            QByteArray l_TemporaryName;
            // Owner-only until its mode is set, so that a secret is never readable by others.
            int const l_Fd = CreateTemporary(p_Folder, p_Name, l_Mode ? 0600 : 0666, l_TemporaryName);
            if (l_Fd < 0)
            {
                if (p_How.InPlaceFallback && l_Old.Exists && S_ISREG(l_Old.Status.st_mode))
                    return WriteInPlace(p_Folder, p_Name, p_Content, p_Failure);
                return FailWith(p_Failure, errno, QStringLiteral("no temporary file can be made beside it"));
            }
            if (!FillTemporary(p_Folder, l_Fd, l_TemporaryName, l_Mode, p_Content, p_Failure))
                return false;
            // rename(2) replaces whatever has the name, a link itself rather than its target.
            if (::renameat(p_Folder, l_TemporaryName.constData(), p_Folder, p_Name.constData()) != 0)
            {
                FailWith(p_Failure, errno, QStringLiteral("the new file cannot take the name"));
                ::unlinkat(p_Folder, l_TemporaryName.constData(), 0);
                return false;
            }
            return true;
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

    bool WriteFileAtomically(QString const& p_Path, QByteArray const& p_Content, AtomicWrite const& p_How,
                             WriteFailure* p_Failure)
    {
        QString const l_Path = p_How.Link == LinkAtName::Follow ? WhereLinksLead(p_Path)
                                                                : QDir::cleanPath(QFileInfo(p_Path).absoluteFilePath());
        QByteArray const l_Name = QFile::encodeName(QFileInfo(l_Path).fileName());
        if (l_Name.isEmpty())
            return FailWith(p_Failure, EISDIR, QStringLiteral("the path names no file"));
        int const l_Folder = OwnFile::OpenFolderOf(l_Path);
        if (l_Folder < 0)
            return FailWith(p_Failure, errno, QStringLiteral("its folder cannot be opened"));
        bool const l_Written = WriteInFolder(l_Folder, l_Name, p_Content, p_How, p_Failure);
        ::close(l_Folder);
        return l_Written;
    }

    int OpenForAppending(QString const& p_Path)
    {
        int const l_Folder = OwnFile::OpenFolderOf(p_Path);
        if (l_Folder < 0)
            return -1;
        int const l_Fd =
            OwnFile::OpenAt(l_Folder, QFile::encodeName(QFileInfo(p_Path).fileName()), OwnFile::LinkRule::Replace, 0666);
        OwnFile::CloseKeepingErrno(l_Folder);
        return l_Fd;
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

    bool RemoveLinkAt(QString const& p_Path)
    {
        QByteArray const l_Path = QFile::encodeName(p_Path);
        struct stat l_Status = {};
        if (::lstat(l_Path.constData(), &l_Status) != 0 || !S_ISLNK(l_Status.st_mode))
            return true;
        return ::unlink(l_Path.constData()) == 0 || errno == ENOENT;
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

            int OpenFlagged(int p_Folder, QByteArray const& p_Name, int p_ExtraFlags, unsigned p_CreateMode)
            {
                // Readable too, so that a download's bytes can be hashed from this very file; not
                // blocking, so that a FIFO at its name cannot stall the open.
                return ::openat(p_Folder, p_Name.constData(),
                                O_RDWR | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | p_ExtraFlags,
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

        int OpenAt(int p_Folder, QByteArray const& p_Name, LinkRule p_Links, unsigned p_CreateMode)
        {
            int l_File = OpenFlagged(p_Folder, p_Name, 0, p_CreateMode);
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
                l_File = OpenFlagged(p_Folder, p_Name, O_EXCL, p_CreateMode);
                if (l_File < 0)
                    return -1;
            }
            ::fcntl(l_File, F_SETFL, O_APPEND); // blocking again: a write is done whole
            return l_File;
        }
    }
}
