#include "PictureCache.h"

#include "Platform.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace Kestavorn::Launcher::Helper
{
    namespace PictureCache
    {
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
            if (!QDir().mkpath(QStringLiteral("Cache")))
                return false;
            QSaveFile l_File(FilePath(p_Key));
            if (!l_File.open(QIODevice::WriteOnly))
                return false;
            if (l_File.write(p_Bytes) != p_Bytes.size())
            {
                l_File.cancelWriting();
                return false;
            }
            return l_File.commit();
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
