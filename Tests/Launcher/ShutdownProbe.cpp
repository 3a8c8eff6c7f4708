// The real launcher with one addition: once the application object exists, a timer logs a last
// line and closes every window, as a player closing the launcher would.
#include "Startup.h"

#include <QApplication>
#include <QDebug>
#include <QTimer>

namespace
{
    void CloseSoon()
    {
        QTimer::singleShot(500, [] {
            qWarning() << "closing the launcher";
            QApplication::closeAllWindows();
        });
    }
}

Q_COREAPP_STARTUP_FUNCTION(CloseSoon)

int main(int p_Argc, char** p_Argv)
{
    return Kestavorn::Launcher::RunLauncher(p_Argc, p_Argv);
}
