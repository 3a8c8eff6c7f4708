#pragma once

#include "Frame.h"

namespace Kestavorn::Launcher
{
    /// A main-window page kept for a shop: it shows nothing and does nothing. The main
    /// window's shop entry opens the shop on the web site instead.
    class FrameShopWidget : public Frame
    {
        Q_OBJECT

    public:
        FrameShopWidget(MainWindow* p_MainWindow, QWidget* p_Parent);
    };
}
