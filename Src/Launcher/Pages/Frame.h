#pragma once

#include <QWidget>

namespace Kestavorn::Launcher
{
    class MainWindow;

    /// A page of the main window; it knows the window it belongs to.
    class Frame : public QWidget
    {
    public:
        Frame(MainWindow* p_MainWindow, QWidget* p_Parent) : QWidget(p_Parent), m_MainWindow(p_MainWindow) {}

        MainWindow* GetMainWindow() const { return m_MainWindow; }

    private:
        MainWindow* m_MainWindow;
    };
}
