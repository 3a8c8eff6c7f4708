#pragma once

#include "ApplicationManifest.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

// Manifest entries for files a test writes itself.
namespace Kestavorn::TestKit
{
    /// The MD5 of p_Content as a manifest gives it: 32 upper-case hexadecimal digits.
    inline QString ManifestMd5(QByteArray const& p_Content)
    {
        return QString::fromLatin1(QCryptographicHash::hash(p_Content, QCryptographicHash::Md5).toHex().toUpper());
    }

    /// The entry of a file at p_Path holding p_Content, fetched from "files/" + p_Path.
    inline Launcher::ApplicationManifestFileEntry ManifestEntryOf(QString const& p_Path, QByteArray const& p_Content,
                                                                  quint32 p_Flags = 0)
    {
        Launcher::ApplicationManifestFileEntry l_Entry;
        l_Entry.path = p_Path;
        l_Entry.location = QStringLiteral("files/") + p_Path;
        l_Entry.md5 = ManifestMd5(p_Content);
        l_Entry.flags = p_Flags;
        return l_Entry;
    }
}
