#pragma once

#include "Application.h"
#include "LauncherHome.h"
#include "MainWindow.h"
#include "TaskPump.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace Kestavorn::HostTests
{
    /// A main window built in its own home with the given plug-ins. Closing it stops the
    /// plug-ins' workers, which are then joined, as at the launcher's shut-down.
    struct RunningLauncher
    {
        explicit RunningLauncher(QStringList const& p_Plugins, QStringList const& p_AsBases = QStringList())
        {
            for (int l_Index = 0; l_Index < p_Plugins.size(); ++l_Index)
                Home.AddPlugin(p_Plugins[l_Index], p_AsBases.value(l_Index));
            Window = std::make_unique<Launcher::MainWindow>();
        }

        ~RunningLauncher() { Close(); }

        void Close()
        {
            Window.reset();
            Launcher::AsyncThread::JoinAll();
        }

        std::vector<Launcher::Application*> const& Apps() const { return Window->GetApplications(); }

        LauncherHome Home;
        std::unique_ptr<Launcher::MainWindow> Window;
    };
}
