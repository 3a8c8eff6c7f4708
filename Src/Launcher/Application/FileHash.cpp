/*
 * Reads files through raw POSIX descriptors. ReadOnlyFile opens one with openat and closes it when
 * it goes. ReadWhole loads a regular file up to a size cap, with its identity, mode and link
 * count. Md5Reader hashes a file block by block through one reused buffer and hash object.
 * IdentityOf turns fstat's answer into the FileIdentity that callers compare.
 */
#include "FileHash.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kestavorn::Launcher
{
    namespace
    {
        qint64 NanosecondsOf(struct timespec const& p_Time)
        {
            // Seconds and nanoseconds folded into one count: 2 s and 5 ns give 2000000005.
            return static_cast<qint64>(p_Time.tv_sec) * 1000000000 + p_Time.tv_nsec;
        }
    }

    std::optional<FileIdentity> IdentityOf(int p_Descriptor)
    {
        struct stat l_Status;
        if (::fstat(p_Descriptor, &l_Status) != 0)
            return std::nullopt;
        FileIdentity l_Identity;
        l_Identity.Device = static_cast<quint64>(l_Status.st_dev);
        l_Identity.Inode = static_cast<quint64>(l_Status.st_ino);
        l_Identity.Size = static_cast<quint64>(l_Status.st_size);
        l_Identity.ModifiedNs = NanosecondsOf(l_Status.st_mtim);
        l_Identity.ChangedNs = NanosecondsOf(l_Status.st_ctim);
        return l_Identity;
    }

    std::optional<WholeFile> ReadWhole(ReadOnlyFile const& p_File, qint64 p_MaxSize)
    {
        if (!p_File.IsOpen())
        {
            // An unopened file reports the error its open met, so every failure here leaves errno
            // telling why.
            errno = p_File.OpenError();
            return std::nullopt;
        }
        struct stat l_Status;
        if (::fstat(p_File.Descriptor(), &l_Status) != 0)
            return std::nullopt;
        // Checked before any read, so a FIFO or a device never gets read at all.
        if (!S_ISREG(l_Status.st_mode))
        {
            errno = S_ISDIR(l_Status.st_mode) ? EISDIR : EINVAL;
            return std::nullopt;
        }
        // Refused up front when fstat already shows too many bytes; the loop checks again as bytes
        // arrive.
        if (l_Status.st_size > p_MaxSize)
        {
            errno = EFBIG;
            return std::nullopt;
        }
        WholeFile l_File;
        l_File.Content.reserve(static_cast<int>(l_Status.st_size));
        // Read to the end, not to the size seen: a file that grows meanwhile is read whole or
        // refused, never cut.
        QByteArray l_Block(64 * 1024, Qt::Uninitialized);
        for (;;)
        {
            ssize_t const l_Read = ::read(p_File.Descriptor(), l_Block.data(), static_cast<size_t>(l_Block.size()));
            if (l_Read < 0 && errno == EINTR)
                continue;
            if (l_Read < 0)
                return std::nullopt;
            if (l_Read == 0)
                break;
            // With p_MaxSize 100000 and 98304 bytes held, a read of 4096 would reach 102400, so
            // the file is refused rather than kept in part.
            if (l_File.Content.size() + l_Read > p_MaxSize)
            {
                errno = EFBIG;
                return std::nullopt;
            }
            l_File.Content.append(l_Block.constData(), static_cast<int>(l_Read));
        }
        // The identity comes from a second fstat after the last read, while Mode and LinkCount
        // come from the first one.
        std::optional<FileIdentity> const l_Identity = IdentityOf(p_File.Descriptor());
        if (!l_Identity)
            return std::nullopt;
        l_File.Identity = *l_Identity;
        // 07777 keeps the permission bits with setuid, setgid and sticky, and drops the file type.
        l_File.Mode = static_cast<unsigned>(l_Status.st_mode & 07777);
        l_File.LinkCount = static_cast<quint64>(l_Status.st_nlink);
        return l_File;
    }

    ReadOnlyFile::ReadOnlyFile(QString const& p_Path, bool p_NoFollow) : ReadOnlyFile(AT_FDCWD, p_Path, p_NoFollow)
    {
    }

    ReadOnlyFile::ReadOnlyFile(int p_Folder, QString const& p_Name, bool p_NoFollow)
        : ReadOnlyFile(p_Folder, QFile::encodeName(p_Name), p_NoFollow)
    {
    }

    ReadOnlyFile::ReadOnlyFile(int p_Folder, QByteArray const& p_Name, bool p_NoFollow)
    {
        // O_CLOEXEC keeps the descriptor out of child processes; O_NOFOLLOW is added only when
        // asked.
        int const l_Flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (p_NoFollow ? O_NOFOLLOW : 0);
        do
            m_Descriptor = ::openat(p_Folder, p_Name.constData(), l_Flags);
        while (m_Descriptor < 0 && errno == EINTR);
        // errno is saved at once, before any later call can overwrite it.
        m_OpenError = m_Descriptor < 0 ? errno : 0;
    }

    ReadOnlyFile::~ReadOnlyFile()
    {
        if (m_Descriptor >= 0)
            ::close(m_Descriptor);
    }

    Md5Reader::Md5Reader(int p_BlockSize) : m_Buffer(p_BlockSize, Qt::Uninitialized), m_Hash(QCryptographicHash::Md5)
    {
    }

    FileMd5 Md5Reader::HashFile(QString const& p_Path, KeepGoingPredicate const& p_KeepGoing)
    {
        // Symbolic links are followed here; an open that fails for any reason counts as
        // Unreadable.
        ReadOnlyFile const l_File(p_Path);
        if (!l_File.IsOpen())
            return FileMd5{ HashOutcome::Unreadable, QString() };
        return HashOpenFile(l_File, p_KeepGoing);
    }

    FileMd5 Md5Reader::HashOpenFile(ReadOnlyFile const& p_File, KeepGoingPredicate const& p_KeepGoing)
    {
        // Reset first: one reader hashes many files, and each call needs a fresh digest.
        m_Hash.reset();
        for (;;)
        {
            ssize_t const l_Read = ::read(p_File.Descriptor(), m_Buffer.data(), static_cast<size_t>(m_Buffer.size()));
            if (l_Read < 0 && errno == EINTR)
                continue;
            // A folder fails here (EISDIR); a FIFO without a writer reads as empty.
            if (l_Read < 0)
                return FileMd5{ HashOutcome::Unreadable, QString() };
            if (l_Read == 0)
                break;
            m_Hash.addData(m_Buffer.constData(), static_cast<int>(l_Read));
            // Asked after each block is added, so at least one block is read before a stop; a
            // partial digest is never returned.
            if (!ShouldGoOn(p_KeepGoing))
                return FileMd5{ HashOutcome::Interrupted, QString() };
        }
        return FileMd5{ HashOutcome::Hashed, Md5Digits(m_Hash) };
    }
}
