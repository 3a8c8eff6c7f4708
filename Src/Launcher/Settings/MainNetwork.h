#pragma once

#include "SettingsPane.h"

#include <QWidget>

class QMainWindow;
class Ui_MainNetwork;

namespace Kestavorn::Launcher::SettingsPanes
{
    /// A pane offering the complete download of the Warlords of Draenor client. Its box reads
    /// and stores nothing, and no group of the launcher shows the pane yet.
    class MainNetwork : public QWidget, public SettingsPane
    {
        Q_OBJECT
        Q_INTERFACES(Kestavorn::Launcher::SettingsPane)

    public:
        /// p_Window is not used; the signature fits SettingsGroup::CreatePane.
        MainNetwork(QWidget* p_Parent, QMainWindow* p_Window);
        ~MainNetwork() override;

        void ResetToDefaults() override {}

    private:
        Ui_MainNetwork* m_Ui;
    };
}
