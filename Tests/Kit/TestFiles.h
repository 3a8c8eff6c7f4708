#pragma once

#include "FileMode.h"
#include "ReachableFolders.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QString>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <grp.h>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

// Files of the engine's tests: writing them with a mode, reading them back, and working as a
// user whom file modes bind.
namespace Kestavorn::TestKit
{
    inline bool WriteFile(QString const& p_Path, QByteArray const& p_Content, unsigned p_Mode = 0644)
    {
        QDir().mkpath(QFileInfo(p_Path).absolutePath());
        QFile l_File(p_Path);
        bool l_Written = l_File.open(QIODevice::WriteOnly) && l_File.write(p_Content) == p_Content.size();
        l_File.close();
        return l_Written && Kestavorn::Platform::SetFileMode(p_Path, p_Mode) == 0;
    }

    inline QByteArray ReadFile(QString const& p_Path)
    {
        QFile l_File(p_Path);
        return l_File.open(QIODevice::ReadOnly) ? l_File.readAll() : QByteArray("<missing>");
    }

    /// Sets the environment variable p_Name to p_Value until the answer goes, which puts back
    /// what was there (or nothing).
    inline auto SetForAWhile(char const* p_Name, QByteArray const& p_Value)
    {
        std::optional<QByteArray> const l_Old =
            qEnvironmentVariableIsSet(p_Name) ? std::optional(qgetenv(p_Name)) : std::nullopt;
        qputenv(p_Name, p_Value);
        return qScopeGuard([p_Name, l_Old] {
            if (l_Old)
                qputenv(p_Name, *l_Old);
            else
                qunsetenv(p_Name);
        });
    }

    /// Makes the calling process (a child of the test's) the unprivileged user, for good, once
    /// the way to the folders it needs is open (ReachableFolders.h). Answers false, the cause on
    /// standard error, where that fails.
    inline bool BecomeUnprivileged()
    {
        if (!OpenWaysForUnprivileged())
            return false;
        // Root's supplementary groups go too: an ordinary user is in none of root's groups.
        if (setgroups(0, nullptr) == 0 && setgid(s_UnprivilegedId) == 0 && setuid(s_UnprivilegedId) == 0)
            return true;
        std::fprintf(stderr, "cannot become the unprivileged user %u: %s\n", unsigned(s_UnprivilegedId),
                     std::strerror(errno));
        return false;
    }

    /// Waits for the child p_Child (none where it is not above 0): its exit code (0 to 254), or
    /// -1 when it was not started, did not end by itself or ended with 255.
    inline int ResultOfChild(pid_t p_Child)
    {
        int l_Status = 0;
        if (p_Child <= 0 || waitpid(p_Child, &l_Status, 0) != p_Child || !WIFEXITED(l_Status))
            return -1;
        return WEXITSTATUS(l_Status) == 255 ? -1 : WEXITSTATUS(l_Status);
    }

    /// Runs p_Work in a child process (as the unprivileged user with p_Unprivileged, which
    /// needs root), for what must not reach the test's own process: its environment, its user.
    /// Answers p_Work's result (0 to 254), or -1 when the work did not run to its end.
    inline int RunInChild(std::function<int()> const& p_Work, bool p_Unprivileged = false)
    {
        pid_t l_Child = fork();
        if (l_Child == 0)
        {
            if (p_Unprivileged && !BecomeUnprivileged())
                _exit(255);
            _exit(p_Work());
        }
        return ResultOfChild(l_Child);
    }

    /// File modes do not bind root: run p_Work as an unprivileged user in a child process
    /// then. Answers p_Work's result (0 to 254), or -1 when the work did not run to its end.
    inline int RunUnprivileged(std::function<int()> const& p_Work)
    {
        if (geteuid() != 0)
            return p_Work();
        return RunInChild(p_Work, true);
    }
}
