// Draws the launcher pictures of the Legion, Wrath of the Lich King, Cataclysm, Mists of
// Pandaria and Burning Crusade editions at build time: per edition a background (JPEG,
// 1920 x 1080) and a list icon in its plain and active forms (PNG), each in the folder of its
// resource prefix. Our own abstract art, from gradients and shapes only.
// Usage: GenerateEditionArt OUTPUT_FOLDER

#include "ArtKit.h"

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

#include <cmath>

namespace
{
    using Kestavorn::Art::Picture;
    using Kestavorn::Art::Sequence;

    /// The emblem drawn on an edition's icon and, large and faint, on its background.
    enum class Emblem
    {
        Eye,      // Legion
        Crown,    // Wrath of the Lich King
        Fissure,  // Cataclysm
        Leaf,     // Mists of Pandaria
        Portal    // Burning Crusade
    };

    // One row of the table in main; AddPictures copies it into each of its three lambdas, so every
    // field here is what painting sees, even after the table is gone.
    struct Edition
    {
        // The three picture paths start with this folder name followed by a slash.
        QString Folder;
        // Base file name of the icons: ".png" gives the plain form and "_active.png" the active
        // one.
        QString IconName;
        // Pixel size of both icon images. The badge is inset 3 pixels on each side, so 72 x 73
        // gives a 66 x 67 ellipse.
        QSize IconSize;
        QColor Glow;   ///< the light of the background and of the active icon
        QColor Ground; ///< the bottom of the background: the edition's background colour
        Emblem Mark;
        // Feeds the Sequence that Background draws motes and hills from. Icon never reads it.
        unsigned long long Seed;
    };

    // Builds the emblem's filled outline from fractions of p_Box's width and height only, so the
    // same shape serves the 480 x 480 background box and the small icon box. The result is filled,
    // never stroked.
    QPainterPath EmblemPath(Emblem p_Emblem, QRectF p_Box)
    {
        QPainterPath l_Path;
        QPointF const l_C = p_Box.center();
        double const l_W = p_Box.width();
        double const l_H = p_Box.height();
        switch (p_Emblem)
        {
            case Emblem::Eye:
            {
                // A lens between the left and right middle points. A quadratic curve only reaches
                // half way to its control point, so the lens is half the box height, e.g. 240
                // pixels in a 480 box.
                l_Path.moveTo(p_Box.left(), l_C.y());
                l_Path.quadTo(l_C.x(), p_Box.top(), p_Box.right(), l_C.y());
                l_Path.quadTo(l_C.x(), p_Box.bottom(), p_Box.left(), l_C.y());
                QPainterPath l_Pupil;
                // At the centre the pupil reaches 0.3 H up and down, past the lens's 0.25 H, so
                // the hole cuts through the lens as a vertical slit.
                l_Pupil.addEllipse(l_C, l_W * 0.08, l_H * 0.3);
                l_Path = l_Path.subtracted(l_Pupil);
                break;
            }
            case Emblem::Crown:
            {
                QPolygonF l_Crown;
                // Seven points: the base corners, outer tips at 0.3 H, dips at 0.6 H a quarter in
                // from each side, and the centre tip at the top.
                l_Crown << QPointF(p_Box.left(), p_Box.bottom()) << QPointF(p_Box.left(), p_Box.top() + l_H * 0.3)
                        << QPointF(p_Box.left() + l_W * 0.25, p_Box.top() + l_H * 0.6) << QPointF(l_C.x(), p_Box.top())
                        << QPointF(p_Box.right() - l_W * 0.25, p_Box.top() + l_H * 0.6)
                        << QPointF(p_Box.right(), p_Box.top() + l_H * 0.3) << QPointF(p_Box.right(), p_Box.bottom());
                l_Path.addPolygon(l_Crown);
                l_Path.closeSubpath();
                break;
            }
            case Emblem::Fissure:
            {
                QPolygonF l_Bolt;
                // A six-point zigzag from the top, right of centre, to the bottom, left of centre.
                // Its two inner steps sit 0.05 H above and below the centre line, which gives the
                // bolt its thickness.
                l_Bolt << QPointF(l_C.x() + l_W * 0.1, p_Box.top()) << QPointF(p_Box.left() + l_W * 0.2, l_C.y() + l_H * 0.05)
                       << QPointF(l_C.x(), l_C.y() + l_H * 0.05) << QPointF(l_C.x() - l_W * 0.1, p_Box.bottom())
                       << QPointF(p_Box.right() - l_W * 0.2, l_C.y() - l_H * 0.05) << QPointF(l_C.x(), l_C.y() - l_H * 0.05);
                l_Path.addPolygon(l_Bolt);
                l_Path.closeSubpath();
                break;
            }
            case Emblem::Leaf:
            {
                // Two cubic curves, mirror images about the vertical centre line, from the top
                // centre down to the bottom centre and back.
                l_Path.moveTo(l_C.x(), p_Box.top());
                l_Path.cubicTo(p_Box.right(), p_Box.top() + l_H * 0.3, p_Box.right() - l_W * 0.1, p_Box.bottom(),
                               l_C.x(), p_Box.bottom());
                l_Path.cubicTo(p_Box.left() + l_W * 0.1, p_Box.bottom(), p_Box.left(), p_Box.top() + l_H * 0.3, l_C.x(),
                               p_Box.top());
                break;
            }
            case Emblem::Portal:
            {
                l_Path.addEllipse(p_Box);
                QPainterPath l_Inner;
                // The inner radii are 0.3 of the box and the outer 0.5, so the ring is 0.2 of the
                // box wide: 96 pixels in a 480 box.
                l_Inner.addEllipse(l_C, l_W * 0.3, l_H * 0.3);
                l_Path = l_Path.subtracted(l_Inner);
                break;
            }
        }
        return l_Path;
    }

    // Paints its layers in order, each over the last: sky gradient, radial light, faint emblem,
    // motes, hills. Moving a step changes what covers what.
    QImage Background(Edition const& p_Edition)
    {
        QSize const l_Size(1920, 1080);
        // The format has no alpha and the sky fill below covers every pixel, so no pixel keeps the
        // image's uninitialised content.
        QImage l_Image(l_Size, QImage::Format_RGB32);
        QPainter l_Painter(&l_Image);
        l_Painter.setRenderHint(QPainter::Antialiasing);

        QLinearGradient l_Sky(0, 0, 0, l_Size.height());
        // darker(300) divides the glow's brightness by three, for a dim top edge.
        l_Sky.setColorAt(0.0, p_Edition.Glow.darker(300));
        l_Sky.setColorAt(1.0, p_Edition.Ground);
        l_Painter.fillRect(QRect(QPoint(0, 0), l_Size), l_Sky);

        // The view shows the top right corner first: the light and the emblem are there.
        QRadialGradient l_Light(QPointF(l_Size.width() * 0.78, l_Size.height() * 0.22), l_Size.width() * 0.5);
        // The light is centred at (1497.6, 237.6) with a 960-pixel radius and fades to fully
        // transparent at its edge.
        QColor l_Lit = p_Edition.Glow;
        l_Lit.setAlpha(140);
        l_Light.setColorAt(0.0, l_Lit);
        l_Light.setColorAt(1.0, QColor(0, 0, 0, 0));
        l_Painter.fillRect(QRect(QPoint(0, 0), l_Size), l_Light);

        QColor l_Faint = p_Edition.Glow.lighter(130);
        l_Faint.setAlpha(45);
        // The box spans x 1280 to 1760 and y 80 to 560, inside the lit corner. Alpha 45 keeps the
        // emblem faint.
        l_Painter.fillPath(EmblemPath(p_Edition.Mark, QRectF(1280, 80, 480, 480)), l_Faint);

        // The motes and then the hills take their draws from this one Sequence, so adding or
        // moving a Next() call changes everything drawn after it.
        Sequence l_Random(p_Edition.Seed);
        l_Painter.setPen(Qt::NoPen);
        // Each of the 180 motes takes four draws, in order: alpha, radius, x, y.
        for (int l_Mote = 0; l_Mote < 180; ++l_Mote)
        {
            QColor l_Colour = p_Edition.Glow.lighter(160);
            l_Colour.setAlpha(40 + static_cast<int>(l_Random.Next() * 140));
            l_Painter.setBrush(l_Colour);
            double const l_Radius = 0.8 + l_Random.Next() * 2.0;
            l_Painter.drawEllipse(QPointF(l_Random.Next() * l_Size.width(), l_Random.Next() * l_Size.height()),
                                  l_Radius, l_Radius);
        }

        // The outline starts at the bottom left corner. It then walks the ridge in 60-pixel steps,
        // from x 0 to 1920 inclusive, which is 33 points.
        QPainterPath l_Hills(QPointF(0, l_Size.height()));
        // The ridge starts at 842.4 pixels, 0.78 of the height.
        double l_Height = l_Size.height() * 0.78;
        for (int l_X = 0; l_X <= l_Size.width(); l_X += 60)
        {
            // Each step moves the height by a random amount, clamped to 734.4 to 950.4 pixels
            // (0.68 to 0.88 of the height).
            l_Height = std::fmin(std::fmax(l_Height + (l_Random.Next() - 0.5) * 70.0, l_Size.height() * 0.68),
                                 l_Size.height() * 0.88);
            l_Hills.lineTo(l_X, l_Height);
        }
        // Drops to the bottom right corner, and closeSubpath runs back to the start, so the hills
        // fill everything below the ridge.
        l_Hills.lineTo(l_Size.width(), l_Size.height());
        l_Hills.closeSubpath();
        // The Ground colour matches the sky's bottom stop, so the hills blend into the foot of the
        // picture.
        l_Painter.fillPath(l_Hills, p_Edition.Ground);
        return l_Image;
    }

    /// A round badge with the emblem; the active form is lit and has a golden rim.
    QImage Icon(Edition const& p_Edition, bool p_Active)
    {
        // The image is cleared to transparent, so the PNG stays clear outside the round badge.
        QImage l_Image(p_Edition.IconSize, QImage::Format_ARGB32_Premultiplied);
        l_Image.fill(Qt::transparent);
        QPainter l_Painter(&l_Image);
        l_Painter.setRenderHint(QPainter::Antialiasing);

        // The 2.5-pixel pen is centred on the outline, so the 3-pixel inset keeps the rim inside
        // the image.
        QRectF const l_Badge = QRectF(QPointF(0, 0), p_Edition.IconSize).adjusted(3, 3, -3, -3);
        QLinearGradient l_Face(0, l_Badge.top(), 0, l_Badge.bottom());
        // The plain form uses fixed greys for every edition, so plain icons differ only in emblem
        // and size.
        l_Face.setColorAt(0.0, p_Active ? p_Edition.Glow.lighter(130) : QColor(0x4a, 0x55, 0x63));
        l_Face.setColorAt(1.0, p_Active ? p_Edition.Glow.darker(250) : QColor(0x1c, 0x22, 0x2b));
        l_Painter.setPen(QPen(p_Active ? QColor(0xe8, 0xc0, 0x6a) : QColor(0x7b, 0x86, 0x94), 2.5));
        l_Painter.setBrush(l_Face);
        l_Painter.drawEllipse(l_Badge);

        // Insets the emblem by 22% of the badge width on the sides and 25% of its height at the
        // top and bottom. A 66 x 67 badge gives about 36.96 x 33.5.
        QRectF const l_Mark = l_Badge.adjusted(l_Badge.width() * 0.22, l_Badge.height() * 0.25,
                                               -l_Badge.width() * 0.22, -l_Badge.height() * 0.25);
        l_Painter.fillPath(EmblemPath(p_Edition.Mark, l_Mark),
                           p_Active ? QColor(0xf6, 0xf8, 0xff) : QColor(0xb4, 0xbd, 0xc8));
        return l_Image;
    }

    // Adds three pictures per edition: the background and both icon forms. Each lambda captures
    // the Edition by value and paints only when called.
    void AddPictures(std::vector<Picture>& p_Pictures, Edition const& p_Edition)
    {
        QString const l_Folder = p_Edition.Folder + QLatin1Char('/');
        p_Pictures.push_back({ l_Folder + QStringLiteral("background.jpg"), "JPG", [p_Edition] { return Background(p_Edition); } });
        p_Pictures.push_back({ l_Folder + p_Edition.IconName + QStringLiteral(".png"), "PNG",
                               [p_Edition] { return Icon(p_Edition, false); } });
        p_Pictures.push_back({ l_Folder + p_Edition.IconName + QStringLiteral("_active.png"), "PNG",
                               [p_Edition] { return Icon(p_Edition, true); } });
    }
}

int main(int argc, char* argv[])
{
    // Five editions give 15 pictures. Their seeds all differ, so their motes and hills differ as
    // well.
    Edition const l_Editions[] = {
        { QStringLiteral("play_legion"), QStringLiteral("icon_legion"), QSize(72, 73), QColor(0x3f, 0xc2, 0x5a),
          QColor(0x09, 0x11, 0x1c), Emblem::Eye, 11 },
        { QStringLiteral("play_wtlk"), QStringLiteral("icon_tlk"), QSize(65, 72), QColor(0x6f, 0xb8, 0xe8),
          QColor(0x09, 0x12, 0x1d), Emblem::Crown, 12 },
        { QStringLiteral("play_cataclysm"), QStringLiteral("icon_cata"), QSize(65, 72), QColor(0xe0, 0x6a, 0x2a),
          QColor(0x09, 0x11, 0x1c), Emblem::Fissure, 13 },
        { QStringLiteral("play_mop"), QStringLiteral("icon_mop"), QSize(65, 72), QColor(0x4f, 0xc9, 0xa8),
          QColor(0x09, 0x11, 0x1c), Emblem::Leaf, 14 },
        { QStringLiteral("play_bc"), QStringLiteral("icon_bc"), QSize(63, 68), QColor(0x8e, 0xd1, 0x3c),
          QColor(0x09, 0x11, 0x1c), Emblem::Portal, 15 },
    };
    std::vector<Picture> l_Pictures;
    for (Edition const& l_Edition : l_Editions)
        AddPictures(l_Pictures, l_Edition);
    // The program's exit code is whatever RunGenerator returns for this picture list.
    return Kestavorn::Art::RunGenerator(argc, argv, l_Pictures);
}
