#include "DownloadCommit.h"

#include "FileMode.h"
#include "InstallPath.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace Kestavorn::Launcher
{
    namespace
    {
        QString ErrorText(int p_Error)
        {
            return QString::fromLocal8Bit(std::strerror(p_Error));
        }

        CommitResult Result(CommitOutcome p_Outcome, QString p_Detail, int p_SystemError = 0)
        {
            return CommitResult{ p_Outcome, std::move(p_Detail), p_SystemError };
        }

        /// Removes the ".part" file so that the next attempt starts from its first byte; a
        /// symbolic link is removed, never its target.
        CommitResult Discard(QString const& p_Part, CommitResult p_Failure)
        {
            if (!QFile::remove(p_Part) && (QFileInfo::exists(p_Part) || QFileInfo(p_Part).isSymLink()))
                p_Failure.Detail += QStringLiteral("; the download could not be removed either");
            return p_Failure;
        }

        /// The MD5 of the open ".part" file: the download's own when the file is the very file
        /// it wrote, as it left it; else read from the file.
        FileMd5 DigestOf(ReadOnlyFile const& p_File, WrittenBytes const& p_Written, KeepGoingPredicate const& p_KeepGoing)
        {
            if (!p_Written.Md5.isEmpty() && p_Written.File && IdentityOf(p_File.Descriptor()) == p_Written.File)
                return FileMd5{ HashOutcome::Hashed, p_Written.Md5 };
            return Md5Reader().HashOpenFile(p_File, p_KeepGoing);
        }

        /// Verifies the ".part" file and pushes its bytes to the disk, so that a crash after the
        /// rename cannot leave a final file that was never written out. Answers the failure,
        /// or none when the file holds the entry's bytes.
        std::optional<CommitResult> VerifyPart(QString const& p_Part, ApplicationManifestFileEntry const& p_Entry,
                                               KeepGoingPredicate const& p_KeepGoing, WrittenBytes const& p_Written)
        {
            // Only a regular file of our own: renaming a link into place would make the final
            // file lead wherever the link leads.
            ReadOnlyFile const l_File(p_Part, true);
            if (!l_File.IsOpen())
                return Result(CommitOutcome::Unreadable, p_Part + QStringLiteral(": ") + ErrorText(l_File.OpenError()));
            struct stat l_Status;
            if (::fstat(l_File.Descriptor(), &l_Status) != 0 || !S_ISREG(l_Status.st_mode))
                return Result(CommitOutcome::Unreadable, p_Part + QStringLiteral(": no regular file"));
            if (l_Status.st_nlink > 1)
                return Result(CommitOutcome::Unreadable, p_Part + QStringLiteral(": has another name"));

            FileMd5 const l_Digest = DigestOf(l_File, p_Written, p_KeepGoing);
            switch (l_Digest.Outcome)
            {
            case HashOutcome::Interrupted:
                return Result(CommitOutcome::Interrupted, p_Part + QStringLiteral(": verification stopped"));
            case HashOutcome::Unreadable:
                return Result(CommitOutcome::Unreadable, p_Part + QStringLiteral(": a read failed"));
            case HashOutcome::Hashed:
                break;
            }
            if (l_Digest.Md5 != p_Entry.md5)
                return Result(CommitOutcome::Md5Mismatch, p_Part + QStringLiteral(": MD5 ") + l_Digest.Md5
                                                              + QStringLiteral(" instead of ") + p_Entry.md5);
            if (::fdatasync(l_File.Descriptor()) != 0)
            {
                int const l_Error = errno;
                return Result(CommitOutcome::FlushFailed, p_Part + QStringLiteral(": ") + ErrorText(l_Error), l_Error);
            }
            return std::nullopt;
        }
    }

    CommitResult CommitDownloadedFile(WriteRoot const& p_Folder, ApplicationManifestFileEntry const& p_Entry,
                                      KeepGoingPredicate const& p_KeepGoing, WrittenBytes const& p_Written)
    {
        std::optional<QString> const l_Final = ResolveFolderPath(p_Folder.Folder, p_Entry.path, p_Folder.Owner);
        if (!l_Final)
            return Result(CommitOutcome::PathRefused,
                          p_Entry.path + QStringLiteral(" is refused in the folder ") + p_Folder.Folder);
        QString const l_Part = *l_Final + DownloadPartSuffix;

        std::optional<CommitResult> const l_Failure = VerifyPart(l_Part, p_Entry, p_KeepGoing, p_Written);
        if (l_Failure && l_Failure->Outcome == CommitOutcome::Interrupted)
            return *l_Failure;
        if (l_Failure)
            return Discard(l_Part, *l_Failure);

        // rename(2) replaces the final file in one step: there is no moment without one, and
        // a failure leaves the previous one as it was. QFile::rename refuses an existing target.
        if (std::rename(QFile::encodeName(l_Part).constData(), QFile::encodeName(*l_Final).constData()) != 0)
        {
            int const l_Error = errno;
            return Discard(l_Part, Result(CommitOutcome::RenameFailed,
                                          l_Part + QStringLiteral(" cannot replace ") + *l_Final + QStringLiteral(": ")
                                              + ErrorText(l_Error),
                                          l_Error));
        }

        if (!ApplyManifestFileMode(*l_Final, p_Entry.flags))
            return Result(CommitOutcome::ModeFailed, *l_Final + QStringLiteral(": the mode of flags ")
                                                         + QString::number(p_Entry.flags)
                                                         + QStringLiteral(" could not be applied"));
        return Result(CommitOutcome::Committed, *l_Final);
    }

    bool ApplyManifestFileMode(QString const& p_File, quint32 p_Flags)
    {
        // A game program must never be writable by other local users: whoever could change it
        // would run code as the player. Read-only files only lose their write bits.
        bool const l_ReadOnly = (p_Flags & ManifestFlags::ReadOnly) != 0;
        bool const l_Executable = (p_Flags & ManifestFlags::Executable) != 0;
        if (!l_ReadOnly && !l_Executable)
            return true;
        return Platform::ChangeOwnFileMode(p_File, [=](unsigned p_Mode) {
                   unsigned const l_Mode = l_Executable ? 0755u : p_Mode;
                   return l_ReadOnly ? l_Mode & ~0222u : l_Mode;
               })
               == 0;
    }
}
