#pragma once

#include "Windows/BrokenNetwork.h"
#include "Windows/MessageBox.h"

#include <QApplication>
#include <QList>
#include <QPointer>

namespace Kestavorn::PageTests
{
    /// Deletes the message boxes and network-failure windows a test left open, so that none
    /// reaches the next test. A window may own other top-level widgets: each is deleted only
    /// while it still lives.
    inline void DeleteLeftoverWindows()
    {
        QList<QPointer<QWidget>> l_Windows;
        for (QWidget* l_Widget : QApplication::topLevelWidgets())
        {
            if (qobject_cast<Launcher::MessageBox*>(l_Widget) || qobject_cast<Launcher::BrokenNetwork*>(l_Widget))
                l_Windows << l_Widget;
        }
        for (QPointer<QWidget> const& l_Window : l_Windows)
            delete l_Window.data();
    }
}
