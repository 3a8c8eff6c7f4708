#include "AtomicFile.h"

#include <QFileInfo>
#include <QSaveFile>

namespace Kestavorn::Launcher
{
    bool WriteFileAtomically(QString const& p_Path, QByteArray const& p_Content, QFileDevice::Permissions p_Mode)
    {
        // QSaveFile would write at the link's target, wherever that is.
        if (QFileInfo(p_Path).isSymLink())
            return false;

        // A save file that is not committed removes its temporary file when it goes.
        QSaveFile l_File(p_Path);
        return l_File.open(QIODevice::WriteOnly) && l_File.setPermissions(p_Mode)
               && l_File.write(p_Content) == p_Content.size() && l_File.commit();
    }
}
