#pragma once

#include "ApplicationStateView.h"

namespace Kestavorn::Launcher
{
    class APNGWidget;

    /// Shown while a plug-in fetches its remote configuration: the launcher's loading
    /// animation, centred, whatever the record holds.
    class AppLoadingView : public ApplicationStateView
    {
        Q_OBJECT

    public:
        explicit AppLoadingView(QWidget* p_Parent = nullptr);

        APNGWidget* GetAnimation() const { return m_Animation; }

    private:
        APNGWidget* m_Animation = nullptr;
    };
}
