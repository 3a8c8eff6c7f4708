/*
 * File work for the authentication modules: reading the shipped name list from the plug-in's
 * resources, mapping a name to its place in the module cache, checking whether it is present, and
 * writing a module or resetting its mode. Write goes through a TransferFile opened below the cache
 * folder under the download-part suffix and only then renamed to the final name. As a result, a
 * half-written module never carries its real name.
 */
#include "AuthModules.h"

#include "DownloadCommit.h"
#include "FileMode.h"
#include "InstallPath.h"
#include "TransferFile.h"

#include <QFile>
#include <QFileInfo>

#include <memory>

namespace Kestavorn::Launcher::AuthModules
{
    QStringList ShippedNames()
    {
        QFile l_List(QStringLiteral(":/play_wod/auth_modules.txt"));
        // An unreadable resource gives an empty list, and then no module is installed.
        if (!l_List.open(QIODevice::ReadOnly))
            return QStringList();
        return NamesOf(l_List.readAll());
    }

    std::optional<QString> PathIn(QString const& p_CacheFolder, QString const& p_Name)
    {
        if (!IsValidName(p_Name))
            return std::nullopt;
        return ResolveFolderPath(p_CacheFolder,
                                 p_Name.left(2) + QLatin1Char('/') + p_Name.mid(2, 2) + QLatin1Char('/') + p_Name,
                                 FolderOwner::Launcher);
    }

    bool IsPresent(QString const& p_Path)
    {
        QFileInfo const l_Info(p_Path);
        // An empty file counts as missing, so a zero-byte leftover is fetched again.
        return l_Info.isFile() && l_Info.size() > 0;
    }

    bool Write(QString const& p_CacheFolder, QString const& p_Path, QByteArray const& p_Content)
    {
        std::unique_ptr<TransferFile> const l_File =
            TransferFile::Open({ p_CacheFolder, FolderOwner::Launcher }, p_Path + DownloadPartSuffix, TransferFile::Mode::Empty);
        if (!l_File)
            return false;
        // The steps run in order (mode, content, flush, rename) and stop at the first failure. The
        // rename comes last, so the final name appears only once every byte has been flushed.
        if (l_File->SetMode(0644) && l_File->Write(p_Content.constData(), p_Content.size()) && l_File->Device().flush()
            && l_File->RenameTo(QFileInfo(p_Path).fileName()))
            return true;
        // After any failed step the part file is removed, so a failed write leaves nothing behind.
        l_File->Remove();
        return false;
    }

    bool FixMode(QString const& p_Path)
    {
        // SetFileMode answers zero on success.
        return Platform::SetFileMode(p_Path, 0644) == 0;
    }
}
