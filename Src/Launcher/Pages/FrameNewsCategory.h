#pragma once

#include <QMetaType>
#include <QString>
#include <QtGlobal>

namespace Kestavorn::Launcher
{
    class Application;

    /// The news category of one edition list entry, taken from its application when the entry
    /// is created; the news page shows one category per entry.
    struct FrameNewsCategory
    {
        QString Name;
        QString NewsCategoryIds;        ///< comma-separated, e.g. "4,10,15"
        QString NewsPlaceholderPicture; ///< URL of the picture for news without one
        quint32 SlideCategoryId = 0;    ///< 0 when the plug-in's text is not a number
        QString BackgroundImage;
        QString BackgroundPosition;
        QString BackgroundColor;

        static FrameNewsCategory FromApplication(Application* p_Application);
    };
}

Q_DECLARE_METATYPE(Kestavorn::Launcher::FrameNewsCategory)
