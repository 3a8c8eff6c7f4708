// Draws the games page's pictures at build time: the 25 frames of the loading animation, the
// background of a selected or hovered edition tile, the logo, the pause and resume pictograms,
// the slide and news placeholders and the help pictogram. Our own art, made from gradients and
// shapes only.

#include "ArtKit.h"

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QRadialGradient>

#include <cmath>

namespace
{
    // Equal to the 25 frames that LoadingFramePaths lists.
    constexpr int s_LoadingFrameCount = 25;
    constexpr double s_Pi = 3.14159265358979323846;

    using Kestavorn::Art::Transparent;

    /// Twelve dots on a ring; the bright one and its fading tail turn once in 25 frames.
    QImage LoadingFrame(int p_Frame)
    {
        QImage l_Image = Transparent(QSize(64, 64));
        QPainter l_Painter(&l_Image);
        l_Painter.setRenderHint(QPainter::Antialiasing);
        l_Painter.setPen(Qt::NoPen);

        constexpr int l_DotCount = 12;
        // The head's position on the ring, counted in dots: frame 0 gives 0 and frame 12 gives 12
        // / 25 × 12 = 5.76, so over 25 frames the head moves once round all 12 dots.
        double const l_Head = static_cast<double>(p_Frame) / s_LoadingFrameCount * l_DotCount;
        for (int l_Dot = 0; l_Dot < l_DotCount; ++l_Dot)
        {
            // How far this dot trails the head, wrapped into 0 to 12: at frame 0, dot 3 gives -3 +
            // 12 = 9.
            double l_Behind = l_Head - l_Dot;
            while (l_Behind < 0)
                l_Behind += l_DotCount;
            // The light drops by 1/7 for each dot of distance and never falls below 0.15: a
            // distance of 0 gives 1.0, 3 gives about 0.57, and 6 or more gives 0.15.
            double const l_Light = std::max(0.15, 1.0 - l_Behind / 7.0);
            // Subtracting π/2 puts dot 0 at the top, because y grows downwards in the image; the
            // dots then follow clockwise.
            double const l_Angle = 2.0 * s_Pi * l_Dot / l_DotCount - s_Pi / 2.0;
            // A ring of radius 23 about the centre of the 64 × 64 image: the largest dot reaches
            // 32 + 23 + 5 = 60, which stays inside.
            QPointF const l_Centre(32 + 23 * std::cos(l_Angle), 32 + 23 * std::sin(l_Angle));
            QColor l_Colour(0x3f, 0x7f, 0xff);
            l_Colour.setAlphaF(l_Light);
            l_Painter.setBrush(l_Colour);
            // The radius grows with the light, from 3.3 px for the dimmest dots to 5 px for the
            // head.
            l_Painter.drawEllipse(l_Centre, 3.0 + 2.0 * l_Light, 3.0 + 2.0 * l_Light);
        }
        return l_Image;
    }

    /// A soft blue glow rising from the tile's foot, with a thin bright edge on the left.
    QImage TileBackground()
    {
        QImage l_Image = Transparent(QSize(120, 130));
        QPainter l_Painter(&l_Image);
        // The gradient runs from the foot (y 130) up to the top, so stop 0.0 is the bright, more
        // opaque colour at the bottom.
        QLinearGradient l_Rise(0, 130, 0, 0);
        l_Rise.setColorAt(0.0, QColor(0x33, 0x66, 0xcc, 150));
        l_Rise.setColorAt(1.0, QColor(0x1c, 0x2c, 0x48, 40));
        l_Painter.fillRect(l_Image.rect(), l_Rise);
        // The bright left edge is 3 px wide and covers the full height.
        l_Painter.fillRect(QRect(0, 0, 3, 130), QColor(0x3f, 0x7f, 0xff));
        return l_Image;
    }

    /// A shield under a crest of three peaks, beside the service's name over a thin bar.
    QImage Logo()
    {
        QImage l_Image = Transparent(QSize(304, 134));
        QPainter l_Painter(&l_Image);
        l_Painter.setRenderHint(QPainter::Antialiasing);

        QPainterPath l_Shield;
        // The flat top runs from x 20 to 110 at y 22. The straight sides go down to y 70, and two
        // quadratic curves meet in a point at (65, 124), midway between the sides.
        l_Shield.moveTo(20, 22);
        l_Shield.lineTo(110, 22);
        l_Shield.lineTo(110, 70);
        l_Shield.quadTo(110, 108, 65, 124);
        l_Shield.quadTo(20, 108, 20, 70);
        l_Shield.closeSubpath();
        // The face's gradient spans the shield's height exactly, from its top at 22 to its point
        // at 124.
        QLinearGradient l_Face(0, 22, 0, 124);
        l_Face.setColorAt(0.0, QColor(0x4f, 0x8c, 0xff));
        l_Face.setColorAt(1.0, QColor(0x1c, 0x3d, 0x8a));
        l_Painter.setPen(QPen(QColor(0xa9, 0xc6, 0xff), 4));
        l_Painter.setBrush(l_Face);
        l_Painter.drawPath(l_Shield);

        QPolygonF l_Peaks;
        // The three peaks rise from a base at y 84, inside the shield's sides (20 to 110), and the
        // middle one is the highest (y 40).
        l_Peaks << QPointF(36, 84) << QPointF(52, 50) << QPointF(65, 70) << QPointF(78, 40) << QPointF(94, 84);
        l_Painter.setPen(Qt::NoPen);
        l_Painter.setBrush(QColor(0xf4, 0xf8, 0xff));
        l_Painter.drawPolygon(l_Peaks);

        Kestavorn::Art::DrawWordMark(l_Painter, QRectF(130, 50, 164, 26), QColor(0xf4, 0xf8, 0xff));
        l_Painter.setBrush(QColor(0x95, 0xae, 0xe1));
        // The bar starts at y 84, below the word mark's box, which ends at 50 + 26 = 76.
        l_Painter.drawRoundedRect(QRectF(130, 84, 110, 10), 4, 4);
        return l_Image;
    }

    QImage Pause()
    {
        QImage l_Image = Transparent(QSize(16, 16));
        QPainter l_Painter(&l_Image);
        // Two 3 px bars leave a 4 px gap between them (x 6 to 10).
        l_Painter.fillRect(QRect(3, 2, 3, 12), Qt::white);
        l_Painter.fillRect(QRect(10, 2, 3, 12), Qt::white);
        return l_Image;
    }

    QImage Resume()
    {
        QImage l_Image = Transparent(QSize(16, 16));
        QPainter l_Painter(&l_Image);
        l_Painter.setRenderHint(QPainter::Antialiasing);
        l_Painter.setPen(Qt::NoPen);
        l_Painter.setBrush(Qt::white);
        // A triangle pointing right, its tip at (14, 8), midway between its corners at y 2 and 14.
        l_Painter.drawPolygon(QPolygonF() << QPointF(4, 2) << QPointF(14, 8) << QPointF(4, 14));
        return l_Image;
    }

    /// The options menu's arrow: pointing down, or up while the menu is open.
    QImage Arrow(bool p_Up)
    {
        QImage l_Image = Transparent(QSize(15, 15));
        QPainter l_Painter(&l_Image);
        l_Painter.setRenderHint(QPainter::Antialiasing);
        l_Painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // Down: the feet sit at y 5 and the tip lower at y 10, drawing a V. Up swaps the two,
        // drawing a caret.
        double const l_Tip = p_Up ? 5.0 : 10.0;
        double const l_Feet = p_Up ? 10.0 : 5.0;
        l_Painter.drawPolyline(QPolygonF() << QPointF(3, l_Feet) << QPointF(7.5, l_Tip) << QPointF(12, l_Feet));
        return l_Image;
    }

    /// A dark card with a soft light and a faint mountain outline: shown until a picture comes.
    QImage Placeholder(QSize p_Size)
    {
        QImage l_Image = Kestavorn::Art::DarkGround(p_Size);
        QPainter l_Painter(&l_Image);
        l_Painter.setRenderHint(QPainter::Antialiasing);

        // The light is centred 70% across and 30% down, with a radius of 60% of the width: for 460
        // × 280 that is (322, 84) with a radius of 276.
        QRadialGradient l_Light(QPointF(p_Size.width() * 0.7, p_Size.height() * 0.3), p_Size.width() * 0.6);
        l_Light.setColorAt(0.0, QColor(0x3f, 0x7f, 0xff, 60));
        l_Light.setColorAt(1.0, QColor(0x3f, 0x7f, 0xff, 0));
        l_Painter.fillRect(l_Image.rect(), l_Light);

        double const l_W = p_Size.width();
        double const l_H = p_Size.height();
        QPolygonF l_Mountains;
        // The outline is closed along the bottom edge. For 220 × 149 its highest point is (132,
        // 59.6).
        l_Mountains << QPointF(0, l_H) << QPointF(l_W * 0.25, l_H * 0.55) << QPointF(l_W * 0.4, l_H * 0.7)
                    << QPointF(l_W * 0.6, l_H * 0.4) << QPointF(l_W, l_H * 0.8) << QPointF(l_W, l_H);
        l_Painter.setPen(Qt::NoPen);
        l_Painter.setBrush(QColor(0xff, 0xff, 0xff, 18));
        l_Painter.drawPolygon(l_Mountains);
        return l_Image;
    }

    /// A question mark in a ring, for "En savoir plus".
    QImage Help()
    {
        QImage l_Image = Transparent(QSize(16, 16));
        QPainter l_Painter(&l_Image);
        l_Painter.setRenderHint(QPainter::Antialiasing);
        l_Painter.setPen(QPen(Qt::white, 1.5));
        l_Painter.drawEllipse(QRectF(1, 1, 14, 14));
        // Qt measures arc angles in sixteenths of a degree, and a negative span turns clockwise.
        // The hook starts at 9 o'clock and runs 250° over the top, ending just short of 6 o'clock.
        l_Painter.drawArc(QRectF(5, 3.5, 6, 5.5), 180 * 16, -250 * 16);
        // The stem runs from y 9 down to 10.5, and the dot is drawn below it at y 12.5.
        l_Painter.drawLine(QPointF(8, 9), QPointF(8, 10.5));
        l_Painter.drawPoint(QPointF(8, 12.5));
        return l_Image;
    }
}

int main(int p_Argc, char** p_Argv)
{
    std::vector<Kestavorn::Art::Picture> l_Pictures;
    for (int l_Frame = 0; l_Frame < s_LoadingFrameCount; ++l_Frame)
    {
        // Frame numbers are padded to two digits ("frame_03.png"). The lambda captures l_Frame by
        // value, so each entry draws its own frame after the loop has moved on.
        l_Pictures.push_back({ QStringLiteral("LoadingAnimation/frame_%1.png").arg(l_Frame, 2, 10, QLatin1Char('0')), "PNG",
                               [l_Frame] { return LoadingFrame(l_Frame); } });
    }
    l_Pictures.push_back({ QStringLiteral("application_widget_hover_background.png"), "PNG", TileBackground });
    l_Pictures.push_back({ QStringLiteral("logo-full.png"), "PNG", Logo });
    l_Pictures.push_back({ QStringLiteral("pictos/pause_icon.png"), "PNG", Pause });
    l_Pictures.push_back({ QStringLiteral("pictos/resume_icon.png"), "PNG", Resume });
    // The lambdas turn the one-argument drawings into the argument-less callables that each
    // Picture holds.
    l_Pictures.push_back({ QStringLiteral("pictos/down.png"), "PNG", [] { return Arrow(false); } });
    l_Pictures.push_back({ QStringLiteral("pictos/up.png"), "PNG", [] { return Arrow(true); } });
    // The same drawing serves both placeholders, at 460 × 280 for the slides and 220 × 149 for the
    // small news cards.
    l_Pictures.push_back({ QStringLiteral("Placeholder.png"), "PNG", [] { return Placeholder(QSize(460, 280)); } });
    l_Pictures.push_back({ QStringLiteral("Placeholder_mininews.png"), "PNG", [] { return Placeholder(QSize(220, 149)); } });
    l_Pictures.push_back({ QStringLiteral("pictos/help.png"), "PNG", Help });
    // The list and the command line go to RunGenerator, whose answer becomes the process's exit
    // code.
    return Kestavorn::Art::RunGenerator(p_Argc, p_Argv, l_Pictures);
}
