#include "MainWindow.h"

#include "Application.h"
#include "Global.h"
#include "Pages/FrameApplicationWidget.h"

#include <QCoreApplication>
#include <QGridLayout>

namespace Kestavorn::Launcher
{
    std::atomic<MainWindow*> MainWindow::Instance{ nullptr };

    MainWindow::MainWindow(QWidget* p_Parent) : QMainWindow(p_Parent)
    {
        // First of all: the plug-ins loaded below test it from their first moment on.
        Instance = this;
        setObjectName(QStringLiteral("MainWindow"));
        setWindowTitle(QCoreApplication::translate("MainWindow", "Kestavorn"));
        resize(1239, 720);
        setStyleSheet(Global::OSXFontCSS);

        QWidget* l_Central = new QWidget(this);
        l_Central->setObjectName(QStringLiteral("centralWidget"));
        QGridLayout* l_Grid = new QGridLayout(l_Central);
        l_Grid->setSpacing(0);
        l_Grid->setContentsMargins(0, 0, 0, 0);
        QGridLayout* l_PageArea = new QGridLayout();
        l_PageArea->setObjectName(QStringLiteral("MainFrame"));
        l_PageArea->setSpacing(0);
        l_Grid->addLayout(l_PageArea, 0, 0);
        setCentralWidget(l_Central);

        m_FrameApplication = new FrameApplicationWidget(this, nullptr);
        connect(m_FrameApplication, &FrameApplicationWidget::EntryAdded, this, &MainWindow::RegisterApplication);
        l_PageArea->addWidget(m_FrameApplication);
        m_FrameApplication->LoadApplications();
    }

    MainWindow::~MainWindow()
    {
        MainWindow* l_Self = this;
        Instance.compare_exchange_strong(l_Self, nullptr);
    }

    void MainWindow::RegisterApplication(Application* p_Application)
    {
        m_Applications.push_back(p_Application);
    }
}
