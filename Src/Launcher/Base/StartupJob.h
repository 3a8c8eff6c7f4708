#pragma once

#include "LauncherUpdater.h"
#include "UpdaterHandOver.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace Kestavorn::Launcher
{
    class MoveToMainThreadClass;

    /// What the start-up does with the windows. Every action runs on the GUI thread: the job
    /// queues each one as a task on the pump, the self-update's callbacks call them directly.
    /// All must be set.
    struct StartupWindows
    {
        std::function<void(int)> SetProgress;     ///< the loading window's bar
        std::function<void(QString)> SetText;     ///< the loading window's status text
        std::function<void()> OpenMainWindow;
        std::function<void()> OpenLogonWindow;
        std::function<void()> OpenBrokenNetwork;
        /// A message box with an OK button, in front of the first real window once one is open.
        std::function<void(QString)> ShowMessage;
        std::function<void()> CloseLoadingWindow;
    };

    /// The loading window's value for a self-update percentage: 0..100 becomes 10..90.
    int LoadingProgressForUpdate(int p_Percent);

    /// What the start-up job works with. Copied into the job: it holds no object that main
    /// destroys (the updater's state record is shared, never the updater).
    struct StartupJobContext
    {
        StartupWindows Windows;
        MoveToMainThreadClass* Pump = nullptr;
        /// The self-update's outcome; read only when NoUpdate is false.
        std::shared_ptr<LauncherUpdaterState const> Updater;
        bool NoUpdate = false;
        QString WorkingFolder;
        DetachedStarter StartUpdater = StartDetachedProcess;
        /// Raised once the event loop has ended: a job still waiting for the self-update ends.
        std::shared_ptr<std::atomic<bool>> Stopping = std::make_shared<std::atomic<bool>>(false);
        /// How long the loading window stays before the first real window.
        unsigned long PauseMs = 1000;
    };

    /// The second half of the start-up, on a thread of its own; it touches no widget. Waits
    /// for the self-update (unless NoUpdate): a failed one ends the job (its failure callback
    /// has opened the network-failure window), a ready one is handed over to the updater
    /// program and ends the job, and a hand-over that fails is told to the player once the
    /// first window is open. Otherwise removes "updating/", checks the remembered sign-in token with the
    /// blocking "GetTokenInfo" call, and opens the main window (valid token), the sign-in
    /// window (no remembered sign-in, refused token) or the network-failure window (the
    /// check failed), closing the loading window. Nothing secret is logged.
    void RunStartupJob(StartupJobContext const& p_Context);

    /// The start-up launch and the objects it keeps for the whole run. GUI thread only.
    /// Shut-down order: Stop(), join the job's thread (AsyncThread::JoinAll), then destroy.
    class StartupLaunch
    {
    public:
        /// p_Context gives the windows, the pump, the updater starter and the pause; Start
        /// fills in the rest.
        explicit StartupLaunch(StartupJobContext p_Context);
        ~StartupLaunch();

        /// Initialises the web API client, reads "NoUpdate", builds the self-update and starts
        /// it unless "NoUpdate" is set, and logs "Start main part". Answers the start-up job,
        /// for the loading window to run. Once.
        std::function<void()> Start();

        /// Ends the waits of a job that still runs.
        void Stop();

    private:
        StartupJobContext m_Context;
        std::unique_ptr<LauncherUpdater> m_Updater;
    };
}
