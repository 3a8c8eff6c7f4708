/*
 * Decodes each frame path into a pixmap once, then a timer calls OnTick to show them in a loop.
 * The constructor shows the first frame itself, so a rate of 0 or below still shows one still
 * picture.
 */
#include "APNGWidget.h"

namespace Kestavorn::Launcher
{
    APNGWidget::APNGWidget(std::vector<QString> const& p_FramePaths, int p_FramesPerSecond, QWidget* p_Parent)
        : QLabel(p_Parent)
    {
        for (QString const& l_Path : p_FramePaths)
            m_Frames.append(QPixmap(l_Path));
        setAlignment(Qt::AlignCenter);
        connect(&m_Timer, &QTimer::timeout, this, &APNGWidget::OnTick);

        if (m_Frames.isEmpty())
            return;
        // A rate above 1000 gives 0 ms: a new frame on every pass of the event loop.
        if (p_FramesPerSecond > 0)
            m_Timer.start(1000 / p_FramesPerSecond);
        OnTick();
    }

    void APNGWidget::OnTick()
    {
        if (m_Frames.isEmpty())
            return;
        // With 3 frames the index runs 0, 1, 2, then reads 3 and wraps to 0.
        if (m_FrameIndex >= m_Frames.size())
            m_FrameIndex = 0;
        setPixmap(m_Frames.at(m_FrameIndex));
        ++m_FrameIndex;
    }
}
