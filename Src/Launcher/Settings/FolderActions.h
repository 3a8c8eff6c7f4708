#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

namespace Kestavorn::Launcher::SettingsPanes
{
    /// Hands a folder's file URL to the desktop; returns at once.
    using FolderOpener = std::function<void(QUrl const& p_Folder)>;
    /// Asks the player for a folder; empty when cancelled.
    using FolderChooser = std::function<QString(QWidget* p_Parent, QString const& p_Caption)>;

    /// Replace the desktop's file manager and the folder dialog, for tests (a modal dialog would
    /// block them). An empty function puts the desktop's one back. Each returns the previous one.
    FolderOpener ReplaceFolderOpener(FolderOpener p_Opener);
    FolderChooser ReplaceFolderChooser(FolderChooser p_Chooser);

    /// Shows p_Path in the desktop's file manager. The path only ever travels as a file URL,
    /// never through a shell or script, and nothing waits for the file manager. An empty path
    /// opens nothing. The parent is not used: the file manager is a program of its own.
    void showInGraphicalShell(QWidget* p_Parent, QString const& p_Path);

    /// The folder dialog: folders only, symbolic links not resolved, no start folder. Runs a
    /// nested event loop until the player answers.
    QString ChooseFolder(QWidget* p_Parent, QString const& p_Caption);
}
