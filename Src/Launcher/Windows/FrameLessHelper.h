#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>

class QWidget;

namespace Kestavorn::Launcher::Helper
{
    class FrameLess_HelperImpl;

    /// Which resize bands a global point lies in, for one window frame. The two statics are
    /// shared by every frameless window of the process: the window built last sets them.
    class FrameLess_CursorPosCalculator
    {
    public:
        FrameLess_CursorPosCalculator() { Reset(); }

        void Reset();
        /// p_FrameRect's right and bottom are inclusive; each band includes both its limits.
        /// Only the left and top bands are shifted by m_BorderMargin.
        void Update(QPoint const& p_GlobalPos, QRect const& p_FrameRect);

        bool m_OnEdges;
        bool m_OnLeftEdge;
        bool m_OnRightEdge;
        bool m_OnTopEdge;
        bool m_OnBottomEdge;
        bool m_OnTopLeftEdge;
        bool m_OnBottomLeftEdge;
        bool m_OnTopRightEdge;
        bool m_OnBottomRightEdge;

        /// Width of the resize band, in pixels.
        static int m_BorderWidth;
        /// How far the left and top bands are shifted outwards, in pixels.
        static int m_BorderMargin;
    };

    /// Gives windows without a native frame what the frame would give: drag anywhere to move,
    /// drag a border band to resize, resize cursors over the bands, optional rubber bands.
    /// It is an event filter on each managed window and never consumes an event.
    /// GUI thread only. The helper does not own the windows. A managed window that is
    /// destroyed is forgotten; a window that wants no event during its own destruction
    /// releases itself first (ReleaseDying).
    class FrameLessHelper : public QObject
    {
    public:
        explicit FrameLessHelper(QObject* p_Parent = nullptr);
        /// Gives every managed window back, as removeFrom does.
        ~FrameLessHelper() override;

        /// Takes the window over: remembers its flags, makes it frameless (dropping its window
        /// type: a window with a parent becomes a child panel), keeps its visibility.
        /// A window already managed is left alone.
        void activateOn(QWidget* p_Widget);
        /// Restores the window's flags, attributes and visibility; an unmanaged one is ignored.
        void removeFrom(QWidget* p_Widget);
        /// Stops managing a window that is being destroyed, without touching it: restoring its
        /// flags then would turn a dying panel into a top-level window for a moment.
        void ReleaseDying(QWidget* p_Widget);

        /// The options hold for every managed window and take effect on the next mouse event.
        void SetWidgetMovable(bool p_Movable);
        bool IsWidgetMovable() const;
        void SetWidgetResizable(bool p_Resizable);
        bool IsWidgetResizable() const;
        void useRubberBandOnMove(bool p_Use);
        bool IsUsingRubberBandOnMove() const;
        void useRubberBandOnResize(bool p_Use);
        bool IsUsingRubberBandOnResize() const;

        /// Always false: the window's own handlers see every event too.
        bool eventFilter(QObject* p_Watched, QEvent* p_Event) override;

    private:
        /// Gives every managed widget a rubber band while either option is on, or drops it.
        void UpdateRubberBands();

        FrameLess_HelperImpl* d;
    };
}
