/*
 * Builds an empty shop page: names the object if it has no name yet, and sizes it to 400 x 300.
 */
#include "FrameShopWidget.h"

namespace Kestavorn::Launcher
{
    FrameShopWidget::FrameShopWidget(MainWindow* p_MainWindow, QWidget* p_Parent) : Frame(p_MainWindow, p_Parent)
    {
        if (objectName().isEmpty())
            setObjectName(QStringLiteral("FrameShopWidget"));
        resize(400, 300);
    }
}
