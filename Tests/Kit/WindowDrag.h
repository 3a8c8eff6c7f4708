#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace Kestavorn::HostTests
{
    /// Drags a top-level window by 30 pixels to the right from a point inside it, with
    /// hand-made events (QTest's mouse moves drop the held button).
    inline void DragInside(QWidget* p_Window, QPoint p_Inside = QPoint(60, 60))
    {
        QPointF const l_Local(p_Inside);
        QPointF const l_Moved(p_Inside + QPoint(30, 0));
        QPoint const l_From = p_Window->frameGeometry().topLeft() + p_Inside;
        QPoint const l_To = l_From + QPoint(30, 0);
        QMouseEvent l_Press(QEvent::MouseButtonPress, l_Local, l_Local, l_From, Qt::LeftButton, Qt::LeftButton,
                            Qt::NoModifier);
        QMouseEvent l_Move(QEvent::MouseMove, l_Moved, l_Moved, l_To, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent l_Release(QEvent::MouseButtonRelease, l_Moved, l_Moved, l_To, Qt::LeftButton, Qt::NoButton,
                              Qt::NoModifier);
        QApplication::sendEvent(p_Window, &l_Press);
        QApplication::sendEvent(p_Window, &l_Move);
        QApplication::sendEvent(p_Window, &l_Release);
    }
}
