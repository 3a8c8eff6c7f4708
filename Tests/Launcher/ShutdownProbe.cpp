// The real launcher with one addition: once the main window is on screen, a timer logs a last
// line and closes every window, as a player closing the launcher would.
#include "MainWindow.h"
#include "Startup.h"

#include <QApplication>
#include <QDebug>
#include <QTimer>

namespace
{
    void CloseOnceTheMainWindowShows()
    {
        // Polled: the main window is built by the start-up job's task, after the token check.
        QTimer* l_Poll = new QTimer(QCoreApplication::instance());
        QObject::connect(l_Poll, &QTimer::timeout, l_Poll, [l_Poll] {
            Kestavorn::Launcher::MainWindow* l_Main = Kestavorn::Launcher::MainWindow::Instance.load();
            if (!l_Main || !l_Main->isVisible())
                return;
            l_Poll->stop();
            // A moment for the plug-ins' workers to run before the close stops them.
            QTimer::singleShot(500, [] {
                qWarning() << "closing the launcher";
                QApplication::closeAllWindows();
            });
        });
        l_Poll->start(20);
    }
}

Q_COREAPP_STARTUP_FUNCTION(CloseOnceTheMainWindowShows)

int main(int p_Argc, char** p_Argv)
{
    return Kestavorn::Launcher::RunLauncher(p_Argc, p_Argv);
}
