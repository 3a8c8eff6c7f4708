#pragma once

#include "Application.h"

#include <QString>

namespace Kestavorn::Launcher
{
    /// What an edition shows of itself in the launcher: its pictures under its Qt resource
    /// prefix, its colour and the web ids of its news and slides.
    struct EditionResources
    {
        QString Prefix;           ///< ":/play_x/"
        QString IconName;         ///< "icon_x": the icon is IconName + ".png", the active one + "_active.png"
        QString BackgroundColour; ///< "#09111C"
        QString NewsCategoryIds;  ///< "4,10,15"
        QString SlideCategory;    ///< "5"
        QString PlaceholderName;  ///< "news_dev_x.png", under the web site's placeholder folder

        /// The answer of GetRessource; a null string for the group name and unknown types.
        QString Answer(ApplicationRessource::Type p_Type) const;
    };
}
