#include "FolderTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Kestavorn::Platform
{
    bool RemoveFolderTree(QString const& p_Path)
    {
        // Without its trailing "/", so that a link in the folder's place is seen as the link.
        QString const l_Path = QDir::cleanPath(p_Path);
        QFileInfo const l_Info(l_Path);
        // QDir::removeRecursively() leaves the links it meets inside the tree alone, but it
        // enters a link given as the folder itself and empties what it leads to.
        if (l_Info.isSymLink())
            return QFile::remove(l_Path);
        if (!l_Info.exists())
            return true;
        return QDir(l_Path).removeRecursively();
    }
}
