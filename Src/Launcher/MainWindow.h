#pragma once

#include <QMainWindow>

#include <atomic>
#include <vector>

namespace Kestavorn::Launcher
{
    class Application;
    class FrameApplicationWidget;

    /// The launcher's main window. While it exists the plug-ins' workers run.
    class MainWindow : public QMainWindow
    {
        Q_OBJECT

    public:
        /// The one main window; null before it is built and after the event loop ended.
        static std::atomic<MainWindow*> Instance;

        /// Building the window builds the games page, which loads the edition plug-ins; the
        /// creator shows it.
        explicit MainWindow(QWidget* p_Parent = nullptr);
        ~MainWindow() override;

        /// Lists an application that got an entry of its own, in loading order (the
        /// applications stay the plug-ins').
        void RegisterApplication(Application* p_Application);
        std::vector<Application*> const& GetApplications() const { return m_Applications; }
        FrameApplicationWidget* GetFrameApplication() const { return m_FrameApplication; }

    private:
        FrameApplicationWidget* m_FrameApplication = nullptr;
        std::vector<Application*> m_Applications;
    };
}
