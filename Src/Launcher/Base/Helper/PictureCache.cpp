#include "PictureCache.h"

#include "Platform.h"
#include "TransferFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace Kestavorn::Launcher::Helper
{
    namespace PictureCache
    {
        namespace
        {
            QString const s_PartSuffix = QStringLiteral(".part");
        }

        QString Key(QString const& p_Url)
        {
            return QString::fromLatin1(QCryptographicHash::hash(p_Url.toUtf8(), QCryptographicHash::Md5).toHex());
        }

        QString FilePath(QString const& p_Key)
        {
            return QStringLiteral("Cache/") + p_Key + QStringLiteral(".cache");
        }

        QByteArray Read(QString const& p_Key, qint64 p_MaxBytes)
        {
            QFile l_File(FilePath(p_Key));
            if (!l_File.open(QIODevice::ReadOnly) || l_File.size() > p_MaxBytes)
                return QByteArray();
            return l_File.read(p_MaxBytes);
        }

        bool Store(QString const& p_Key, QByteArray const& p_Bytes)
        {
            // Written beside its final name and renamed, never through a link: "Cache" itself
            // swapped for one is refused.
            QString const l_Path = QDir::current().absoluteFilePath(FilePath(p_Key));
            std::unique_ptr<TransferFile> l_File =
                TransferFile::Open({ QDir::current().absoluteFilePath(QStringLiteral("Cache")), FolderOwner::Launcher },
                                   l_Path + s_PartSuffix, TransferFile::Mode::Empty);
            if (!l_File)
                return false;
            if (l_File->Write(p_Bytes.constData(), p_Bytes.size()) && l_File->Device().flush()
                && l_File->RenameTo(QFileInfo(l_Path).fileName()))
                return true;
            l_File->Remove();
            return false;
        }
    }

    QString OnPictureHost(QString p_Url)
    {
        // A local service may serve both under one address, the pictures below the site's:
        // an address already on the picture host must not be moved a second time.
        QString const l_PictureHost = Platform::PictureHost();
        if (p_Url.startsWith(l_PictureHost))
            return p_Url;
        return p_Url.replace(Platform::WebSite(), l_PictureHost, Qt::CaseSensitive);
    }
}
