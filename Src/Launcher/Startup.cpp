#include "Startup.h"

#include "Global.h"
#include "Log.h"
#include "MainWindow.h"
#include "Platform.h"
#include "SingleInstanceGuard.h"
#include "TaskPump.h"
#include "Windows/WindowResources.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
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
    }

    int RunLauncher(int p_Argc, char** p_Argv)
    {
        if (!HasWorkingFolder())
            return 1;

        auto l_Guard = std::make_unique<SingleInstanceGuard>(Platform::InstanceKey());
        if (!l_Guard->TryToRun())
            return 0;

        SetApplicationIdentity();
        Global::DownloadLocked.exchange(0);

        auto l_Application = std::make_unique<QApplication>(p_Argc, p_Argv);
        LoadWindowResources();
        QString l_WorkingFolder = Platform::WorkingFolder();
        StartLogging(l_WorkingFolder);

        QThreadPool::globalInstance()->setMaxThreadCount(2 * QThread::idealThreadCount());
        QDir::setCurrent(l_WorkingFolder);
        LoadLauncherSettings();
        MoveToMainThreadClass::GetInstance();

        auto l_Window = std::make_unique<MainWindow>();
        qWarning() << "Start main part";
        l_Window->show();

        int l_Result = l_Application->exec();

        MainWindow::Instance = nullptr;
        AsyncThread::JoinAll();
        l_Window.reset();
        StopLogging();
        l_Application.reset();
        l_Guard.reset();
        return l_Result;
    }
}
