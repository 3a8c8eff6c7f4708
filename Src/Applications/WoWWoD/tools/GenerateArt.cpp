// Draws the edition's launcher pictures at build time: the background (JPEG, 1920 x 1080) and
// the list icon in its plain and active forms (PNG, 65 x 72). Our own abstract art, made from
// gradients and shapes only, so the repository holds no picture file.
// Usage: GenerateArt OUTPUT_FOLDER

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
    using Kestavorn::Art::Sequence;

    // Fills the whole picture with a vertical gradient that darkens from top to bottom, then
    // paints a translucent radial glow over it near the top right.
    void DrawSky(QPainter& p_Painter, QSize p_Size)
    {
        QLinearGradient l_Sky(0, 0, 0, p_Size.height());
        l_Sky.setColorAt(0.0, QColor(0x12, 0x24, 0x3d));
        l_Sky.setColorAt(0.55, QColor(0x0b, 0x16, 0x27));
        // The bottom stop equals the "#09111C" colour listed among the edition's resources.
        l_Sky.setColorAt(1.0, QColor(0x09, 0x11, 0x1c));
        p_Painter.fillRect(QRect(QPoint(0, 0), p_Size), l_Sky);

        // The view shows the top right corner first: the light comes from there.
        QRadialGradient l_Glow(QPointF(p_Size.width() * 0.78, p_Size.height() * 0.18), p_Size.width() * 0.45);
        l_Glow.setColorAt(0.0, QColor(0x4f, 0x8f, 0xc9, 150));
        l_Glow.setColorAt(0.4, QColor(0x2b, 0x57, 0x8a, 60));
        // The glow ends fully transparent at its radius, so its edge blends into the sky.
        l_Glow.setColorAt(1.0, QColor(0x09, 0x11, 0x1c, 0));
        p_Painter.fillRect(QRect(QPoint(0, 0), p_Size), l_Glow);
    }

    // Draws 260 filled, borderless dots. Each dot takes four values from Sequence::Next, in this
    // order: x, y, radius, opacity.
    void DrawStars(QPainter& p_Painter, QSize p_Size)
    {
        Sequence l_Random;
        p_Painter.setPen(Qt::NoPen);
        for (int l_Star = 0; l_Star < 260; ++l_Star)
        {
            double const l_X = l_Random.Next() * p_Size.width();
            // The y value is scaled to 0.6 of the height, so the dots stay in the upper part.
            // Example: a value of 0.5 gives 0.5 × 1080 × 0.6 = 324.
            double const l_Y = l_Random.Next() * p_Size.height() * 0.6;
            // Example: a value of 0.5 gives a radius of 0.6 + 0.8 = 1.4 pixels.
            double const l_Radius = 0.6 + l_Random.Next() * 1.6;
            // Example: a value of 0.5 gives an alpha of 60 + 75 = 135.
            p_Painter.setBrush(QColor(0xd8, 0xe6, 0xff, 60 + static_cast<int>(l_Random.Next() * 150)));
            p_Painter.drawEllipse(QPointF(l_X, l_Y), l_Radius, l_Radius);
        }
    }

    /// Three ridges of mountains, darker towards the viewer.
    void DrawRidges(QPainter& p_Painter, QSize p_Size)
    {
        Sequence l_Random;
        QColor const l_Colours[] = { QColor(0x1a, 0x2e, 0x48), QColor(0x12, 0x20, 0x33), QColor(0x0a, 0x13, 0x1f) };
        // The first ridge's base is at 58% of the height, which is 626.4 for 1080 rows. Each later
        // ridge moves down by 129.6 and is painted over the earlier ones, so the nearer, darker
        // ridges sit lower.
        double l_Base = p_Size.height() * 0.58;
        for (QColor const& l_Colour : l_Colours)
        {
            // The path starts at the bottom-left corner and closes at the bottom-right, so the
            // fill covers everything below the ridge line.
            QPainterPath l_Ridge(QPointF(0, p_Size.height()));
            double l_Height = l_Base;
            // One point every 48 pixels: for a width of 1920 that is 41 points, the last on the
            // right edge.
            for (int l_X = 0; l_X <= p_Size.width(); l_X += 48)
            {
                // A random walk: a value of 0.5 leaves the height unchanged, and 1.0 moves it down
                // by 45 pixels.
                l_Height += (l_Random.Next() - 0.5) * 90.0;
                // The height is kept between base − 160 and base + 120; for the first ridge at
                // 1080 rows that is 466.4 to 746.4.
                l_Height = std::fmin(std::fmax(l_Height, l_Base - 160.0), l_Base + 120.0);
                l_Ridge.lineTo(l_X, l_Height);
            }
            l_Ridge.lineTo(p_Size.width(), p_Size.height());
            l_Ridge.closeSubpath();
            p_Painter.fillPath(l_Ridge, l_Colour);
            l_Base += p_Size.height() * 0.12;
        }
    }

    QImage Background()
    {
        QSize const l_Size(1920, 1080);
        // There is no alpha channel, since the sky fills every pixel before anything else is
        // drawn.
        QImage l_Image(l_Size, QImage::Format_RGB32);
        QPainter l_Painter(&l_Image);
        l_Painter.setRenderHint(QPainter::Antialiasing);
        // The order matters: each layer paints over the one before, so the ridges cover any stars
        // low in the picture.
        DrawSky(l_Painter, l_Size);
        DrawStars(l_Painter, l_Size);
        DrawRidges(l_Painter, l_Size);
        return l_Image;
    }

    // Six corners 60° apart, starting at −90° so that the first corner points straight up (y grows
    // downward). The two radii let the shape be taller than it is wide.
    QPolygonF Hexagon(QPointF p_Centre, double p_RadiusX, double p_RadiusY)
    {
        QPolygonF l_Shape;
        for (int l_Corner = 0; l_Corner < 6; ++l_Corner)
        {
            double const l_Angle = (60.0 * l_Corner - 90.0) * M_PI / 180.0;
            l_Shape << QPointF(p_Centre.x() + p_RadiusX * std::cos(l_Angle), p_Centre.y() + p_RadiusY * std::sin(l_Angle));
        }
        return l_Shape;
    }

    /// A hexagonal badge holding a peak; the active form is lit and has a golden rim.
    QImage Icon(bool p_Active)
    {
        QImage l_Image(65, 72, QImage::Format_ARGB32_Premultiplied);
        // It starts transparent, so only the badge itself is opaque in the PNG.
        l_Image.fill(Qt::transparent);
        QPainter l_Painter(&l_Image);
        l_Painter.setRenderHint(QPainter::Antialiasing);

        // This is the picture's centre. The radii 29 and 33 leave 3.5 pixels at each side and 3 at
        // the top and bottom, which is room for the 2.5-pixel rim.
        QPointF const l_Centre(32.5, 36.0);
        // The gradient runs from y 4 to y 68, about the hexagon's height, with the lighter colour
        // at the top.
        QLinearGradient l_Face(0, 4, 0, 68);
        l_Face.setColorAt(0.0, p_Active ? QColor(0x5d, 0xa8, 0xf0) : QColor(0x4a, 0x5d, 0x75));
        l_Face.setColorAt(1.0, p_Active ? QColor(0x16, 0x3d, 0x6e) : QColor(0x1c, 0x26, 0x33));
        l_Painter.setPen(QPen(p_Active ? QColor(0xe8, 0xc0, 0x6a) : QColor(0x7b, 0x8a, 0x9c), 2.5));
        l_Painter.setBrush(l_Face);
        l_Painter.drawPolygon(Hexagon(l_Centre, 29.0, 33.0));

        QPolygonF l_Peak;
        // Five points make two summits, at x 27 and x 39, with a notch between them, standing on a
        // base at y 50.
        l_Peak << QPointF(14, 50) << QPointF(27, 26) << QPointF(33, 36) << QPointF(39, 22) << QPointF(52, 50);
        l_Painter.setPen(Qt::NoPen);
        l_Painter.setBrush(p_Active ? QColor(0xf4, 0xf8, 0xff) : QColor(0xb8, 0xc3, 0xd0));
        l_Painter.drawPolygon(l_Peak);
        return l_Image;
    }
}

// Each Picture pairs an output file name and image format with the function that draws it. The
// process exit code is whatever RunGenerator returns.
int main(int argc, char* argv[])
{
    using Kestavorn::Art::Picture;
    return Kestavorn::Art::RunGenerator(argc, argv,
                                        { Picture{ QStringLiteral("background.jpg"), "JPG", &Background },
                                          Picture{ QStringLiteral("icon_wod.png"), "PNG", [] { return Icon(false); } },
                                          Picture{ QStringLiteral("icon_wod_active.png"), "PNG", [] { return Icon(true); } } });
}
