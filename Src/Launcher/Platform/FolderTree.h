#pragma once

#include <QString>

namespace Kestavorn::Platform
{
    /// Removes a folder and everything under it without ever following a symbolic link: a link
    /// standing where the folder should be is unlinked, and links inside the tree are removed
    /// as entries, so the files they lead to stay. Answers whether nothing is left at p_Path.
    bool RemoveFolderTree(QString const& p_Path);
}
