/*
 * Shows start-up progress: the progress bar carries a translucent blue glow, and the status text
 * and bar are set from the GUI thread while Show runs the start-up job on its own thread.
 */
#include "LoadingWindow.h"

#include "TaskPump.h"
#include "ui_LoadingWindow.h"

namespace Kestavorn::Launcher
{
    LoadingWindow::LoadingWindow(QWidget* p_Parent) : FramelessWindow(p_Parent), m_Ui(new Ui_LoadingWindow())
    {
        m_Ui->setupUi(this);
        FramelessLook l_Look;
        l_Look.ShadowTarget = m_Ui->progressBar;
        // An alpha of 90 out of 255 makes the glow faint.
        l_Look.ShadowColour = QColor(63, 127, 255, 90);
        BuildFrameless(l_Look);

        // The bar starts empty, whatever value the form gives it.
        m_Ui->progressBar->setValue(0);
        m_Ui->progressBar->update();
    }

    LoadingWindow::~LoadingWindow()
    {
        delete m_Ui;
    }

    void LoadingWindow::SetProgress(int p_Percent)
    {
        m_Ui->progressBar->setValue(p_Percent);
        m_Ui->progressBar->update();
    }

    void LoadingWindow::SetText(QString p_Text)
    {
        m_Ui->LoadingText->setText(p_Text);
        m_Ui->LoadingText->update();
    }

    void LoadingWindow::Show(std::function<void()> p_Job)
    {
        // The job starts before show(). Its updates are posted, so they reach the widgets only
        // when the GUI thread handles them.
        AsyncThread::Launch(std::move(p_Job));
        show();
    }
}
