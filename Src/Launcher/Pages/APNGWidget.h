#pragma once

#include <QLabel>
#include <QList>
#include <QPixmap>
#include <QTimer>

#include <vector>

namespace Kestavorn::Launcher
{
    /// Plays separate picture files as a looping animation: every frame is decoded once by the
    /// constructor, then a timer shows them in turn, for as long as the widget lives. GUI
    /// thread only (the frames are pixmaps).
    class APNGWidget : public QLabel
    {
        Q_OBJECT

    public:
        /// p_FramesPerSecond is a rate, not an interval. A path that cannot be read plays as an
        /// empty frame. Without frames or with a rate of 0 or below the widget stays still.
        APNGWidget(std::vector<QString> const& p_FramePaths, int p_FramesPerSecond, QWidget* p_Parent);

        int FrameCount() const { return m_Frames.size(); }
        QTimer const& Timer() const { return m_Timer; }

    public slots:
        /// Shows the next frame, back to the first after the last.
        void OnTick();

    private:
        QList<QPixmap> m_Frames;
        int m_FrameIndex = 0;
        QTimer m_Timer;
    };
}
