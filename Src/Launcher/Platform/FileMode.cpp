/*
 * Reads and changes permission bits through POSIX calls and answers errno values instead of
 * raising errors. SetFileMode and FileMode follow links. ChangeOwnFileMode opens the file once and
 * both reads and changes the mode through that one descriptor.
 */
#include "FileMode.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kestavorn::Platform
{
    int SetFileMode(QString const& p_Path, unsigned p_Mode)
    {
        if (::chmod(QFile::encodeName(p_Path).constData(), static_cast<mode_t>(p_Mode)) != 0)
            return errno;
        return 0;
    }

    std::optional<unsigned> FileMode(QString const& p_Path)
    {
        struct stat l_Status;
        if (::stat(QFile::encodeName(p_Path).constData(), &l_Status) != 0)
            return std::nullopt;
        // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type bits.
        return static_cast<unsigned>(l_Status.st_mode & 07777);
    }

    int ChangeOwnFileMode(QString const& p_Path, std::function<unsigned(unsigned p_Mode)> const& p_NewMode)
    {
        // Opened without following, and changed through that descriptor: a link swapped in
        // between can never redirect the change.
        int const l_File = ::open(QFile::encodeName(p_Path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        // With O_NOFOLLOW, a link at the path makes open fail with ELOOP. O_NONBLOCK makes opening
        // a FIFO return at once, so the regular-file check can refuse it.
        if (l_File < 0)
            return errno;
        struct stat l_Status;
        int l_Error = 0;
        if (::fstat(l_File, &l_Status) != 0)
            l_Error = errno;
        else if (!S_ISREG(l_Status.st_mode))
            l_Error = EINVAL;
        else if (::fchmod(l_File, static_cast<mode_t>(p_NewMode(l_Status.st_mode & 07777))) != 0)
            l_Error = errno;
        ::close(l_File);
        // The answer is the first failure's errno, or 0. Once open has succeeded, the descriptor
        // is closed on every path.
        return l_Error;
    }
}
