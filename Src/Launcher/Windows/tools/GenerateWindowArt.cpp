// Draws the launcher windows' pictures at build time: the window icon, the network-failure
// illustration and the notice's background. Our own art, made from gradients and shapes only.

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
    using Kestavorn::Art::Sequence;
    using Kestavorn::Art::Transparent;

    QColor const s_Blue(0x3f, 0x7f, 0xff);
    QColor const s_PaleBlue(0xa9, 0xc6, 0xff);

    /// A rounded badge holding an upward arrowhead over a bar: the launcher's mark.
    QImage Icon()
    {
        // Drawn on a 256 px square canvas obtained from Transparent.
        QImage l_Image = Transparent(QSize(256, 256));
        QPainter l_Painter(&l_Image);
        l_Painter.setRenderHint(QPainter::Antialiasing);

        QLinearGradient l_Face(0, 16, 0, 240);
        l_Face.setColorAt(0.0, QColor(0x4f, 0x8c, 0xff));
        l_Face.setColorAt(1.0, QColor(0x1c, 0x3d, 0x8a));
        l_Painter.setPen(QPen(QColor(0x9d, 0xbd, 0xff), 6));
        l_Painter.setBrush(l_Face);
        // A 224 px badge inset 16 px on each side, with 44 px corner radius and a 6 px pale
        // border. Its vertical gradient spans exactly the badge, from y 16 to 240.
        l_Painter.drawRoundedRect(QRectF(16, 16, 224, 224), 44, 44);

        QPolygonF l_Arrow;
        // Six points: apex (128, 52), outer feet at x 60 and 196 on y 150, and an inner notch at
        // (128, 104). This makes each foot 36 px wide.
        l_Arrow << QPointF(128, 52) << QPointF(196, 150) << QPointF(160, 150) << QPointF(128, 104)
                << QPointF(96, 150) << QPointF(60, 150);
        l_Painter.setPen(Qt::NoPen);
        l_Painter.setBrush(QColor(0xf4, 0xf8, 0xff));
        l_Painter.drawPolygon(l_Arrow);
        // Bar under the arrowhead, centred on x 128 (70 + 116 / 2).
        l_Painter.drawRoundedRect(QRectF(70, 170, 116, 24), 8, 8);
        return l_Image;
    }

    void DrawGlobe(QPainter& p_Painter, QPointF p_Centre, double p_Radius)
    {
        // The halo reaches 1.9 times the globe's radius, 180.5 px for 95. It is drawn first, so
        // the globe covers its centre.
        QRadialGradient l_Glow(p_Centre, p_Radius * 1.9);
        l_Glow.setColorAt(0.0, QColor(0x3f, 0x7f, 0xff, 90));
        l_Glow.setColorAt(1.0, QColor(0x3f, 0x7f, 0xff, 0));
        p_Painter.setPen(Qt::NoPen);
        p_Painter.setBrush(l_Glow);
        p_Painter.drawEllipse(p_Centre, p_Radius * 1.9, p_Radius * 1.9);

        // The sea's gradient centre is moved up and to the left by 0.35 and 0.4 radius, lighting
        // the upper left.
        QRadialGradient l_Sea(p_Centre - QPointF(p_Radius * 0.35, p_Radius * 0.4), p_Radius * 1.4);
        l_Sea.setColorAt(0.0, QColor(0x2a, 0x4c, 0x7a));
        l_Sea.setColorAt(1.0, QColor(0x10, 0x1c, 0x2c));
        p_Painter.setBrush(l_Sea);
        p_Painter.setPen(QPen(s_PaleBlue, 4));
        p_Painter.drawEllipse(p_Centre, p_Radius, p_Radius);

        // Meridians and parallels, clipped to the globe.
        QPainterPath l_Disc;
        l_Disc.addEllipse(p_Centre, p_Radius, p_Radius);
        // save and restore confine the clip and pen to the grid, so the cables and sparks drawn
        // afterwards are not clipped.
        p_Painter.save();
        p_Painter.setClipPath(l_Disc);
        p_Painter.setBrush(Qt::NoBrush);
        p_Painter.setPen(QPen(QColor(0xa9, 0xc6, 0xff, 150), 2.5));
        // Meridians are ellipses with half widths 0.35 and 0.7 of the radius, plus the vertical
        // centre line; parallels lie at half the radius above the centre, at the centre and below
        // it.
        for (double l_Width : { 0.35, 0.7 })
            p_Painter.drawEllipse(p_Centre, p_Radius * l_Width, p_Radius);
        p_Painter.drawLine(QPointF(p_Centre.x(), p_Centre.y() - p_Radius), QPointF(p_Centre.x(), p_Centre.y() + p_Radius));
        for (double l_Height : { -0.5, 0.0, 0.5 })
        {
            double const l_Y = p_Centre.y() + l_Height * p_Radius;
            p_Painter.drawLine(QPointF(p_Centre.x() - p_Radius, l_Y), QPointF(p_Centre.x() + p_Radius, l_Y));
        }
        p_Painter.restore();
    }

    /// A cable ending in a plug (p_Facing +1: plug to the right) or in a socket (-1).
    void DrawCableEnd(QPainter& p_Painter, QPointF p_From, QPointF p_End, int p_Facing)
    {
        QPainterPath l_Cable(p_From);
        // The first control point is 70 px above the start, and the second 90 px behind the end on
        // the side opposite p_Facing, so the cable arrives level with the plug or socket.
        l_Cable.cubicTo(p_From + QPointF(0, -70), p_End + QPointF(-p_Facing * 90, 0), p_End);
        p_Painter.setBrush(Qt::NoBrush);
        p_Painter.setPen(QPen(QColor(0x5d, 0x75, 0x8f), 9, Qt::SolidLine, Qt::RoundCap));
        p_Painter.drawPath(l_Cable);

        // A 38×34 body centred vertically on p_End, extending right for a plug and left for a
        // socket, so the two ends face each other. In BrokenNetwork the plug body spans x 120 to
        // 158 and the socket body x 232 to 270.
        QRectF const l_Body(p_Facing > 0 ? p_End.x() : p_End.x() - 38, p_End.y() - 17, 38, 34);
        QLinearGradient l_Metal(l_Body.topLeft(), l_Body.bottomLeft());
        l_Metal.setColorAt(0.0, QColor(0xd5, 0xe1, 0xf0));
        l_Metal.setColorAt(1.0, QColor(0x7d, 0x8e, 0xa3));
        p_Painter.setPen(Qt::NoPen);
        p_Painter.setBrush(l_Metal);
        p_Painter.drawRoundedRect(l_Body, 6, 6);

        p_Painter.setBrush(QColor(0xc9, 0xd4, 0xe2));
        double const l_Tip = p_Facing > 0 ? l_Body.right() : l_Body.left() - 16;
        // A plug gets two 16×6 prongs leaving the body's right edge, 11 px above and 5 px below
        // its middle. A socket gets two dark 10×6 holes 4 px inside its left edge.
        if (p_Facing > 0)
        {
            p_Painter.drawRect(QRectF(l_Tip, p_End.y() - 11, 16, 6));
            p_Painter.drawRect(QRectF(l_Tip, p_End.y() + 5, 16, 6));
        }
        else
        {
            p_Painter.setBrush(QColor(0x1d, 0x27, 0x2e));
            p_Painter.drawRect(QRectF(l_Body.left() + 4, p_End.y() - 11, 10, 6));
            p_Painter.drawRect(QRectF(l_Body.left() + 4, p_End.y() + 5, 10, 6));
        }
    }

    void DrawSparks(QPainter& p_Painter, QPointF p_Centre)
    {
        // Sparks take their values from a Sequence seeded with a fixed value of their own.
        Sequence l_Random(0x73706b);
        p_Painter.setPen(QPen(QColor(0xff, 0xb4, 0x4a), 3, Qt::SolidLine, Qt::RoundCap));
        for (int l_Spark = 0; l_Spark < 7; ++l_Spark)
        {
            // Seven sparks spaced 360/7 (about 51.4) degrees apart, each turned by a value times
            // 20 degrees, then converted to radians.
            double const l_Angle = (l_Spark * 360.0 / 7.0 + l_Random.Next() * 20.0) * M_PI / 180.0;
            double const l_Inner = 9.0 + l_Random.Next() * 4.0;
            // Each spark is a ray running from 9 plus up to 4 times a value out to 20 plus up to
            // 10 times a value from the centre.
            double const l_Outer = 20.0 + l_Random.Next() * 10.0;
            QPointF const l_Direction(std::cos(l_Angle), std::sin(l_Angle));
            p_Painter.drawLine(p_Centre + l_Direction * l_Inner, p_Centre + l_Direction * l_Outer);
        }
    }

    /// The network-failure picture: a globe above a pulled-out plug. It fills the left part of
    /// the notice; the right part stays transparent for the notice's texts.
    QImage BrokenNetwork()
    {
        QImage l_Image = Transparent(QSize(380, 424));
        QPainter l_Painter(&l_Image);
        l_Painter.setRenderHint(QPainter::Antialiasing);
        // On 380×424, the globe spans y 75 to 265. Cables run from the bottom corners at y 420 to
        // ends at y 335, and the sparks sit at x 195, midway between the ends at 120 and 270.
        DrawGlobe(l_Painter, QPointF(195, 170), 95);
        DrawCableEnd(l_Painter, QPointF(55, 420), QPointF(120, 335), +1);
        DrawCableEnd(l_Painter, QPointF(335, 420), QPointF(270, 335), -1);
        DrawSparks(l_Painter, QPointF(195, 335));
        return l_Image;
    }

    /// The notice's background: dark blue, lit from the top right, crossed by faint diagonals.
    QImage NoticeBackground()
    {
        QSize const l_Size(736, 508);
        QImage l_Image = Kestavorn::Art::DarkGround(l_Size);
        QPainter l_Painter(&l_Image);
        l_Painter.setRenderHint(QPainter::Antialiasing);

        // The light is centred on the top edge at 85% of the width, (625.6, 0), with a radius of
        // 515.2 px.
        QRadialGradient l_Light(QPointF(l_Size.width() * 0.85, 0), l_Size.width() * 0.7);
        l_Light.setColorAt(0.0, QColor(0x3f, 0x7f, 0xff, 70));
        l_Light.setColorAt(1.0, QColor(0x3f, 0x7f, 0xff, 0));
        l_Painter.fillRect(l_Image.rect(), l_Light);

        l_Painter.setPen(QPen(QColor(0xff, 0xff, 0xff, 10), 1));
        // Diagonals every 22 px, each from (x, 508) to (x + 508, 0) at 45°. Starting at x -508
        // makes them cover the lower left corner too; alpha 10 keeps them faint.
        for (int l_X = -l_Size.height(); l_X < l_Size.width(); l_X += 22)
            l_Painter.drawLine(QPointF(l_X, l_Size.height()), QPointF(l_X + l_Size.height(), 0));
        return l_Image;
    }
}

int main(int argc, char* argv[])
{
    using Kestavorn::Art::Picture;
    // The two PNGs keep their transparency; the notice's background is written as JPG.
    return Kestavorn::Art::RunGenerator(argc, argv,
                                        { Picture{ QStringLiteral("icon.png"), "PNG", &Icon },
                                          Picture{ QStringLiteral("Broken-network.png"), "PNG", &BrokenNetwork },
                                          Picture{ QStringLiteral("newsview/background.jpg"), "JPG", &NoticeBackground } });
}
