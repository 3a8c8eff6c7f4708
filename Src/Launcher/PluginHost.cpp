/*
 * Loads an edition plug-in from the working folder and puts it into service. LoadApplicationPlugin
 * turns the base name into the platform's plug-in path and calls OpenApplicationPlugin, which
 * loads the file and keeps it only if its root object implements Application. StartApplication
 * then gives it the host services, starts its worker loop on a thread of its own, registers it
 * with the main-thread relay, calls Init, and only then reports it through the optional callback.
 */
#include "PluginHost.h"

#include "Application.h"
#include "HostServices.h"
#include "Platform.h"
#include "TaskPump.h"

#include <QDebug>
#include <QDir>
#include <QPluginLoader>

namespace Kestavorn::Launcher
{
    Application* LoadApplicationPlugin(QString const& p_BaseName,
                                       std::function<void(Application*)> const& p_AddToList)
    {
        // An absolute path, so Qt loads exactly this file and never searches its library path.
        QString l_FilePath = QDir::current().absoluteFilePath(Platform::PluginFileName(p_BaseName));
        Application* l_Application = OpenApplicationPlugin(l_FilePath);
        // Null when the file could not be loaded or is not an Application plug-in; nothing is
        // started then and the null is returned.
        if (l_Application)
            StartApplication(*l_Application, p_AddToList);
        return l_Application;
    }

    Application* OpenApplicationPlugin(QString const& p_FilePath)
    {
        QPluginLoader l_Loader(p_FilePath);
        // instance() loads the library and creates its root object; it is null on any failure, and
        // errorString() then says why.
        QObject* l_Root = l_Loader.instance();
        if (!l_Root)
        {
            qWarning() << "LoadApplicationPlugin: cannot load" << p_FilePath << ":" << l_Loader.errorString();
            return nullptr;
        }

        // The cast yields null when the root object does not implement the Application interface;
        // the warning is logged and that null is returned.
        Application* l_Application = qobject_cast<Application*>(l_Root);
        if (!l_Application)
            qWarning() << "LoadApplicationPlugin:" << p_FilePath << "is not a" << KestavornApplication_iid << "plug-in";
        return l_Application;
    }

    void StartApplication(Application& p_Application, std::function<void(Application*)> const& p_AddToList)
    {
        Application* l_Application = &p_Application;
        WriteHostServices(p_Application);
        // The worker receives the pointer by value, so it does not depend on this call's
        // reference.
        AsyncThread::Launch([l_Application] { ApplicationWorkerLoop(l_Application); });
        MoveToMainThreadClass::GetInstance()->AddApplication(l_Application);
        p_Application.Init();
        // An empty callback is allowed; when given, it runs only after Init.
        if (p_AddToList)
            p_AddToList(l_Application);
    }
}
