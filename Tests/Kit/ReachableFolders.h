#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Work that a test run as root hands to the unprivileged user, in a child process, reaches the
// test's folders and the build's programs wherever the clone and the temporary folder are, even
// inside a folder only root may enter (root's home, a temporary folder of mode 0700 of root's).
//
// The contract, for every row that runs something as that user:
// - Each folder that the user's work needs is a ReachableTemporaryDir (a QTemporaryDir of the
//   temporary folder, made with mode 0700, root's), or lies inside one. The row gives it the
//   owner and modes it needs, as it would in a temporary folder open to all.
// - The work runs through BecomeUnprivileged (TestFiles.h: RunInChild, RunUnprivileged) or the
//   runners of SmallDisk.h, all of which first call OpenWaysForUnprivileged in the child. A
//   child that changes its user by other means calls it itself, as root, before.
// - In that child every folder of the list below is then reached at its own path, whatever the
//   folders above it are: every live ReachableTemporaryDir of the process at the time of the
//   call, the build's programs and plug-ins (the test program's folder, $KESTAVORN_STAGE_DIR,
//   $KESTAVORN_TEST_PLUGIN_DIR), the folder $TMPDIR names, and the folders given to the call.
//   Their programs run as that user.
// - Only the way to a folder is opened. Each listed folder holds there the very files the test
//   sees, with their own modes, and a folder that the user may not enter by its own mode stays
//   closed to the user (the child, still root, may mount on it), except a folder closed to the
//   user that holds a listed folder, however deep: it lies on the way, so in the child it is a
//   folder of mode 0755 that holds nothing but the folders on the way down. A listed folder may
//   be one: root's TMPDIR of mode 0700, which holds the ReachableTemporaryDir objects, is in the
//   child an open folder that holds only them (and the ways to other listed folders in it).
// - How: where a folder above one of them is closed to the user, the child takes a mount
//   namespace of its own in which the highest closed folder is an empty tmpfs, with new folders
//   of mode 0755 down to the folder, on which the folder itself is bound. Nothing changes for the
//   test's process or the rest of the machine. In the child, whatever else that highest closed
//   folder held is hidden. Where no folder above is closed, the child's view is left as it is.
// - Where a way is closed and no mount namespace can be taken (root without mount rights), the
//   work cannot reach its folders: a row asks WhyNoUnprivilegedUser (Privileges.h) before it
//   starts, and skips with its answer.
namespace Kestavorn::TestKit
{
    /// The user (and group) 65534, whom file modes bind, for work that must not run as root.
    constexpr uid_t s_UnprivilegedId = 65534;

    /// The paths of the live ReachableTemporaryDir objects of this process.
    inline std::vector<QString>& ReachableFolders()
    {
        static std::vector<QString> s_Folders;
        return s_Folders;
    }

    /// A temporary folder that work run as the unprivileged user reaches at its own path (see
    /// above). Made and destroyed on the test's main thread.
    class ReachableTemporaryDir : public QTemporaryDir
    {
    public:
        ReachableTemporaryDir()
        {
            if (isValid())
                ReachableFolders().push_back(path());
        }
        ~ReachableTemporaryDir()
        {
            std::vector<QString>& l_Folders = ReachableFolders();
            l_Folders.erase(std::remove(l_Folders.begin(), l_Folders.end(), path()), l_Folders.end());
        }
    };

    /// Whether the unprivileged user may enter the existing folder p_Folder, by its mode alone.
    inline bool UnprivilegedMayEnter(QByteArray const& p_Folder)
    {
        struct stat l_Status = {};
        if (::stat(p_Folder.constData(), &l_Status) != 0 || !S_ISDIR(l_Status.st_mode))
            return false;
        mode_t const l_Bit = l_Status.st_uid == s_UnprivilegedId ? S_IXUSR
            : l_Status.st_gid == s_UnprivilegedId                ? S_IXGRP
                                                                 : S_IXOTH;
        return (l_Status.st_mode & l_Bit) != 0;
    }

    /// Where the way to p_Folder (a clean absolute path) is broken in this process's view: the
    /// highest folder above it that is closed to the unprivileged user or missing, or else
    /// p_Folder itself where it is missing (both hidden by a tmpfs of OpenWaysForUnprivileged);
    /// an empty array where the way is open.
    inline QByteArray BreakOnTheWayTo(QByteArray const& p_Folder)
    {
        for (int l_End = p_Folder.indexOf('/', 1); l_End > 0; l_End = p_Folder.indexOf('/', l_End + 1))
        {
            QByteArray const l_Above = p_Folder.left(l_End);
            if (!UnprivilegedMayEnter(l_Above))
                return l_Above;
        }
        return ::access(p_Folder.constData(), F_OK) == 0 ? QByteArray() : p_Folder;
    }

    /// Makes the folder p_Folder where it is missing, of mode 0755 whatever the umask.
    inline bool MakeOpenFolder(QByteArray const& p_Folder)
    {
        if (::mkdir(p_Folder.constData(), 0755) != 0)
            return errno == EEXIST;
        return ::chmod(p_Folder.constData(), 0755) == 0;
    }

    /// Makes the folders from p_Break (a folder above p_Folder) down to p_Folder where they are
    /// missing: only ever inside a tmpfs of OpenWaysForUnprivileged.
    inline bool MakeFoldersDownTo(QByteArray const& p_Break, QByteArray const& p_Folder)
    {
        for (int l_End = p_Break.size(); l_End > 0; l_End = p_Folder.indexOf('/', l_End + 1))
        {
            if (!MakeOpenFolder(p_Folder.left(l_End)))
                return false;
        }
        return MakeOpenFolder(p_Folder);
    }

    /// The existing folders OpenWaysForUnprivileged opens the way to, with p_Folders: clean
    /// absolute paths, each once, outer ones first.
    inline std::vector<QByteArray> FoldersToReach(QStringList const& p_Folders)
    {
        QStringList l_Paths = p_Folders;
        for (QString const& l_Folder : ReachableFolders())
            l_Paths << l_Folder;
        l_Paths << QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath()
                << qEnvironmentVariable("KESTAVORN_STAGE_DIR") << qEnvironmentVariable("KESTAVORN_TEST_PLUGIN_DIR")
                << qEnvironmentVariable("TMPDIR");
        std::vector<QByteArray> l_Folders;
        for (QString const& l_Path : l_Paths)
        {
            if (QDir::isAbsolutePath(l_Path) && QFileInfo(l_Path).isDir())
                l_Folders.push_back(QFile::encodeName(QDir::cleanPath(l_Path)));
        }
        std::sort(l_Folders.begin(), l_Folders.end(), [](QByteArray const& p_A, QByteArray const& p_B) {
            return p_A.count('/') != p_B.count('/') ? p_A.count('/') < p_B.count('/') : p_A < p_B;
        });
        l_Folders.erase(std::unique(l_Folders.begin(), l_Folders.end()), l_Folders.end());
        return l_Folders;
    }

    /// Opens the way to p_Folder in a mount namespace of this process's own, p_Held holding the
    /// folder (opened in that namespace): answers what failed, or nullptr.
    inline char const* OpenWayTo(QByteArray const& p_Folder, int p_Held)
    {
        QByteArray const l_Break = BreakOnTheWayTo(p_Folder);
        if (l_Break.isEmpty())
            return nullptr;
        // A break that is missing lies in a tmpfs made for a folder before.
        if (::access(l_Break.constData(), F_OK) == 0
            && ::mount("kestavorn-way", l_Break.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755,size=1m") != 0)
            return "no tmpfs over the folder closed on the way";
        if (!MakeFoldersDownTo(l_Break, p_Folder))
            return "no folders on the way";
        QByteArray const l_Held = "/proc/self/fd/" + QByteArray::number(p_Held);
        if (::mount(l_Held.constData(), p_Folder.constData(), nullptr, MS_BIND | MS_REC, nullptr) != 0)
            return "the folder cannot be bound at its path";
        return nullptr;
    }

    /// The first of p_Folders (FoldersToReach) whose way is broken, or an empty array where
    /// every way is open.
    inline QByteArray FolderBehindAClosedOne(std::vector<QByteArray> const& p_Folders)
    {
        for (QByteArray const& l_Folder : p_Folders)
        {
            if (!BreakOnTheWayTo(l_Folder).isEmpty())
                return l_Folder;
        }
        return QByteArray();
    }

    /// Called in a child process of the test, as root, before it becomes the unprivileged user:
    /// opens the way to the folders of the contract above, and to p_Folders. Does nothing
    /// where the process is not root's. Answers false, the cause on standard error, where a way
    /// is closed and cannot be opened. A folder that cannot be held is left as it is, its cause
    /// on standard error too.
    inline bool OpenWaysForUnprivileged(QStringList const& p_Folders = {})
    {
        if (::geteuid() != 0)
            return true;
        std::vector<QByteArray> const l_Folders = FoldersToReach(p_Folders);
        QByteArray l_Where = FolderBehindAClosedOne(l_Folders);
        if (l_Where.isEmpty())
            return true;
        char const* l_Failed = nullptr;
        int l_Error = 0;
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        {
            l_Failed = "no mount namespace of its own";
            l_Error = errno;
        }
        // Held in the new namespace (a binding takes no folder of another), before any tmpfs
        // hides one.
        std::vector<int> l_Held;
        for (std::size_t l_Index = 0; l_Index < l_Folders.size() && !l_Failed; ++l_Index)
        {
            l_Held.push_back(::open(l_Folders[l_Index].constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (l_Held.back() < 0)
                std::fprintf(stderr, "the way to %s is left as it is: the folder cannot be held: %s\n",
                             l_Folders[l_Index].constData(), std::strerror(errno));
        }
        for (std::size_t l_Index = 0; l_Index < l_Held.size() && !l_Failed; ++l_Index)
        {
            l_Where = l_Folders[l_Index];
            if (l_Held[l_Index] >= 0)
            {
                l_Failed = OpenWayTo(l_Where, l_Held[l_Index]);
                l_Error = errno;
            }
        }
        for (int const l_Fd : l_Held)
        {
            if (l_Fd >= 0)
                ::close(l_Fd);
        }
        if (l_Failed)
            std::fprintf(stderr, "the unprivileged user cannot reach %s, behind a folder closed to it: %s: %s\n",
                         l_Where.constData(), l_Failed, std::strerror(l_Error));
        return !l_Failed;
    }
}
