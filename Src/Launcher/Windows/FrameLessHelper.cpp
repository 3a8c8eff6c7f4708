/*
 * Adds move and resize by mouse to windows that have no native frame. FrameLessHelper installs
 * itself as an event filter on each window passed to activateOn. It keeps one FrameLess_WidgetData
 * per window in a hash inside the FrameLess_HelperImpl, whose option flags every record reads on
 * each event. A left press records, through FrameLess_CursorPosCalculator, which border band was
 * hit and the offset to the frame's corner. Later moves resize from that band or move by that
 * offset, either directly or through a rubber band whose rectangle is applied on release. Taking a
 * window over saves and replaces its flags; giving it back restores them unless the window is
 * dying.
 */
#include "FrameLessHelper.h"

#include <QEvent>
#include <QHash>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QRubberBand>
#include <QWidget>

namespace Kestavorn::Launcher::Helper
{
    // Process-wide defaults; FramelessWindow::BuildFrameless overwrites both for every frameless
    // window.
    int FrameLess_CursorPosCalculator::m_BorderWidth = 5;
    int FrameLess_CursorPosCalculator::m_BorderMargin = 0;

    void FrameLess_CursorPosCalculator::Reset()
    {
        m_OnEdges = false;
        m_OnLeftEdge = false;
        m_OnRightEdge = false;
        m_OnTopEdge = false;
        m_OnBottomEdge = false;
        m_OnTopLeftEdge = false;
        m_OnBottomLeftEdge = false;
        m_OnTopRightEdge = false;
        m_OnBottomRightEdge = false;
    }

    void FrameLess_CursorPosCalculator::Update(QPoint const& p_GlobalPos, QRect const& p_FrameRect)
    {
        int const l_X = p_GlobalPos.x();
        int const l_Y = p_GlobalPos.y();
        // Each band spans m_BorderWidth + 1 pixels: with frame left 100, margin 0 and width 10, x
        // from 100 to 110 is on the left edge.
        int const l_Left = p_FrameRect.left() - m_BorderMargin;
        int const l_Top = p_FrameRect.top() - m_BorderMargin;
        // right() is the last pixel, so this is one past it; with frame right 499 and width 10 the
        // right band is x 490 to 500.
        int const l_RightEnd = p_FrameRect.right() + 1;
        int const l_BottomEnd = p_FrameRect.bottom() + 1;

        m_OnLeftEdge = l_X >= l_Left && l_X <= l_Left + m_BorderWidth;
        m_OnRightEdge = l_X >= l_RightEnd - m_BorderWidth && l_X <= l_RightEnd;
        m_OnTopEdge = l_Y >= l_Top && l_Y <= l_Top + m_BorderWidth;
        m_OnBottomEdge = l_Y >= l_BottomEnd - m_BorderWidth && l_Y <= l_BottomEnd;

        m_OnTopLeftEdge = m_OnTopEdge && m_OnLeftEdge;
        m_OnBottomLeftEdge = m_OnBottomEdge && m_OnLeftEdge;
        m_OnTopRightEdge = m_OnTopEdge && m_OnRightEdge;
        m_OnBottomRightEdge = m_OnBottomEdge && m_OnRightEdge;
        // A press with m_OnEdges set starts a resize; any other press starts a move.
        m_OnEdges = m_OnLeftEdge || m_OnRightEdge || m_OnTopEdge || m_OnBottomEdge;
    }

    /// The options of one FrameLessHelper and its managed windows.
    class FrameLess_WidgetData;
    class FrameLess_HelperImpl
    {
    public:
        // Owned records, one per managed widget, keyed by that widget.
        QHash<QWidget*, FrameLess_WidgetData*> m_WidgetDataHash;
        // Options shared by every record of this helper and read afresh on each event.
        bool m_WidgetMovable = true;
        bool m_WidgetResizable = true;
        bool m_UseRubberBandOnResize = false;
        bool m_UseRubberBandOnMove = false;
    };

    /// The state of one managed window. Built by the take-over, its destructor gives the window
    /// back unless it is being destroyed.
    class FrameLess_WidgetData
    {
    public:
        FrameLess_WidgetData(FrameLess_HelperImpl* p_Impl, QWidget* p_Widget);
        ~FrameLess_WidgetData();

        void HandleWidgetEvent(QEvent* p_Event);
        void UpdateRubberBandStatus();
        /// Set for a window being destroyed: the destructor then leaves it alone.
        void ForgetWidget() { m_Widget = nullptr; }

    private:
        void HandleMousePressEvent(QMouseEvent* p_Event);
        void HandleMouseReleaseEvent(QMouseEvent* p_Event);
        void HandleMouseMoveEvent(QMouseEvent* p_Event);
        void HandleLeaveEvent(QEvent* p_Event);
        void HandleHoverMoveEvent(QHoverEvent* p_Event);

        void UpdateCursorShape(QPoint const& p_GlobalPos);
        void ResizeWidget(QPoint const& p_GlobalPos);
        void MoveWidget(QPoint const& p_GlobalPos);

        // Owned by the helper, whose destructor deletes every record before deleting it.
        FrameLess_HelperImpl* d;
        QRubberBand* m_RubberBand = nullptr;
        QWidget* m_Widget;
        // Offset from the frame's top-left to the press point, so a move keeps the grabbed point
        // under the cursor.
        QPoint m_DragPos;
        // The bands at press time pick the resized sides for the whole drag; m_MoveMousePos only
        // picks the hover cursor.
        FrameLess_CursorPosCalculator m_PressedMousePos;
        FrameLess_CursorPosCalculator m_MoveMousePos;
        bool m_CursorShapeChanged = false;
        bool m_LeftButtonPressed = false;
        // The flags from before the take-over, restored by the destructor.
        Qt::WindowFlags m_WindowFlags;
    };

    FrameLess_WidgetData::FrameLess_WidgetData(FrameLess_HelperImpl* p_Impl, QWidget* p_Widget)
        : d(p_Impl), m_Widget(p_Widget)
    {
        m_WindowFlags = m_Widget->windowFlags();
        // setWindowFlags hides a shown widget, so visibility is read first and shown again
        // afterwards.
        bool const l_WasVisible = m_Widget->isVisible();
        m_Widget->setMouseTracking(true);
        // Replacing every flag drops the window type too: a window with a parent becomes a
        // panel drawn inside that parent.
        m_Widget->setWindowFlags(Qt::FramelessWindowHint | Qt::CustomizeWindowHint);
        // Makes Qt send HoverMove, which drives the cursor shape while no button is down.
        m_Widget->setAttribute(Qt::WA_Hover, true);
        UpdateRubberBandStatus();
        if (l_WasVisible)
            m_Widget->setVisible(true);
    }

    FrameLess_WidgetData::~FrameLess_WidgetData()
    {
        if (m_Widget)
        {
            bool const l_WasVisible = m_Widget->isVisible();
            m_Widget->setMouseTracking(false);
            // Restoring the flags hides the window again, hence the saved visibility is applied
            // after.
            m_Widget->setWindowFlags(m_WindowFlags);
            m_Widget->setAttribute(Qt::WA_Hover, false);
            m_Widget->setVisible(l_WasVisible);
        }
        delete m_RubberBand;
    }

    void FrameLess_WidgetData::UpdateRubberBandStatus()
    {
        if (d->m_UseRubberBandOnMove || d->m_UseRubberBandOnResize)
        {
            if (!m_RubberBand)
                m_RubberBand = new QRubberBand(QRubberBand::Rectangle);
        }
        else
        {
            // Deleting null does nothing, so this also covers a record that never had a band.
            delete m_RubberBand;
            m_RubberBand = nullptr;
        }
    }

    void FrameLess_WidgetData::HandleWidgetEvent(QEvent* p_Event)
    {
        switch (p_Event->type())
        {
        case QEvent::MouseButtonPress:
            HandleMousePressEvent(static_cast<QMouseEvent*>(p_Event));
            break;
        case QEvent::MouseButtonRelease:
            HandleMouseReleaseEvent(static_cast<QMouseEvent*>(p_Event));
            break;
        case QEvent::MouseMove:
            HandleMouseMoveEvent(static_cast<QMouseEvent*>(p_Event));
            break;
        case QEvent::Leave:
            HandleLeaveEvent(p_Event);
            break;
        case QEvent::HoverMove:
            HandleHoverMoveEvent(static_cast<QHoverEvent*>(p_Event));
            break;
        default:
            break;
        }
    }

    void FrameLess_WidgetData::HandleMousePressEvent(QMouseEvent* p_Event)
    {
        // Only the left button starts a drag; other buttons leave the recorded state as it is.
        if (p_Event->button() != Qt::LeftButton)
            return;
        m_LeftButtonPressed = true;
        QRect const l_Frame = m_Widget->frameGeometry();
        QPoint const l_GlobalPos = p_Event->screenPos().toPoint();
        m_PressedMousePos.Update(l_GlobalPos, l_Frame);
        // A press at (150,120) on a frame at (100,100) keeps (50,20).
        m_DragPos = l_GlobalPos - l_Frame.topLeft();

        // The band is shown only for the kind of drag that is starting, chosen by whether the
        // press hit a border.
        bool const l_ShowBand = m_PressedMousePos.m_OnEdges ? d->m_UseRubberBandOnResize : d->m_UseRubberBandOnMove;
        if (l_ShowBand && m_RubberBand)
        {
            m_RubberBand->setGeometry(l_Frame);
            m_RubberBand->show();
        }
    }

    void FrameLess_WidgetData::HandleMouseReleaseEvent(QMouseEvent* p_Event)
    {
        if (p_Event->button() != Qt::LeftButton)
            return;
        m_LeftButtonPressed = false;
        m_PressedMousePos.Reset();
        // Release applies the band's last rectangle; with no visible band the window has already
        // followed the mouse.
        if (m_RubberBand && m_RubberBand->isVisible())
        {
            m_RubberBand->hide();
            m_Widget->setGeometry(m_RubberBand->geometry());
        }
    }

    void FrameLess_WidgetData::HandleMouseMoveEvent(QMouseEvent* p_Event)
    {
        QPoint const l_GlobalPos = p_Event->screenPos().toPoint();
        if (m_LeftButtonPressed)
        {
            // The press bands decide, not the current position, so a resize keeps going after the
            // cursor leaves the band.
            if (d->m_WidgetResizable && m_PressedMousePos.m_OnEdges)
                ResizeWidget(l_GlobalPos);
            else if (d->m_WidgetMovable)
                MoveWidget(l_GlobalPos);
        }
        else if (d->m_WidgetResizable)
        {
            UpdateCursorShape(l_GlobalPos);
        }
    }

    void FrameLess_WidgetData::HandleLeaveEvent(QEvent*)
    {
        // During a drag the resize cursor stays even when the pointer leaves the window.
        if (!m_LeftButtonPressed)
            m_Widget->unsetCursor();
    }

    void FrameLess_WidgetData::HandleHoverMoveEvent(QHoverEvent* p_Event)
    {
        if (d->m_WidgetResizable)
            UpdateCursorShape(m_Widget->mapToGlobal(p_Event->pos()));
    }

    void FrameLess_WidgetData::UpdateCursorShape(QPoint const& p_GlobalPos)
    {
        // Maximized and full-screen windows get no resize cursor.
        if (m_Widget->isFullScreen() || m_Widget->isMaximized())
        {
            if (m_CursorShapeChanged)
                m_Widget->unsetCursor();
            return;
        }

        m_MoveMousePos.Update(p_GlobalPos, m_Widget->frameGeometry());
        Qt::CursorShape l_Shape = Qt::ArrowCursor;
        // Corners are tested before single edges, so a corner band shows a diagonal cursor.
        if (m_MoveMousePos.m_OnTopLeftEdge || m_MoveMousePos.m_OnBottomRightEdge)
            l_Shape = Qt::SizeFDiagCursor;
        else if (m_MoveMousePos.m_OnTopRightEdge || m_MoveMousePos.m_OnBottomLeftEdge)
            l_Shape = Qt::SizeBDiagCursor;
        else if (m_MoveMousePos.m_OnLeftEdge || m_MoveMousePos.m_OnRightEdge)
            l_Shape = Qt::SizeHorCursor;
        else if (m_MoveMousePos.m_OnTopEdge || m_MoveMousePos.m_OnBottomEdge)
            l_Shape = Qt::SizeVerCursor;

        // Only a cursor set here is unset, so a cursor the window set itself survives hovering off
        // the edges.
        if (m_MoveMousePos.m_OnEdges)
        {
            m_Widget->setCursor(l_Shape);
            m_CursorShapeChanged = true;
        }
        else if (m_CursorShapeChanged)
        {
            m_Widget->unsetCursor();
            m_CursorShapeChanged = false;
        }
    }

    void FrameLess_WidgetData::ResizeWidget(QPoint const& p_GlobalPos)
    {
        // With a rubber band each step edits the band's rectangle, so it starts from the band's
        // last shape rather than the window's.
        QRect const l_Start = d->m_UseRubberBandOnResize && m_RubberBand ? m_RubberBand->frameGeometry()
                                                                         : m_Widget->frameGeometry();
        int l_Left = l_Start.left();
        int l_Top = l_Start.top();
        int l_Right = l_Start.right();
        int l_Bottom = l_Start.bottom();
        int const l_X = p_GlobalPos.x();
        int const l_Y = p_GlobalPos.y();

        FrameLess_CursorPosCalculator const& l_Pressed = m_PressedMousePos;
        // Only the sides named by the band hit at press time follow the mouse; the others keep
        // their start values.
        if (l_Pressed.m_OnTopLeftEdge)
        {
            l_Left = l_X;
            l_Top = l_Y;
        }
        else if (l_Pressed.m_OnBottomLeftEdge)
        {
            l_Left = l_X;
            l_Bottom = l_Y;
        }
        else if (l_Pressed.m_OnTopRightEdge)
        {
            l_Right = l_X;
            l_Top = l_Y;
        }
        else if (l_Pressed.m_OnBottomRightEdge)
        {
            l_Right = l_X;
            l_Bottom = l_Y;
        }
        else if (l_Pressed.m_OnLeftEdge)
            l_Left = l_X;
        else if (l_Pressed.m_OnRightEdge)
            l_Right = l_X;
        else if (l_Pressed.m_OnTopEdge)
            l_Top = l_Y;
        else if (l_Pressed.m_OnBottomEdge)
            l_Bottom = l_Y;

        // A pointer dragged past the opposite side would turn the rectangle inside out; such a
        // step is dropped.
        if (l_Left > l_Right || l_Top > l_Bottom)
            return;

        // Below the minimum the side that moved goes back; the rectangle is not clamped.
        if (l_Right - l_Left + 1 < m_Widget->minimumWidth())
        {
            // With start left 100, right 499 and minimum width 300, dragging the left side to 250
            // gives width 250, so left returns to 100.
            if (l_Left != l_Start.left())
                l_Left = l_Start.left();
            else
                l_Right = l_Start.right();
        }
        if (l_Bottom - l_Top + 1 < m_Widget->minimumHeight())
        {
            if (l_Top != l_Start.top())
                l_Top = l_Start.top();
            else
                l_Bottom = l_Start.bottom();
        }

        // The two-point form keeps right and bottom inclusive, the same as the values read from
        // l_Start.
        QRect const l_New(QPoint(l_Left, l_Top), QPoint(l_Right, l_Bottom));
        if (d->m_UseRubberBandOnResize && m_RubberBand)
            m_RubberBand->setGeometry(l_New);
        else
            m_Widget->setGeometry(l_New);
    }

    void FrameLess_WidgetData::MoveWidget(QPoint const& p_GlobalPos)
    {
        // Subtracting the press offset keeps the grabbed point under the cursor.
        QPoint const l_TopLeft = p_GlobalPos - m_DragPos;
        if (d->m_UseRubberBandOnMove && m_RubberBand)
            m_RubberBand->move(l_TopLeft);
        else
            m_Widget->move(l_TopLeft);
    }

    FrameLessHelper::FrameLessHelper(QObject* p_Parent) : QObject(p_Parent), d(new FrameLess_HelperImpl())
    {
    }

    FrameLessHelper::~FrameLessHelper()
    {
        // keys() returns a separate list, so taking entries out does not disturb the loop.
        for (QWidget* l_Widget : d->m_WidgetDataHash.keys())
            delete d->m_WidgetDataHash.take(l_Widget);
        // Deleted after the records, which point at it.
        delete d;
    }

    void FrameLessHelper::activateOn(QWidget* p_Widget)
    {
        // A second take-over would save the already-frameless flags and add a second filter and
        // connection.
        if (d->m_WidgetDataHash.contains(p_Widget))
            return;
        d->m_WidgetDataHash.insert(p_Widget, new FrameLess_WidgetData(d, p_Widget));
        p_Widget->installEventFilter(this);
        // A window destroyed while managed takes its record along, untouched.
        connect(p_Widget, &QObject::destroyed, this, [this, p_Widget] {
            if (FrameLess_WidgetData* l_Data = d->m_WidgetDataHash.take(p_Widget))
            {
                // destroyed is emitted after the widget's own destructor has run, so its flags
                // must not be restored then.
                l_Data->ForgetWidget();
                delete l_Data;
            }
        });
    }

    void FrameLessHelper::removeFrom(QWidget* p_Widget)
    {
        FrameLess_WidgetData* l_Data = d->m_WidgetDataHash.take(p_Widget);
        if (!l_Data)
            return;
        p_Widget->removeEventFilter(this);
        // Drops the destroyed connection too, so the helper no longer hears of this window.
        disconnect(p_Widget, nullptr, this, nullptr);
        delete l_Data;
    }

    void FrameLessHelper::ReleaseDying(QWidget* p_Widget)
    {
        FrameLess_WidgetData* l_Data = d->m_WidgetDataHash.take(p_Widget);
        if (!l_Data)
            return;
        p_Widget->removeEventFilter(this);
        disconnect(p_Widget, nullptr, this, nullptr);
        // Unlike removeFrom, the record forgets the widget first, so its destructor leaves flags
        // and visibility alone.
        l_Data->ForgetWidget();
        delete l_Data;
    }

    void FrameLessHelper::SetWidgetMovable(bool p_Movable)
    {
        d->m_WidgetMovable = p_Movable;
    }

    bool FrameLessHelper::IsWidgetMovable() const
    {
        return d->m_WidgetMovable;
    }

    void FrameLessHelper::SetWidgetResizable(bool p_Resizable)
    {
        d->m_WidgetResizable = p_Resizable;
    }

    bool FrameLessHelper::IsWidgetResizable() const
    {
        return d->m_WidgetResizable;
    }

    void FrameLessHelper::useRubberBandOnMove(bool p_Use)
    {
        d->m_UseRubberBandOnMove = p_Use;
        // Bands are created or dropped at once on every managed window.
        UpdateRubberBands();
    }

    bool FrameLessHelper::IsUsingRubberBandOnMove() const
    {
        return d->m_UseRubberBandOnMove;
    }

    void FrameLessHelper::useRubberBandOnResize(bool p_Use)
    {
        d->m_UseRubberBandOnResize = p_Use;
        UpdateRubberBands();
    }

    bool FrameLessHelper::IsUsingRubberBandOnResize() const
    {
        return d->m_UseRubberBandOnResize;
    }

    void FrameLessHelper::UpdateRubberBands()
    {
        for (FrameLess_WidgetData* l_Data : qAsConst(d->m_WidgetDataHash))
            l_Data->UpdateRubberBandStatus();
    }

    bool FrameLessHelper::eventFilter(QObject* p_Watched, QEvent* p_Event)
    {
        switch (p_Event->type())
        {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
        case QEvent::HoverMove:
        case QEvent::Leave:
            // Only widgets can have records; other watched objects are passed over.
            if (!p_Watched->isWidgetType())
                break;
            if (FrameLess_WidgetData* l_Data = d->m_WidgetDataHash.value(static_cast<QWidget*>(p_Watched)))
                l_Data->HandleWidgetEvent(p_Event);
            break;
        default:
            break;
        }
        return false;
    }
}
