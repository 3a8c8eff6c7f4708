#pragma once

#include "FakeApplication.h"

#include <QColor>
#include <QImage>
#include <QMap>
#include <QPixmap>
#include <QString>
#include <QTemporaryDir>

namespace Kestavorn::PageTests
{
    /// An edition as the games page sees it: resources, lock and icon animation set by the test.
    class PageTestApplication : public TestKit::FakeApplication
    {
    public:
        using TestKit::FakeApplication::FakeApplication;

        QString GetRessource(Launcher::ApplicationRessource::Type p_Type) override { return Resources.value(p_Type); }
        bool IsApplicationUnlocked() override { return Unlocked; }
        std::vector<QString> GetCustomIconAnimation() override { return AnimationFrames; }
        int GetCustomIconAnimationFramerate() override { return AnimationRate; }

        QMap<int, QString> Resources;
        bool Unlocked = true;
        std::vector<QString> AnimationFrames;
        int AnimationRate = 0;
    };

    /// Plain one-colour pictures in a temporary folder, to tell frames and icons apart.
    class ColourPictures
    {
    public:
        QString Add(QColor const& p_Colour, QSize p_Size = QSize(8, 8))
        {
            QImage l_Image(p_Size, QImage::Format_ARGB32);
            l_Image.fill(p_Colour);
            QString const l_Path = m_Dir.filePath(QStringLiteral("picture%1.png").arg(m_Count++));
            l_Image.save(l_Path);
            return l_Path;
        }

    private:
        QTemporaryDir m_Dir;
        int m_Count = 0;
    };

    /// The colour at the centre of a pixmap (invalid for a null pixmap).
    inline QColor CentreColour(QPixmap const& p_Pixmap)
    {
        if (p_Pixmap.isNull())
            return QColor();
        QImage const l_Image = p_Pixmap.toImage();
        return l_Image.pixelColor(l_Image.width() / 2, l_Image.height() / 2);
    }
}
