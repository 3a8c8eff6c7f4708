#pragma once

#include "SettingsWindow.h"

#include <vector>

namespace Kestavorn::Launcher
{
    class Application;

    /// The launcher-wide group: the general pane.
    SettingsGroup GeneralSettingsGroup();

    /// One edition's group: its display name, its active icon and its game pane. The
    /// application stays the plug-in's and outlives the window.
    SettingsGroup EditionSettingsGroup(Application* p_Application);

    /// What the main window's "Paramètres" opens: the general group first, then one group per
    /// application that has an install folder, in the given order.
    std::vector<SettingsGroup> LauncherSettingsGroups(std::vector<Application*> const& p_Applications);
}
