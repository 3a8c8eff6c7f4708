/*
 * Runs the second half of the launcher's start-up on a worker thread and passes every window
 * action to the GUI thread through the task pump. StartupLaunch::Start, on the GUI thread, sets up
 * the API client and the self-update, then returns a closure over a copy of its context; that
 * closure runs RunStartupJob. The job waits on the updater's shared state, hands a ready update to
 * the updater program, then checks the remembered token and queues the opening of the first
 * window. Stop raises the Stopping flag, which the launch and every job copy share through one
 * pointer.
 */
#include "StartupJob.h"

#include "Api.h"
#include "CallSettings.h"
#include "Global.h"
#include "LauncherSetting.h"
#include "FolderTree.h"
#include "Platform.h"
#include "TaskPump.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QJsonObject>
#include <QThread>

namespace Kestavorn::Launcher
{
    namespace
    {
        // CheckToken's three results; OpenFirstWindow maps each to one first window.
        enum class TokenCheck
        {
            Valid,
            Refused,
            Failed
        };

        // The job never calls a StartupWindows member itself: each action is queued here and runs
        // on the GUI thread at a later tick.
        void Post(StartupJobContext const& p_Context, std::function<void()> p_Task)
        {
            p_Context.Pump->Enqueue(std::move(p_Task));
        }

        /// Replaces the loading window by the window that p_Open opens.
        void PostFirstWindow(StartupJobContext const& p_Context, std::function<void()> StartupWindows::*p_Open)
        {
            // The windows are copied into the task because the context reference does not outlive
            // this call, while the task runs later.
            StartupWindows const l_Windows = p_Context.Windows;
            Post(p_Context, [l_Windows, p_Open] {
                (l_Windows.*p_Open)();
                l_Windows.CloseLoadingWindow();
            });
        }

        bool IsStopping(StartupJobContext const& p_Context)
        {
            return p_Context.Stopping->load();
        }

        /// NoUpdate or UpdateReady; Failed also when the launcher quits before the end.
        LauncherUpdateOutcome WaitForUpdater(StartupJobContext const& p_Context)
        {
            LauncherUpdateOutcome l_Outcome = p_Context.Updater->Outcome();
            // Polls every 10 ms instead of blocking, so that Stop can end the wait. A launcher
            // closed during the check returns Failed, and the job then opens nothing.
            while (l_Outcome == LauncherUpdateOutcome::Checking)
            {
                if (IsStopping(p_Context))
                    return LauncherUpdateOutcome::Failed;
                QThread::msleep(10);
                l_Outcome = p_Context.Updater->Outcome();
            }
            return l_Outcome;
        }

        QString BoolText(bool p_Value)
        {
            return p_Value ? QStringLiteral("true") : QStringLiteral("false");
        }

        /// True when the updater program runs and the launcher is to end; false when the update
        /// could not be handed over (logged), which the player is then told.
        bool HandOver(StartupJobContext const& p_Context)
        {
            HandOverResult const l_Result =
                HandOverToUpdater(p_Context.WorkingFolder, p_Context.Updater->Update(), p_Context.StartUpdater);
            StartupWindows const l_Windows = p_Context.Windows;
            // On success only the loading window is closed; no first window is queued, because the
            // caller ends the job.
            if (l_Result.Outcome == HandOverOutcome::Started)
            {
                Post(p_Context, [l_Windows] { l_Windows.CloseLoadingWindow(); });
                return true;
            }
            qWarning().noquote() << QStringLiteral("Startup: the update was not handed over, this launcher goes on");
            return false;
        }

        TokenCheck CheckToken(QString const& p_Token)
        {
            // Stays Failed when no callback runs. The call blocks, so the callbacks have run
            // before l_Check is returned; capturing these locals by reference relies on that.
            TokenCheck l_Check = TokenCheck::Failed;
            Api::GetSingleton()->Call(
                QStringLiteral("GetTokenInfo"), CallSettings(p_Token),
                [&l_Check, &p_Token](QJsonObject p_Result) {
                    int const l_TimeLeft = p_Result.value(QStringLiteral("TimeLeft")).toInt(0);
                    Global::AccountServiceFlags = p_Result.value(QStringLiteral("ServiceFlags")).toInt(0);
                    // A positive TimeLeft or -1 counts as valid: 3600 or -1 gives Valid, while 0,
                    // -5 or a missing field (read as 0) gives Refused.
                    l_Check = l_TimeLeft > 0 || l_TimeLeft == -1 ? TokenCheck::Valid : TokenCheck::Refused;
                    // Written before the task that opens the main window is queued, which
                    // publishes it to the GUI thread.
                    if (l_Check == TokenCheck::Valid)
                        Global::Token = p_Token;
                },
                [&l_Check](unsigned int, QString) { l_Check = TokenCheck::Refused; },
                [&l_Check] { l_Check = TokenCheck::Failed; });
            return l_Check;
        }

        void OpenFirstWindow(StartupJobContext const& p_Context)
        {
            // Without RemindAuth, no token is checked and no call is made.
            if (!Global::Config->value(LauncherSetting::RemindAuth, false).toBool())
            {
                PostFirstWindow(p_Context, &StartupWindows::OpenLogonWindow);
                return;
            }
            QString const l_Token = Global::Config->value(LauncherSetting::LastToken, QString()).toString();
            switch (CheckToken(l_Token))
            {
            case TokenCheck::Valid: PostFirstWindow(p_Context, &StartupWindows::OpenMainWindow); break;
            case TokenCheck::Refused: PostFirstWindow(p_Context, &StartupWindows::OpenLogonWindow); break;
            case TokenCheck::Failed: PostFirstWindow(p_Context, &StartupWindows::OpenBrokenNetwork); break;
            }
        }
    }

    int LoadingProgressForUpdate(int p_Percent)
    {
        // Maps 0..100 onto 10..90 and truncates: 0 gives 10, 50 gives 40 + 10 = 50, 33 gives 26.4,
        // so 26 + 10 = 36, and 100 gives 90.
        return static_cast<int>(static_cast<float>(p_Percent) / 100.0f * 80.0f) + 10;
    }

    void RunStartupJob(StartupJobContext const& p_Context)
    {
        StartupWindows const l_Windows = p_Context.Windows;
        Post(p_Context, [l_Windows] { l_Windows.SetProgress(10); });

        bool l_HandOverFailed = false;
        if (!p_Context.NoUpdate)
        {
            LauncherUpdateOutcome const l_Outcome = WaitForUpdater(p_Context);
            // Failed comes either from the updater, whose failure callback has already opened the
            // network-failure window, or from Stop.
            if (l_Outcome == LauncherUpdateOutcome::Failed)
                return;
            bool const l_Ready = l_Outcome == LauncherUpdateOutcome::UpdateReady;
            // Logs "Updater Complete true << " followed by whether an update is ready.
            qWarning().noquote() << QStringLiteral("Updater Complete ") + BoolText(true) + QStringLiteral(" << ")
                                        + BoolText(l_Ready);
            // The setting is read again here, so a NoUpdate set after Start still keeps a ready
            // update from being handed over.
            if (l_Ready && !Global::Config->value(LauncherSetting::NoUpdate, false).toBool())
            {
                if (HandOver(p_Context))
                    return;
                // Kept so that the player is told only once the first window is open.
                l_HandOverFailed = true;
            }
        }

        // Only a successful hand-over returns before this point. The staging folder is therefore
        // removed after no update, a skipped update or a failed hand-over.
        Platform::RemoveFolderTree(QDir(p_Context.WorkingFolder).filePath(QStringLiteral("updating")));
        QThread::msleep(p_Context.PauseMs);
        // The pause may outlast the event loop, so the flag is checked again before any window is
        // queued.
        if (IsStopping(p_Context))
            return;
        Post(p_Context, [l_Windows] { l_Windows.SetProgress(90); });
        Post(p_Context, [l_Windows] { l_Windows.SetText(QCoreApplication::translate("Updater", "Connexion en cours...")); });
        // May block on the token check's network call.
        OpenFirstWindow(p_Context);
        // Told once the first window is there, so that the message shows in front of it.
        // Translated when it runs, on the GUI thread.
        if (l_HandOverFailed)
            Post(p_Context, [l_Windows] { l_Windows.ShowMessage(HandOverFailureText()); });
        // Queued last, after the first window's task and any message.
        Post(p_Context, [l_Windows] { l_Windows.SetProgress(100); });
    }

    StartupLaunch::StartupLaunch(StartupJobContext p_Context) : m_Context(std::move(p_Context))
    {
    }

    StartupLaunch::~StartupLaunch() = default;

    std::function<void()> StartupLaunch::Start()
    {
        // Must run on the GUI thread, because the updater's callbacks call the windows directly
        // rather than through the pump.
        Q_ASSERT(QThread::currentThread() == qApp->thread());
        Api::GetSingleton()->Init(5000, Platform::ApiEndpoint());
        m_Context.NoUpdate = Global::Config->value(LauncherSetting::NoUpdate, false).toBool();
        // Both the staging removal and the hand-over work in this folder, taken once here.
        m_Context.WorkingFolder = QDir::currentPath();

        StartupWindows const l_Windows = m_Context.Windows;
        m_Updater = std::make_unique<LauncherUpdater>(
            [l_Windows](QString p_Text) { l_Windows.SetText(p_Text); },
            [l_Windows](int p_Percent) { l_Windows.SetProgress(LoadingProgressForUpdate(p_Percent)); },
            [l_Windows] {
                l_Windows.OpenBrokenNetwork();
                l_Windows.CloseLoadingWindow();
            });
        // Only the updater's state record goes into the context; the updater itself stays owned by
        // this object.
        m_Context.Updater = m_Updater->State();
        // With NoUpdate set, the updater is built but never started, and the job never reads its
        // state.
        if (!m_Context.NoUpdate)
            m_Updater->Init();
        qWarning() << "Start main part";

        // Copied after NoUpdate, WorkingFolder and Updater are filled in. Later changes to
        // m_Context do not reach the job, except Stopping, which both copies share.
        StartupJobContext const l_Context = m_Context;
        return [l_Context] { RunStartupJob(l_Context); };
    }

    void StartupLaunch::Stop()
    {
        m_Context.Stopping->store(true);
    }
}
