#pragma once

// A whole build of the content service for the tests: the CDN side served by a local host
// (lists, configurations, the encoding file, one CDN archive with its index) and the game
// client's local storage written into an install folder, damaged as a test asks.

#include "CASCTypes.h"
#include "CascFixtures.h"
#include "FakeHttpServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace Kestavorn::CascKit
{
    inline QString const CdnPath = QStringLiteral("tpr/wow");

    /// Archives 0, 1, 256 and 300: numbers above 255 go through the scan and the repair.
    inline std::vector<int> const StandardLayout{ 0, 0, 0, 0, 1, 1, 1, 256, 256, 300, 300, 300 };

    /// The path of a hash-named file of the content host.
    inline QString PathOf(QString const& p_Folder, QString const& p_Hash)
    {
        return QLatin1Char('/') + CdnPath + QLatin1Char('/') + p_Folder + QLatin1Char('/') + CASC::HashFolderForm(p_Hash);
    }

    inline bool WriteFile(QString const& p_Path, QByteArray const& p_Bytes)
    {
        QDir().mkpath(QFileInfo(p_Path).absolutePath());
        QFile l_File(p_Path);
        return l_File.open(QIODevice::WriteOnly) && l_File.write(p_Bytes) == p_Bytes.size();
    }

    inline QByteArray ReadFile(QString const& p_Path)
    {
        QFile l_File(p_Path);
        return l_File.open(QIODevice::ReadOnly) ? l_File.readAll() : QByteArray();
    }

    /// The damage a test does to the local storage.
    struct Damage
    {
        std::vector<std::pair<int, int>> Flips;     ///< entry, byte offset from its header
        std::vector<std::pair<int, int>> Truncated; ///< entry, bytes kept
        std::vector<int> RemovedArchives;
        std::vector<std::pair<int, quint32>> Moved; ///< entry, new offset in its archive (index only)
        std::vector<std::pair<int, quint32>> HeaderSizes{}; ///< entry, size its header names instead
    };

    /// One build: what the content host serves and what the install holds.
    struct ContentBuild
    {
        LocalStorage Intact;
        LocalStorage Local; ///< as damaged
        EncodingFile Encoding;
        QString CdnName = HashName(50);
        QString CdnConfig = HashName(51);
        QString BuildConfig = HashName(52);
        QByteArray CdnArchive;
        std::vector<IndexEntrySpec> CdnIndex;

        explicit ContentBuild(Damage const& p_Damage = {}, std::function<LocalStorage(LocalStorage)> const& p_Shape = {})
        {
            Intact = BuildLocalStorage(7, StandardLayout);
            if (p_Shape)
                Intact = p_Shape(Intact);
            Encoding = BuildEncodingFile(8, Intact.Encoding());
            for (LocalEntry const& l_Entry : Intact.Entries)
            {
                if (l_Entry.Loose)
                    continue;
                CdnArchive += NoiseBytes(static_cast<quint32>(CdnArchive.size()), 7); // no blob starts at 0
                CdnIndex.push_back({ l_Entry.Blob.Key, static_cast<quint32>(l_Entry.Blob.Bytes.size()),
                                     static_cast<quint32>(CdnArchive.size()) });
                CdnArchive += l_Entry.Blob.Bytes;
            }
            Local = Damaged(p_Damage);
        }

        /// The lists, configurations, encoding file and CDN archive, on p_Server (started).
        void Serve(TestKit::FakeHttpServer& p_Server) const
        {
            QString const l_Host = QStringLiteral("127.0.0.1:") + QString::number(p_Server.Port());
            p_Server.SetFile(QStringLiteral("/wow/cdns"), CdnsList({ { QStringLiteral("eu"), CdnPath, { l_Host } } }));
            p_Server.SetFile(QStringLiteral("/wow/versions"),
                             VersionsList({ { QStringLiteral("eu"), BuildConfig, CdnConfig, 1, QStringLiteral("6.2.4") } }));
            p_Server.SetFile(PathOf(QStringLiteral("config"), CdnConfig), ConfigText({ { QStringLiteral("archives"), CdnName } }));
            p_Server.SetFile(PathOf(QStringLiteral("config"), BuildConfig),
                             ConfigText({ { QStringLiteral("encoding"), HashName(3) + QLatin1Char(' ') + Encoding.Key } }));
            p_Server.SetFile(PathOf(QStringLiteral("data"), Encoding.Key), Encoding.Blob.Bytes);
            p_Server.SetFile(PathOf(QStringLiteral("data"), CdnName), CdnArchive);
        }

        /// The CDN index and the damaged local storage below p_Root (ending with "/"), without
        /// the archives p_Damage removes.
        void WriteInstall(QString const& p_Root, Damage const& p_Damage = {}) const
        {
            WriteFile(p_Root + QStringLiteral("data/indices/") + CdnName + QStringLiteral(".index"), IndexFile(CdnIndex));
            for (auto const& [l_Number, l_Bytes] : Local.Archives)
                if (std::find(p_Damage.RemovedArchives.begin(), p_Damage.RemovedArchives.end(), l_Number) == p_Damage.RemovedArchives.end())
                    WriteFile(ArchivePath(p_Root, l_Number), l_Bytes);
            for (auto const& [l_Name, l_Bytes] : Local.IdxFiles)
                WriteFile(p_Root + QStringLiteral("data/data/") + l_Name, l_Bytes);
        }

        static QString ArchivePath(QString const& p_Root, int p_Archive)
        {
            return p_Root + QStringLiteral("data/data/") + LocalStorage::ArchiveName(p_Archive);
        }

        /// Every archive below p_Root is byte for byte p_Storage's.
        static bool ArchivesAre(QString const& p_Root, LocalStorage const& p_Storage)
        {
            for (auto const& [l_Number, l_Bytes] : p_Storage.Archives)
                if (ReadFile(ArchivePath(p_Root, l_Number)) != l_Bytes)
                    return false;
            return true;
        }

    private:
        LocalStorage Damaged(Damage const& p_Damage) const
        {
            LocalStorage l_Local = Intact;
            for (auto const& [l_Entry, l_Offset] : p_Damage.Flips)
                l_Local = WithEntryByteFlipped(l_Local, l_Entry, l_Offset);
            for (auto const& [l_Entry, l_Size] : p_Damage.HeaderSizes)
            {
                LocalEntry const& l_Named = l_Local.Entries[static_cast<std::size_t>(l_Entry)];
                QByteArray& l_Archive = l_Local.Archives[l_Named.Archive];
                l_Archive = WithLittleEndian32(l_Archive, static_cast<int>(l_Named.Offset) + 16, l_Size);
            }
            for (auto const& [l_Entry, l_Keep] : p_Damage.Truncated)
                l_Local = WithEntryTruncated(l_Local, l_Entry, l_Keep);
            for (auto const& [l_Entry, l_Offset] : p_Damage.Moved)
            {
                LocalEntry& l_Moved = l_Local.Entries[static_cast<std::size_t>(l_Entry)];
                QByteArray& l_Idx = l_Local.IdxFiles[l_Moved.IdxName];
                l_Idx = WithIdxLocation(l_Idx, l_Moved.IdxRecord, l_Moved.Archive, l_Offset);
                l_Moved.Offset = l_Offset;
            }
            return l_Local;
        }
    };
}
