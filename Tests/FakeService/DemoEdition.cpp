/*
 * Builds demo editions in memory and hands every file to a FakeHttpServer by path. DemoFiles and
 * ClassicDemoFiles list each file's path, flags, language, streamed mark and bytes. Manifest turns
 * such a list into the build manifest, and ServeEdition serves the version files, the manifest and
 * every file's content under one edition key. The manifest names each file's place as "files/"
 * plus the lowercase MD5 of its bytes, so a file's content must not change between Manifest and
 * its SetFile call. ServeDemoWoDEdition writes the listening port into "cdns.info", so it runs
 * only once the server has started.
 */
#include "DemoEdition.h"

#include "FakeHttpServer.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <vector>

namespace Kestavorn::TestKit
{
    namespace
    {
        // The edition key of the Warlords of Draenor demo: it gives both the update-host folder
        // "/update/wow_wod/" and the content-host folder "/wow_wod/".
        QString const s_Key = QStringLiteral("wow_wod");
        // One build id for every edition. The version files carry it and the manifest's path
        // "builds/demo-1/info.json" is made from it, so both always agree.
        QString const s_Build = QStringLiteral("demo-1");

        // One file of an edition. Flags go into the manifest unchanged, and this code reads only
        // their bit 64. An empty Locale leaves the entry without "locale", and Streamed moves the
        // entry to "streamed_content".
        struct DemoFile
        {
            QString Path;
            int Flags;
            QString Locale;
            bool Streamed;
            QByteArray Content;
        };

        /// Some kilobytes of text that differ from file to file.
        QByteArray Filler(QString const& p_Name, int p_Size)
        {
            QByteArray l_Bytes;
            // Appends whole numbered lines until the size is reached, then cuts the last one;
            // p_Size 0 gives an empty array. The name inside each line keeps the files' bytes, and
            // so their MD5 places, apart.
            for (int l_Line = 0; l_Bytes.size() < p_Size; ++l_Line)
                l_Bytes += QStringLiteral("Kestavorn demo file %1, line %2\n").arg(p_Name).arg(l_Line).toUtf8();
            return l_Bytes.left(p_Size);
        }

        /// Megabytes of filler, made fast: one block repeated.
        QByteArray LargeFiller(QString const& p_Name, int p_Size)
        {
            int const l_Block = 64 * 1024;
            // Repeats one 64 KiB block p_Size / 65536 + 1 times and cuts the result to p_Size. For
            // 48 MiB that is 769 blocks cut to 768; the +1 covers a size that is no multiple of
            // the block.
            return Filler(p_Name, l_Block).repeated(p_Size / l_Block + 1).left(p_Size);
        }

        QByteArray const s_GameProgram = "#!/bin/sh\n"
                                         "# Game program of the Kestavorn demo edition: stays up for two\n"
                                         "# minutes, or until killed, so that the launcher sees a game running.\n"
                                         "i=0\n"
                                         "while [ \"$i\" -lt 120 ]; do\n"
                                         "    sleep 1\n"
                                         "    i=$((i + 1))\n"
                                         "done\n";

        QByteArray const s_LoginTemplate =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<!-- Login screen of the Kestavorn demo edition: the launcher fills in the account. -->\n"
            "<LoginScreen account=\"{kestavorn_autolog_login}\" password=\"{kestavorn_autolog_password}\">\n"
            "    <Account>{kestavorn_autolog_login}</Account>\n"
            "    <Password>{kestavorn_autolog_password}</Password>\n"
            "</LoginScreen>\n";

        // Built anew at each call, the 48 MiB file included. No two files here hold equal bytes,
        // so no two entries share an MD5 place.
        std::vector<DemoFile> DemoFiles()
        {
            return {
                { QStringLiteral("World of Warcraft.app/Contents/MacOS/World of Warcraft"), 2 | 4, QString(), false,
                  s_GameProgram },
                { QStringLiteral("Interface/GlueXML/AccountLogin.xml.origin"), 0, QString(), false, s_LoginTemplate },
                { QStringLiteral("Data/common.dat"), 1, QString(), false, Filler(QStringLiteral("common"), 48 * 1024) },
                { QStringLiteral("Data/checked-in-full.dat"), 32, QString(), false,
                  Filler(QStringLiteral("checked-in-full"), 16 * 1024) },
                { QStringLiteral("Data/from-update-host.dat"), 64, QString(), false,
                  Filler(QStringLiteral("from-update-host"), 8 * 1024) },
                { QStringLiteral("Data/exists-only.dat"), 128, QString(), false,
                  Filler(QStringLiteral("exists-only"), 4 * 1024) },
                { QStringLiteral("Data/enUS/locale.dat"), 0, QStringLiteral("enUS"), false,
                  Filler(QStringLiteral("enUS"), 12 * 1024) },
                { QStringLiteral("Data/frFR/locale.dat"), 0, QStringLiteral("frFR"), false,
                  Filler(QStringLiteral("frFR"), 12 * 1024) },
                { QStringLiteral("Data/streamed-1.dat"), 0, QString(), true, Filler(QStringLiteral("streamed-1"), 64 * 1024) },
                { QStringLiteral("Data/streamed-large.dat"), 0, QString(), true,
                  LargeFiller(QStringLiteral("streamed-large"), 48 * 1024 * 1024) },
                { QStringLiteral("Data/frFR/streamed.dat"), 0, QStringLiteral("frFR"), true,
                  Filler(QStringLiteral("frFR-streamed"), 32 * 1024) },
            };
        }

        QString Md5Of(QByteArray const& p_Content)
        {
            // Uppercase hex, as the manifest's "md5" field carries it; LocationOf lowercases the
            // same digest for the file's place.
            return QString::fromLatin1(QCryptographicHash::hash(p_Content, QCryptographicHash::Md5).toHex().toUpper());
        }

        /// A content host's place of the file: its MD5, as content servers name files.
        QString LocationOf(DemoFile const& p_File)
        {
            return QStringLiteral("files/") + Md5Of(p_File.Content).toLower();
        }

        QJsonObject EntryOf(DemoFile const& p_File)
        {
            QJsonObject l_Entry{ { QStringLiteral("location"), LocationOf(p_File) },
                                 { QStringLiteral("path"), p_File.Path },
                                 { QStringLiteral("md5"), Md5Of(p_File.Content) },
                                 { QStringLiteral("flags"), p_File.Flags } };
            if (!p_File.Locale.isEmpty())
                l_Entry.insert(QStringLiteral("locale"), p_File.Locale);
            return l_Entry;
        }

        QByteArray Manifest(std::vector<DemoFile> const& p_Files)
        {
            QJsonArray l_Base;
            QJsonArray l_Streamed;
            for (DemoFile const& l_File : p_Files)
                (l_File.Streamed ? l_Streamed : l_Base).append(EntryOf(l_File));

            QJsonArray const l_Locales{
                QJsonObject{ { QStringLiteral("tag"), QStringLiteral("enUS") }, { QStringLiteral("name"), QStringLiteral("English") } },
                QJsonObject{ { QStringLiteral("tag"), QStringLiteral("frFR") }, { QStringLiteral("name"), QStringLiteral("Français") } },
            };
            // "build_id" repeats s_Build, the value that the version files carry and that the
            // manifest's own path holds.
            QJsonObject const l_Manifest{ { QStringLiteral("build_id"), s_Build },
                                          { QStringLiteral("build_str"), QStringLiteral("6.2.4 (demo)") },
                                          { QStringLiteral("build_number"), 1 },
                                          { QStringLiteral("available_locales"), l_Locales },
                                          { QStringLiteral("content"), QJsonObject{ { QStringLiteral("base_mac"), l_Base } } },
                                          { QStringLiteral("streamed_content"), l_Streamed } };
            return QJsonDocument(l_Manifest).toJson();
        }

        /// The version file, the manifest and the content of one edition, the content host's
        /// files paced at p_ContentBytesPerSecond (-1: full speed).
        void ServeEdition(FakeHttpServer& p_Server, QString const& p_Key, std::vector<DemoFile> const& p_Files,
                          qint64 p_ContentBytesPerSecond = -1)
        {
            // The edition's update-host folder, e.g. "/update/wow_wod/" for the key "wow_wod".
            QString const l_Update = DemoUpdatePrefix + p_Key + QLatin1Char('/');
            QByteArray const l_Version = QJsonDocument(QJsonObject{ { QStringLiteral("build"), s_Build } }).toJson();
            // version.json and version_dev.json get identical bytes, so both name the same build.
            p_Server.SetFile(l_Update + QStringLiteral("version.json"), l_Version);
            p_Server.SetFile(l_Update + QStringLiteral("version_dev.json"), l_Version);
            p_Server.SetFile(l_Update + QStringLiteral("builds/") + s_Build + QStringLiteral("/info.json"),
                             Manifest(p_Files));
            for (DemoFile const& l_File : p_Files)
            {
                // A file whose flags hold bit 64 is placed in the update-host folder, e.g.
                // "/update/wow_wod/files/<md5>". Every other file goes to "/<key>/files/<md5>".
                bool const l_OnUpdateHost = l_File.Flags & 64;
                QString const l_Path = (l_OnUpdateHost ? l_Update : QLatin1Char('/') + p_Key + QLatin1Char('/'))
                                       + LocationOf(l_File);
                p_Server.SetFile(l_Path, l_File.Content);
                // Only content-host files are paced, and only when the pace is positive. A pace of
                // -1 or 0 serves them at full speed, as it does every update-host file.
                if (!l_OnUpdateHost && p_ContentBytesPerSecond > 0)
                    p_Server.SetFault(l_Path, Fault::Throttle(p_ContentBytesPerSecond));
            }
        }

        /// The smaller client of the other editions: the game program, the login screen's
        /// templates and a file per language.
        std::vector<DemoFile> ClassicDemoFiles()
        {
            // Smaller than DemoFiles, with 4 KiB per language. Every classic edition gets this
            // same list; the different key folders keep their files apart.
            return {
                { QStringLiteral("Wow.exe"), 2 | 4, QString(), false, s_GameProgram },
                { QStringLiteral("Interface/GlueXMl/AccountLogin.xml.origin"), 0, QString(), false, s_LoginTemplate },
                { QStringLiteral("Interface/GlueXMl/AccountLogin.lua.origin"), 0, QString(), false,
                  "-- Login screen script of the Kestavorn demo editions.\n" },
                { QStringLiteral("Data/enUS/locale.dat"), 0, QStringLiteral("enUS"), false,
                  Filler(QStringLiteral("enUS"), 4 * 1024) },
                { QStringLiteral("Data/frFR/locale.dat"), 0, QStringLiteral("frFR"), false,
                  Filler(QStringLiteral("frFR"), 4 * 1024) },
            };
        }
    }

    void ServeDemoWoDEdition(FakeHttpServer& p_Server, quint16 p_Port, QStringList const& p_ModuleNames,
                             qint64 p_ContentBytesPerSecond)
    {
        ServeEdition(p_Server, s_Key, DemoFiles(), p_ContentBytesPerSecond);
        p_Server.SetFile(DemoUpdatePrefix + QStringLiteral("cdns.info"), QStringLiteral("127.0.0.1:%1").arg(p_Port).toUtf8());
        // Each module name gets its own short text at "/update/bnet/<name>". The name is written
        // into the bytes, so no two modules have the same content.
        for (QString const& l_Name : p_ModuleNames)
            p_Server.SetFile(DemoUpdatePrefix + QStringLiteral("bnet/") + l_Name,
                             QStringLiteral("Kestavorn demo authentication module %1\n").arg(l_Name).toUtf8());
    }

    void ServeDemoClassicEditions(FakeHttpServer& p_Server)
    {
        // ServeEdition is called without a pace, so the content of all five keys is served at full
        // speed.
        for (QString const& l_Key : { QStringLiteral("wow_wtlk"), QStringLiteral("wow_cata"), QStringLiteral("wow_mop"),
                                      QStringLiteral("wow_legion"), QStringLiteral("wow_bc") })
        {
            ServeEdition(p_Server, l_Key, ClassicDemoFiles());
            // Only "wow_legion" sets the variable "portal"; the other four set "realmlist". Every
            // edition points at 127.0.0.1.
            QByteArray const l_Variable = l_Key == QLatin1String("wow_legion") ? "portal" : "realmlist";
            p_Server.SetFile(DemoUpdatePrefix + l_Key + QStringLiteral("/realmlist.info"),
                             "SET " + l_Variable + " \"127.0.0.1\"\n");
        }
    }
}
