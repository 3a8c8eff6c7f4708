// Draws the news page's pictures at build time: the pictogram of its navigation button and the
// glow behind a hovered news row. Our own art, made from gradients and shapes only.

#include "ArtKit.h"

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

namespace
{
    using Kestavorn::Art::Transparent;

    /// Three rows of a small square and a line: a list of news.
    QImage Navigation()
    {
        QImage l_Image = Transparent(QSize(22, 20));
        QPainter l_Painter(&l_Image);
        l_Painter.setRenderHint(QPainter::Antialiasing);
        l_Painter.setPen(Qt::NoPen);
        for (int l_Row = 0; l_Row < 3; ++l_Row)
        {
            double const l_Top = 2.0 + l_Row * 6.5;
            l_Painter.setBrush(QColor(0x95, 0xae, 0xe1));
            l_Painter.drawRoundedRect(QRectF(1, l_Top, 4, 4), 1, 1);
            l_Painter.setBrush(Qt::white);
            l_Painter.drawRoundedRect(QRectF(8, l_Top + 1, 13, 2), 1, 1);
        }
        return l_Image;
    }

    /// A blue light rising from the left edge of a 320 x 100 row, fading to the right.
    QImage HoverBackground()
    {
        QImage l_Image = Transparent(QSize(320, 100));
        QPainter l_Painter(&l_Image);
        QLinearGradient l_Glow(0, 0, 320, 0);
        l_Glow.setColorAt(0.0, QColor(0x2c, 0x53, 0x96, 170));
        l_Glow.setColorAt(1.0, QColor(0x23, 0x35, 0x43, 40));
        l_Painter.fillRect(l_Image.rect(), l_Glow);
        l_Painter.fillRect(QRect(0, 0, 2, 100), QColor(0x32, 0x66, 0xcb));
        return l_Image;
    }
}

int main(int p_Argc, char** p_Argv)
{
    std::vector<Kestavorn::Art::Picture> const l_Pictures{
        { QStringLiteral("newsview/navigation.png"), "PNG", Navigation },
        { QStringLiteral("newsview/hover_background.png"), "PNG", HoverBackground },
    };
    return Kestavorn::Art::RunGenerator(p_Argc, p_Argv, l_Pictures);
}
