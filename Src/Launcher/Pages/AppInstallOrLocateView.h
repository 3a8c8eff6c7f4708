#pragma once

#include "ApplicationStateView.h"

namespace Kestavorn::Launcher
{
    /// Shown for an edition that is not installed: the player installs it or points at an
    /// existing copy. For now an empty view that keeps the record it was handed; its controls
    /// come with the install and locate actions.
    class AppInstallOrLocateView : public ApplicationStateView
    {
        Q_OBJECT

    public:
        explicit AppInstallOrLocateView(Application* p_Application, QWidget* p_Parent = nullptr);
    };
}
