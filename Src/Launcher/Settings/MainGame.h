#pragma once

#include "SettingsPane.h"

#include <QPointer>
#include <QWidget>

class QMainWindow;
class Ui_MainGame;

namespace Kestavorn::Launcher
{
    class Application;
}

namespace Kestavorn::Launcher::SettingsPanes
{
    /// One edition's pane: its install folder (shown in the file manager, or moved to another
    /// folder without moving the files) and its game language. Everything goes through the
    /// edition's Application operations; the pane keeps no setting of its own. Its dialogs and
    /// questions are shown in the settings window given to the constructor. GUI thread only.
    class MainGame : public QWidget, public SettingsPane
    {
        Q_OBJECT
        Q_INTERFACES(Kestavorn::Launcher::SettingsPane)

    public:
        /// p_Application stays the plug-in's and outlives the pane.
        MainGame(QWidget* p_Parent, Application* p_Application, QMainWindow* p_Window);
        ~MainGame() override;

        void ResetToDefaults() override {}

    private:
        void FillLanguages();
        void SelectAppliedLanguage();
        void OnLanguageChanged(int p_Index);
        void OnChangeGameLocation();

        Ui_MainGame* m_Ui;
        Application* m_Application;
        QPointer<QMainWindow> m_Window;
    };
}
