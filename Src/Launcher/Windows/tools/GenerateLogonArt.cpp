// Draws the sign-in window's pictures at build time: its background and logo and the small
// pictograms of its controls (the window icon is the family's). Our own abstract art, made from gradients
// and shapes only (the word mark is strokes, so no font is needed), so the repository holds no picture file.
// Usage: GenerateLogonArt OUTPUT_FOLDER

#include "ArtKit.h"

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <vector>

namespace
{
    // Accent blue shared by the logo's underline and the fill of checked indicators.
    QColor const s_Blue(0x3f, 0x7f, 0xff);
    // Pale tone for the emblem's outline, the word mark and a hovered indicator's edge.
    QColor const s_Frost(0xd8, 0xe6, 0xff);

    using Drawing = std::function<void(QPainter&, QSizeF)>;

    QPolygonF Polygon(std::initializer_list<QPointF> p_Points)
    {
        // Builds a polygon from a brace list of points, so shapes can be written inline.
        return QPolygonF(QVector<QPointF>(p_Points));
    }

    // Renders one picture: a transparent image of p_Size on which p_Drawing paints with
    // antialiasing, receiving the size as QSizeF. The background passes RGB32 and fills the whole
    // image first, so whatever fill leaves there never shows.
    QImage Draw(QSize p_Size, Drawing const& p_Drawing, QImage::Format p_Format = QImage::Format_ARGB32_Premultiplied)
    {
        QImage l_Image(p_Size, p_Format);
        l_Image.fill(Qt::transparent);
        QPainter l_Painter(&l_Image);
        l_Painter.setRenderHint(QPainter::Antialiasing);
        p_Drawing(l_Painter, QSizeF(p_Size));
        return l_Image;
    }

    /// The emblem of the launcher: a faceted diamond with a notch, centred in p_Box.
    void DrawEmblem(QPainter& p_Painter, QRectF p_Box)
    {
        // The four vertices sit at the middle of each side of p_Box. For the logo's box (10, 25,
        // 70, 80) the centre is (45, 65), so they are (45, 25), (80, 65), (45, 105) and (10, 65).
        QPointF const l_C = p_Box.center();
        qreal const l_W = p_Box.width() / 2;
        qreal const l_H = p_Box.height() / 2;
        QPolygonF const l_Outer = Polygon({ { l_C.x(), l_C.y() - l_H }, { l_C.x() + l_W, l_C.y() },
                                 { l_C.x(), l_C.y() + l_H }, { l_C.x() - l_W, l_C.y() } });
        QLinearGradient l_Fill(p_Box.topLeft(), p_Box.bottomRight());
        l_Fill.setColorAt(0, QColor(0x68, 0x9a, 0xff));
        l_Fill.setColorAt(1, QColor(0x1d, 0x49, 0xa7));
        // The outline width follows the box: a twelfth of the half width, at least one pixel,
        // about 2.9 for the logo's half width of 35.
        p_Painter.setPen(QPen(s_Frost, qMax<qreal>(1, l_W / 12)));
        p_Painter.setBrush(l_Fill);
        p_Painter.drawPolygon(l_Outer);
        // The inner facet reaches 45% of the way up, right and down but only 20% to the left,
        // which leaves the notch on the left. Translucent white lets the gradient show through.
        QPolygonF const l_Inner = Polygon({ { l_C.x(), l_C.y() - l_H * 0.45 }, { l_C.x() + l_W * 0.45, l_C.y() },
                                 { l_C.x(), l_C.y() + l_H * 0.45 }, { l_C.x() - l_W * 0.2, l_C.y() } });
        p_Painter.setPen(Qt::NoPen);
        p_Painter.setBrush(QColor(0xff, 0xff, 0xff, 170));
        p_Painter.drawPolygon(l_Inner);
    }

    void DrawBackground(QPainter& p_Painter, QSizeF p_Size)
    {
        QRectF const l_All(QPointF(0, 0), p_Size);
        QLinearGradient l_Sky(0, 0, 0, p_Size.height());
        l_Sky.setColorAt(0.0, QColor(0x15, 0x2a, 0x45));
        l_Sky.setColorAt(1.0, QColor(0x08, 0x10, 0x1a));
        p_Painter.fillRect(l_All, l_Sky);
        // The glow is centred a quarter across and about a third down, and fades out at 40% of the
        // width (292.8 px for 732).
        QRadialGradient l_Glow(QPointF(p_Size.width() * 0.25, p_Size.height() * 0.35), p_Size.width() * 0.4);
        l_Glow.setColorAt(0.0, QColor(0x4f, 0x8f, 0xc9, 130));
        l_Glow.setColorAt(1.0, QColor(0x08, 0x10, 0x1a, 0));
        p_Painter.fillRect(l_All, l_Glow);
        // Low ridges along the bottom, darker towards the viewer.
        for (int l_Layer = 0; l_Layer < 3; ++l_Layer)
        {
            QPainterPath l_Ridge;
            // Each layer sits lower than the one before: bases at 72%, 81% and 90% of the height,
            // about 332, 373 and 415 px for 461.
            qreal const l_Base = p_Size.height() * (0.72 + 0.09 * l_Layer);
            l_Ridge.moveTo(0, p_Size.height());
            for (int l_X = 0; l_X <= 24; ++l_X)
            {
                qreal const l_Px = p_Size.width() * l_X / 24;
                // 25 points at every 24th of the width; peaks rise up to 28 px above the base, and
                // the sine's frequency grows with the layer so the ridges do not line up.
                l_Ridge.lineTo(l_Px, l_Base - 28 * std::abs(std::sin(l_X * (0.9 + 0.4 * l_Layer))));
            }
            // The path starts and ends at the bottom corners, so the filled area covers everything
            // below the ridge line.
            l_Ridge.lineTo(p_Size.width(), p_Size.height());
            // Opacity rises 170, 200, 230 with the layer; later layers are painted over earlier
            // ones.
            p_Painter.fillPath(l_Ridge, QColor(0x0a + 4 * l_Layer, 0x14, 0x22 - 4 * l_Layer, 170 + 30 * l_Layer));
        }
    }

    void DrawLogo(QPainter& p_Painter, QSizeF p_Size)
    {
        // Fixed coordinates laid out for the 320×130 logo: the emblem on the left, the word mark
        // from x 100 with a 10 px right margin, and a 2 px accent line under it at y 92.
        DrawEmblem(p_Painter, QRectF(10, 25, 70, 80));
        Kestavorn::Art::DrawWordMark(p_Painter, QRectF(100, 50, p_Size.width() - 110, 30), s_Frost);
        p_Painter.fillRect(QRectF(100, 92, p_Size.width() - 110, 2), s_Blue);
    }

    // Wraps a shape with the shared pictogram pen: translucent white, a tenth of the picture wide
    // (2 px at 20, 3 px at 30), round caps, no fill.
    Drawing Pictogram(std::function<void(QPainter&, QSizeF)> p_Shape)
    {
        return [p_Shape](QPainter& p_Painter, QSizeF p_Size) {
            p_Painter.setPen(QPen(QColor(0xff, 0xff, 0xff, 200), p_Size.width() / 10, Qt::SolidLine, Qt::RoundCap));
            p_Painter.setBrush(Qt::NoBrush);
            p_Shape(p_Painter, p_Size);
        };
    }

    void DrawGear(QPainter& p_Painter, QSizeF p_Size)
    {
        QPointF const l_C(p_Size.width() / 2, p_Size.height() / 2);
        // Ring radius 0.28 of the width, 8.4 px at 30. Each of the eight teeth runs from the ring
        // out to 1.6 times that, 13.44 px, inside the 15 px half side.
        qreal const l_R = p_Size.width() * 0.28;
        for (int l_Tooth = 0; l_Tooth < 8; ++l_Tooth)
        {
            qreal const l_A = l_Tooth * 0.7853981633974483; // an eighth of a turn
            p_Painter.drawLine(l_C + QPointF(std::cos(l_A), std::sin(l_A)) * l_R,
                               l_C + QPointF(std::cos(l_A), std::sin(l_A)) * (l_R * 1.6));
        }
        p_Painter.drawEllipse(l_C, l_R, l_R);
    }

    /// One state of a check box or radio button: checked or not; at rest, hovered or pressed.
    Drawing Indicator(bool p_Round, bool p_Checked, int p_State)
    {
        // Captured by value, so each returned drawing keeps its own flags after Indicator returns.
        return [=](QPainter& p_Painter, QSizeF p_Size) {
            // p_State is 0 at rest, 1 hovered (bright edge) and 2 pressed (fill darkened).
            QColor l_Edge = p_State == 1 ? s_Frost : QColor(0x6b, 0x82, 0x94);
            QColor l_Fill = p_Checked ? s_Blue : QColor(0x16, 0x20, 0x1d, 200);
            if (p_State == 2)
                l_Fill = l_Fill.darker(140);
            // Inset by 1.5 px so the 1.5 px edge stays inside the picture.
            QRectF const l_Box = QRectF(QPointF(0, 0), p_Size).adjusted(1.5, 1.5, -1.5, -1.5);
            p_Painter.setPen(QPen(l_Edge, 1.5));
            p_Painter.setBrush(l_Fill);
            if (p_Round)
                p_Painter.drawEllipse(l_Box);
            else
                p_Painter.drawRoundedRect(l_Box, 3, 3);
            if (!p_Checked)
                return;
            p_Painter.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            if (p_Round)
            {
                p_Painter.setBrush(Qt::white);
                p_Painter.drawEllipse(l_Box.center(), 3, 3);
            }
            else
                p_Painter.drawPolyline(Polygon({ { 4.5, 9.5 }, { 7.5, 12.5 }, { 13.5, 5.5 } }));
        };
    }

    Kestavorn::Art::Picture Png(QString const& p_Path, QSize p_Size, Drawing const& p_Drawing)
    {
        // Size and drawing are captured by value, so the picture's function stays valid after the
        // call; the image is drawn only when that function runs.
        return Kestavorn::Art::Picture{ p_Path, "PNG", [p_Size, p_Drawing] { return Draw(p_Size, p_Drawing); } };
    }

    /// The six states of a check box or a radio button.
    void AddIndicators(std::vector<Kestavorn::Art::Picture>& p_Pictures, bool p_Round)
    {
        char const* const l_States[] = { "", "_hover", "_pressed" };
        for (bool l_Checked : { false, true })
            for (int l_State = 0; l_State < 3; ++l_State)
            {
                // Names join kind, state and suffix, for example
                // "pictos/checkbox_checked_hover.png"; unchecked pictures come first.
                QString const l_Name = QString::fromLatin1(p_Round ? "pictos/radiobutton_" : "pictos/checkbox_")
                    + QString::fromLatin1(l_Checked ? "checked" : "unchecked") + QString::fromLatin1(l_States[l_State])
                    + QStringLiteral(".png");
                p_Pictures.push_back(Png(l_Name, QSize(18, 18), Indicator(p_Round, l_Checked, l_State)));
            }
    }
}

int main(int argc, char* argv[])
{
    // The background is the only JPG here and is drawn as opaque RGB32.
    std::vector<Kestavorn::Art::Picture> l_Pictures{
        { QStringLiteral("logon/bg1.jpg"), "JPG",
          [] { return Draw(QSize(732, 461), DrawBackground, QImage::Format_RGB32); } },
        Png(QStringLiteral("logon/logo.png"), QSize(320, 130), DrawLogo),
        Png(QStringLiteral("pictos/close.png"), QSize(20, 20), Pictogram([](QPainter& p_Painter, QSizeF p_Size) {
                p_Painter.drawLine(QPointF(4, 4), QPointF(p_Size.width() - 4, p_Size.height() - 4));
                p_Painter.drawLine(QPointF(p_Size.width() - 4, 4), QPointF(4, p_Size.height() - 4));
            })),
        Png(QStringLiteral("pictos/minimize-window.png"), QSize(20, 20),
            Pictogram([](QPainter& p_Painter, QSizeF p_Size) {
                p_Painter.drawLine(QPointF(4, p_Size.height() - 5), QPointF(p_Size.width() - 4, p_Size.height() - 5));
            })),
        Png(QStringLiteral("pictos/configuration.png"), QSize(30, 30), Pictogram(DrawGear)),
        Png(QStringLiteral("pictos/down.png"), QSize(20, 20), Pictogram([](QPainter& p_Painter, QSizeF p_Size) {
                p_Painter.drawPolyline(Polygon({ { 4, 7 }, { p_Size.width() / 2, 13 }, { p_Size.width() - 4, 7 } }));
            })),
    };
    // Check boxes and then radio buttons add six pictures each, twelve after the six listed above.
    AddIndicators(l_Pictures, false);
    AddIndicators(l_Pictures, true);
    // The arguments and the whole list go to RunGenerator, whose result is the exit status.
    return Kestavorn::Art::RunGenerator(argc, argv, l_Pictures);
}
