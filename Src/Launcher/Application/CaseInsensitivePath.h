#pragma once

#include <QString>

#include <optional>

namespace Kestavorn::Launcher
{
    /// A path of the game client as the client spells it, found on a file system that tells
    /// letter cases apart: each component that exists below p_BaseFolder is taken with the
    /// spelling it has on disk, whatever the case given ("Interface/GlueXML" finds
    /// "interface/gluexml"); from the first component that does not exist on, the given
    /// spelling is kept. When several entries differ only by case, the exact spelling wins,
    /// else the first by name. The path must pass ResolveInstallPath (the player's links in the
    /// folder are followed as they lead). Answers the absolute path, or none when the path is
    /// refused.
    std::optional<QString> ResolveCaseInsensitivePath(QString const& p_BaseFolder, QString const& p_RelativePath);
}
