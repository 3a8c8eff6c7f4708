#include "MainWindow.h"

#include "Global.h"

#include <QCoreApplication>
#include <QLabel>

namespace Kestavorn::Launcher
{
    std::atomic<MainWindow*> MainWindow::Instance{ nullptr };

    MainWindow::MainWindow(QWidget* p_Parent) : QMainWindow(p_Parent)
    {
        Instance = this;
        setObjectName(QStringLiteral("MainWindow"));
        setWindowTitle(QCoreApplication::translate("MainWindow", "Kestavorn"));
        resize(1239, 720);
        setCentralWidget(new QLabel(this));
        setStyleSheet(Global::OSXFontCSS);
    }

    MainWindow::~MainWindow()
    {
        MainWindow* l_Self = this;
        Instance.compare_exchange_strong(l_Self, nullptr);
    }
}
