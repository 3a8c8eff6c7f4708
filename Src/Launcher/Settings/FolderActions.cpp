#include "FolderActions.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QWindow>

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
            // No parent widget: the launcher's style sheets reach every child of its windows and
            // would paint the dialog's labels white on its light ground. The window system still
            // keeps it above the launcher's window, which it blocks while it is open.
            QFileDialog l_Dialog(nullptr, p_Caption);
            l_Dialog.setFileMode(QFileDialog::Directory);
            l_Dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
            l_Dialog.setWindowModality(Qt::ApplicationModal);
            if (p_Parent && p_Parent->window()->windowHandle())
            {
                l_Dialog.winId(); // creates the dialog's window handle
                l_Dialog.windowHandle()->setTransientParent(p_Parent->window()->windowHandle());
            }
            if (l_Dialog.exec() != QDialog::Accepted || l_Dialog.selectedFiles().isEmpty())
                return QString();
            return l_Dialog.selectedFiles().constFirst();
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
