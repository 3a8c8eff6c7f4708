// Draws the edition views' pictures at build time: the service logo, the slide and news
// placeholders and the help pictogram. Our own art, made from gradients and shapes only.

#include "ArtKit.h"

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QRadialGradient>

namespace
{
    using Kestavorn::Art::Transparent;

    /// The service's logo: a shield with an upward chevron beside three bars of a word mark.
    QImage Logo()
    {
        QImage l_Image = Transparent(QSize(304, 134));
        QPainter l_Painter(&l_Image);
        l_Painter.setRenderHint(QPainter::Antialiasing);

        QPolygonF l_Shield;
        l_Shield << QPointF(20, 20) << QPointF(110, 20) << QPointF(110, 80) << QPointF(65, 118) << QPointF(20, 80);
        QLinearGradient l_Face(0, 20, 0, 118);
        l_Face.setColorAt(0.0, QColor(0x4f, 0x8c, 0xff));
        l_Face.setColorAt(1.0, QColor(0x1c, 0x3d, 0x8a));
        l_Painter.setPen(QPen(QColor(0xa9, 0xc6, 0xff), 4));
        l_Painter.setBrush(l_Face);
        l_Painter.drawPolygon(l_Shield);

        QPolygonF l_Chevron;
        l_Chevron << QPointF(65, 40) << QPointF(95, 80) << QPointF(80, 80) << QPointF(65, 60) << QPointF(50, 80) << QPointF(35, 80);
        l_Painter.setPen(Qt::NoPen);
        l_Painter.setBrush(QColor(0xf4, 0xf8, 0xff));
        l_Painter.drawPolygon(l_Chevron);

        l_Painter.drawRoundedRect(QRectF(130, 36, 150, 22), 6, 6);
        l_Painter.setBrush(QColor(0xa9, 0xc6, 0xff));
        l_Painter.drawRoundedRect(QRectF(130, 66, 120, 14), 5, 5);
        l_Painter.drawRoundedRect(QRectF(130, 88, 90, 14), 5, 5);
        return l_Image;
    }

    /// A dark card with a soft light and a faint mountain outline: shown until a picture comes.
    QImage Placeholder(QSize p_Size)
    {
        QImage l_Image = Kestavorn::Art::DarkGround(p_Size);
        QPainter l_Painter(&l_Image);
        l_Painter.setRenderHint(QPainter::Antialiasing);

        QRadialGradient l_Light(QPointF(p_Size.width() * 0.7, p_Size.height() * 0.3), p_Size.width() * 0.6);
        l_Light.setColorAt(0.0, QColor(0x3f, 0x7f, 0xff, 60));
        l_Light.setColorAt(1.0, QColor(0x3f, 0x7f, 0xff, 0));
        l_Painter.fillRect(l_Image.rect(), l_Light);

        double const l_W = p_Size.width();
        double const l_H = p_Size.height();
        QPolygonF l_Mountains;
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
        l_Painter.drawArc(QRectF(5, 3.5, 6, 5.5), 180 * 16, -250 * 16);
        l_Painter.drawLine(QPointF(8, 9), QPointF(8, 10.5));
        l_Painter.drawPoint(QPointF(8, 12.5));
        return l_Image;
    }
}

int main(int argc, char* argv[])
{
    using Kestavorn::Art::Picture;
    return Kestavorn::Art::RunGenerator(
        argc, argv,
        { Picture{ QStringLiteral("logo-full.png"), "PNG", &Logo },
          Picture{ QStringLiteral("Placeholder.png"), "PNG", [] { return Placeholder(QSize(460, 280)); } },
          Picture{ QStringLiteral("Placeholder_mininews.png"), "PNG", [] { return Placeholder(QSize(220, 149)); } },
          Picture{ QStringLiteral("pictos/help.png"), "PNG", &Help } });
}
