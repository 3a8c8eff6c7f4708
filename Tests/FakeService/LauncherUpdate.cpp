/*
 * Serves a launcher update from a folder on disk. ServeFiles puts each regular file's bytes at
 * "/update/launcher/files/<relative path>" and returns the manifest entries. ServeLauncherUpdate
 * wraps that list into one info document served under two names. Files and list are read once, at
 * the call.
 */
#include "LauncherUpdate.h"

#include "DemoEdition.h"
#include "FakeHttpServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace Kestavorn::TestKit
{
    namespace
    {
        QString const s_Launcher = DemoUpdatePrefix + QStringLiteral("launcher/");

        QJsonArray ServeFiles(FakeHttpServer& p_Server, QString const& p_Folder)
        {
            QJsonArray l_Entries;
            // An empty folder name gives an empty list without reading the disk.
            if (p_Folder.isEmpty())
                return l_Entries;
            QDir const l_Root(p_Folder);
            QDirIterator l_It(p_Folder, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
            while (l_It.hasNext())
            {
                QString const l_Path = l_Root.relativeFilePath(l_It.next());
                QFile l_File(l_It.filePath());
                // A file that cannot be read is neither served nor listed.
                if (!l_File.open(QIODevice::ReadOnly))
                    continue;
                QByteArray const l_Content = l_File.readAll();
                // Unlike the demo editions, the place is the relative path, not the MD5.
                QString const l_Location = QStringLiteral("files/") + l_Path;
                p_Server.SetFile(s_Launcher + l_Location, l_Content);
                l_Entries.append(QJsonObject{
                    { QStringLiteral("location"), l_Location },
                    { QStringLiteral("path"), l_Path },
                    { QStringLiteral("md5"),
                      QString::fromLatin1(QCryptographicHash::hash(l_Content, QCryptographicHash::Md5).toHex().toUpper()) },
                    { QStringLiteral("flags"), l_It.fileInfo().isExecutable() ? 2 : 0 } });
            }
            return l_Entries;
        }
    }

    void ServeLauncherUpdate(FakeHttpServer& p_Server, QString const& p_LauncherFolder)
    {
        QJsonArray const l_Files = ServeFiles(p_Server, p_LauncherFolder);
        // The same list for both platform keys, and the same bytes for both info files.
        QJsonObject const l_Content{ { QStringLiteral("base_mac"), l_Files }, { QStringLiteral("base_mac_sierra"), l_Files } };
        QByteArray const l_Info = QJsonDocument(QJsonObject{ { QStringLiteral("build_id"), QStringLiteral("launcher-demo") },
                                                             { QStringLiteral("content"), l_Content } })
                                      .toJson();
        p_Server.SetFile(s_Launcher + QStringLiteral("info_second.json"), l_Info);
        p_Server.SetFile(s_Launcher + QStringLiteral("info_dev.json"), l_Info);
    }
}
