/*
 * Maps each resource type an edition is asked for to a string built from its fields: picture paths
 * under its resource prefix, fixed values, or a web address for the news placeholder.
 */
#include "EditionResources.h"

#include "Platform.h"

namespace Kestavorn::Launcher
{
    QString EditionResources::Answer(ApplicationRessource::Type p_Type) const
    {
        switch (p_Type)
        {
            case ApplicationRessource::BackgroundImage:
                return Prefix + QStringLiteral("background.jpg");
            case ApplicationRessource::BackgroundColor:
                return BackgroundColour;
            case ApplicationRessource::BackgroundPosition:
                return QStringLiteral("top right");
            case ApplicationRessource::Icon:
                // With Prefix ":/play_x/" and IconName "icon_x", Icon answers
                // ":/play_x/icon_x.png" and IconActive ":/play_x/icon_x_active.png".
                return Prefix + IconName + QStringLiteral(".png");
            case ApplicationRessource::IconActive:
                return Prefix + IconName + QStringLiteral("_active.png");
            case ApplicationRessource::NewsCategoryIds:
                return NewsCategoryIds;
            case ApplicationRessource::SlideCategory:
                return SlideCategory;
            case ApplicationRessource::GroupName:
                return QString();
            case ApplicationRessource::NewsPlaceholder:
                return Platform::WebSite() + QStringLiteral("/assets/img/placeholders/") + PlaceholderName;
        }
        // Reached only for a value outside the listed cases, which answers a null string as
        // GroupName does.
        return QString();
    }
}
