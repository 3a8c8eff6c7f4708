#pragma once

#include "HostServices.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace Kestavorn::Launcher
{
    class Application;

    /// Base names of the edition plug-ins the launcher offers, in the order of its edition
    /// list (top to bottom). "Play_BC" has the same interface but is not offered.
    QStringList const& EditionPluginNames();

    /// Loads every plug-in of EditionPluginNames, in that order, with LoadApplicationPlugin.
    /// Logs each edition that loaded, and says so when none could be. GUI thread only.
    /// Answers the applications that loaded, in loading order.
    std::vector<Application*> LoadEditionPlugins(WindowServices const& p_Windows,
                                                 std::function<void(Application*)> const& p_AddToList);

    /// Loads one edition plug-in from "Apps/" of the current (working) folder and brings it
    /// to life: host services, its own worker thread, the task pump, Init(), and finally
    /// p_AddToList. GUI thread only. A plug-in that does not load or is not an Application is
    /// logged and skipped: nothing else happens for it and the result is null. The library
    /// stays loaded and its root object, owned by the plug-in, alive for the whole process.
    Application* LoadApplicationPlugin(QString const& p_BaseName, WindowServices const& p_Windows,
                                       std::function<void(Application*)> const& p_AddToList);

    /// The Application root object of the plug-in file, or null with the reason logged.
    Application* OpenApplicationPlugin(QString const& p_FilePath);

    /// Everything after the load, in the order the plug-in relies on: its services are in
    /// place before its worker can run a task, and Init() has run before the list sees it.
    /// The worker runs while the application's ContinueRunning service answers true.
    void StartApplication(Application& p_Application, WindowServices const& p_Windows,
                          std::function<void(Application*)> const& p_AddToList);
}
