#include "FileMode.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>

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
        return static_cast<unsigned>(l_Status.st_mode & 07777);
    }
}
