#include "BrokenNetwork.h"

#include "MainWindow.h"
#include "ui_BrokenNetwork.h"

namespace Kestavorn::Launcher
{
    QPointer<BrokenNetwork> BrokenNetwork::s_OpenNotice;

    BrokenNetwork::BrokenNetwork(QWidget* p_Parent) : FramelessWindow(p_Parent), m_Ui(new Ui_BrokenNetwork())
    {
        m_Ui->setupUi(this);
        FramelessLook l_Look;
        l_Look.ShadowTarget = m_Ui->centralWidget;
        BuildFrameless(l_Look);
        setAttribute(Qt::WA_DeleteOnClose);

        // Qt reads the quit attribute before the close starts, hence set it first.
        connect(m_Ui->pushButton, &QPushButton::clicked, this, [this] {
            FollowQuitRule();
            close();
        });
    }

    BrokenNetwork::~BrokenNetwork()
    {
        delete m_Ui;
    }

    BrokenNetwork* BrokenNetwork::OpenNotice()
    {
        return s_OpenNotice && s_OpenNotice->isVisible() ? s_OpenNotice.data() : nullptr;
    }

    void BrokenNetwork::Show()
    {
        // A call that fails while the launcher closes is no news to the player, and a notice
        // shown then would keep the closed launcher running.
        if (MainWindow const* l_Main = MainWindow::Instance.load(); l_Main && l_Main->IsClosed())
        {
            deleteLater();
            return;
        }
        BrokenNetwork* l_Open = OpenNotice();
        if (l_Open && l_Open != this)
        {
            l_Open->raise();
            deleteLater();
            return;
        }
        s_OpenNotice = this;
        FollowQuitRule();
        setWindowModality(Qt::ApplicationModal);
        show();
        if (MainWindow* l_Main = MainWindow::Instance.load())
            move(l_Main->pos().x() + l_Main->width() / 2 - width() / 2, l_Main->pos().y() + l_Main->height() / 2 - height() / 2);
    }

    void BrokenNetwork::FollowQuitRule()
    {
        // A main window hidden in the tray is still the launcher: the notice's OK must not end it.
        setAttribute(Qt::WA_QuitOnClose, MainWindow::Instance.load() == nullptr);
    }
}
