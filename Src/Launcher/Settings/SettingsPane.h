#pragma once

#include <QObject>

namespace Kestavorn::Launcher
{
    /// What every pane of the settings window offers besides being a QWidget. A pane derives
    /// from QWidget first and from this second, and names it in Q_INTERFACES, so that
    /// qobject_cast<SettingsPane*> finds it.
    class SettingsPane
    {
    public:
        virtual void ResetToDefaults() = 0;

    protected:
        // Panes are deleted as QWidgets, never through this interface.
        ~SettingsPane() = default;
    };
}

#define KestavornSettingsPane_iid "SettingsPane"
Q_DECLARE_INTERFACE(Kestavorn::Launcher::SettingsPane, KestavornSettingsPane_iid)
