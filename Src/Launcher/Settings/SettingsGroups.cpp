/*
 * Builds the groups the settings window lists, each a title, an icon path and a factory that makes
 * a new pane on every selection; the general group always comes first.
 */
#include "SettingsGroups.h"

#include "Application.h"
#include "MainGame.h"
#include "MainGlobal.h"

#include <QCoreApplication>

namespace Kestavorn::Launcher
{
    SettingsGroup GeneralSettingsGroup()
    {
        return { QCoreApplication::translate("Settings", "Général"),
                 QStringLiteral(":/new/Pictos/Assets/pictos/configuration.png"),
                 [](QWidget* p_Parent, QMainWindow*) -> QWidget* { return new SettingsPanes::MainGlobal(p_Parent); } };
    }

    SettingsGroup EditionSettingsGroup(Application* p_Application)
    {
        return { p_Application->m_Name, p_Application->GetRessource(ApplicationRessource::IconActive),
                 [p_Application](QWidget* p_Parent, QMainWindow* p_Window) -> QWidget* {
                     return new SettingsPanes::MainGame(p_Parent, p_Application, p_Window);
                 } };
    }

    std::vector<SettingsGroup> LauncherSettingsGroups(std::vector<Application*> const& p_Applications)
    {
        std::vector<SettingsGroup> l_Groups{ GeneralSettingsGroup() };
        for (Application* l_Application : p_Applications)
        {
            // An application with an empty install path gets no group, so its game pane never
            // shows.
            if (!l_Application->m_InstallPath.isEmpty())
                l_Groups.push_back(EditionSettingsGroup(l_Application));
        }
        return l_Groups;
    }
}
