/*
 * Loads the launcher's edition plug-ins by fixed base names from the Apps folder of the working
 * directory and starts each one. LoadEditionPlugins walks the names in order and hands each to
 * LoadApplicationPlugin. That function builds an absolute file path, opens it with QPluginLoader,
 * casts the root object to Application, and on success passes it to StartApplication.
 * StartApplication writes the host services, launches the worker loop, registers the application
 * with the main-thread class, runs Init and only then calls the list callback.
 */
#include "PluginHost.h"

#include "Application.h"
#include "Platform.h"
#include "TaskPump.h"
#include "TaskQueue.h"

#include <QDebug>
#include <QDir>
#include <QPluginLoader>

namespace Kestavorn::Launcher
{
    QStringList const& EditionPluginNames()
    {
        // The order here is the order of the returned vector and of p_AddToList calls; being
        // static, the reference stays valid for the whole process.
        static QStringList const s_Names{ QStringLiteral("Play_WTLK"), QStringLiteral("Play_Cataclysm"),
                                          QStringLiteral("Play_MoP"), QStringLiteral("Play_WoD"),
                                          QStringLiteral("Play_Legion") };
        return s_Names;
    }

    std::vector<Application*> LoadEditionPlugins(WindowServices const& p_Windows,
                                                 std::function<void(Application*)> const& p_AddToList)
    {
        std::vector<Application*> l_Loaded;
        for (QString const& l_BaseName : EditionPluginNames())
        {
            Application* l_Application = LoadApplicationPlugin(l_BaseName, p_Windows, p_AddToList);
            // Null means the load or the cast failed, already logged by OpenApplicationPlugin; the
            // remaining names are still tried.
            if (!l_Application)
                continue;
            qDebug().noquote() << "LoadEditionPlugins: loaded" << l_BaseName << "as" << l_Application->GetName();
            l_Loaded.push_back(l_Application);
        }
        // For example, when none of the five files loads, the vector is empty and one warning
        // names the absolute Apps path.
        if (l_Loaded.empty())
        {
            qWarning().noquote() << QStringLiteral("LoadEditionPlugins: no edition plug-in could be loaded from %1")
                                        .arg(QDir::current().absoluteFilePath(QStringLiteral("Apps")));
        }
        return l_Loaded;
    }

    Application* LoadApplicationPlugin(QString const& p_BaseName, WindowServices const& p_Windows,
                                       std::function<void(Application*)> const& p_AddToList)
    {
        // An absolute path, so Qt loads exactly this file and never searches its library path.
        QString l_FilePath = QDir::current().absoluteFilePath(Platform::PluginFileName(p_BaseName));
        Application* l_Application = OpenApplicationPlugin(l_FilePath);
        if (l_Application)
            StartApplication(*l_Application, p_Windows, p_AddToList);
        return l_Application;
    }

    Application* OpenApplicationPlugin(QString const& p_FilePath)
    {
        QPluginLoader l_Loader(p_FilePath);
        // The loader going out of scope does not unload the library, so the root object outlives
        // this function.
        QObject* l_Root = l_Loader.instance();
        if (!l_Root)
        {
            qWarning() << "LoadApplicationPlugin: cannot load" << p_FilePath << ":" << l_Loader.errorString();
            return nullptr;
        }

        Application* l_Application = qobject_cast<Application*>(l_Root);
        if (!l_Application)
            qWarning() << "LoadApplicationPlugin:" << p_FilePath << "is not a" << KestavornApplication_iid << "plug-in";
        return l_Application;
    }

    void StartApplication(Application& p_Application, WindowServices const& p_Windows,
                          std::function<void(Application*)> const& p_AddToList)
    {
        Application* l_Application = &p_Application;
        WriteHostServices(p_Application, p_Windows);
        // Read after WriteHostServices, so the worker captures the pointer that call left in
        // place.
        bool (*l_ContinueRunning)() = p_Application.ContinueRunning;
        AsyncThread::Launch([l_Application, l_ContinueRunning] { ApplicationWorkerLoop(l_Application, l_ContinueRunning); });
        MoveToMainThreadClass::GetInstance()->AddApplication(l_Application);
        p_Application.Init();
        if (p_AddToList)
            p_AddToList(l_Application);
    }
}
