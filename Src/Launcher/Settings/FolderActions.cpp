#include "FolderActions.h"

#include <QDesktopServices>
#include <QFileDialog>

namespace Kestavorn::Launcher::SettingsPanes
{
    namespace
    {
        void OpenWithDesktop(QUrl const& p_Folder)
        {
            QDesktopServices::openUrl(p_Folder);
        }

        QString AskWithDialog(QWidget* p_Parent, QString const& p_Caption)
        {
            return QFileDialog::getExistingDirectory(p_Parent, p_Caption, QString(),
                                                     QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
        }

        FolderOpener& CurrentOpener()
        {
            static FolderOpener s_Opener = &OpenWithDesktop;
            return s_Opener;
        }

        FolderChooser& CurrentChooser()
        {
            static FolderChooser s_Chooser = &AskWithDialog;
            return s_Chooser;
        }
    }

    FolderOpener ReplaceFolderOpener(FolderOpener p_Opener)
    {
        FolderOpener l_Previous = std::move(CurrentOpener());
        CurrentOpener() = p_Opener ? std::move(p_Opener) : FolderOpener(&OpenWithDesktop);
        return l_Previous;
    }

    FolderChooser ReplaceFolderChooser(FolderChooser p_Chooser)
    {
        FolderChooser l_Previous = std::move(CurrentChooser());
        CurrentChooser() = p_Chooser ? std::move(p_Chooser) : FolderChooser(&AskWithDialog);
        return l_Previous;
    }

    void showInGraphicalShell(QWidget* p_Parent, QString const& p_Path)
    {
        Q_UNUSED(p_Parent);
        if (p_Path.isEmpty())
            return;
        CurrentOpener()(QUrl::fromLocalFile(p_Path));
    }

    QString ChooseFolder(QWidget* p_Parent, QString const& p_Caption)
    {
        // A copy: a test's chooser may replace itself while it runs.
        FolderChooser const l_Chooser = CurrentChooser();
        return l_Chooser(p_Parent, p_Caption);
    }
}
