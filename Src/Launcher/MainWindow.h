#pragma once

#include <QMainWindow>

#include <atomic>

namespace Kestavorn::Launcher
{
    /// The launcher's main window. While it exists the plug-ins' workers run.
    class MainWindow : public QMainWindow
    {
        Q_OBJECT

    public:
        /// The one main window; null before it is built and after the event loop ended.
        static std::atomic<MainWindow*> Instance;

        explicit MainWindow(QWidget* p_Parent = nullptr);
        ~MainWindow() override;
    };
}
