#pragma once

#include "PluginHost.h"
#include "TaskPump.h"

#include <QStringList>

#include <atomic>

namespace Kestavorn::HostTests
{
    /// What a program without windows gives the plug-in loader: message boxes recorded (GUI
    /// thread only), input boxes left unanswered, and workers that run while Running() is set.
    struct Windowless
    {
        static std::atomic<bool>& Running()
        {
            static std::atomic<bool> s_Running{ true };
            return s_Running;
        }

        /// Ends and joins every worker, then lets new ones run: a test's plug-ins read the
        /// settings of its home through the host services, so their workers end before it goes.
        static void StopWorkers()
        {
            Running() = false;
            Launcher::AsyncThread::JoinAll();
            Running() = true;
        }

        static QStringList& Messages()
        {
            static QStringList s_Messages;
            return s_Messages;
        }

        static Launcher::WindowServices Services()
        {
            Launcher::WindowServices l_Services;
            l_Services.ShowMessageBoxFunction = [](QString p_Text, bool) { Messages() << p_Text; };
            l_Services.ContinueRunning = [] { return Running().load(); };
            l_Services.ShowInputBox = [](QString, std::function<void(QString)>, bool) {};
            return l_Services;
        }
    };
}
