/*
 * Serves the three window-facing host services and gathers them into the table given to the
 * plug-in loader. A message box is built on the GUI thread through the task pump's queue, so
 * callers on any thread return at once. The input box is built directly and needs the GUI thread.
 * ContinueRunning only reads the main window's atomic pointer.
 */
#include "HostWindowServices.h"

#include "MainWindow.h"
#include "TaskPump.h"
#include "Windows/InputBox.h"
#include "Windows/MessageBox.h"

#include <QCoreApplication>
#include <QThread>

namespace Kestavorn::Launcher
{
    namespace HostServices
    {
        void ShowMessageBoxFunction(QString p_Text, bool p_NoParent)
        {
            // The text and the flag are captured by value, so the posted task does not depend on
            // the caller's arguments still existing.
            MoveToMainThreadClass::GetInstance()->Enqueue([p_Text, p_NoParent] {
                // The main window is read only now, on the GUI thread, where it cannot vanish
                // while the box is being built.
                QWidget* l_Parent = p_NoParent ? nullptr : MainWindow::Instance.load();
                (new MessageBox(l_Parent))->Show(p_Text, false);
            });
        }

        bool ContinueRunning()
        {
            // An atomic load, so any thread may ask.
            return MainWindow::Instance.load() != nullptr;
        }

        void ShowInputBox(QString p_Text, std::function<void(QString)> p_OnText, bool p_Password)
        {
            // The check exists in debug builds only; a release build opens the box on whatever
            // thread calls.
            Q_ASSERT_X(QThread::currentThread() == QCoreApplication::instance()->thread(), "HostServices::ShowInputBox",
                       "must run on the GUI thread: from Init, Start, a sync task or a network callback");
            (new InputBox(nullptr))->Show(p_Text, std::move(p_OnText), p_Password);
        }
    }

    WindowServices LauncherWindowServices()
    {
        WindowServices l_Services;
        l_Services.ShowMessageBoxFunction = &HostServices::ShowMessageBoxFunction;
        l_Services.ContinueRunning = &HostServices::ContinueRunning;
        l_Services.ShowInputBox = &HostServices::ShowInputBox;
        return l_Services;
    }
}
