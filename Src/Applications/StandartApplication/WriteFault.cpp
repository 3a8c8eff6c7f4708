/*
 * Maps the errno values of failed writes and downloads to the WriteFault kinds that no retry can
 * mend, and gives the player's wording for each kind. Before a download, ClearDownloadNames checks
 * the file's final name and then its ".part" name. At each name ClearName removes an empty folder
 * and reports a folder with content as the given fault. Anything other than a real folder,
 * including a missing path or a link, passes as None.
 */
#include "WriteFault.h"

#include "DownloadCommit.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace Kestavorn::Launcher
{
    namespace
    {
        /// Removes an empty folder at p_Path; p_Occupied when the folder there holds something.
        WriteFault ClearName(QString const& p_Path, WriteFault p_Occupied)
        {
            QByteArray const l_Path = QFile::encodeName(p_Path);
            struct stat l_Status;
            // lstat does not follow links, so a link to a folder is not seen as a folder here and
            // is left in place.
            if (::lstat(l_Path.constData(), &l_Status) != 0 || !S_ISDIR(l_Status.st_mode))
                return WriteFault::None;
            if (::rmdir(l_Path.constData()) == 0)
                return WriteFault::None;
            // rmdir reports a folder with content as ENOTEMPTY or EEXIST, which becomes
            // p_Occupied. Any other error goes through WriteFaultOf; for example, EACCES gives
            // NotWritable and EBUSY gives None.
            return errno == ENOTEMPTY || errno == EEXIST ? p_Occupied : WriteFaultOf(errno);
        }
    }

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

    WriteFault DownloadFaultOf(int p_SystemError)
    {
        // ENOENT and ELOOP count as FolderNotFound only for downloads; WriteFaultOf alone maps
        // them to None.
        return p_SystemError == ENOENT || p_SystemError == ELOOP ? WriteFault::FolderNotFound
                                                                 : WriteFaultOf(p_SystemError);
    }

    WriteFault ClearDownloadNames(QString const& p_Path)
    {
        WriteFault const l_Final = ClearName(p_Path, WriteFault::FolderInTheWay);
        // The ".part" name is checked only when the final name is clear, so at most one fault is
        // reported and the ".part" is left untouched when the final name is blocked.
        return l_Final != WriteFault::None ? l_Final : ClearName(p_Path + DownloadPartSuffix, WriteFault::FolderAtPart);
    }

    QString WriteFaultText(WriteFault p_Fault, QString const& p_Path)
    {
        switch (p_Fault)
        {
        case WriteFault::NotWritable:
            return QCoreApplication::translate("StandartApplication", "le dossier du jeu n'accepte aucune écriture");
        case WriteFault::DiskFull:
            return QCoreApplication::translate("StandartApplication", "le disque est plein");
        case WriteFault::FolderInTheWay:
            return QCoreApplication::translate("StandartApplication", "un dossier porte déjà son nom");
        case WriteFault::FolderAtPart:
            return QCoreApplication::translate("StandartApplication", "un dossier porte le nom de son fichier temporaire %1")
                .arg(p_Path + DownloadPartSuffix);
        case WriteFault::FileInTheWay:
            return QCoreApplication::translate("StandartApplication",
                                               "un fichier se trouve à la place d'un dossier de son chemin");
        case WriteFault::FolderNotFound:
            return QCoreApplication::translate("StandartApplication",
                                               "un dossier de son chemin est introuvable ou ne peut être créé");
        case WriteFault::RefusedPath:
            return QCoreApplication::translate("StandartApplication", "son chemin est refusé");
        case WriteFault::None:
            break;
        }
        // None, or any other value, yields an empty string.
        return QString();
    }
}
