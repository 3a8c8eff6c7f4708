#pragma once

#include "FramelessWindow.h"

#include <functional>

class Ui_LoadingWindow;

namespace Kestavorn::Launcher
{
    /// The start-up window: a status text and a progress bar. Closing it only hides it; it is
    /// never deleted while the launcher runs. GUI thread only.
    class LoadingWindow : public FramelessWindow
    {
        Q_OBJECT

    public:
        explicit LoadingWindow(QWidget* p_Parent = nullptr);
        ~LoadingWindow() override;

        /// A value outside 0..100 is ignored: the bar keeps its value.
        void SetProgress(int p_Percent);
        void SetText(QString p_Text);
        /// Runs p_Job once on a new AsyncThread (joined at shut-down), then shows the window.
        /// The job must not touch the window: it posts its updates to the GUI thread.
        void Show(std::function<void()> p_Job);

    private:
        Ui_LoadingWindow* m_Ui;
    };
}
