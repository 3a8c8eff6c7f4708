/*
 * Restarts the launcher as a detached process and hands the single-instance guard over to it. The
 * guard given to SetInstanceGuard is released just before the start and taken back if the start
 * fails.
 */
#include "LauncherRestart.h"

#include "SingleInstanceGuard.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>

namespace Kestavorn::Launcher
{
    SingleInstanceGuard* LauncherRestart::s_Guard = nullptr;

    void LauncherRestart::SetInstanceGuard(SingleInstanceGuard* p_Guard)
    {
        s_Guard = p_Guard;
    }

    bool LauncherRestart::StartNewLauncher(DetachedStarter const& p_Start)
    {
        // The absolute path: the first argument may be relative to a folder that is no longer
        // the current one.
        QString const l_Program = QCoreApplication::applicationFilePath();
        QStringList l_Arguments = QCoreApplication::arguments();
        // An empty argument list still yields the program path as the only argument.
        if (l_Arguments.isEmpty())
            l_Arguments << l_Program;
        if (s_Guard)
            s_Guard->Release();
        if (p_Start(l_Program, l_Arguments, QDir::currentPath()))
            return true;
        qWarning().noquote() << QStringLiteral("The new launcher could not be started: %1").arg(l_Program);
        // After a failed start this process keeps running, so it tries to hold the guard again; if
        // that fails too, it only warns.
        if (s_Guard && !s_Guard->TryToRun())
            qWarning().noquote() << QStringLiteral("The single-instance guard could not be taken back");
        return false;
    }
}
