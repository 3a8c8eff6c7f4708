#pragma once

#include "SettingsPane.h"

#include <QWidget>

class Ui_MainGlobal;

namespace Kestavorn::Launcher::SettingsPanes
{
    /// The launcher-wide pane: launcher language, what closing the window and starting a game
    /// do, and the two sign-in memories. Each control is loaded from "Launcher.ini" when the
    /// pane is built and stores every change at once; there is no apply step. GUI thread only.
    class MainGlobal : public QWidget, public SettingsPane
    {
        Q_OBJECT
        Q_INTERFACES(Kestavorn::Launcher::SettingsPane)

    public:
        explicit MainGlobal(QWidget* p_Parent);
        ~MainGlobal() override;

        void ResetToDefaults() override {}

    private:
        void FillLanguages();
        void LoadAndConnectStoredControls();
        void OnLanguageChanged(int p_Index);
        void Retranslate();
        void ShowNotAvailable();

        Ui_MainGlobal* m_Ui;
    };
}
