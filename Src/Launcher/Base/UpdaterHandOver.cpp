/*
 * Hands a staged self-update over to a separate updater program. HandOverToUpdater first makes a
 * checked copy of the updater under "tmpKestavornUpdater". It then rechecks each staged file's MD5
 * under "updating/", writes the update's lines to UpdateManifest.txt, and starts the copy detached
 * in the working folder with the manifest's name as its only argument. A failing step logs its
 * cause and returns a result naming that step, and the later steps are skipped. The starter is a
 * parameter, so StartDetachedProcess can be swapped for another DetachedStarter.
 */
#include "UpdaterHandOver.h"

#include "FileHash.h"
#include "InstallPath.h"
#include "OwnFile.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <optional>

namespace Kestavorn::Launcher
{
    namespace
    {
        // These names are resolved against the working folder.
        QString const s_ManifestName = QStringLiteral("UpdateManifest.txt");
        QString const s_UpdaterName = QStringLiteral("KestavornUpdater");
        QString const s_CopyName = QStringLiteral("tmpKestavornUpdater");
        // The trailing slash lets a manifest path be appended directly, giving "updating/<path>".
        QString const s_StagingPrefix = QStringLiteral("updating/");

        // Every failure is logged with its detail here, so callers only pass the result on.
        HandOverResult Failure(HandOverOutcome p_Outcome, QString const& p_Detail)
        {
            qWarning().noquote() << QStringLiteral("UpdaterHandOver ") + p_Detail;
            return HandOverResult{ p_Outcome, p_Detail };
        }

        bool WriteManifest(QString const& p_Path, std::vector<QString> const& p_Lines, QString& p_Error)
        {
            QByteArray l_Content;
            // No separator is added between lines: a line break reaches the file only if the line
            // itself holds one.
            for (QString const& l_Line : p_Lines)
                l_Content += l_Line.toUtf8();
            WriteFailure l_Failure;
            if (WriteFileAtomically(p_Path, l_Content, {}, &l_Failure))
                return true;
            p_Error = l_Failure.Detail;
            return false;
        }

        // Owner read, write and execute; group and others read and execute (0755).
        QFileDevice::Permissions const s_ProgramMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                       | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                                       | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                                       | QFileDevice::ExeOther;

        /// The MD5 of the regular file at p_Path, a symbolic link refused; empty when it cannot
        /// be read.
        QString Md5OfRegularFile(QString const& p_Path)
        {
            ReadOnlyFile const l_File(p_Path, true);
            if (!l_File.IsOpen())
                return QString();
            FileMd5 const l_Digest = Md5Reader().HashOpenFile(l_File, {});
            // Any outcome other than Hashed yields an empty string.
            return l_Digest.Outcome == HashOutcome::Hashed ? l_Digest.Md5 : QString();
        }

        /// The first staged file whose bytes are no longer those the info file names.
        std::optional<HandOverResult> CheckStagedFiles(QDir const& p_Folder, StagedUpdate const& p_Update)
        {
            InstallPathResolver l_Paths(p_Folder.absolutePath(), FolderOwner::Launcher);
            for (ApplicationManifestFileEntry const& l_Entry : p_Update.Files)
            {
                std::optional<QString> const l_Staged = l_Paths.Resolve(s_StagingPrefix + l_Entry.path);
                // A path the resolver gives no result for counts as changed, just like a differing
                // MD5. The check stops at the first mismatch: if the second of three entries
                // changed, the result names that one and the third is never read.
                if (!l_Staged || Md5OfRegularFile(*l_Staged) != l_Entry.md5)
                    return Failure(HandOverOutcome::StagedFileChanged,
                                   s_StagingPrefix + l_Entry.path
                                       + QStringLiteral(" is no longer the file downloaded"));
            }
            return std::nullopt;
        }

        /// Where the updater program may be copied from, the working folder's first; the staged
        /// one only when the update brings it.
        QStringList UpdaterSources(QDir const& p_Folder, StagedUpdate const& p_Update)
        {
            QStringList l_Sources;
            QString const l_Local = p_Folder.filePath(s_UpdaterName);
            // The working folder's program is tried first; the staged one is tried only if the
            // first copy fails its MD5 check.
            if (QFileInfo(l_Local).isFile())
                l_Sources << l_Local;
            // The staged program counts only when an entry's path is exactly "KestavornUpdater".
            bool const l_Brought =
                std::any_of(p_Update.Files.begin(), p_Update.Files.end(),
                            [](ApplicationManifestFileEntry const& p_Entry) { return p_Entry.path == s_UpdaterName; });
            QString const l_Staged = p_Folder.filePath(s_StagingPrefix + s_UpdaterName);
            if (l_Brought && QFileInfo(l_Staged).isFile())
                l_Sources << l_Staged;
            return l_Sources;
        }

        /// Whether the copy may start. An info file that names no updater program leaves the
        /// one beside this launcher as it is: the player's own, with nothing to check it against.
        bool IsUpdaterToStart(QString const& p_Copy, QString const& p_UpdaterMd5)
        {
            // An empty MD5 accepts the first copy made.
            return p_UpdaterMd5.isEmpty() || Md5OfRegularFile(p_Copy) == p_UpdaterMd5;
        }

        /// Copies the updater program to "tmpKestavornUpdater" and keeps the copy when it has the
        /// info file's MD5, or when the info file names none (IsUpdaterToStart): the copy is what
        /// starts, so the copy is what is checked.
        std::optional<HandOverResult> PrepareUpdaterCopy(QDir const& p_Folder, StagedUpdate const& p_Update)
        {
            QStringList const l_Sources = UpdaterSources(p_Folder, p_Update);
            if (l_Sources.isEmpty())
                return Failure(HandOverOutcome::UpdaterMissing,
                               p_Folder.filePath(s_UpdaterName) + QStringLiteral(" is missing"));

            QString const l_Copy = p_Folder.filePath(s_CopyName);
            for (QString const& l_Source : l_Sources)
            {
                // QFile::copy does not overwrite an existing file, so any earlier copy is removed
                // first.
                QFile::remove(l_Copy);
                QFile l_File(l_Source);
                // A copy or permission failure ends the whole preparation at once; the next source
                // is not tried.
                if (!l_File.copy(l_Copy) || !QFile::setPermissions(l_Copy, s_ProgramMode))
                    return Failure(HandOverOutcome::CopyFailed,
                                   l_Source + QStringLiteral(" not copied to ") + s_CopyName + QStringLiteral(": ")
                                       + l_File.errorString());
                if (IsUpdaterToStart(l_Copy, p_Update.UpdaterMd5))
                    return std::nullopt;
            }
            // No source matched, so the last, unverified copy is removed rather than left under
            // the name that gets started.
            QFile::remove(l_Copy);
            return Failure(HandOverOutcome::UpdaterNotVerified,
                           QStringLiteral("no updater program with the MD5 of the launcher's info file (")
                               + p_Update.UpdaterMd5 + QStringLiteral(")"));
        }
    }

    // Takes the first entry whose path is exactly the updater's name. An empty result is what
    // IsUpdaterToStart treats as nothing to check.
    QString UpdaterMd5Of(std::vector<ApplicationManifestFileEntry> const& p_InfoFiles)
    {
        for (ApplicationManifestFileEntry const& l_Entry : p_InfoFiles)
        {
            if (l_Entry.path == s_UpdaterName)
                return l_Entry.md5;
        }
        return QString();
    }

    bool StartDetachedProcess(QString const& p_Program, QStringList const& p_Arguments, QString const& p_WorkingFolder)
    {
        // True once the process has started; the launcher does not wait for it.
        return QProcess::startDetached(p_Program, p_Arguments, p_WorkingFolder);
    }

    HandOverResult HandOverToUpdater(QString const& p_WorkingFolder, StagedUpdate const& p_Update,
                                     DetachedStarter const& p_Start)
    {
        QDir const l_Folder(p_WorkingFolder);
        // The updater copy is prepared before the staged files are checked, so the check stays as
        // close to the start as possible.
        if (std::optional<HandOverResult> l_Failure = PrepareUpdaterCopy(l_Folder, p_Update))
            return *l_Failure;
        // Right before the hand-over, so that nothing replaced since the download goes through.
        if (std::optional<HandOverResult> l_Failure = CheckStagedFiles(l_Folder, p_Update))
            return *l_Failure;

        QString l_Error;
        // Written only once the copy and every staged file have passed their checks.
        if (!WriteManifest(l_Folder.filePath(s_ManifestName), p_Update.Lines, l_Error))
            return Failure(HandOverOutcome::ManifestNotWritten, s_ManifestName + QStringLiteral(" not written: ") + l_Error);

        QString const l_Copy = l_Folder.filePath(s_CopyName);
        // The manifest is passed by its bare name, which resolves against the working folder the
        // process starts in.
        if (!p_Start(l_Copy, QStringList{ s_ManifestName }, l_Folder.absolutePath()))
            return Failure(HandOverOutcome::StartFailed, l_Copy + QStringLiteral(" did not start"));
        qWarning().noquote() << QStringLiteral("UpdaterHandOver started ") + l_Copy;
        // On success, the detail field carries the started copy's path.
        return HandOverResult{ HandOverOutcome::Started, l_Copy };
    }

    QString HandOverFailureText()
    {
        // Translated at call time, in the "UpdaterHandOver" context.
        return QCoreApplication::translate("UpdaterHandOver",
                                           "La mise à jour du launcher n'a pas pu être installée. Le launcher actuel va démarrer.");
    }
}
