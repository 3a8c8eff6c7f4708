#include "AppInstallOrLocateView.h"

namespace Kestavorn::Launcher
{
    AppInstallOrLocateView::AppInstallOrLocateView(Application* p_Application, QWidget* p_Parent)
        : ApplicationStateView(p_Application, InstallOrLocate, p_Parent)
    {
    }
}
