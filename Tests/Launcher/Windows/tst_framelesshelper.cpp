/*
 * Tests how FrameLessHelper and FrameLess_CursorPosCalculator turn mouse events on a frameless
 * window into resize bands, resize cursors, moves, resizes and a rubber-band preview, and how a
 * window is handed back. Events are built in this file and sent straight to the window, so every
 * check runs against the helper's handling with no real pointer. The calculator's band width and
 * margin are static fields shared by every instance. init therefore sets them, then creates the
 * helper, puts it on a CountingWidget and shows the window at s_Frame. cleanup drops the helper
 * before the window and puts the fields back to the values the "defaults" rows use.
 */
#include "Windows/FrameLessHelper.h"

#include <QApplication>
#include <QMouseEvent>
#include <QRubberBand>
#include <QWidget>
#include <QtTest>

#include <memory>

using namespace Kestavorn::Launcher::Helper;

namespace
{
    // The band rows and init's geometry check are measured against this frame.
    QRect const s_Frame(100, 100, 300, 200); // right 399, bottom 299

    /// Counts the mouse events that reach the window's own handlers.
    class CountingWidget : public QWidget
    {
    public:
        int Presses = 0;
        int Moves = 0;
        int Releases = 0;

    protected:
        void mousePressEvent(QMouseEvent*) override { ++Presses; }
        void mouseMoveEvent(QMouseEvent*) override { ++Moves; }
        void mouseReleaseEvent(QMouseEvent*) override { ++Releases; }
    };

    /// A mouse event at a global point, as the window system would deliver it to p_Widget.
    void SendMouse(QWidget* p_Widget, QEvent::Type p_Type, QPoint p_Global, Qt::MouseButton p_Button, Qt::MouseButtons p_Held)
    {
        // The local point is also passed as the window position, which is right for a top-level
        // window whose origin is its own.
        QPointF const l_Local = p_Widget->mapFromGlobal(p_Global);
        QMouseEvent l_Event(p_Type, l_Local, l_Local, p_Global, p_Button, p_Held, Qt::NoModifier);
        // sendEvent delivers at once, so the helper's reaction can be checked on the next line.
        QApplication::sendEvent(p_Widget, &l_Event);
    }

    void Press(QWidget* p_Widget, QPoint p_Global)
    {
        // A press names the left button both as the cause and as held, as a real click would.
        SendMouse(p_Widget, QEvent::MouseButtonPress, p_Global, Qt::LeftButton, Qt::LeftButton);
    }

    void DragTo(QWidget* p_Widget, QPoint p_Global)
    {
        // A move with the left button held is what the helper treats as a drag.
        SendMouse(p_Widget, QEvent::MouseMove, p_Global, Qt::NoButton, Qt::LeftButton);
    }

    void Release(QWidget* p_Widget, QPoint p_Global)
    {
        // After a release no button is held any more.
        SendMouse(p_Widget, QEvent::MouseButtonRelease, p_Global, Qt::LeftButton, Qt::NoButton);
    }

    void Hover(QWidget* p_Widget, QPoint p_Global)
    {
        // A move with no button held is a hover, which only updates the cursor.
        SendMouse(p_Widget, QEvent::MouseMove, p_Global, Qt::NoButton, Qt::NoButton);
    }

    /// A window keeps WA_SetCursor after unsetCursor(); its shape tells.
    bool HasCursor(QWidget* p_Widget)
    {
        // Any shape other than the arrow counts as a resize cursor.
        return p_Widget->cursor().shape() != Qt::ArrowCursor;
    }
}

class FrameLessHelperTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // A band 10 wide makes the band limits in the rows easy to read: 100..110 on the left.
        FrameLess_CursorPosCalculator::m_BorderWidth = 10;
        FrameLess_CursorPosCalculator::m_BorderMargin = 0;
        m_Helper = std::make_unique<FrameLessHelper>();
        m_Window = std::make_unique<CountingWidget>();
        // This minimum is what keeps the frame in the "below the minimum" rows: dragging the left
        // edge to 200 leaves a width of 200, under 250. Dragging the top edge to 180 leaves a
        // height of 120, under 150.
        m_Window->setMinimumSize(250, 150);
        // The helper goes on before the geometry is set and the window shown, so the frameless
        // flags are in place when the window appears. Only a window with no native frame can reach
        // a frame geometry equal to s_Frame.
        m_Helper->activateOn(m_Window.get());
        m_Window->setGeometry(s_Frame);
        m_Window->show();
        QTRY_COMPARE(m_Window->frameGeometry(), s_Frame);
    }

    void cleanup()
    {
        // The helper goes first so that restoring the window's flags touches a window that still
        // exists.
        m_Helper.reset();
        m_Window.reset();
        FrameLess_CursorPosCalculator::m_BorderWidth = 5;
        FrameLess_CursorPosCalculator::m_BorderMargin = 0;
    }

    void BandsIncludeBothLimits_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("margin");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<bool>("left");
        QTest::addColumn<bool>("right");
        QTest::addColumn<bool>("top");
        QTest::addColumn<bool>("bottom");
        // Worked limits, width 10 and margin 0: the left band runs x = 100..110, eleven columns
        // with both ends included. The right band runs 390..400, counted from x + width = 400
        // rather than right() = 399, so one column outside the frame still counts. A margin of 10
        // moves the left and top bands out to 90..100 and leaves the right band at 390..400. Width
        // 5 gives 100..105, six columns.
        QTest::newRow("left band start") << 10 << 0 << QPoint(100, 200) << true << false << false << false;
        QTest::newRow("left band end") << 10 << 0 << QPoint(110, 200) << true << false << false << false;
        QTest::newRow("past the left band") << 10 << 0 << QPoint(111, 200) << false << false << false << false;
        QTest::newRow("before the right band") << 10 << 0 << QPoint(389, 200) << false << false << false << false;
        QTest::newRow("right band start") << 10 << 0 << QPoint(390, 200) << false << true << false << false;
        QTest::newRow("right band end, outside") << 10 << 0 << QPoint(400, 200) << false << true << false << false;
        QTest::newRow("past the right band") << 10 << 0 << QPoint(401, 200) << false << false << false << false;
        QTest::newRow("top band") << 10 << 0 << QPoint(250, 110) << false << false << true << false;
        QTest::newRow("bottom band") << 10 << 0 << QPoint(250, 290) << false << false << false << true;
        QTest::newRow("top-left corner") << 10 << 0 << QPoint(100, 100) << true << false << true << false;
        QTest::newRow("bottom-right corner") << 10 << 0 << QPoint(399, 299) << false << true << false << true;
        QTest::newRow("margin: left band outside") << 10 << 10 << QPoint(90, 200) << true << false << false << false;
        QTest::newRow("margin: only the first column") << 10 << 10 << QPoint(100, 200) << true << false << false << false;
        QTest::newRow("margin: second column is inside") << 10 << 10 << QPoint(101, 200) << false << false << false << false;
        QTest::newRow("margin: top band shifted") << 10 << 10 << QPoint(250, 101) << false << false << false << false;
        QTest::newRow("margin: right band unchanged") << 10 << 10 << QPoint(390, 200) << false << true << false << false;
        QTest::newRow("defaults: six pixels") << 5 << 0 << QPoint(105, 200) << true << false << false << false;
        QTest::newRow("defaults: seventh pixel") << 5 << 0 << QPoint(106, 200) << false << false << false << false;
    }

    void BandsIncludeBothLimits()
    {
        QFETCH(int, width);
        QFETCH(int, margin);
        QFETCH(QPoint, point);
        QFETCH(bool, left);
        QFETCH(bool, right);
        QFETCH(bool, top);
        QFETCH(bool, bottom);
        FrameLess_CursorPosCalculator::m_BorderWidth = width;
        FrameLess_CursorPosCalculator::m_BorderMargin = margin;

        FrameLess_CursorPosCalculator l_Calculator;
        // Update takes a global point and the frame, both in screen coordinates.
        l_Calculator.Update(point, s_Frame);
        QCOMPARE(l_Calculator.m_OnLeftEdge, left);
        QCOMPARE(l_Calculator.m_OnRightEdge, right);
        QCOMPARE(l_Calculator.m_OnTopEdge, top);
        QCOMPARE(l_Calculator.m_OnBottomEdge, bottom);
        // Each corner flag must equal the AND of its two edges, and m_OnEdges the OR of all four.
        QCOMPARE(l_Calculator.m_OnTopLeftEdge, top && left);
        QCOMPARE(l_Calculator.m_OnBottomRightEdge, bottom && right);
        QCOMPARE(l_Calculator.m_OnTopRightEdge, top && right);
        QCOMPARE(l_Calculator.m_OnBottomLeftEdge, bottom && left);
        QCOMPARE(l_Calculator.m_OnEdges, left || right || top || bottom);
        // After Reset, a calculator reused for the next event starts with every flag cleared.
        l_Calculator.Reset();
        QVERIFY(!l_Calculator.m_OnEdges && !l_Calculator.m_OnLeftEdge && !l_Calculator.m_OnTopLeftEdge);
    }

    void CursorFollowsTheBands_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<int>("shape"); // -1: no resize cursor
        // Opposite corners share a diagonal shape: top-left and bottom-right give SizeFDiag,
        // top-right gives SizeBDiag.
        QTest::newRow("top-left") << QPoint(100, 100) << int(Qt::SizeFDiagCursor);
        QTest::newRow("bottom-right") << QPoint(399, 299) << int(Qt::SizeFDiagCursor);
        QTest::newRow("top-right") << QPoint(399, 100) << int(Qt::SizeBDiagCursor);
        QTest::newRow("bottom") << QPoint(250, 295) << int(Qt::SizeVerCursor);
        QTest::newRow("left") << QPoint(105, 200) << int(Qt::SizeHorCursor);
        QTest::newRow("inside") << QPoint(250, 200) << -1;
    }

    void CursorFollowsTheBands()
    {
        QFETCH(QPoint, point);
        QFETCH(int, shape);
        // At (120, 120) the point is past the 100..110 bands, so the test starts with no cursor
        // set.
        Hover(m_Window.get(), QPoint(120, 120)); // off the bands: no cursor set yet
        QVERIFY(!HasCursor(m_Window.get()));

        Hover(m_Window.get(), point);
        QCOMPARE(HasCursor(m_Window.get()), shape >= 0);
        if (shape >= 0)
            QCOMPARE(int(m_Window->cursor().shape()), shape);

        // Hovering the centre afterwards checks that the helper unsets the cursor when the pointer
        // leaves a band.
        Hover(m_Window.get(), QPoint(250, 200));
        QVERIFY2(!HasCursor(m_Window.get()), "leaving the band gives the cursor back");
    }

    void NoResizeCursorWhenOff()
    {
        // With resizing off, even the corner, which lies on two bands, sets no cursor.
        m_Helper->SetWidgetResizable(false);
        Hover(m_Window.get(), QPoint(100, 100));
        QVERIFY(!HasCursor(m_Window.get()));
    }

    void DragInsideMovesTheWindow_data()
    {
        QTest::addColumn<bool>("movable");
        QTest::addColumn<bool>("rubberBand");
        QTest::addColumn<int>("xWhileDragging");
        QTest::addColumn<int>("xAfterRelease");
        // The press at (250, 200) is off every band and the drag adds 30 to x. A movable window
        // follows to 130; a fixed one stays at 100. With the rubber band the window holds at 100
        // while the band shows the target, and it jumps to 130 on release.
        QTest::newRow("moves") << true << false << 130 << 130;
        QTest::newRow("not movable") << false << false << 100 << 100;
        QTest::newRow("rubber band, window jumps on release") << true << true << 100 << 130;
    }

    void DragInsideMovesTheWindow()
    {
        QFETCH(bool, movable);
        QFETCH(bool, rubberBand);
        QFETCH(int, xWhileDragging);
        QFETCH(int, xAfterRelease);
        m_Helper->SetWidgetMovable(movable);
        m_Helper->useRubberBandOnMove(rubberBand);

        Press(m_Window.get(), QPoint(250, 200));
        DragTo(m_Window.get(), QPoint(280, 200));
        // QTRY waits because the new geometry can take effect only after the window system applies
        // it.
        QTRY_COMPARE(m_Window->frameGeometry().topLeft(), QPoint(xWhileDragging, 100));
        if (rubberBand)
            QCOMPARE(VisibleRubberBandRect(), QRect(130, 100, 300, 200));
        Release(m_Window.get(), QPoint(280, 200));
        QTRY_COMPARE(m_Window->frameGeometry(), QRect(QPoint(xAfterRelease, 100), s_Frame.size()));
        // After release no rubber band may stay visible, in any row.
        QVERIFY(VisibleRubberBandRect().isNull());
    }

    void DragOnABandResizes_data()
    {
        QTest::addColumn<bool>("resizable");
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QRect>("geometry");
        // Right edge 399 to 449 adds 50 to the width, giving 350. Left edge 100 to 130 moves x to
        // 130 and keeps the right edge, giving a width of 270. Bottom-right (399, 299) to (419,
        // 329) adds 20 by 30, giving 320 by 230.
        QTest::newRow("right edge grows") << true << QPoint(399, 200) << QPoint(449, 200) << QRect(100, 100, 350, 200);
        QTest::newRow("left edge shrinks") << true << QPoint(100, 200) << QPoint(130, 200) << QRect(130, 100, 270, 200);
        QTest::newRow("left edge below the minimum stays")
            << true << QPoint(100, 200) << QPoint(200, 200) << s_Frame;
        QTest::newRow("top edge below the minimum stays")
            << true << QPoint(250, 100) << QPoint(250, 180) << s_Frame;
        QTest::newRow("bottom-right corner") << true << QPoint(399, 299) << QPoint(419, 329) << QRect(100, 100, 320, 230);
        // Dragging the left edge to 450, past the right edge, would invert the rectangle, so the
        // frame stays as it was.
        QTest::newRow("inverted rectangle is dropped") << true << QPoint(100, 200) << QPoint(450, 200) << s_Frame;
        // With resizing off, a press on the right band is an ordinary drag: x moves by 50 to 150
        // and the size is kept.
        QTest::newRow("not resizable: the drag moves") << false << QPoint(399, 200) << QPoint(449, 200)
                                                       << QRect(150, 100, 300, 200);
    }

    void DragOnABandResizes()
    {
        QFETCH(bool, resizable);
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(QRect, geometry);
        m_Helper->SetWidgetResizable(resizable);

        Press(m_Window.get(), from);
        DragTo(m_Window.get(), to);
        Release(m_Window.get(), to);
        QTRY_COMPARE(m_Window->frameGeometry(), geometry);
    }

    void MaximisedWindowShowsNoCursorButStillResizes()
    {
        m_Window->showMaximized();
        QTRY_VERIFY(m_Window->isMaximized());
        QRect const l_Frame = m_Window->frameGeometry();
        // right() is inside the right band, which reaches one column beyond it.
        QPoint const l_RightBand(l_Frame.right(), l_Frame.center().y());
        Hover(m_Window.get(), l_RightBand);
        // A maximised window gets no resize cursor on its band.
        QVERIFY(!HasCursor(m_Window.get()));

        Press(m_Window.get(), l_RightBand);
        DragTo(m_Window.get(), l_RightBand - QPoint(40, 0));
        Release(m_Window.get(), l_RightBand - QPoint(40, 0));
        // Even so, dragging the band 40 to the left still resizes the maximised window.
        QTRY_COMPARE(m_Window->frameGeometry().width(), l_Frame.width() - 40);
    }

    // The helper watches the events without consuming them: even the drag that moves the window
    // still reaches the window's own handlers, exactly once each.
    void EveryEventStillReachesTheWindow()
    {
        Press(m_Window.get(), QPoint(250, 200));
        DragTo(m_Window.get(), QPoint(260, 200));
        Release(m_Window.get(), QPoint(260, 200));
        QCOMPARE(m_Window->Presses, 1);
        QCOMPARE(m_Window->Moves, 1);
        QCOMPARE(m_Window->Releases, 1);
    }

    void GivingBackRestoresTheWindow_data()
    {
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("byDeletingTheHelper");
        QTest::newRow("visible, removeFrom") << true << false;
        QTest::newRow("hidden, removeFrom") << false << false;
        QTest::newRow("visible, helper deleted") << true << true;
    }

    void GivingBackRestoresTheWindow()
    {
        QFETCH(bool, visible);
        QFETCH(bool, byDeletingTheHelper);
        // A Qt::Tool window shows that the original type is restored, not just Qt::Window.
        QWidget l_Window(nullptr, Qt::Tool);
        auto l_Helper = std::make_unique<FrameLessHelper>();
        // Setting visibility first covers both a shown and a hidden window being taken over.
        l_Window.setVisible(visible);
        Qt::WindowFlags const l_Before = l_Window.windowFlags();

        l_Helper->activateOn(&l_Window);
        // Qt adds the window type back to a widget without parent.
        QCOMPARE(l_Window.windowFlags() & ~Qt::WindowType_Mask, Qt::FramelessWindowHint | Qt::CustomizeWindowHint);
        QCOMPARE(l_Window.windowType(), Qt::Window);
        // The test checks that visibility survives the flag change, since changing a widget's
        // window flags hides it.
        QCOMPARE(l_Window.isVisible(), visible);
        QVERIFY(l_Window.hasMouseTracking());
        QVERIFY(l_Window.testAttribute(Qt::WA_Hover));
        l_Helper->activateOn(&l_Window); // already managed: untouched
        QCOMPARE(l_Window.windowFlags() & ~Qt::WindowType_Mask, Qt::FramelessWindowHint | Qt::CustomizeWindowHint);

        if (byDeletingTheHelper)
            l_Helper.reset();
        else
            l_Helper->removeFrom(&l_Window);
        // Giving the window back, by either route, restores the exact flags, the visibility, mouse
        // tracking and WA_Hover as they were before activateOn.
        QCOMPARE(l_Window.windowFlags(), l_Before);
        QCOMPARE(l_Window.isVisible(), visible);
        QVERIFY(!l_Window.hasMouseTracking());
        QVERIFY(!l_Window.testAttribute(Qt::WA_Hover));

        if (l_Helper)
        {
            l_Helper->removeFrom(&l_Window); // no longer managed: ignored
            QCOMPARE(l_Window.windowFlags(), l_Before);
            QPoint const l_Pos = l_Window.pos();
            Press(&l_Window, l_Window.frameGeometry().center());
            DragTo(&l_Window, l_Window.frameGeometry().center() + QPoint(30, 0));
            // Once given back, dragging the centre of the window no longer moves it.
            QCOMPARE(l_Window.pos(), l_Pos);
        }
    }

    void AWindowDestroyedFirstIsForgotten()
    {
        auto l_Helper = std::make_unique<FrameLessHelper>();
        auto l_Window = std::make_unique<QWidget>();
        l_Helper->activateOn(l_Window.get());
        // With the window destroyed before the helper, the test passes when the helper's
        // destructor does not crash.
        l_Window.reset();
        l_Helper.reset(); // must not touch the destroyed window
    }

    void ADyingPanelIsReleasedUntouched()
    {
        QWidget l_Parent;
        QWidget* l_Panel = new QWidget(&l_Parent);
        m_Helper->activateOn(l_Panel);
        // Frameless flags with no window type keep the child inside its parent.
        QVERIFY2(!l_Panel->isWindow(), "frameless flags without a window type make a panel");
        m_Helper->ReleaseDying(l_Panel);
        QVERIFY2(!l_Panel->isWindow(), "released without restoring the flags");
        // The panel is deleted explicitly, so l_Parent has no child left to delete when it goes
        // out of scope.
        delete l_Panel;
    }

private:
    // Looks for a visible QRubberBand among the top-level widgets and returns its geometry. If
    // none is visible, it returns a null rect.
    QRect VisibleRubberBandRect() const
    {
        for (QWidget* l_Widget : QApplication::topLevelWidgets())
        {
            if (qobject_cast<QRubberBand*>(l_Widget) && l_Widget->isVisible())
                return l_Widget->geometry();
        }
        return QRect();
    }

    // Created anew in init for each test and destroyed in cleanup.
    std::unique_ptr<FrameLessHelper> m_Helper;
    std::unique_ptr<CountingWidget> m_Window;
};

// QTEST_MAIN creates the QApplication these widget tests need. The .moc include is needed because
// the Q_OBJECT test class is declared in this .cpp file.
QTEST_MAIN(FrameLessHelperTest)
#include "tst_framelesshelper.moc"
