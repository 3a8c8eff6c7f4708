/*
 * Checks APNGWidget, which shows frame files one at a time, and the AppLoadingView that owns one.
 * Most cases call OnTick directly to step through the frames deterministically; one lets the
 * widget's timer run to show the ticks come from it. The data-driven case derives the timer
 * interval from the frame rate. ColourPictures writes one-colour frames, so CentreColour tells
 * which frame is on screen.
 */
#include "PageTestApplication.h"
#include "Pages/APNGWidget.h"
#include "Pages/AppLoadingView.h"

#include <QtTest>

using namespace Kestavorn::Launcher;
using Kestavorn::PageTests::CentreColour;
using Kestavorn::PageTests::ColourPictures;

/// The frame animation: frames in turn at a rate, looping; and the loading view's 25 frames.
class APNGWidgetTest : public QObject
{
    Q_OBJECT

private slots:
    void FramesPlayInTurnAndLoop()
    {
        ColourPictures l_Pictures;
        std::vector<QString> const l_Paths{ l_Pictures.Add(Qt::red), l_Pictures.Add(Qt::green),
                                            QStringLiteral("/no/such/frame.png"), l_Pictures.Add(Qt::blue) };
        APNGWidget l_Widget(l_Paths, 50, nullptr);
        // The unreadable path still counts as a frame.
        QCOMPARE(l_Widget.FrameCount(), 4);

        // Shown at once, then one frame per tick; an unreadable frame is an empty one in its turn.
        QList<QColor> l_Seen{ CentreColour(l_Widget.pixmap(Qt::ReturnByValue)) };
        for (int l_Tick = 0; l_Tick < 5; ++l_Tick)
        {
            l_Widget.OnTick();
            l_Seen << CentreColour(l_Widget.pixmap(Qt::ReturnByValue));
        }
        // Six readings: the first frame plus five ticks. After the fourth frame the index wraps to
        // 0, so red and green come again, and the missing frame reads as an invalid QColor.
        QList<QColor> const l_Expected{ Qt::red, Qt::green, QColor(), Qt::blue, Qt::red, Qt::green };
        QCOMPARE(l_Seen, l_Expected);
    }

    void TheTimerAdvancesTheFrames()
    {
        ColourPictures l_Pictures;
        // At rate 50 the timer fires every 20 ms.
        APNGWidget l_Widget({ l_Pictures.Add(Qt::red), l_Pictures.Add(Qt::green) }, 50, nullptr);
        QCOMPARE(CentreColour(l_Widget.pixmap(Qt::ReturnByValue)), QColor(Qt::red));
        QTRY_COMPARE_WITH_TIMEOUT(CentreColour(l_Widget.pixmap(Qt::ReturnByValue)), QColor(Qt::green), 10000);
        // Reaching green and then red again shows the timer loops back to the first frame.
        QTRY_COMPARE_WITH_TIMEOUT(CentreColour(l_Widget.pixmap(Qt::ReturnByValue)), QColor(Qt::red), 10000);
    }

    void RateGivesTheInterval_data()
    {
        QTest::addColumn<int>("frameCount");
        QTest::addColumn<int>("rate");
        QTest::addColumn<bool>("running");
        QTest::addColumn<int>("interval");

        QTest::newRow("50 per second") << 2 << 50 << true << 20;
        // The interval is 1000 divided by the rate in integer arithmetic: 1000/50 = 20, and
        // 1000/24 = 41, not 42.
        QTest::newRow("24 per second, integer division") << 2 << 24 << true << 41;
        // 1000/2000 = 0, a zero-interval timer that fires on each pass of the event loop.
        QTest::newRow("above 1000: every pass of the loop") << 2 << 2000 << true << 0;
        // With a rate of 0 or less, or with no frames, the timer is not started; the -1 is never
        // compared, because the interval is only read while running.
        QTest::newRow("rate 0: still") << 2 << 0 << false << -1;
        QTest::newRow("negative rate: still") << 2 << -5 << false << -1;
        QTest::newRow("no frames: still") << 0 << 50 << false << -1;
    }

    void RateGivesTheInterval()
    {
        QFETCH(int, frameCount);
        QFETCH(int, rate);
        QFETCH(bool, running);
        QFETCH(int, interval);
        ColourPictures l_Pictures;
        std::vector<QString> l_Paths;
        for (int l_Frame = 0; l_Frame < frameCount; ++l_Frame)
            l_Paths.push_back(l_Pictures.Add(Qt::red));

        APNGWidget l_Widget(l_Paths, rate, nullptr);
        QCOMPARE(l_Widget.Timer().isActive(), running);
        if (running)
            QCOMPARE(l_Widget.Timer().interval(), interval);
        l_Widget.OnTick(); // reads no frame that does not exist
        QCOMPARE(l_Widget.pixmap(Qt::ReturnByValue).isNull(), frameCount == 0);
    }

    void LoadingViewPlaysItsTwentyFiveFrames()
    {
        AppLoadingView l_View;
        APNGWidget* l_Animation = l_View.GetAnimation();
        QCOMPARE(l_Animation->parentWidget(), &l_View);
        QCOMPARE(l_Animation->FrameCount(), 25);
        // 25 frames at 20 ms each make 500 ms.
        QCOMPARE(l_Animation->Timer().interval(), 20); // a whole turn in 500 ms

        QList<QImage> l_Frames;
        for (int l_Frame = 0; l_Frame < 25; ++l_Frame)
        {
            QPixmap const l_Pixmap = l_Animation->pixmap(Qt::ReturnByValue);
            QVERIFY2(!l_Pixmap.isNull(), qPrintable(QStringLiteral("frame %1 is missing").arg(l_Frame)));
            l_Frames << l_Pixmap.toImage();
            // The 25th tick wraps back to frame 0, which is checked after the loop.
            l_Animation->OnTick();
        }
        QVERIFY2(l_Frames[0] != l_Frames[1], "the frames are all alike");
        QCOMPARE(l_Animation->pixmap(Qt::ReturnByValue).toImage(), l_Frames[0]);
    }
};

QTEST_MAIN(APNGWidgetTest)
#include "tst_apngwidget.moc"
