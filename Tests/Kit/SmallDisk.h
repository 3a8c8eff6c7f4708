#pragma once

#include "TestFiles.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

// A file system of a few pages, for what a full disk does to a write, or of a kind that reserves
// no room ahead of one. It exists only in a child process with a mount namespace of its own, so
// nothing of it reaches the test's own view of the machine, and a test that dies leaves no mount
// behind.
namespace Kestavorn::TestKit
{
    /// What the runners below answer where this machine gives a test no mount namespace (a test
    /// not run as root): the test skips, it has nothing to prove there.
    constexpr int s_NoSmallDisk = 254;

    /// Runs p_Work in a child process that sees a new file system of the type p_Type, mounted
    /// with p_Options on p_Folder, which must exist. With p_Unprivileged the folder belongs to
    /// an unprivileged user (uid and gid 65534), as whom p_Work runs, so that file modes bind
    /// it; the way to p_Folder (and to the folders of ReachableFolders.h) is open to that user.
    /// Answers p_Work's result (0 to 253), s_NoSmallDisk, or -1 when the work did not run to
    /// its end.
    inline int RunOnOwnFileSystem(QString const& p_Folder, QByteArray const& p_Type, QByteArray const& p_Options,
                                  bool p_Unprivileged, std::function<int()> const& p_Work)
    {
        if (geteuid() != 0)
            return s_NoSmallDisk;
        QByteArray const l_Folder = QFile::encodeName(p_Folder);
        pid_t const l_Child = fork();
        if (l_Child == 0)
        {
            // Each exit but p_Work's tells its cause on standard error first.
            auto const l_End = [&l_Folder](int p_Code, char const* p_Step) {
                std::fprintf(stderr, "the child's own file system on %s: %s: %s\n", l_Folder.constData(), p_Step,
                             std::strerror(errno));
                _exit(p_Code);
            };
            // Private propagation first: the mount must never show in the parent's namespace.
            if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                l_End(s_NoSmallDisk, "no mount namespace of its own");
            if (p_Unprivileged && !OpenWaysForUnprivileged({ p_Folder }))
                _exit(255);
            if (mount("kestavorn-small-disk", l_Folder.constData(), p_Type.constData(), 0, p_Options.constData()) != 0)
                l_End(s_NoSmallDisk, "it cannot be mounted");
            if (p_Unprivileged && chown(l_Folder.constData(), s_UnprivilegedId, s_UnprivilegedId) != 0)
                l_End(255, "it cannot be given to the unprivileged user");
            if (p_Unprivileged && !BecomeUnprivileged())
                _exit(255);
            int const l_Result = p_Work();
            _exit(l_Result < 0 || l_Result > 253 ? 255 : l_Result);
        }
        return ResultOfChild(l_Child);
    }

    /// RunOnOwnFileSystem on a tmpfs of p_Bytes (rounded up to whole pages).
    inline int RunOnSmallDisk(QString const& p_Folder, qint64 p_Bytes, bool p_Unprivileged,
                              std::function<int()> const& p_Work)
    {
        return RunOnOwnFileSystem(p_Folder, "tmpfs", "size=" + QByteArray::number(p_Bytes) + ",mode=0755",
                                  p_Unprivileged, p_Work);
    }

    /// RunOnOwnFileSystem on a file system that reserves no room ahead of a write (ramfs:
    /// fallocate(2) is not supported there) and has no bound on its size.
    inline int RunWhereNoRoomIsReserved(QString const& p_Folder, bool p_Unprivileged,
                                        std::function<int()> const& p_Work)
    {
        return RunOnOwnFileSystem(p_Folder, "ramfs", "mode=0755", p_Unprivileged, p_Work);
    }

    /// Fills the file system that holds p_Filler with that one file until not a byte more fits.
    /// Answers whether the disk is full now.
    inline bool FillDisk(QString const& p_Filler)
    {
        int const l_File = ::open(QFile::encodeName(p_Filler).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (l_File < 0)
            return false;
        static char const s_Block[4096] = {};
        ssize_t l_Written = 0;
        // Whole pages first, then single bytes, so the last partial page is used too.
        while ((l_Written = ::write(l_File, s_Block, sizeof s_Block)) > 0)
        {
        }
        bool l_Full = l_Written < 0 && errno == ENOSPC;
        while (l_Full && (l_Written = ::write(l_File, s_Block, 1)) > 0)
        {
        }
        l_Full = l_Full && l_Written < 0 && errno == ENOSPC;
        ::close(l_File);
        return l_Full;
    }

    /// Gives p_Bytes back to a disk that FillDisk filled, from the end of its filler.
    inline bool FreeOnDisk(QString const& p_Filler, qint64 p_Bytes)
    {
        QFile l_File(p_Filler);
        qint64 const l_Size = l_File.size();
        return l_Size >= p_Bytes && l_File.resize(l_Size - p_Bytes);
    }
}
