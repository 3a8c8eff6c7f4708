// Draws the main window's pictures at build time: the page background, the tray icon, the
// header's small logo and the pictograms of the options and tray menus. Our own art, made from
// gradients and shapes only (no text, so no font is needed).
// Usage: GenerateMainWindowArt OUTPUT_FOLDER

#include "ArtKit.h"

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QRadialGradient>

#include <cmath>
#include <functional>

namespace
{
    using Kestavorn::Art::Picture;
    using Kestavorn::Art::Sequence;
    using Stroke = std::function<void(QPainter&, qreal)>;

    // Pale outline colour of the small diamond mark.
    QColor const s_Frost(0xd8, 0xe6, 0xff);

    /// A square white pictogram of p_Side pixels, drawn with round strokes on a unit grid of
    /// 20 (so every pictogram is drawn at the same scale whatever its size).
    Picture Pictogram(QString const& p_Name, int p_Side, Stroke p_Stroke)
    {
        // Side and stroke are captured by value; the image is drawn only when the picture's
        // function runs.
        return Picture{ QStringLiteral("pictos/") + p_Name, "PNG", [p_Side, p_Stroke] {
                           QImage l_Image(p_Side, p_Side, QImage::Format_ARGB32_Premultiplied);
                           l_Image.fill(Qt::transparent);
                           QPainter l_Painter(&l_Image);
                           l_Painter.setRenderHint(QPainter::Antialiasing);
                           // Scaling by side/20 lets every stroke use coordinates from 0 to 20: a
                           // unit is 1.5 px at 30 and 1 px at 20. The 1.8 pen width is scaled too,
                           // 2.7 px at 30.
                           qreal const l_Unit = p_Side / 20.0;
                           l_Painter.scale(l_Unit, l_Unit);
                           l_Painter.setPen(QPen(QColor(0xff, 0xff, 0xff, 220), 1.8, Qt::SolidLine, Qt::RoundCap,
                                                 Qt::RoundJoin));
                           l_Painter.setBrush(Qt::NoBrush);
                           // The unit is passed along, though every stroke in this file ignores
                           // it.
                           p_Stroke(l_Painter, l_Unit);
                           return l_Image;
                       } };
    }

    void Person(QPainter& p_Painter, qreal)
    {
        p_Painter.drawEllipse(QPointF(10, 7), 3.5, 3.5);
        // Angles are in sixteenths of a degree: a half turn counter-clockwise from three o'clock,
        // the upper half of an ellipse whose top is at y 12.
        p_Painter.drawArc(QRectF(3.5, 12, 13, 12), 0, 180 * 16);
    }

    void Lifebuoy(QPainter& p_Painter, qreal)
    {
        p_Painter.drawEllipse(QPointF(10, 10), 7, 7);
        p_Painter.drawEllipse(QPointF(10, 10), 3, 3);
        for (int l_Quarter = 0; l_Quarter < 4; ++l_Quarter)
        {
            // Four spokes at 45°, 135°, 225° and 315° join the inner ring (radius 3) to the outer
            // one (radius 7).
            qreal const l_A = 0.7853981633974483 + l_Quarter * 1.5707963267948966;
            QPointF const l_D(std::cos(l_A), std::sin(l_A));
            p_Painter.drawLine(QPointF(10, 10) + l_D * 3, QPointF(10, 10) + l_D * 7);
        }
    }

    /// A door left ajar with an arrow leaving it.
    void Leave(QPainter& p_Painter, qreal)
    {
        // A frame open on the right, an arrow shaft from x 8 to 17 at mid-height, and its head at
        // x 17.
        p_Painter.drawPolyline(QPolygonF(QVector<QPointF>{ { 11, 4 }, { 4, 4 }, { 4, 16 }, { 11, 16 } }));
        p_Painter.drawLine(QPointF(8, 10), QPointF(17, 10));
        p_Painter.drawPolyline(QPolygonF(QVector<QPointF>{ { 14, 7 }, { 17, 10 }, { 14, 13 } }));
    }

    void PowerSwitch(QPainter& p_Painter, qreal)
    {
        // The arc starts at 120° and turns 240° clockwise, ending at 240°. This leaves a gap
        // between 60° and 120° at the top, where the bar at x 10 runs down from 2.5 to 9.
        p_Painter.drawArc(QRectF(3.5, 4, 13, 13), 120 * 16, -240 * 16);
        p_Painter.drawLine(QPointF(10, 2.5), QPointF(10, 9));
    }

    void FourCorners(QPainter& p_Painter, qreal)
    {
        // Each corner gets an L whose arms point inwards by 5 units: (3, 3) reaches (3, 8) and (8,
        // 3), and (17, 17) reaches (17, 12) and (12, 17).
        for (QPointF const& l_Corner : { QPointF(3, 3), QPointF(17, 3), QPointF(17, 17), QPointF(3, 17) })
        {
            qreal const l_X = l_Corner.x() < 10 ? 5 : -5;
            qreal const l_Y = l_Corner.y() < 10 ? 5 : -5;
            p_Painter.drawPolyline(QPolygonF(
                QVector<QPointF>{ l_Corner + QPointF(0, l_Y), l_Corner, l_Corner + QPointF(l_X, 0) }));
        }
    }

    /// A sheet of notes with a folded corner.
    void Changelog(QPainter& p_Painter, qreal)
    {
        // The edge from (12, 3) to (15, 6) cuts off the top right corner for the fold; three lines
        // of text at y 8, 11 and 14.
        p_Painter.drawPolygon(QPolygonF(QVector<QPointF>{ { 5, 3 }, { 12, 3 }, { 15, 6 }, { 15, 17 }, { 5, 17 } }));
        for (qreal l_Y : { 8.0, 11.0, 14.0 })
            p_Painter.drawLine(QPointF(7.5, l_Y), QPointF(12.5, l_Y));
    }

    /// An open book.
    void Rules(QPainter& p_Painter, qreal)
    {
        // Two pages meet at the spine at x 10; their outer edges stand 2 units higher (y 4 against
        // 6).
        p_Painter.drawPolygon(QPolygonF(QVector<QPointF>{ { 10, 6 }, { 3, 4 }, { 3, 15 }, { 10, 17 } }));
        p_Painter.drawPolygon(QPolygonF(QVector<QPointF>{ { 10, 6 }, { 17, 4 }, { 17, 15 }, { 10, 17 } }));
    }

    /// An arrow leaving a box by its corner.
    void Shortcut(QPainter& p_Painter, qreal)
    {
        // A box left open at its top right corner; an arrow runs from (9, 11) to the corner (16,
        // 4), with its head along the two edges.
        p_Painter.drawPolyline(QPolygonF(QVector<QPointF>{ { 9, 4 }, { 4, 4 }, { 4, 16 }, { 16, 16 }, { 16, 11 } }));
        p_Painter.drawLine(QPointF(9, 11), QPointF(16, 4));
        p_Painter.drawPolyline(QPolygonF(QVector<QPointF>{ { 11, 4 }, { 16, 4 }, { 16, 9 } }));
    }

    /// A spanner.
    void Spanner(QPainter& p_Painter, qreal)
    {
        // The handle meets the head's ring down-left; the jaw opens up-right.
        p_Painter.drawLine(QPointF(3.5, 16.5), QPointF(10, 10));
        // Circle of diameter 8 centred at (13, 7). It starts at 85° and sweeps 280°
        // counter-clockwise to 365°, leaving the 80° gap between 5° and 85° open.
        p_Painter.drawArc(QRectF(9, 3, 8, 8), 85 * 16, 280 * 16);
    }

    /// An arrow down into a tray.
    void Download(QPainter& p_Painter, qreal)
    {
        // The shaft ends at 12 and the head's point at 12.5, just above the tray's sides at 13.
        p_Painter.drawLine(QPointF(10, 3), QPointF(10, 12));
        p_Painter.drawPolyline(QPolygonF(QVector<QPointF>{ { 6, 8.5 }, { 10, 12.5 }, { 14, 8.5 } }));
        p_Painter.drawPolyline(QPolygonF(QVector<QPointF>{ { 3, 13 }, { 3, 17 }, { 17, 17 }, { 17, 13 } }));
    }

    /// A bin with its lid.
    void Bin(QPainter& p_Painter, qreal)
    {
        // A lid across the top at y 5 with a handle above; the body narrows from 10 units wide at
        // the top to 8 at the bottom, with two slats inside.
        p_Painter.drawLine(QPointF(3.5, 5), QPointF(16.5, 5));
        p_Painter.drawPolyline(QPolygonF(QVector<QPointF>{ { 8, 5 }, { 8, 3 }, { 12, 3 }, { 12, 5 } }));
        p_Painter.drawPolygon(QPolygonF(QVector<QPointF>{ { 5, 5 }, { 6, 17 }, { 14, 17 }, { 15, 5 } }));
        p_Painter.drawLine(QPointF(8.5, 8), QPointF(8.5, 14));
        p_Painter.drawLine(QPointF(11.5, 8), QPointF(11.5, 14));
    }

    void Up(QPainter& p_Painter, qreal)
    {
        // A chevron pointing up, 12 units wide and 6 high.
        p_Painter.drawPolyline(QPolygonF(QVector<QPointF>{ { 4, 13 }, { 10, 7 }, { 16, 13 } }));
    }

    /// The launcher's mark in small: a faceted diamond, its bright half on the left.
    void Diamond(QPainter& p_Painter, QRectF p_Box)
    {
        QPointF const l_C = p_Box.center();
        qreal const l_W = p_Box.width() / 2;
        // For the tray icon's box (6, 2, 52, 60) the centre is (32, 32), the half sizes 26 and 30,
        // and the outline 2.6 px wide.
        qreal const l_H = p_Box.height() / 2;
        QLinearGradient l_Fill(p_Box.topLeft(), p_Box.bottomRight());
        l_Fill.setColorAt(0, QColor(0x7a, 0xa8, 0xff));
        l_Fill.setColorAt(1, QColor(0x22, 0x4f, 0xb0));
        p_Painter.setPen(QPen(s_Frost, qMax<qreal>(1, l_W / 10)));
        p_Painter.setBrush(l_Fill);
        p_Painter.drawPolygon(QPolygonF(QVector<QPointF>{ { l_C.x(), l_C.y() - l_H }, { l_C.x() + l_W, l_C.y() },
                                                          { l_C.x(), l_C.y() + l_H }, { l_C.x() - l_W, l_C.y() } }));
        p_Painter.setPen(Qt::NoPen);
        p_Painter.setBrush(QColor(0xff, 0xff, 0xff, 150));
        // The highlight triangle has its long side on the centre line. For the tray icon its
        // points are (32, 14), (32, 50) and (16.4, 32).
        p_Painter.drawPolygon(QPolygonF(QVector<QPointF>{ { l_C.x(), l_C.y() - l_H * 0.6 }, { l_C.x(), l_C.y() + l_H * 0.6 },
                                                          { l_C.x() - l_W * 0.6, l_C.y() } }));
    }

    // A transparent image of p_Size with the diamond drawn in p_Box, so the box sets the margins:
    // 6 px sides for the 64×64 tray icon.
    QImage Mark(QSize p_Size, QRectF p_Box)
    {
        QImage l_Image(p_Size, QImage::Format_ARGB32_Premultiplied);
        l_Image.fill(Qt::transparent);
        QPainter l_Painter(&l_Image);
        l_Painter.setRenderHint(QPainter::Antialiasing);
        Diamond(l_Painter, p_Box);
        return l_Image;
    }

    /// The page area's background: deep blue night over a low horizon of scattered lights,
    /// darkest at the bottom where the edition list sits.
    QImage PageBackground()
    {
        QSize const l_Size(1280, 800);
        // The image is not filled, because the sky gradient covers every pixel before anything
        // else is drawn.
        QImage l_Image(l_Size, QImage::Format_RGB32);
        QPainter l_Painter(&l_Image);
        l_Painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient l_Sky(0, 0, 0, l_Size.height());
        l_Sky.setColorAt(0.0, QColor(0x12, 0x22, 0x38));
        l_Sky.setColorAt(1.0, QColor(0x06, 0x0c, 0x14));
        l_Painter.fillRect(l_Image.rect(), l_Sky);
        // The glow is centred at (896, 240) with a 640 px radius, fading from alpha 60 to nothing.
        QRadialGradient l_Glow(QPointF(l_Size.width() * 0.7, l_Size.height() * 0.3), l_Size.width() * 0.5);
        l_Glow.setColorAt(0.0, QColor(0x3f, 0x7f, 0xff, 60));
        l_Glow.setColorAt(1.0, QColor(0x3f, 0x7f, 0xff, 0));
        l_Painter.fillRect(l_Image.rect(), l_Glow);
        Sequence l_Random;
        l_Painter.setPen(Qt::NoPen);
        // 220 stars, each a filled dot with no outline. Positions, opacity (40 plus up to 120
        // times a value) and both radii (0.6 plus a value) all come from l_Random. The vertical
        // position is scaled by three quarters of the height.
        for (int l_Star = 0; l_Star < 220; ++l_Star)
        {
            QPointF const l_At(l_Random.Next() * l_Size.width(), l_Random.Next() * l_Size.height() * 0.75);
            l_Painter.setBrush(QColor(0xd8, 0xe6, 0xff, 40 + static_cast<int>(l_Random.Next() * 120)));
            l_Painter.drawEllipse(l_At, 0.6 + l_Random.Next(), 0.6 + l_Random.Next());
        }
        return l_Image;
    }
}

int main(int argc, char* argv[])
{
    // The full-screen and up pictograms are 20 px; all other pictograms are 30 px.
    return Kestavorn::Art::RunGenerator(
        argc, argv,
        { Picture{ QStringLiteral("background.jpg"), "JPG", &PageBackground },
          Picture{ QStringLiteral("tray_icon.png"), "PNG", [] { return Mark(QSize(64, 64), QRectF(6, 2, 52, 60)); } },
          Picture{ QStringLiteral("pictos/logo_kestavorn_small.png"), "PNG",
                   [] { return Mark(QSize(44, 80), QRectF(2, 2, 40, 76)); } },
          Pictogram(QStringLiteral("account.png"), 30, Person),
          Pictogram(QStringLiteral("support.png"), 30, Lifebuoy),
          Pictogram(QStringLiteral("changelog.png"), 30, Changelog),
          Pictogram(QStringLiteral("rules.png"), 30, Rules),
          Pictogram(QStringLiteral("create_shortcut.png"), 30, Shortcut),
          Pictogram(QStringLiteral("repair.png"), 30, Spanner),
          Pictogram(QStringLiteral("download.png"), 30, Download),
          Pictogram(QStringLiteral("uninstal.png"), 30, Bin),
          Pictogram(QStringLiteral("logout.png"), 30, Leave),
          Pictogram(QStringLiteral("exit.png"), 30, PowerSwitch),
          Pictogram(QStringLiteral("Kestavorn_pictos-Launcher_A1_Full_screen.png"), 20, FourCorners),
          Pictogram(QStringLiteral("up.png"), 20, Up) });
}
