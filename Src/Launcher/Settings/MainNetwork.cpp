/*
 * Builds the network pane's generated form on construction and deletes it with the pane; nothing
 * is loaded.
 */
#include "MainNetwork.h"

#include "ui_MainNetwork.h"

namespace Kestavorn::Launcher::SettingsPanes
{
    MainNetwork::MainNetwork(QWidget* p_Parent, QMainWindow* p_Window) : QWidget(p_Parent), m_Ui(new Ui_MainNetwork())
    {
        Q_UNUSED(p_Window);
        m_Ui->setupUi(this);
    }

    MainNetwork::~MainNetwork()
    {
        delete m_Ui;
    }
}
