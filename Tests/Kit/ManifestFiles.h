#pragma once

#include "ApplicationManifest.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

// Manifest entries for files a test writes itself, and manifests of many files.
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

    /// The path of the p_Index-th file of ManifestOfManyFiles, every one of one length.
    inline QString ManyFilesPath(int p_Index)
    {
        return QStringLiteral("Data/%1.dat").arg(p_Index, 6, 10, QLatin1Char('0'));
    }

    /// The largest build manifest of base files (ManyFilesPath, fetched from "files/" + the
    /// path) within p_MaxBytes, laid out as QJsonDocument indents it, as the test kit's update
    /// host serves manifests: some 210 bytes a file. Written as text, so that a manifest of
    /// hundreds of thousands of files takes a moment.
    inline QByteArray ManifestOfManyFiles(qint64 p_MaxBytes)
    {
        QByteArray l_Json = "{\n    \"build_str\": \"1.2.3\",\n    \"content\": {\n        \"base_mac\": [\n";
        QByteArray const l_End = "\n        ]\n    }\n}\n";
        l_Json.reserve(static_cast<int>(p_MaxBytes));
        for (int l_Index = 0;; ++l_Index)
        {
            int const l_Before = l_Json.size();
            QByteArray const l_Path = ManyFilesPath(l_Index).toUtf8();
            l_Json += l_Index > 0 ? ",\n            {\n" : "            {\n";
            l_Json += "                \"flags\": 0,\n";
            l_Json += "                \"location\": \"files/" + l_Path + "\",\n";
            l_Json += "                \"md5\": \"" + ManifestMd5(l_Path).toLatin1() + "\",\n";
            l_Json += "                \"path\": \"" + l_Path + "\"\n            }";
            if (l_Json.size() + l_End.size() > p_MaxBytes)
            {
                l_Json.truncate(l_Before);
                l_Json += l_End;
                return l_Json;
            }
        }
    }
}
