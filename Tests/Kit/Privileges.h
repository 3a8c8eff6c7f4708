#pragma once

#include "TestFiles.h"

#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

// What a row may need that not every set-up of the test command gives: root, the unprivileged
// user of ReachableFolders.h, a mount namespace of a child's own. Root in a container without
// mount rights, an ordinary user and root in a user namespace that maps no other user each lack
// some of them. A row that needs one asks here before it sets anything up and, where the answer
// is not empty, skips with it as its cause:
//
//     KESTAVORN_SKIP_WITHOUT(WhyNoUnprivilegedUser());
//
// Whether this machine gives root and the unprivileged user what they need comes from trying it
// in a child process, once per test program.
namespace Kestavorn::TestKit
{
    /// What failed in a child: a step (a literal of this program, so at the same address in the
    /// parent) and its errno.
    struct FailedStep
    {
        char const* Step = nullptr;
        int Error = 0;
    };

    /// Runs p_Try in a child process and waits for it. p_Try answers the step that failed, its
    /// errno still set, or nullptr: that step and its error, or an empty string where p_Try
    /// succeeded.
    inline QString FailureInChild(std::function<char const*()> const& p_Try)
    {
        int l_Pipe[2];
        if (::pipe2(l_Pipe, O_CLOEXEC) != 0)
            return QStringLiteral("pipe: ") + QString::fromLocal8Bit(std::strerror(errno));
        int const l_Result = RunInChild([&] {
            FailedStep l_Failure;
            l_Failure.Step = p_Try();
            l_Failure.Error = errno;
            return !l_Failure.Step || ::write(l_Pipe[1], &l_Failure, sizeof l_Failure) == sizeof l_Failure ? 0 : 1;
        });
        // The child's few bytes wait in the pipe; with its writing end closed here too, a child
        // that wrote nothing reads as its end.
        ::close(l_Pipe[1]);
        FailedStep l_Failure;
        ssize_t const l_Read = ::read(l_Pipe[0], &l_Failure, sizeof l_Failure);
        ::close(l_Pipe[0]);
        if (l_Result != 0)
            return QStringLiteral("the child that tried it ended with %1").arg(l_Result);
        if (l_Read != sizeof l_Failure)
            return QString();
        return QString::fromLatin1(l_Failure.Step) + QStringLiteral(": ")
            + QString::fromLocal8Bit(std::strerror(l_Failure.Error));
    }

    /// Why no child of this process can take a mount namespace of its own and mount a file
    /// system in it; an empty string where one can.
    inline QString WhyNoMountNamespace()
    {
        static QString const s_Why = [] {
            if (::geteuid() != 0)
                return QStringLiteral("needs root, for a mount namespace");
            QString const l_Failure = FailureInChild([]() -> char const* {
                if (::unshare(CLONE_NEWNS) != 0)
                    return "unshare";
                if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                    return "mount --make-rprivate /";
                // Seen by nobody but this child, which ends right after.
                if (::mount("kestavorn-probe", "/", "tmpfs", MS_NOSUID | MS_NODEV, "size=4k") != 0)
                    return "mount -t tmpfs";
                return nullptr;
            });
            return l_Failure.isEmpty() ? QString()
                                       : QStringLiteral("no mount namespace can be taken here (%1)").arg(l_Failure);
        }();
        return s_Why;
    }

    /// Why no child of this process can become the unprivileged user and reach, as that user,
    /// the folders of ReachableFolders.h as they are now; an empty string where it can.
    inline QString WhyNoUnprivilegedUser()
    {
        if (::geteuid() != 0)
            return QStringLiteral("needs root, to run as an ordinary user");
        static QString const s_Why = [] {
            QString const l_Failure = FailureInChild([]() -> char const* {
                if (::setgroups(0, nullptr) != 0)
                    return "setgroups";
                // EINVAL: an id that this user namespace does not map.
                if (::setgid(s_UnprivilegedId) != 0)
                    return errno == EINVAL ? "setgid, to an id this user namespace does not map" : "setgid";
                if (::setuid(s_UnprivilegedId) != 0)
                    return errno == EINVAL ? "setuid, to an id this user namespace does not map" : "setuid";
                return nullptr;
            });
            return l_Failure.isEmpty() ? QString()
                                       : QStringLiteral("the unprivileged user %1 cannot be taken here (%2)")
                                             .arg(s_UnprivilegedId)
                                             .arg(l_Failure);
        }();
        if (!s_Why.isEmpty())
            return s_Why;
        QByteArray const l_Closed = FolderBehindAClosedOne(FoldersToReach({}));
        if (l_Closed.isEmpty() || WhyNoMountNamespace().isEmpty())
            return QString();
        return QStringLiteral("the unprivileged user cannot reach %1 behind a folder closed to it, and %2")
            .arg(QFile::decodeName(l_Closed), WhyNoMountNamespace());
    }

    /// Why work handed to RunUnprivileged would not be bound by file modes here; an empty string
    /// where it would. A test not run as root is bound by them itself, and runs the work.
    inline QString WhyFileModesDoNotBind()
    {
        return ::geteuid() == 0 ? WhyNoUnprivilegedUser() : QString();
    }
}

/// Skips the current test row with p_Cause (a QString, see above) where it is not empty.
#define KESTAVORN_SKIP_WITHOUT(p_Cause)                                                                                \
    do                                                                                                                 \
    {                                                                                                                  \
        QString const l_SkipCause = (p_Cause);                                                                         \
        if (!l_SkipCause.isEmpty())                                                                                    \
            QSKIP(qPrintable(l_SkipCause));                                                                            \
    } while (false)
