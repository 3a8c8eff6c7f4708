/*
 * Small helpers shared by the edition views: filling the edition switcher from a list tile,
 * queuing the network-failure notice onto the launcher's task pump, and making message boxes that
 * belong to the main window.
 */
#include "EditionViewSupport.h"

#include "Application.h"
#include "ApplicationWidget.h"
#include "MainWindow.h"
#include "TaskPump.h"
#include "Windows/BrokenNetwork.h"
#include "Windows/MessageBox.h"

#include <QComboBox>
#include <QPointer>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

namespace Kestavorn::Launcher
{
    int SetUpEditionSwitcher(QComboBox* p_Switcher, Application* p_Application)
    {
        // A null application, or one without a tile, gives an empty list, so the switcher is
        // hidden.
        ApplicationWidget* l_Entry = p_Application ? static_cast<ApplicationWidget*>(p_Application->m_ApplicationWidget) : nullptr;
        std::vector<Application*> const l_Applications = l_Entry ? l_Entry->GetApplications() : std::vector<Application*>();
        if (l_Applications.size() < 2)
        {
            p_Switcher->hide();
            return 0;
        }

        // Lets the sheet's item rules reach the drop-down list.
        p_Switcher->setItemDelegate(new QStyledItemDelegate(p_Switcher));
        int l_Own = 0;
        for (std::size_t l_Index = 0; l_Index < l_Applications.size(); ++l_Index)
        {
            p_Switcher->addItem(l_Applications[l_Index]->m_Name);
            if (l_Applications[l_Index] == p_Application)
                l_Own = static_cast<int>(l_Index);
        }
        p_Switcher->setCurrentIndex(l_Own);

        // The tile is watched through QPointer, so a pick made after the tile is gone does
        // nothing; the connection's context is the switcher, so the connection ends with it.
        QPointer<ApplicationWidget> l_GuardedEntry(l_Entry);
        QObject::connect(p_Switcher, qOverload<int>(&QComboBox::currentIndexChanged), p_Switcher,
                         [p_Switcher, l_GuardedEntry, l_Own](int p_Index) {
                             if (l_GuardedEntry)
                                 l_GuardedEntry->Trigger(p_Index);
                             // Blocking signals keeps the reset from running this lambda again.
                             // With editions A, B, C and p_Application B, picking C triggers index
                             // 2 and the box returns to 1.
                             QSignalBlocker l_Blocker(p_Switcher);
                             p_Switcher->setCurrentIndex(l_Own);
                         });
        return l_Own;
    }

    void ReportNetworkFailure()
    {
        MoveToMainThreadClass::GetInstance()->Enqueue([] { (new BrokenNetwork())->Show(); });
    }

    MessageBox* NewMainWindowMessageBox()
    {
        return new MessageBox(MainWindow::Instance.load());
    }
}
