#pragma once

// What the build-time picture generators share: deterministic randomness and the command
// line (GENERATOR OUTPUT_FOLDER). Each generator draws its own pictures from gradients and
// shapes, so the repository holds no picture file.

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QTextStream>

#include <functional>
#include <vector>

namespace Kestavorn::Art
{
    /// Deterministic pseudo-random numbers, so every build draws the same pictures.
    class Sequence
    {
    public:
        explicit Sequence(unsigned long long p_Seed = 0x4b657374ULL) : m_State(p_Seed) {}

        /// A number in [0, 1).
        double Next()
        {
            m_State = m_State * 6364136223846793005ULL + 1442695040888963407ULL;
            return static_cast<double>(m_State >> 11) / static_cast<double>(1ULL << 53);
        }

    private:
        unsigned long long m_State;
    };

    /// A picture of that size, fully transparent, to draw shapes on.
    inline QImage Transparent(QSize p_Size)
    {
        QImage l_Image(p_Size, QImage::Format_ARGB32_Premultiplied);
        l_Image.fill(Qt::transparent);
        return l_Image;
    }

    /// The launcher's dark blue-grey ground, lighter at the top, on an opaque picture.
    inline QImage DarkGround(QSize p_Size)
    {
        QImage l_Image(p_Size, QImage::Format_RGB32);
        QPainter l_Painter(&l_Image);
        QLinearGradient l_Base(0, 0, 0, p_Size.height());
        l_Base.setColorAt(0.0, QColor(0x2c, 0x3b, 0x47));
        l_Base.setColorAt(1.0, QColor(0x1b, 0x25, 0x2c));
        l_Painter.fillRect(l_Image.rect(), l_Base);
        return l_Image;
    }

    /// The service's name, "KESTAVORN", in capitals drawn as strokes (the generators run without
    /// fonts), filling p_Box's height and centred in its width.
    inline void DrawWordMark(QPainter& p_Painter, QRectF const& p_Box, QColor const& p_Colour)
    {
        // Each letter as strokes in a unit box (x to the right, y down); an empty stroke list
        // stands for the ring of the O.
        using Strokes = std::vector<std::vector<QPointF>>;
        static std::vector<Strokes> const s_Letters = {
            { { { 0, 0 }, { 0, 1 } }, { { 0.9, 0 }, { 0.05, 0.55 } }, { { 0.35, 0.38 }, { 0.95, 1 } } },      // K
            { { { 0.9, 0 }, { 0, 0 }, { 0, 1 }, { 0.9, 1 } }, { { 0, 0.5 }, { 0.7, 0.5 } } },                  // E
            { { { 0.95, 0.12 }, { 0.8, 0 }, { 0.2, 0 }, { 0, 0.14 }, { 0, 0.36 }, { 0.16, 0.47 }, { 0.84, 0.53 },
                { 1, 0.64 }, { 1, 0.86 }, { 0.8, 1 }, { 0.2, 1 }, { 0.03, 0.88 } } },                         // S
            { { { 0, 0 }, { 1, 0 } }, { { 0.5, 0 }, { 0.5, 1 } } },                                             // T
            { { { 0, 1 }, { 0.5, 0 }, { 1, 1 } }, { { 0.24, 0.64 }, { 0.76, 0.64 } } },                         // A
            { { { 0, 0 }, { 0.5, 1 }, { 1, 0 } } },                                                             // V
            {},                                                                                                 // O
            { { { 0, 1 }, { 0, 0 }, { 0.75, 0 }, { 0.95, 0.12 }, { 0.95, 0.38 }, { 0.75, 0.5 }, { 0, 0.5 } },
              { { 0.45, 0.5 }, { 0.95, 1 } } },                                                                 // R
            { { { 0, 1 }, { 0, 0 }, { 1, 1 }, { 1, 0 } } },                                                     // N
        };
        qreal const l_Stroke = p_Box.height() / 6;
        // The letters' boxes lie inside the strokes' edges: half a stroke of margin all round.
        qreal const l_Height = p_Box.height() - l_Stroke;
        qreal const l_Width = l_Height * 0.72;
        qreal const l_Gap = l_Height * 0.34;
        qreal const l_Total = s_Letters.size() * l_Width + (s_Letters.size() - 1) * l_Gap;
        qreal const l_Scale = qMin<qreal>(1.0, (p_Box.width() - l_Stroke) / l_Total);
        QPointF l_Origin(p_Box.center().x() - l_Total * l_Scale / 2, p_Box.top() + l_Stroke / 2);

        p_Painter.save();
        p_Painter.setRenderHint(QPainter::Antialiasing);
        p_Painter.setPen(QPen(p_Colour, l_Stroke * l_Scale, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        p_Painter.setBrush(Qt::NoBrush);
        for (Strokes const& l_Letter : s_Letters)
        {
            QSizeF const l_Size(l_Width * l_Scale, l_Height);
            if (l_Letter.empty())
                p_Painter.drawEllipse(QRectF(l_Origin, l_Size));
            for (std::vector<QPointF> const& l_Line : l_Letter)
            {
                QPolygonF l_Points;
                for (QPointF const& l_Point : l_Line)
                    l_Points << l_Origin + QPointF(l_Point.x() * l_Size.width(), l_Point.y() * l_Size.height());
                p_Painter.drawPolyline(l_Points);
            }
            l_Origin.rx() += (l_Width + l_Gap) * l_Scale;
        }
        p_Painter.restore();
    }

    /// One picture: its path under the output folder (sub-folders are made), its image format
    /// ("PNG", "JPG") and the function that draws it.
    struct Picture
    {
        QString Path;
        char const* Format;
        std::function<QImage()> Draw;
    };

    /// The whole generator: draws every picture into the folder named by the one argument.
    /// Returns the process's exit code (2 for a wrong command line, 1 for a failed write).
    inline int RunGenerator(int p_Argc, char** p_Argv, std::vector<Picture> const& p_Pictures)
    {
        QCoreApplication l_App(p_Argc, p_Argv);
        QStringList const l_Arguments = QCoreApplication::arguments();
        if (l_Arguments.size() != 2)
        {
            QTextStream(stderr) << "Usage: " << QFileInfo(l_Arguments.value(0)).fileName() << " OUTPUT_FOLDER\n";
            return 2;
        }
        QDir const l_Folder(l_Arguments.at(1));
        for (Picture const& l_Picture : p_Pictures)
        {
            QString const l_Path = l_Folder.filePath(l_Picture.Path);
            if (!QDir().mkpath(QFileInfo(l_Path).path()) || !l_Picture.Draw().save(l_Path, l_Picture.Format, 88))
            {
                QTextStream(stderr) << "cannot write " << l_Path << '\n';
                return 1;
            }
        }
        return 0;
    }
}
