#pragma once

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

    enum class HandOverOutcome
    {
        Started,            ///< the updater program runs: the launcher may end
        ManifestNotWritten, ///< "UpdateManifest.txt" could not be written
        UpdaterMissing,     ///< no updater program "KestavornUpdater" in the working folder
        CopyFailed,         ///< "tmpKestavornUpdater" could not be replaced by a fresh copy
        StartFailed         ///< the copy did not start
    };

    struct HandOverResult
    {
        HandOverOutcome Outcome = HandOverOutcome::StartFailed;
        QString Detail; ///< what happened, in English, for the log
    };

    /// Hands a staged self-update over to the updater program: writes the hand-over lines into
    /// "UpdateManifest.txt" (UTF-8, through a temporary file and a rename), copies
    /// "KestavornUpdater" to "tmpKestavornUpdater" (so that the updater may replace its own
    /// file) and starts that copy with the single argument "UpdateManifest.txt", all in
    /// p_WorkingFolder. Every step is checked; the first failure ends the hand-over and is
    /// logged and answered: the launcher must then go on as it is, telling the player with
    /// HandOverFailureText(). Blocking, any thread.
    HandOverResult HandOverToUpdater(QString const& p_WorkingFolder, std::vector<QString> const& p_Lines,
                                     DetachedStarter const& p_Start = StartDetachedProcess);

    /// The player's text for a failed hand-over (translation context "UpdaterHandOver").
    QString HandOverFailureText();
}
