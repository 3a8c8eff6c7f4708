#pragma once

#include "Global.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace Kestavorn::HostTests
{
    /// A throw-away working folder: "Launcher.ini" as the launcher's settings and an "Apps"
    /// folder for plug-ins. Plug-ins are copied, not linked: a copy loads as a library of its
    /// own, so every test gets fresh plug-in objects that nothing has initialised yet. A home
    /// made while another lives takes its place until it goes, and each deletes its own
    /// settings, whose private folder goes with them.
    class LauncherHome
    {
    public:
        LauncherHome() : m_Previous(Launcher::Global::Config)
        {
            QDir(m_Dir.path()).mkpath(QStringLiteral("Apps"));
            QDir::setCurrent(m_Dir.path());
            m_Config = new Launcher::LockedSettings(m_Dir.filePath(QStringLiteral("Launcher.ini")));
            Launcher::Global::Config = m_Config;
        }

        ~LauncherHome()
        {
            Launcher::Global::Config = m_Previous;
            delete m_Config;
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
        Launcher::LockedSettings* const m_Previous;
        Launcher::LockedSettings* m_Config = nullptr;
    };
}
