#pragma once

#include <QPointer>
#include <QString>

#include <functional>

class QMainWindow;
class QWidget;

namespace Kestavorn::Launcher
{
    class Application;
}

namespace Kestavorn::Launcher::SettingsPanes
{
    /// The install folder that a folder picked in the dialog stands for: ends with "/"; the
    /// launcher's own folder (p_LauncherFolder) stands for its subfolder named after the
    /// edition. Empty for a cancelled dialog and for the root folder, which are refused without
    /// a word.
    QString InstallFolderFromChoice(QString p_Chosen, QString const& p_EditionName, QString p_LauncherFolder);

    /// False, after telling the player in a box shown in p_Parent, while the edition is busy
    /// (download, verification, repair) or its game runs: its folder must not change then.
    bool EditionIsFree(Application& p_Application, QWidget* p_Parent);

    /// Asks, in p_Window, whether p_Folder holds a complete game and, for a CASC edition whose
    /// folder does not, the two download questions; only once the last one is answered does it
    /// point the edition at p_Folder: Uninstall(false) (the files stay where they are), then
    /// Install, the edition keeping its game language. Nothing happens when the window is
    /// closed before the last answer, nor when the edition became busy meanwhile. p_OnMoved
    /// runs after the move with the new folder. p_Application outlives the questions (the
    /// plug-in owns it).
    void AskAndMoveGameFolder(Application* p_Application, QString const& p_Folder, QPointer<QMainWindow> p_Window,
                              std::function<void(QString const&)> p_OnMoved);
}
