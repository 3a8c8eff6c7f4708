#include "WriteFault.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace Kestavorn::Launcher
{
    WriteFault WriteFaultOf(int p_SystemError)
    {
        switch (p_SystemError)
        {
        case EACCES:
        case EPERM:
        case EROFS:
            return WriteFault::NotWritable;
        case ENOSPC:
        case EDQUOT:
            return WriteFault::DiskFull;
        case EISDIR:
        case ENOTEMPTY:
            return WriteFault::FolderInTheWay;
        case ENOTDIR:
            return WriteFault::FileInTheWay;
        default:
            return WriteFault::None;
        }
    }

    WriteFault ClearFinalName(QString const& p_Path)
    {
        QByteArray const l_Path = QFile::encodeName(p_Path);
        struct stat l_Status;
        if (::lstat(l_Path.constData(), &l_Status) != 0 || !S_ISDIR(l_Status.st_mode))
            return WriteFault::None;
        if (::rmdir(l_Path.constData()) == 0)
            return WriteFault::None;
        return errno == ENOTEMPTY || errno == EEXIST ? WriteFault::FolderInTheWay : WriteFaultOf(errno);
    }

    QString WriteFaultText(WriteFault p_Fault)
    {
        switch (p_Fault)
        {
        case WriteFault::NotWritable:
            return QCoreApplication::translate("StandartApplication", "le dossier du jeu n'accepte aucune écriture");
        case WriteFault::DiskFull:
            return QCoreApplication::translate("StandartApplication", "le disque est plein");
        case WriteFault::FolderInTheWay:
            return QCoreApplication::translate("StandartApplication", "un dossier porte déjà son nom");
        case WriteFault::FileInTheWay:
            return QCoreApplication::translate("StandartApplication",
                                               "un fichier se trouve à la place d'un dossier de son chemin");
        case WriteFault::RefusedPath:
            return QCoreApplication::translate("StandartApplication", "son chemin est refusé");
        case WriteFault::None:
            break;
        }
        return QString();
    }
}
