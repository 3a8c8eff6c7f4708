#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QList>
#include <QTest>

namespace Kestavorn::HostTests
{
    /// Where the text of each item of the box's list starts (the first column of the item
    /// that holds a light pixel; -1 for none), the list open and active as a player's click
    /// leaves it. The list is closed again. Empty when the list did not open.
    inline QList<int> ItemTextStarts(QComboBox* p_Box)
    {
        p_Box->showPopup();
        QAbstractItemView* l_View = p_Box->view();
        if (!QTest::qWaitFor([l_View] { return l_View->isVisible(); }))
            return {};
        // Items are drawn as in an active window only once their list is one.
        QApplication::setActiveWindow(l_View->window());
        if (!QTest::qWaitFor([l_View] { return l_View->window()->isActiveWindow(); }))
            return {};
        QImage const l_Shot = l_View->viewport()->grab().toImage();
        QList<int> l_Starts;
        for (int l_Row = 0; l_Row < p_Box->count(); ++l_Row)
        {
            QRect const l_Item = l_View->visualRect(p_Box->model()->index(l_Row, 0));
            int l_Start = -1;
            for (int l_X = l_Item.left(); l_X <= l_Item.right() && l_Start < 0; ++l_X)
            {
                for (int l_Y = l_Item.top(); l_Y <= l_Item.bottom() && l_Start < 0; ++l_Y)
                {
                    QColor const l_Pixel = l_Shot.pixelColor(l_X, l_Y);
                    if (qMin(l_Pixel.red(), qMin(l_Pixel.green(), l_Pixel.blue())) > 180)
                        l_Start = l_X;
                }
            }
            l_Starts << l_Start;
        }
        p_Box->hidePopup();
        return l_Starts;
    }
}
