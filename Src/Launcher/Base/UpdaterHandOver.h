#pragma once

#include "ApplicationManifest.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace Kestavorn::Launcher
{
    /// Starts p_Program detached from the launcher, in p_WorkingFolder, with p_Arguments;
    /// answers whether it started.
    using DetachedStarter =
        std::function<bool(QString const& p_Program, QStringList const& p_Arguments, QString const& p_WorkingFolder)>;

    /// The starter of the real program: QProcess::startDetached.
    bool StartDetachedProcess(QString const& p_Program, QStringList const& p_Arguments, QString const& p_WorkingFolder);

    /// A self-update staged in "updating/", as the launcher's info file describes it.
    struct StagedUpdate
    {
        /// The lines of "UpdateManifest.txt", each ending with a line feed.
        std::vector<QString> Lines;
        /// The info file's entries of the staged files.
        std::vector<ApplicationManifestFileEntry> Files;
        /// The info file's MD5 of the updater program (see UpdaterMd5Of); empty when it names none.
        QString UpdaterMd5;
    };

    /// The MD5 that the info file's entries give the updater program "KestavornUpdater";
    /// empty when they name none.
    QString UpdaterMd5Of(std::vector<ApplicationManifestFileEntry> const& p_InfoFiles);

    enum class HandOverOutcome
    {
        Started,            ///< the updater program runs: the launcher may end
        StagedFileChanged,  ///< a staged file no longer has the info file's MD5
        ManifestNotWritten, ///< "UpdateManifest.txt" could not be written
        UpdaterMissing,     ///< no updater program "KestavornUpdater", in the working folder or staged
        CopyFailed,         ///< "tmpKestavornUpdater" could not be replaced by a fresh copy
        UpdaterNotVerified, ///< no updater program has the MD5 that the info file names
        StartFailed         ///< the copy did not start
    };

    struct HandOverResult
    {
        HandOverOutcome Outcome = HandOverOutcome::StartFailed;
        QString Detail; ///< what happened, in English, for the log
    };

    /// Hands a staged self-update over to the updater program, all in p_WorkingFolder: copies
    /// "KestavornUpdater" to "tmpKestavornUpdater" (so that the updater may replace its own
    /// file), or the staged one of "updating/" when the update brings a new one, and keeps the
    /// copy only when it has the info file's MD5 (an info file that names no updater program
    /// takes the working folder's as it is); checks every staged file against its MD5
    /// once more; writes the hand-over lines into "UpdateManifest.txt" (UTF-8, through a
    /// temporary file and a rename, so a link at that name is replaced, never written through)
    /// and starts the copy with the single argument
    /// "UpdateManifest.txt". What runs next as the launcher is thus what the info file named,
    /// even when a file was replaced since it was downloaded. Every step is checked; the first
    /// failure ends the hand-over and is logged and answered: the launcher must then go on as
    /// it is, telling the player with HandOverFailureText(). Blocking, any thread.
    HandOverResult HandOverToUpdater(QString const& p_WorkingFolder, StagedUpdate const& p_Update,
                                     DetachedStarter const& p_Start = StartDetachedProcess);

    /// The player's text for a failed hand-over (translation context "UpdaterHandOver").
    QString HandOverFailureText();
}
