#pragma once

// The generated local storage of the storage index and repair benchmarks: archives of small
// entries, their ".idx" files, the CDN index, the encoding file and the list of damaged entries,
// and, for the repair, the damage to put back before each repair and the CDN archive that the
// content host serves.

#include "CascBenchEngine.h"
#include "CascContentService.h"
#include "CascFixtures.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QList>
#include <QRandomGenerator>
#include <QStringList>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <time.h>
#include <vector>

namespace Kestavorn::CascBench
{
    /// Names of what the storage holds besides its archives and index files.
    struct StorageNames
    {
        QString CdnName = CascKit::HashName(50);
        QString EncodingKey;
    };

    inline QString NamesPath(QString const& p_Root)
    {
        return p_Root + QStringLiteral("bench-names.txt");
    }

    /// Bytes to write into an archive: "archive offset hex" lines, one per stretch.
    inline QString DamagePath(QString const& p_Root)
    {
        return p_Root + QStringLiteral("bench-damage.txt");
    }

    /// The list of the damaged entries, which each repair empties.
    inline QString ListedPath(QString const& p_Root)
    {
        return p_Root + QStringLiteral("bench-listed.txt");
    }

    /// The CDN archive that holds every blob the CDN index names, where it names it.
    inline QString CdnArchivePath(QString const& p_Root)
    {
        return p_Root + QStringLiteral("bench-cdn-archive");
    }

    inline StorageNames ReadNames(QString const& p_Root)
    {
        QList<QByteArray> const l_Names = CascKit::ReadFile(NamesPath(p_Root)).split('\n');
        if (l_Names.size() != 2)
            return {};
        return { QString::fromLatin1(l_Names[0]), QString::fromLatin1(l_Names[1]) };
    }

    /// What to generate.
    struct StorageShape
    {
        int Records = 60000;
        int Loose = 20000;  ///< of the records, loose entries whose keys the CDN indices do not know
        int Archives = 8;
        int Damaged = 0;    ///< entries the CDN indices know, listed and damaged (0: the first listed, intact)
    };

    /// Writes the storage: entries of 200 to 1,800 bytes of noise, one chunk each, dealt to the
    /// archives in turn; every third one (up to p_Shape.Loose) a loose entry. With nothing
    /// damaged the list names the first entry the CDN indices know. Else that many such entries,
    /// spread over the storage, are listed and damaged, in turn: a byte of the chunk flipped; the
    /// header zeroed; a byte of the chunk flipped and the header of the entry in front of it in
    /// its archive zeroed, which stays so.
    inline bool Generate(QString const& p_Root, StorageShape const& p_Shape)
    {
        using namespace CascKit;
        auto const l_LittleEndian32 = [](quint32 p_Value) { return WithLittleEndian32(QByteArray(4, '\0'), 0, p_Value); };
        QRandomGenerator l_Random(11);
        QByteArray const l_Noise = NoiseBytes(1, 1 << 20);
        std::map<int, QByteArray> l_Archives;
        std::map<int, std::vector<QByteArray>> l_Idx; // each bucket's records
        std::vector<EncodingEntrySpec> l_Encoding;
        std::vector<IndexEntrySpec> l_Cdn;
        QByteArray l_CdnArchive;
        quint32 l_CdnOffset = 0;
        /// An entry the CDN indices know, and where the entry in front of it in its archive lies.
        struct Known
        {
            LocalEntry Entry;
            std::optional<quint32> Front;
        };
        std::vector<Known> l_Known;
        std::map<int, quint32> l_Last; // the offset of each archive's last entry
        QByteArray l_Listed;
        int l_LooseLeft = p_Shape.Loose;
        for (int l_Entry = 0; l_Entry < p_Shape.Records; ++l_Entry)
        {
            int const l_Size = 200 + static_cast<int>(l_Random.bounded(1600));
            QByteArray l_Data =
                l_Noise.mid(static_cast<int>(l_Random.bounded(quint32(l_Noise.size() - l_Size))), l_Size);
            qToLittleEndian<quint32>(static_cast<quint32>(l_Entry), l_Data.data()); // every content its own
            LocalEntry l_Local;
            l_Local.Blob = BuildBlte({ { 'N', l_Data } }, true);
            l_Local.Archive = l_Entry % p_Shape.Archives;
            QByteArray& l_Bytes = l_Archives[l_Local.Archive];
            l_Local.Offset = static_cast<quint32>(l_Bytes.size());
            std::optional<quint32> const l_Front =
                l_Last.count(l_Local.Archive) > 0 ? std::optional<quint32>(l_Last[l_Local.Archive]) : std::nullopt;
            l_Last[l_Local.Archive] = l_Local.Offset;
            QByteArray l_ReversedKey = l_Local.Blob.Key;
            std::reverse(l_ReversedKey.begin(), l_ReversedKey.end());
            l_Bytes += l_ReversedKey + l_LittleEndian32(l_Local.Size()) + QByteArray(10, '\0') + l_Local.Blob.Bytes;
            QByteArray const l_Record = WithIdxLocation(
                l_Local.Blob.Key.left(9) + QByteArray(5, '\0') + l_LittleEndian32(l_Local.Size()), 0, l_Local.Archive,
                l_Local.Offset);
            l_Idx[static_cast<quint8>(l_Local.Blob.Key.at(0)) & 0x0F].push_back(l_Record);
            bool const l_Loose = l_Entry % 3 == 2 && l_LooseLeft > 0;
            l_LooseLeft -= l_Loose ? 1 : 0;
            if (l_Loose)
                continue;
            l_Encoding.push_back({ Md5(l_Local.Blob.Decoded), l_Local.Blob.Key, static_cast<quint32>(l_Data.size()) });
            l_Cdn.push_back({ l_Local.Blob.Key, static_cast<quint32>(l_Local.Blob.Bytes.size()), l_CdnOffset });
            l_CdnOffset += static_cast<quint32>(l_Local.Blob.Bytes.size());
            if (p_Shape.Damaged > 0)
                l_CdnArchive += l_Local.Blob.Bytes;
            l_Known.push_back({ std::move(l_Local), l_Front });
        }
        QByteArray l_Damage;
        auto const l_Note = [&l_Damage](int p_Archive, quint32 p_At, QByteArray const& p_Bytes) {
            l_Damage += QByteArray::number(p_Archive) + ' ' + QByteArray::number(p_At) + ' ' + p_Bytes.toHex() + '\n';
        };
        int const l_Step = p_Shape.Damaged > 0 ? qMax(1, int(l_Known.size()) / p_Shape.Damaged) : 0;
        for (int l_Damaged = 0; l_Damaged < p_Shape.Damaged && l_Damaged * l_Step + l_Step / 2 < int(l_Known.size());
             ++l_Damaged)
        {
            Known const& l_Picked = l_Known[std::size_t(l_Damaged * l_Step + l_Step / 2)];
            LocalEntry const& l_Entry = l_Picked.Entry;
            l_Listed += l_Entry.Blob.Key.left(9).toHex() + '\n';
            if (l_Damaged % 3 == 1)
                l_Note(l_Entry.Archive, l_Entry.Offset, QByteArray(LocalEntry::HeaderSize, '\0'));
            else
                l_Note(l_Entry.Archive, l_Entry.Offset + l_Entry.Size() - 1, FlipByte(l_Entry.Blob.Bytes.right(1), 0));
            if (l_Damaged % 3 == 2 && l_Picked.Front)
                l_Note(l_Entry.Archive, *l_Picked.Front, QByteArray(LocalEntry::HeaderSize, '\0'));
        }
        if (l_Listed.isEmpty() && !l_Known.empty())
            l_Listed = l_Known.front().Entry.Blob.Key.left(9).toHex() + '\n';
        bool l_Written = true;
        for (auto const& [l_Archive, l_Bytes] : l_Archives)
            l_Written = l_Written
                && WriteFile(p_Root + QStringLiteral("data/data/") + LocalStorage::ArchiveName(l_Archive), l_Bytes);
        for (auto& [l_Bucket, l_Records] : l_Idx)
        {
            // Sorted by key, as the game client keeps them.
            std::sort(l_Records.begin(), l_Records.end());
            QByteArray l_File = l_LittleEndian32(16) + l_LittleEndian32(0) + QByteArray(24, '\0') + QByteArray(8, '\0');
            for (QByteArray const& l_Record : l_Records)
                l_File += l_Record;
            l_Written = l_Written
                && WriteFile(p_Root
                                 + QStringLiteral("data/data/%1%2.idx")
                                       .arg(l_Bucket, 2, 16, QLatin1Char('0'))
                                       .arg(1, 8, 16, QLatin1Char('0')),
                             WithRecordsCounted(l_File));
        }
        StorageNames l_Names;
        EncodingFile const l_File = BuildEncodingFile(3, l_Encoding);
        l_Names.EncodingKey = l_File.Key;
        return l_Written
            && WriteFile(p_Root + QStringLiteral("data/indices/") + l_Names.CdnName + QStringLiteral(".index"),
                         IndexFile(l_Cdn))
            && WriteFile(p_Root + QStringLiteral("data/kestavorn/") + l_File.Key, l_File.Blob.Bytes)
            && WriteFile(p_Root + QStringLiteral("ToDownloadCASC.db"), l_Listed)
            && (p_Shape.Damaged == 0
                || (WriteFile(DamagePath(p_Root), l_Damage) && WriteFile(ListedPath(p_Root), l_Listed)
                    && WriteFile(CdnArchivePath(p_Root), l_CdnArchive)))
            && WriteFile(NamesPath(p_Root), (l_Names.CdnName + QLatin1Char('\n') + l_Names.EncodingKey).toLatin1());
    }

    /// Writes the damage of DamagePath into the archives and lists the damaged entries again;
    /// false when something cannot be written.
    inline bool PutDamageBack(QString const& p_Root)
    {
        if (!CascKit::WriteFile(p_Root + QStringLiteral("ToDownloadCASC.db"), CascKit::ReadFile(ListedPath(p_Root))))
            return false;
        for (QByteArray const& l_Line : CascKit::ReadFile(DamagePath(p_Root)).split('\n'))
        {
            QList<QByteArray> const l_Fields = l_Line.split(' ');
            if (l_Fields.size() != 3)
                continue;
            QFile l_Archive(p_Root + QStringLiteral("data/data/")
                            + CascKit::LocalStorage::ArchiveName(l_Fields[0].toInt()));
            QByteArray const l_Bytes = QByteArray::fromHex(l_Fields[2]);
            if (!l_Archive.open(QIODevice::ReadWrite) || !l_Archive.seek(l_Fields[1].toLongLong())
                || l_Archive.write(l_Bytes) != l_Bytes.size())
                return false;
        }
        return true;
    }

    /// The processor time of the calling thread, in milliseconds.
    inline double ThreadMs()
    {
        timespec l_Time{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &l_Time);
        return double(l_Time.tv_sec) * 1e3 + double(l_Time.tv_nsec) / 1e6;
    }

    /// The command line of a storage benchmark program: --generate DIR writes a storage of the
    /// shape the other options give, --dir DIR names one to time.
    class StorageCommandLine
    {
    public:
        /// p_Timed: what --dir times; p_Damaged: the default of --damaged, none where the program
        /// damages nothing.
        StorageCommandLine(QCoreApplication const& p_App, QString const& p_Timed, std::optional<int> p_Damaged)
            : m_Damaged(p_Damaged.has_value())
        {
            m_Parser.addOption(
                { QStringLiteral("generate"), QStringLiteral("write the storage into DIR"), QStringLiteral("DIR") });
            m_Parser.addOption({ QStringLiteral("dir"), p_Timed, QStringLiteral("DIR") });
            m_Parser.addOption({ QStringLiteral("records"), QStringLiteral("records of the index"), QStringLiteral("N"),
                                 QStringLiteral("60000") });
            m_Parser.addOption({ QStringLiteral("loose"), QStringLiteral("of them, loose entries"), QStringLiteral("N"),
                                 QStringLiteral("20000") });
            m_Parser.addOption(
                { QStringLiteral("archives"), QStringLiteral("archives"), QStringLiteral("N"), QStringLiteral("8") });
            if (p_Damaged)
                m_Parser.addOption({ QStringLiteral("damaged"), QStringLiteral("damaged entries"), QStringLiteral("N"),
                                     QString::number(*p_Damaged) });
            m_Parser.process(p_App);
        }

        bool IsGenerate() const { return m_Parser.isSet(QStringLiteral("generate")); }

        /// Writes the storage into the folder --generate names, which must be empty or missing;
        /// its root (ending with "/"), or empty, told on stderr, when it cannot.
        QString Generate() const
        {
            QString const l_Root = QDir(m_Parser.value(QStringLiteral("generate"))).absolutePath() + QLatin1Char('/');
            if (QDir(l_Root).exists() && !QDir(l_Root).isEmpty())
            {
                std::fprintf(stderr, "%s is not empty\n", qPrintable(l_Root));
                return {};
            }
            StorageShape l_Shape;
            l_Shape.Records = m_Parser.value(QStringLiteral("records")).toInt();
            l_Shape.Loose = m_Parser.value(QStringLiteral("loose")).toInt();
            l_Shape.Archives = qMax(1, m_Parser.value(QStringLiteral("archives")).toInt());
            l_Shape.Damaged = m_Damaged ? qMax(1, m_Parser.value(QStringLiteral("damaged")).toInt()) : 0;
            if (CascBench::Generate(l_Root, l_Shape))
                return l_Root;
            std::fprintf(stderr, "cannot write the storage into %s\n", qPrintable(l_Root));
            return {};
        }

        /// The folder --dir names, ending with "/".
        QString Dir() const
        {
            return QDir(m_Parser.value(QStringLiteral("dir"))).absolutePath() + QLatin1Char('/');
        }

    private:
        QCommandLineParser m_Parser;
        bool m_Damaged;
    };

    /// The engine started on the generated storage at p_Root; null, told on stderr, where there
    /// is none or it does not start.
    inline std::unique_ptr<Engine> StartOn(QString const& p_Root)
    {
        StorageNames const l_Names = ReadNames(p_Root);
        if (l_Names.EncodingKey.isEmpty())
        {
            std::fprintf(stderr, "no generated storage in %s\n", qPrintable(p_Root));
            return nullptr;
        }
        auto l_Engine = std::make_unique<Engine>(p_Root, l_Names.CdnName, l_Names.EncodingKey);
        return l_Engine->Start() ? std::move(l_Engine) : nullptr;
    }
}
