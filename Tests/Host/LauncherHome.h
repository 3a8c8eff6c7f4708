#pragma once

#include "Application.h"
#include "Global.h"
#include "MainWindow.h"
#include "TaskPump.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace Kestavorn::HostTests
{
    /// A throw-away working folder: "Launcher.ini" as the launcher's settings and an "Apps"
    /// folder for plug-ins. Plug-ins are copied, not linked: a copy loads as a library of its
    /// own, so every test gets fresh plug-in objects that nothing has initialised yet.
    class LauncherHome
    {
    public:
        LauncherHome()
        {
            QDir(m_Dir.path()).mkpath(QStringLiteral("Apps"));
            QDir::setCurrent(m_Dir.path());
            Launcher::Global::Config = new Launcher::LockedSettings(m_Dir.filePath(QStringLiteral("Launcher.ini")));
        }

        ~LauncherHome()
        {
            delete Launcher::Global::Config;
            Launcher::Global::Config = nullptr;
        }

        /// Installs the test plug-in p_Source under the base name p_AsBase.
        bool AddPlugin(QString const& p_Source, QString p_AsBase = QString())
        {
            if (p_AsBase.isEmpty())
                p_AsBase = p_Source;
            return QFile::copy(qEnvironmentVariable("KESTAVORN_TEST_PLUGIN_DIR") + QStringLiteral("/Apps/lib") + p_Source + QStringLiteral(".so"),
                               m_Dir.filePath(QStringLiteral("Apps/lib") + p_AsBase + QStringLiteral(".so")));
        }

        QString FilePath(QString const& p_Name) const { return m_Dir.filePath(p_Name); }

    private:
        QTemporaryDir m_Dir;
    };

    /// The five editions the launcher offers, in the order its list loads them.
    inline QStringList const& EditionPlugins()
    {
        static QStringList const s_Plugins{ "Play_WTLK", "Play_Cataclysm", "Play_MoP", "Play_WoD", "Play_Legion" };
        return s_Plugins;
    }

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
