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
