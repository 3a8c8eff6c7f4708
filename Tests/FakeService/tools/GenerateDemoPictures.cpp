// Draws the demo service's slide and news pictures at build time: a coloured gradient, a few
// soft discs and a big number made of bars, so that each picture is told apart at a glance.
// No font is used: the generator runs without a windowing system.

#include "ArtKit.h"

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

namespace
{
    using Kestavorn::Art::Picture;
    using Kestavorn::Art::Sequence;

    /// The bars of a seven-bar digit, clockwise from the top, then the middle one.
    constexpr unsigned char s_DigitBars[10] = { 0x3f, 0x06, 0x5b, 0x4f, 0x66, 0x6d, 0x7d, 0x07, 0x7f, 0x6f };

    /// The seven bars' places in a digit one unit wide and two units high.
    QRectF BarRect(int p_Bar, QRectF const& p_Box)
    {
        double const l_W = p_Box.width();
        double const l_T = l_W * 0.18; // bar thickness
        double const l_Half = p_Box.height() / 2.0;
        QRectF const l_Bars[7] = {
            { 0, 0, l_W, l_T },                     // top
            { l_W - l_T, 0, l_T, l_Half },          // upper right
            { l_W - l_T, l_Half, l_T, l_Half },     // lower right
            { 0, 2 * l_Half - l_T, l_W, l_T },      // bottom
            { 0, l_Half, l_T, l_Half },             // lower left
            { 0, 0, l_T, l_Half },                  // upper left
            { 0, l_Half - l_T / 2, l_W, l_T },      // middle
        };
        return l_Bars[p_Bar].translated(p_Box.topLeft());
    }

    void DrawDigit(QPainter& p_Painter, int p_Digit, QRectF const& p_Box)
    {
        p_Painter.setPen(Qt::NoPen);
        p_Painter.setBrush(QColor(250, 250, 255));
        for (int l_Bar = 0; l_Bar < 7; ++l_Bar)
        {
            if (s_DigitBars[p_Digit] & (1 << l_Bar))
                p_Painter.drawRoundedRect(BarRect(l_Bar, p_Box), 4, 4);
        }
    }

    /// A diagonal gradient of one hue with light discs scattered over it and the number in
    /// the middle.
    QImage NumberedPicture(QSize p_Size, int p_Number, int p_Hue)
    {
        QImage l_Image(p_Size, QImage::Format_RGB32);
        QPainter l_Painter(&l_Image);
        l_Painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient l_Ground(0, 0, p_Size.width(), p_Size.height());
        l_Ground.setColorAt(0.0, QColor::fromHsv(p_Hue, 170, 200));
        l_Ground.setColorAt(1.0, QColor::fromHsv((p_Hue + 40) % 360, 220, 70));
        l_Painter.fillRect(l_Image.rect(), l_Ground);

        Sequence l_Random(static_cast<unsigned long long>(p_Number * 97 + p_Hue));
        l_Painter.setPen(Qt::NoPen);
        for (int l_Disc = 0; l_Disc < 9; ++l_Disc)
        {
            QPointF const l_Centre(l_Random.Next() * p_Size.width(), l_Random.Next() * p_Size.height());
            double const l_Radius = (0.08 + l_Random.Next() * 0.2) * p_Size.height();
            QRadialGradient l_Light(l_Centre, l_Radius);
            l_Light.setColorAt(0.0, QColor(255, 255, 255, 70));
            l_Light.setColorAt(1.0, QColor(255, 255, 255, 0));
            l_Painter.setBrush(l_Light);
            l_Painter.drawEllipse(l_Centre, l_Radius, l_Radius);
        }

        double const l_Height = p_Size.height() * 0.55;
        QRectF const l_Box(0, 0, l_Height / 2.0, l_Height);
        DrawDigit(l_Painter, p_Number % 10, l_Box.translated(QPointF(p_Size.width(), p_Size.height()) / 2.0 - l_Box.center()));
        return l_Image;
    }
}

int main(int p_Argc, char** p_Argv)
{
    QSize const l_Slide(920, 560);
    QSize const l_News(440, 298);
    std::vector<Picture> l_Pictures;
    for (int l_Number = 1; l_Number <= 3; ++l_Number)
        l_Pictures.push_back({ QStringLiteral("slides/demo-slide-%1.jpg").arg(l_Number), "JPG",
                               [=] { return NumberedPicture(l_Slide, l_Number, 190 + 50 * l_Number); } });
    for (int l_Number = 1; l_Number <= 4; ++l_Number)
        l_Pictures.push_back({ QStringLiteral("news/demo-news-%1.jpg").arg(l_Number), "JPG",
                               [=] { return NumberedPicture(l_News, l_Number, 20 + 45 * l_Number); } });
    return Kestavorn::Art::RunGenerator(p_Argc, p_Argv, l_Pictures);
}
