#include "Startup.h"

#include "EndSignals.h"
#include "Global.h"
#include "LauncherRestart.h"
#include "Log.h"
#include "MainWindow.h"
#include "Platform.h"
#include "SingleInstanceGuard.h"
#include "StartupJob.h"
#include "TaskPump.h"
#include "Windows/BrokenNetwork.h"
#include "Windows/LoadingWindow.h"
#include "Windows/LogonWindow.h"
#include "Windows/MessageBox.h"
#include "Windows/WindowReport.h"
#include "Windows/WindowResources.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QThreadPool>

#include <cstdio>
#include <memory>

namespace Kestavorn::Launcher
{
    namespace
    {
        QString const s_LogFileName = QStringLiteral("Launcher.log");

        /// A KESTAVORN_HOME that is not a folder ends the run before anything is written
        /// (not even the single-instance guard's key files): a mistyped path must leave no
        /// log, settings or folder behind.
        bool HasWorkingFolder()
        {
            QString l_Missing = Platform::MissingHomeOverride();
            if (l_Missing.isEmpty())
                return true;
            std::fprintf(stderr,
                         "KestavornLauncher: KESTAVORN_HOME is \"%s\", which is not an existing folder.\n"
                         "Create that folder (with Apps/ and Locales/ in it), or unset KESTAVORN_HOME to use the "
                         "program's own folder.\n",
                         qUtf8Printable(l_Missing));
            return false;
        }

        /// The exit code of a start the guard turned away, before anything is made: 0, in
        /// silence, where another launcher of its key runs; 1, with the cause on standard error,
        /// where the guard could not be set up or its key collides with another object.
        int RefusedStartCode(SingleInstanceGuard const& p_Guard)
        {
            if (p_Guard.Failure().isEmpty())
                return 0;
            std::fprintf(stderr, "KestavornLauncher: the single-instance guard cannot be set up: %s.\n",
                         qUtf8Printable(p_Guard.Failure()));
            return 1;
        }

        void SetApplicationIdentity()
        {
            QCoreApplication::setOrganizationDomain(Platform::OrganisationDomain());
            QCoreApplication::setOrganizationName(QStringLiteral("Kestavorn"));
            QCoreApplication::setApplicationName(QStringLiteral("KestavornLauncher"));
            QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
        }

        /// The log lives in the working folder under one absolute path, so removing the old
        /// file and writing the new one never depend on which directory is current.
        void StartLogging(QString const& p_WorkingFolder)
        {
            QString l_LogPath = QDir(p_WorkingFolder).absoluteFilePath(s_LogFileName);
            QFile::remove(l_LogPath);
            qInstallMessageHandler(QtCustomMessageHandler);
            StartLogWriter(l_LogPath);
        }

        void StopLogging()
        {
            StopLogWriter();
            qInstallMessageHandler(nullptr);
        }

        /// The system asks the launcher to end (a session's end, kill, Ctrl+C): it ends as its
        /// Quit entry ends it, the main window closed with its geometry saved, also while it is
        /// hidden in the tray. The event loop ends even where another window stays open, or
        /// where no main window exists yet.
        void EndAsTheQuitEntryDoes(int p_Signal)
        {
            qWarning().noquote() << QStringLiteral("Ending on the system's signal %1").arg(p_Signal);
            if (MainWindow* const l_Main = MainWindow::Instance.load())
                l_Main->close();
            QCoreApplication::quit();
        }
    }

    namespace
    {
        QWidget* Opened(QWidget* p_Window)
        {
            p_Window->show();
            return p_Window;
        }
    }

    StartupWindows LoadingWindowActions(LoadingWindow* p_Loading)
    {
        StartupWindows l_Windows;
        l_Windows.SetProgress = [p_Loading](int p_Percent) { p_Loading->SetProgress(p_Percent); };
        l_Windows.SetText = [p_Loading](QString p_Text) { p_Loading->SetText(p_Text); };
        // Top-level windows without parent: they outlive the task that opens them, and
        // closing them only hides them (the notice and the box delete themselves). A message
        // is a panel of the first real window: a box of its own could end up behind it, and
        // being modal, lock the player out.
        auto l_First = std::make_shared<QPointer<QWidget>>();
        l_Windows.OpenMainWindow = [l_First] { *l_First = Opened(new MainWindow()); };
        l_Windows.OpenLogonWindow = [l_First] { *l_First = Opened(new LogonWindow()); };
        l_Windows.OpenBrokenNetwork = [l_First] {
            BrokenNetwork* l_Notice = new BrokenNetwork();
            l_Notice->Show();
            *l_First = l_Notice;
        };
        l_Windows.ShowMessage = [l_First](QString p_Text) { (new MessageBox(l_First->data()))->Show(p_Text, false); };
        l_Windows.CloseLoadingWindow = [p_Loading] { p_Loading->close(); };
        return l_Windows;
    }

    int RunLauncher(int p_Argc, char** p_Argv)
    {
        if (!HasWorkingFolder())
            return 1;

        auto l_Guard = std::make_unique<SingleInstanceGuard>(Platform::InstanceKey());
        if (!l_Guard->TryToRun())
            return RefusedStartCode(*l_Guard);
        LauncherRestart::SetInstanceGuard(l_Guard.get());

        SetApplicationIdentity();
        Global::DownloadLocked.exchange(0);

        // Every window paints by raster; without this the first window shown loads the
        // OpenGL stack (with the software renderer, tens of milliseconds of the start).
        QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
        auto l_Application = std::make_unique<QApplication>(p_Argc, p_Argv);
        // Caught until the application object goes: a second signal during the shut-down
        // below ends the process at once.
        auto l_EndSignals = std::make_unique<Platform::EndSignals>();
        QObject::connect(l_EndSignals.get(), &Platform::EndSignals::EndAsked, &EndAsTheQuitEntryDoes);
        WindowReport::StartWhenAsked();
        LoadWindowResources();
        QString l_WorkingFolder = Platform::WorkingFolder();
        StartLogging(l_WorkingFolder);

        QThreadPool::globalInstance()->setMaxThreadCount(2 * QThread::idealThreadCount());
        QDir::setCurrent(l_WorkingFolder);
        LoadLauncherSettings();
        MoveToMainThreadClass::GetInstance();

        auto l_Loading = std::make_unique<LoadingWindow>();
        StartupJobContext l_Context;
        l_Context.Windows = LoadingWindowActions(l_Loading.get());
        l_Context.Pump = MoveToMainThreadClass::GetInstance();
        auto l_Launch = std::make_unique<StartupLaunch>(l_Context);
        l_Loading->Show(l_Launch->Start());

        int l_Result = l_Application->exec();

        // The plug-in workers and the start-up job end on these two; both are joined before
        // anything they use is destroyed. Tasks still queued for the windows never run now.
        std::unique_ptr<MainWindow> l_Main(MainWindow::Instance.exchange(nullptr));
        l_Launch->Stop();
        AsyncThread::JoinAll();
        l_Main.reset();
        l_Launch.reset();
        l_Loading.reset();
        // Nothing reads the settings any more: their last save runs (a value set in the last
        // turn of the event loop included), and their private folder goes.
        delete Global::Config;
        Global::Config = nullptr;
        StopLogging();
        l_EndSignals.reset();
        l_Application.reset();
        LauncherRestart::SetInstanceGuard(nullptr);
        l_Guard.reset();
        return l_Result;
    }
}
