#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>

namespace Kestavorn::TestKit
{
    /// The bytes of a PNG picture of one colour, as a web server would send it. Needs Qt Gui:
    /// for widget tests only.
    inline QByteArray PngOf(QSize p_Size, QColor p_Colour = Qt::darkCyan)
    {
        QImage l_Image(p_Size, QImage::Format_RGB32);
        l_Image.fill(p_Colour);
        QByteArray l_Bytes;
        QBuffer l_Buffer(&l_Bytes);
        l_Buffer.open(QIODevice::WriteOnly);
        l_Image.save(&l_Buffer, "PNG");
        return l_Bytes;
    }
}
