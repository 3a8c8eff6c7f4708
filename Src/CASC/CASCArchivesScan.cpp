// The archives manager's local index files and the verification of every archive entry, one
// task of the global pool per archive. Sizes read from the files are bounded by
// the files' own sizes in 64-bit arithmetic.
#include "CASCArchivesManager.h"

#include "BLTEHandler.h"
#include "CASCApplication.h"
#include "CASCIndexManager.h"
#include "OwnFile.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QThreadPool>
#include <QtEndian>
#include <QtDebug>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <optional>
#include <set>

namespace Kestavorn::CASC
{
    namespace
    {
        constexpr int s_IdxRecordBytes = 18;
        constexpr quint32 s_EntryHeaderBytes = 30;
        constexpr int s_ScanCycleMs = 1000;
        /// An archive offset has 30 bits: no entry reaches beyond.
        constexpr quint64 s_ArchiveReach = 1ull << 30;

        /// The key of a blob's header, as the blob names it; empty when it names none.
        QByteArray HeaderKeyOf(char const* p_Blob, quint64 p_Size)
        {
            QByteArray const l_Blob = QByteArray::fromRawData(p_Blob, static_cast<int>(p_Size));
            QBuffer l_Buffer;
            l_Buffer.setData(l_Blob);
            l_Buffer.open(QIODevice::ReadOnly);
            QDataStream l_Stream(&l_Buffer);
            l_Stream.setByteOrder(QDataStream::LittleEndian);
            return BLTEHandler::ExtractEntryMD5(l_Stream, p_Size);
        }

        /// Reads the 30-byte entry header at p_Offset into p_Bytes, through p_Read where given;
        /// false where it does not lie whole inside the archive of p_FileSize bytes.
        bool ReadEntryHeader(QFile& p_Archive, quint64 p_FileSize, quint64 p_Offset, QByteArray& p_Bytes,
                             std::function<bool(QFileDevice&, char*, qint64)> const& p_Read = {})
        {
            if (p_Offset + s_EntryHeaderBytes > p_FileSize || !p_Archive.seek(static_cast<qint64>(p_Offset)))
                return false;
            p_Bytes.resize(static_cast<int>(s_EntryHeaderBytes));
            return p_Read ? p_Read(p_Archive, p_Bytes.data(), s_EntryHeaderBytes)
                          : p_Archive.read(p_Bytes.data(), s_EntryHeaderBytes) == s_EntryHeaderBytes;
        }

        /// Reads the blob that follows at the archive's position into p_Bytes, behind the header
        /// it holds: p_Bytes then holds the whole entry of p_EntrySize bytes.
        bool ReadEntryBlob(QFile& p_Archive, quint64 p_EntrySize, QByteArray& p_Bytes)
        {
            qint64 const l_BlobSize = static_cast<qint64>(p_EntrySize - s_EntryHeaderBytes);
            p_Bytes.resize(static_cast<int>(p_EntrySize));
            return p_Archive.read(p_Bytes.data() + s_EntryHeaderBytes, l_BlobSize) == l_BlobSize;
        }

        /// The whole storage key an entry's header names: its first 16 bytes, reversed.
        QByteArray NamedKey(QByteArray const& p_Header)
        {
            QByteArray l_Key = p_Header.left(16);
            std::reverse(l_Key.begin(), l_Key.end());
            return l_Key;
        }

        CASCFast72Key NamedFast72Key(QByteArray const& p_Header)
        {
            return CASCFast72Key(reinterpret_cast<quint8 const*>(NamedKey(p_Header).constData()));
        }

        /// The entry's size, header included, that its header names.
        quint32 NamedSize(QByteArray const& p_Header)
        {
            return qFromLittleEndian<quint32>(p_Header.constData() + 16);
        }

        /// Orders the places records name (archive << 32 | offset), alone or with their keys.
        struct ByPlace
        {
            static quint64 PlaceOf(quint64 p_Place) { return p_Place; }
            template <typename Named>
            static quint64 PlaceOf(Named const& p_Named)
            {
                return p_Named.Place;
            }
            template <typename A, typename B>
            bool operator()(A const& p_A, B const& p_B) const
            {
                return PlaceOf(p_A) < PlaceOf(p_B);
            }
        };

        /// Whether p_Header, read at p_Place, names the key of a record of p_Places (in order of
        /// their places) that names that place.
        template <typename NamedPlaces>
        bool NamesKeyOfARecordThere(NamedPlaces const& p_Places, quint64 p_Place, QByteArray const& p_Header)
        {
            CASCFast72Key const l_Key = NamedFast72Key(p_Header);
            auto const [l_From, l_To] = std::equal_range(p_Places.begin(), p_Places.end(), p_Place, ByPlace());
            return std::any_of(l_From, l_To, [&l_Key](auto const& p_Named) { return p_Named.Key == l_Key; });
        }

        /// The archives' entry headers, each archive opened once, for the judge of the index.
        class EntryHeaders
        {
        public:
            explicit EntryHeaders(std::function<QString(quint16)> p_PathOf) : m_PathOf(std::move(p_PathOf)) {}

            /// Whether the header at the record's place names its key and its size: the entry
            /// there is the record's own.
            bool AreOwn(quint16 p_Archive, quint32 p_Offset, CASCFast72Key const& p_Key, quint32 p_Size)
            {
                std::unique_ptr<QFile>& l_File = m_Files[p_Archive];
                if (!l_File)
                {
                    l_File = std::make_unique<QFile>(m_PathOf(p_Archive));
                    // A header is one small read: a buffer would read far more around it.
                    l_File->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
                }
                QByteArray l_Header;
                return l_File->isOpen() && ReadEntryHeader(*l_File, static_cast<quint64>(l_File->size()), p_Offset, l_Header)
                       && NamedFast72Key(l_Header) == p_Key && NamedSize(l_Header) == p_Size;
            }

        private:
            std::function<QString(quint16)> m_PathOf;
            std::map<quint16, std::unique_ptr<QFile>> m_Files;
        };

        /// A record as the judge of the local index weighs it, by the room its entry must fill.
        /// A candidate's key is known to the CDN indices and its size is that room. The others
        /// (a record of an unknown key whose entry is there, never checked, or one whose size is
        /// wrong) still hold their entry's room, which no candidate may overlap: the repair
        /// never writes there.
        struct Weighed
        {
            CASCFast72Key Key;
            quint16 Archive;
            quint32 Offset;
            quint32 Size;
            bool Candidate;
            bool AfterOrderBreak;
            CASCIndexEntry const* CDN; ///< null for a key the CDN indices do not know
        };

        /// p_Indices (into p_All) in the order of their keys, each key's in the order of their
        /// indices.
        std::vector<std::size_t> ByKey(std::vector<Weighed> const& p_All, std::vector<std::size_t> p_Indices)
        {
            std::sort(p_Indices.begin(), p_Indices.end(), [&p_All](std::size_t p_A, std::size_t p_B) {
                int const l_Order =
                    std::memcmp(p_All[p_A].Key.Bytes, p_All[p_B].Key.Bytes, sizeof(CASCFast72Key::Bytes));
                return l_Order < 0 || (l_Order == 0 && p_A < p_B);
            });
            return p_Indices;
        }

        /// Records (their index in the judge's list) with their places, archive and offset in one
        /// number, in the order of those places.
        using Placed = std::vector<std::pair<quint64, std::size_t>>;

        /// Every record of p_All in the order of their places.
        Placed ByLocation(std::vector<Weighed> const& p_All)
        {
            // The places are computed once and sorted beside the indices: large storages hold
            // many records.
            Placed l_Placed;
            l_Placed.reserve(p_All.size());
            for (std::size_t l_Index = 0; l_Index < p_All.size(); ++l_Index)
                l_Placed.emplace_back(quint64(p_All[l_Index].Archive) << 32 | p_All[l_Index].Offset, l_Index);
            std::sort(l_Placed.begin(), l_Placed.end());
            return l_Placed;
        }

        /// The records of unknown keys whose room meets a candidate's, in archive and offset
        /// order (p_Placed: every record of p_All in that order). No other room of theirs can
        /// keep a candidate from being consistent.
        std::vector<std::size_t> UnknownRoomsMeetingCandidates(std::vector<Weighed> const& p_All,
                                                               Placed const& p_Placed)
        {
            std::vector<std::size_t> l_Meeting;
            // Unknown rooms met so far that a later candidate may still start inside.
            std::vector<std::size_t> l_Open;
            quint64 l_CandidatesEnd = 0;
            std::optional<quint16> l_Archive;
            for (auto const& [l_Place, l_Index] : p_Placed)
            {
                Weighed const& l_Record = p_All[l_Index];
                if (l_Archive != l_Record.Archive)
                {
                    l_Archive = l_Record.Archive;
                    l_Open.clear();
                    l_CandidatesEnd = 0;
                }
                if (!l_Record.CDN && l_Record.Offset < l_CandidatesEnd)
                    l_Meeting.push_back(l_Index);
                else if (!l_Record.CDN)
                    l_Open.push_back(l_Index);
                else if (l_Record.Candidate)
                {
                    for (std::size_t const l_Unknown : l_Open)
                        if (quint64(p_All[l_Unknown].Offset) + p_All[l_Unknown].Size > l_Record.Offset)
                            l_Meeting.push_back(l_Unknown);
                    // The rest end before this candidate, hence before every later one.
                    l_Open.clear();
                    l_CandidatesEnd = std::max(l_CandidatesEnd, quint64(l_Record.Offset) + l_Record.Size);
                }
            }
            // In order still: an open room is taken before any room behind it is met.
            return l_Meeting;
        }

        /// Which records of p_All hold their room: every record of a known key, and one of an
        /// unknown key where the header at its place names its key and size. Nothing vouches
        /// for the room such a record claims, and one of junk could claim a whole archive. Only
        /// the headers of unknown keys' rooms that meet a candidate's are read; the others hold
        /// none, as they can keep no candidate from being consistent. p_Placed: every record of
        /// p_All in archive and offset order.
        std::vector<bool> HeldRooms(std::vector<Weighed> const& p_All, Placed const& p_Placed, EntryHeaders& p_Headers)
        {
            std::vector<bool> l_Held(p_All.size());
            for (std::size_t l_Index = 0; l_Index < p_All.size(); ++l_Index)
                l_Held[l_Index] = p_All[l_Index].CDN != nullptr;
            for (std::size_t const l_Index : UnknownRoomsMeetingCandidates(p_All, p_Placed))
            {
                Weighed const& l_Record = p_All[l_Index];
                l_Held[l_Index] = p_Headers.AreOwn(l_Record.Archive, l_Record.Offset, l_Record.Key, l_Record.Size);
            }
            return l_Held;
        }

        /// Which active records of p_All (p_Active) overlap another active record in its archive
        /// or, candidates, repeat another candidate's key: both records of each such pair.
        /// p_Placed: every record of p_All in archive and offset order.
        std::vector<bool> Conflicts(std::vector<Weighed> const& p_All, Placed const& p_Placed,
                                    std::vector<bool> const& p_Active)
        {
            std::vector<bool> l_Conflict(p_All.size(), false);
            auto const l_Mark = [&l_Conflict](std::size_t p_A, std::size_t p_B) {
                l_Conflict[p_A] = true;
                l_Conflict[p_B] = true;
            };
            // Regions in archive order: a record that starts before the farthest end reached in
            // its archive overlaps the record that reaches it, and every record of an
            // overlapping pair is met so.
            std::optional<std::size_t> l_Farthest;
            quint64 l_FarthestEnd = 0;
            std::vector<std::size_t> l_Candidates;
            for (auto const& [l_Place, l_Index] : p_Placed)
            {
                if (!p_Active[l_Index])
                    continue;
                if (p_All[l_Index].Candidate)
                    l_Candidates.push_back(l_Index);
                Weighed const& l_Record = p_All[l_Index];
                bool const l_SameArchive = l_Farthest && p_All[*l_Farthest].Archive == l_Record.Archive;
                if (l_SameArchive && l_Record.Offset < l_FarthestEnd)
                    l_Mark(l_Index, *l_Farthest);
                quint64 const l_End = quint64(l_Record.Offset) + l_Record.Size;
                if (!l_SameArchive || l_End > l_FarthestEnd)
                {
                    l_Farthest = l_Index;
                    l_FarthestEnd = l_End;
                }
            }
            std::vector<std::size_t> const l_Keys = ByKey(p_All, std::move(l_Candidates));
            for (std::size_t l_Index = 1; l_Index < l_Keys.size(); ++l_Index)
                if (p_All[l_Keys[l_Index - 1]].Key == p_All[l_Keys[l_Index]].Key)
                    l_Mark(l_Keys[l_Index - 1], l_Keys[l_Index]);
            return l_Conflict;
        }

        /// Two records of one key meet where they overlap in their archive or, both
        /// candidates, claim the key twice.
        bool Meet(Weighed const& p_A, Weighed const& p_B)
        {
            bool const l_Overlap = p_A.Archive == p_B.Archive && quint64(p_A.Offset) < quint64(p_B.Offset) + p_B.Size
                                   && quint64(p_B.Offset) < quint64(p_A.Offset) + p_A.Size;
            return l_Overlap || (p_A.Candidate && p_B.Candidate);
        }

        /// The records an older version of an index file left behind its records, among those
        /// of p_All that hold their room (p_Held): behind the file's first break of the key
        /// order, a record that repeats the key of a record read before it and meets it. A
        /// record behind the break that meets one of another key tells nothing of which one is
        /// right.
        std::vector<bool> StaleRecords(std::vector<Weighed> const& p_All, std::vector<bool> const& p_Held)
        {
            std::vector<bool> l_Stale(p_All.size(), false);
            // Files kept in key order, as the client keeps them, leave nothing behind.
            if (std::none_of(p_All.begin(), p_All.end(),
                             [](Weighed const& p_Record) { return p_Record.AfterOrderBreak; }))
                return l_Stale;
            std::vector<std::size_t> l_Held;
            for (std::size_t l_Index = 0; l_Index < p_All.size(); ++l_Index)
                if (p_Held[l_Index])
                    l_Held.push_back(l_Index);
            std::vector<std::size_t> const l_Keys = ByKey(p_All, std::move(l_Held));
            auto const l_MeetsEarlier = [&](std::size_t p_First, std::size_t p_Later) {
                for (std::size_t l_Earlier = p_First; l_Earlier < p_Later; ++l_Earlier)
                    if (Meet(p_All[l_Keys[l_Earlier]], p_All[l_Keys[p_Later]]))
                        return true;
                return false;
            };
            for (std::size_t l_First = 0; l_First < l_Keys.size();)
            {
                std::size_t l_End = l_First + 1;
                while (l_End < l_Keys.size() && p_All[l_Keys[l_End]].Key == p_All[l_Keys[l_First]].Key)
                    ++l_End;
                for (std::size_t l_Later = l_First + 1; l_Later < l_End; ++l_Later)
                    l_Stale[l_Keys[l_Later]] = p_All[l_Keys[l_Later]].AfterOrderBreak && l_MeetsEarlier(l_First, l_Later);
                l_First = l_End;
            }
            return l_Stale;
        }

        /// The candidates that are consistent: neither stale nor in conflict with another
        /// record that holds its room (p_Held) but stale ones. The record a stale copy meets is
        /// judged without it. p_Placed: every record of p_All in archive and offset order.
        std::vector<bool> ConsistentRecords(std::vector<Weighed> const& p_All, Placed const& p_Placed,
                                            std::vector<bool> const& p_Held)
        {
            std::vector<bool> l_Kept = StaleRecords(p_All, p_Held);
            l_Kept.flip();
            for (std::size_t l_Index = 0; l_Index < p_All.size(); ++l_Index)
                l_Kept[l_Index] = l_Kept[l_Index] && p_Held[l_Index];
            std::vector<bool> const l_Conflict = Conflicts(p_All, p_Placed, l_Kept);
            std::vector<bool> l_Consistent(p_All.size(), false);
            for (std::size_t l_Index = 0; l_Index < p_All.size(); ++l_Index)
                l_Consistent[l_Index] = l_Kept[l_Index] && p_All[l_Index].Candidate && !l_Conflict[l_Index];
            return l_Consistent;
        }

        /// Counts a call that blocks its thread, for IsBusy.
        struct ActiveCall
        {
            std::atomic<int>& Count;
            explicit ActiveCall(std::atomic<int>& p_Count) : Count(p_Count) { Count.fetch_add(1); }
            ~ActiveCall() { Count.fetch_sub(1); }
        };

        /// One archive's share of the scan; Slot keeps the results in archive order.
        struct ArchiveTask
        {
            quint16 Archive;
            std::size_t Slot;
            std::vector<CASCArchiveFileEntry>* Entries;
            quint64 Bytes;
        };

        /// The archives, largest first: a storage holds more archives than the pool has
        /// threads, and the scan ends with its last task, so the small ones fill the gaps at
        /// the end instead of one large archive running alone.
        std::vector<ArchiveTask> LargestFirst(std::map<quint16, std::vector<CASCArchiveFileEntry>>& p_Groups)
        {
            std::vector<ArchiveTask> l_Tasks;
            for (auto& [l_Archive, l_Entries] : p_Groups)
            {
                quint64 l_Bytes = 0;
                for (CASCArchiveFileEntry const& l_Entry : l_Entries)
                    l_Bytes += l_Entry.Size;
                l_Tasks.push_back({ l_Archive, l_Tasks.size(), &l_Entries, l_Bytes });
            }
            std::stable_sort(l_Tasks.begin(), l_Tasks.end(),
                             [](ArchiveTask const& p_A, ArchiveTask const& p_B) { return p_A.Bytes > p_B.Bytes; });
            return l_Tasks;
        }

        /// What the scan's pool tasks share with the thread that waits for them.
        struct ScanState
        {
            std::mutex Lock;
            std::condition_variable Ended;
            std::size_t Running = 0;
            std::vector<std::vector<CASCArchiveFileEntry>> Results;
            std::atomic<quint32> Counter{ 0 };
        };
    }

    QString CASCArchivesManager::ArchivePath(quint16 p_Archive) const
    {
        return m_Application->GetApplicationPath() + QStringLiteral("data/data/data.")
               + QStringLiteral("%1").arg(p_Archive, 3, 10, QLatin1Char('0'));
    }

    void CASCArchivesManager::SortByLocation(std::vector<CASCArchiveFileEntry>& p_Entries)
    {
        std::stable_sort(p_Entries.begin(), p_Entries.end(), [](CASCArchiveFileEntry const& p_A, CASCArchiveFileEntry const& p_B) {
            return (quint64(p_A.Archive) << 32 | p_A.Offset) < (quint64(p_B.Archive) << 32 | p_B.Offset);
        });
    }

    QString CASCArchivesManager::CountText(int p_Count, char const* p_One, char const* p_Many)
    {
        return QString::number(p_Count) + QLatin1Char(' ') + QLatin1String(p_Count == 1 ? p_One : p_Many);
    }

    QStringList CASCArchivesManager::GetIdxFiles() const
    {
        QString const l_Folder = m_Application->GetApplicationPath() + QStringLiteral("data/data/");
        QDir const l_Dir(l_Folder);
        QStringList l_Files;
        for (int l_Bucket = 0; l_Bucket < 16; ++l_Bucket)
        {
            QString const l_Pattern = QStringLiteral("%1*.idx").arg(l_Bucket, 2, 16, QLatin1Char('0')).toLower();
            QStringList const l_Names =
                l_Dir.entryList({ l_Pattern }, QDir::Files | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase);
            if (!l_Names.isEmpty())
                l_Files << l_Folder + l_Names.last();
        }
        return l_Files;
    }

    CASCArchivesManager::IdxFileRecords CASCArchivesManager::ReadIdxRecords(QString const& p_Path) const
    {
        IdxFileRecords l_Read;
        l_Read.Short = true; // until its records are read as far as its count says
        QFile l_File(p_Path);
        if (!l_File.open(QIODevice::ReadOnly))
            return l_Read;
        QByteArray const l_Bytes = l_File.readAll();
        l_File.close();
        quint64 const l_Size = static_cast<quint64>(l_Bytes.size());
        auto const* const l_Data = reinterpret_cast<quint8 const*>(l_Bytes.constData());
        if (l_Size < 8)
            return l_Read;
        quint64 const l_HeaderSize = qFromLittleEndian<quint32>(l_Data);
        quint64 const l_EntriesStart = (l_HeaderSize + 23) & ~quint64(15);
        if (8 + l_HeaderSize > l_Size || l_EntriesStart + 8 > l_Size)
        {
            qWarning().noquote() << QStringLiteral("CASCArchivesManager::ParseIdxFile() header beyond the file ") + p_Path;
            return l_Read;
        }
        quint64 const l_EntriesSize = qFromLittleEndian<quint32>(l_Data + l_EntriesStart);
        quint64 const l_Room = l_Size - (l_EntriesStart + 8);
        l_Read.Short = l_EntriesSize > l_Room;
        if (l_Read.Short)
            qWarning().noquote() << QStringLiteral("CASCArchivesManager::ParseIdxFile() entries beyond the file ") + p_Path;
        quint64 const l_Count = std::min(l_EntriesSize, l_Room) / s_IdxRecordBytes;
        l_Read.Records.reserve(static_cast<std::size_t>(l_Count));
        bool l_OrderBroken = false;
        for (quint64 l_Index = 0; l_Index < l_Count; ++l_Index)
        {
            quint8 const* const l_Record = l_Data + l_EntriesStart + 8 + l_Index * s_IdxRecordBytes;
            // The client keeps its records sorted by key, each key once; behind a record out of
            // that order may lie what an older index left: copies of records, stale locations.
            if (!l_OrderBroken && l_Index > 0 && std::memcmp(l_Record, l_Read.Records.back().Key.Bytes, sizeof(CASCFast72Key::Bytes)) <= 0)
            {
                qWarning().noquote() << QStringLiteral("CASCArchivesManager::ParseIdxFile() ") + p_Path + QStringLiteral(" record ")
                                            + QString::number(l_Index) + QStringLiteral(" breaks the key order");
                l_OrderBroken = true;
            }
            quint32 const l_High = l_Record[9];
            quint32 const l_Low = qFromBigEndian<quint32>(l_Record + 10);
            l_Read.Records.push_back({ CASCFast72Key(l_Record), static_cast<quint16>(l_High * 4 + (l_Low >> 30)), l_Low & 0x3FFFFFFFu,
                                       qFromLittleEndian<quint32>(l_Record + 14), l_OrderBroken });
        }
        return l_Read;
    }

    std::vector<CASCArchiveFileEntry> CASCArchivesManager::ParseIdxFile(QString path) const
    {
        std::vector<CASCArchiveFileEntry> l_Entries;
        CASCIndexManager const* const l_Indices = m_Application->GetIndexManager();
        for (IdxRecord const& l_Record : ReadIdxRecords(path).Records)
            if (CASCIndexEntry const* const l_CDN = l_Indices->GetEntry(l_Record.Key))
                l_Entries.push_back({ l_CDN, l_Record.Archive, l_Record.Offset, l_Record.Size });
        return l_Entries;
    }

    CASCArchivesManager::LocalIndex CASCArchivesManager::ReadLocalIndex(std::set<CASCFast72Key> const& p_Listed) const
    {
        QStringList const l_Paths = GetIdxFiles();
        CASCIndexManager const* const l_Indices = m_Application->GetIndexManager();
        LocalIndex l_Index;
        std::vector<Weighed> l_Weighed;
        std::vector<NamedPlace> l_OutOfReach;
        std::set<CASCFast72Key> l_ListedRead;
        for (QString const& l_Path : l_Paths)
        {
            IdxFileRecords const l_File = ReadIdxRecords(l_Path);
            l_Index.Doubts.ShortFiles += l_File.Short ? 1 : 0;
            for (IdxRecord const& l_Record : l_File.Records)
            {
                if (p_Listed.count(l_Record.Key) > 0)
                    l_ListedRead.insert(l_Record.Key);
                CASCIndexEntry const* const l_Known = l_Indices->GetEntry(l_Record.Key);
                // The room the record's entry must fill: the CDN's blob behind its header where
                // the key is known, which is what the repair writes there.
                quint64 const l_Room = !l_Known ? l_Record.Size : l_Known->Size > 0 ? l_Known->Size + s_EntryHeaderBytes : 0;
                bool const l_Reachable = l_Room >= s_EntryHeaderBytes && l_Record.Offset + l_Room <= s_ArchiveReach;
                bool const l_Candidate = l_Known && l_Reachable && l_Record.Size == l_Room;
                if (l_Known && !l_Candidate)
                    ++l_Index.Doubts.Records;
                if (!l_Reachable)
                    l_OutOfReach.push_back({ quint64(l_Record.Archive) << 32 | l_Record.Offset, l_Record.Key });
                else
                    l_Weighed.push_back({ l_Record.Key, l_Record.Archive, l_Record.Offset, static_cast<quint32>(l_Room),
                                          l_Candidate, l_Record.AfterOrderBreak, l_Known });
            }
        }
        EntryHeaders l_Headers([this](quint16 p_Archive) { return ArchivePath(p_Archive); });
        Placed const l_Placed = ByLocation(l_Weighed);
        l_Index.Named.reserve(l_Placed.size() + l_OutOfReach.size());
        for (auto const& [l_Place, l_Record] : l_Placed)
            l_Index.Named.push_back({ l_Place, l_Weighed[l_Record].Key });
        // The places of the records out of reach, rare, among those of the others.
        std::sort(l_OutOfReach.begin(), l_OutOfReach.end(), ByPlace());
        l_Index.Named.insert(l_Index.Named.end(), l_OutOfReach.begin(), l_OutOfReach.end());
        std::inplace_merge(l_Index.Named.begin(),
                           l_Index.Named.end() - static_cast<std::ptrdiff_t>(l_OutOfReach.size()), l_Index.Named.end(),
                           ByPlace());
        std::vector<bool> const l_Consistent =
            ConsistentRecords(l_Weighed, l_Placed, HeldRooms(l_Weighed, l_Placed, l_Headers));
        for (std::size_t l_Record = 0; l_Record < l_Weighed.size(); ++l_Record)
        {
            Weighed const& l_Weigh = l_Weighed[l_Record];
            if (l_Consistent[l_Record])
                l_Index.Entries.push_back({ l_Weigh.CDN, l_Weigh.Archive, l_Weigh.Offset, l_Weigh.Size });
            else if (l_Weigh.Candidate)
                ++l_Index.Doubts.Records;
        }
        // Whatever the reason (an index file missing or not read whole, a stray line of the
        // list), the repair cannot reach these.
        l_Index.Doubts.DroppedListed = static_cast<int>(p_Listed.size() - l_ListedRead.size());
        if (l_Index.Doubts.Any())
            qWarning().noquote() << QStringLiteral("CASCArchivesManager::ReadLocalIndex() ")
                    + CountText(l_Index.Doubts.Records, "record in doubt, ", "records in doubt, ")
                    + CountText(l_Index.Doubts.ShortFiles, "index file not read whole, ",
                                "index files not read whole, ")
                    + CountText(l_Index.Doubts.DroppedListed, "listed entry without a record",
                                "listed entries without a record");
        return l_Index;
    }

    bool CASCArchivesManager::IsBlobIntact(char const* p_Blob, quint64 p_Size, QByteArray const& p_HeaderKey, CASCFast72Key const& p_Key,
                                           BLTEWorkspace& p_Space) const
    {
        // The key of the blob's header (of the whole blob in the single-chunk form) is the
        // storage key, which both the entry's header and its index name. With the header's key
        // given, the decoding below checks the blob against it.
        QByteArray const l_Key = p_HeaderKey.isEmpty() ? HeaderKeyOf(p_Blob, p_Size) : p_HeaderKey;
        if (l_Key.size() != 16 || CASCFast72Key(reinterpret_cast<quint8 const*>(l_Key.constData())) != p_Key)
            return false;
        auto const l_Encoding = m_EncodingEntries.find(p_Key);
        if (l_Encoding == m_EncodingEntries.end())
        {
            qWarning().noquote() << QStringLiteral("CASCArchivesManager::ScanInstall() Missing MD5 for ") + p_Key.ToHexStr();
            return false;
        }
        QByteArray l_ContentKey;
        quint64 const l_MaxDecoded = qMax<quint64>(1, l_Encoding->second.Size);
        if (BLTEHandler::VerifyData(p_Blob, p_Size, reinterpret_cast<quint8 const*>(l_Key.constData()), l_ContentKey, p_Space, l_MaxDecoded)
            != BLTEHandlerExtractError::Success)
            return false;
        return std::memcmp(l_ContentKey.constData(), l_Encoding->second.ContentKey.Bytes, 16) == 0;
    }

    bool CASCArchivesManager::IsEntryIntact(QFile& p_Archive, quint64 p_FileSize, CASCArchiveFileEntry const& p_Entry, QByteArray& p_Bytes,
                                            BLTEWorkspace& p_Space) const
    {
        quint64 const l_Offset = p_Entry.Offset;
        quint64 const l_BlobSize = p_Entry.CDNEntry->Size;
        if (l_BlobSize == 0 || l_BlobSize > BLTEHandler::DefaultMaxDecodedSize || !ReadEntryHeader(p_Archive, p_FileSize, l_Offset, p_Bytes))
            return false;
        // The entry's header says its size, which the CDN index judges; the local index's size
        // is the client's own record and lists nothing by itself.
        quint64 const l_EntrySize = NamedSize(p_Bytes);
        if (l_EntrySize != l_BlobSize + s_EntryHeaderBytes || l_Offset + l_EntrySize > p_FileSize)
            return false;
        if (p_Entry.Size != l_EntrySize)
            qWarning().noquote() << QStringLiteral("CASCArchivesManager::ScanInstall() local index size ") + QString::number(p_Entry.Size)
                                        + QStringLiteral(" of ") + p_Entry.CDNEntry->Key.ToHexStr()
                                        + QStringLiteral(" differs from its header's ") + QString::number(l_EntrySize);
        if (!ReadEntryBlob(p_Archive, l_EntrySize, p_Bytes))
            return false;
        return IsBlobIntact(p_Bytes.constData() + s_EntryHeaderBytes, l_BlobSize, NamedKey(p_Bytes), p_Entry.CDNEntry->Key, p_Space);
    }

    CASCArchivesManager::PlaceVerdict& CASCArchivesManager::VerdictAt(QFile& p_Archive, quint16 p_Number,
                                                                      quint32 p_Offset)
    {
        std::map<quint32, PlaceVerdict>& l_Verdicts = m_PlaceVerdicts[p_Number];
        auto l_Found = l_Verdicts.find(p_Offset);
        if (l_Found != l_Verdicts.end())
            return l_Found->second;
        PlaceVerdict l_Verdict;
        if (!ReadEntryHeader(p_Archive, static_cast<quint64>(p_Archive.size()), p_Offset, l_Verdict.Header,
                             m_Disk.Read))
            l_Verdict.Header.clear();
        return l_Verdicts.emplace(p_Offset, std::move(l_Verdict)).first->second;
    }

    bool CASCArchivesManager::ChecksOut(QFile& p_Archive, quint32 p_Offset, PlaceVerdict& p_Verdict,
                                        BLTEWorkspace& p_Space)
    {
        if (p_Verdict.ChecksOut)
            return *p_Verdict.ChecksOut;
        p_Verdict.ChecksOut = false;
        QByteArray const& l_Header = p_Verdict.Header;
        quint64 const l_EntrySize = l_Header.isEmpty() ? 0 : NamedSize(l_Header);
        quint64 const l_BlobSize = l_EntrySize - s_EntryHeaderBytes;
        if (l_EntrySize <= s_EntryHeaderBytes || p_Offset + l_EntrySize > static_cast<quint64>(p_Archive.size())
            || l_BlobSize > BLTEHandler::DefaultMaxDecodedSize)
            return false;
        // A header damaged into another key's fails at its blob's header, before the blob is read.
        QByteArray const l_Key = NamedKey(l_Header);
        QDataStream l_Stream(&p_Archive);
        l_Stream.setByteOrder(QDataStream::LittleEndian);
        QByteArray l_Bytes = l_Header;
        if (!p_Archive.seek(static_cast<qint64>(p_Offset + s_EntryHeaderBytes))
            || BLTEHandler::ExtractEntryMD5(l_Stream, l_BlobSize) != l_Key
            || !p_Archive.seek(static_cast<qint64>(p_Offset + s_EntryHeaderBytes))
            || !ReadEntryBlob(p_Archive, l_EntrySize, l_Bytes))
            return false;
        QByteArray l_ContentKey;
        quint64 l_Trailing = 0;
        // Bytes behind the last chunk are no part of the entry: its header claims room that is
        // not its own, as one whose size field grew over the entry behind it.
        p_Verdict.ChecksOut = BLTEHandler::VerifyData(l_Bytes.constData() + s_EntryHeaderBytes, l_BlobSize,
                                                      reinterpret_cast<quint8 const*>(l_Key.constData()), l_ContentKey,
                                                      p_Space, 0, &l_Trailing)
                == BLTEHandlerExtractError::Success
            && l_Trailing == 0;
        return *p_Verdict.ChecksOut;
    }

    CASCArchivesManager::Places CASCArchivesManager::PlacesToLookAt(std::vector<NamedPlace> const& p_Named,
                                                                    std::vector<CASCArchiveFileEntry> const& p_ToRepair)
    {
        Places l_Kept;
        for (CASCArchiveFileEntry const& l_Entry : p_ToRepair)
        {
            if (l_Kept.count(l_Entry.Archive) > 0)
                continue;
            quint64 const l_Archive = quint64(l_Entry.Archive) << 32;
            l_Kept[l_Entry.Archive].assign(
                std::lower_bound(p_Named.begin(), p_Named.end(), l_Archive, ByPlace()),
                std::lower_bound(p_Named.begin(), p_Named.end(), l_Archive + (1ull << 32), ByPlace()));
        }
        return l_Kept;
    }

    bool CASCArchivesManager::MeetsEntryThatChecksOut(QFile& p_Archive, CASCArchiveFileEntry const& p_Entry,
                                                      BLTEWorkspace& p_Space)
    {
        quint64 const l_Start = p_Entry.Offset;
        quint64 const l_End = l_Start + p_Entry.Size;
        auto const l_Named = m_IndexPlaces.find(p_Entry.Archive);
        // An entry that checks out lies inside the archive: none reaches a range beyond its end.
        if (l_Start >= static_cast<quint64>(p_Archive.size()) || l_Named == m_IndexPlaces.end())
            return false;
        std::vector<NamedPlace> const& l_Places = l_Named->second;
        quint64 const l_Archive = quint64(p_Entry.Archive) << 32;
        auto const l_First = std::lower_bound(l_Places.begin(), l_Places.end(), l_Archive | l_Start, ByPlace());
        // A place that several records name comes once for each: its verdict is the same each time.
        for (auto l_Place = l_First; l_Place != l_Places.end() && l_Place->Place < (l_Archive | l_End); ++l_Place)
        {
            quint32 const l_Offset = static_cast<quint32>(l_Place->Place);
            PlaceVerdict& l_Verdict = VerdictAt(p_Archive, p_Entry.Archive, l_Offset);
            bool const l_Itself = l_Offset == l_Start && !l_Verdict.Header.isEmpty()
                && NamedFast72Key(l_Verdict.Header) == p_Entry.CDNEntry->Key;
            if (!l_Itself && ChecksOut(p_Archive, l_Offset, l_Verdict, p_Space))
                return true;
        }
        for (auto l_Place = std::make_reverse_iterator(l_First); l_Place != l_Places.rend(); ++l_Place)
        {
            quint32 const l_Offset = static_cast<quint32>(l_Place->Place);
            PlaceVerdict& l_Verdict = VerdictAt(p_Archive, p_Entry.Archive, l_Offset);
            bool const l_EndsBefore =
                !l_Verdict.Header.isEmpty() && l_Offset + quint64(NamedSize(l_Verdict.Header)) <= l_Start;
            // Entries do not overlap one another: the first one that ends before the range hides
            // those before it. A header vouches for that end only where a record names its key
            // there: bytes inside an entry may read as a small size, and a zeroed header as none.
            if (l_EndsBefore && NamesKeyOfARecordThere(l_Places, l_Place->Place, l_Verdict.Header))
                return false;
            // An entry that checks out hides those before it too, and meets the range only where
            // it reaches into it.
            if (ChecksOut(p_Archive, l_Offset, l_Verdict, p_Space))
                return !l_EndsBefore;
        }
        return false;
    }

    void CASCArchivesManager::ForgetVerdicts(quint16 p_Archive, quint64 p_From, quint64 p_To)
    {
        std::map<quint32, PlaceVerdict>& l_Verdicts = m_PlaceVerdicts[p_Archive];
        auto const l_At = [&l_Verdicts](quint64 p_Offset) {
            return l_Verdicts.lower_bound(
                static_cast<quint32>(qMin<quint64>(p_Offset, std::numeric_limits<quint32>::max())));
        };
        l_Verdicts.erase(l_At(p_From >= s_EntryHeaderBytes ? p_From - s_EntryHeaderBytes + 1 : 0), l_At(p_To));
    }

    std::vector<CASCArchiveFileEntry> CASCArchivesManager::VerifyArchive(quint16 archive, std::vector<CASCArchiveFileEntry> entries,
                                                                         std::atomic<quint32>& counter)
    {
        std::vector<CASCArchiveFileEntry> l_Damaged;
        QString const l_Path = ArchivePath(archive);
        QFile l_File(l_Path);
        // Entries are read whole into one buffer: the device's own buffer would only add a copy.
        if (!l_File.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        {
            qWarning().noquote() << QStringLiteral("CASCArchivesManager::ScanInstall() Failed to open archive : ") + l_Path;
            counter.fetch_add(static_cast<quint32>(entries.size()));
            return entries;
        }
        quint64 const l_FileSize = static_cast<quint64>(l_File.size());
        QByteArray l_Bytes;
        BLTEWorkspace l_Space;
        for (CASCArchiveFileEntry const& l_Entry : entries)
        {
            if (m_Stopped.load())
                break;
            if (!IsEntryIntact(l_File, l_FileSize, l_Entry, l_Bytes, l_Space))
                l_Damaged.push_back(l_Entry);
            counter.fetch_add(1);
        }
        return l_Damaged;
    }

    bool CASCArchivesManager::WriteList(std::vector<CASCArchiveFileEntry> const& p_Entries) const
    {
        if (m_Stopped.load() || m_ToDownloadListPath.isEmpty())
            return false;
        QByteArray l_Text;
        l_Text.reserve(static_cast<int>(p_Entries.size()) * 19);
        for (CASCArchiveFileEntry const& l_Entry : p_Entries)
            l_Text += l_Entry.CDNEntry->Key.ToHexStr().toLatin1() + '\n';
        Launcher::WriteFailure l_Failure;
        if (Launcher::WriteFileAtomically(m_ToDownloadListPath, l_Text, {}, &l_Failure))
            return true;
        qWarning().noquote() << QStringLiteral("CASCArchivesManager cannot write the list ") + m_ToDownloadListPath
                                    + QStringLiteral(": ") + l_Failure.Detail;
        return false;
    }

    void CASCArchivesManager::ScanInstall()
    {
        ActiveCall const l_Active(m_ActiveCalls);
        if (m_Stopped.load())
            return;
        qWarning().noquote() << QStringLiteral("CASCArchivesManager::ScanInstall() start");
        m_MissingFiles.clear();
        std::map<quint16, std::vector<CASCArchiveFileEntry>> l_Groups;
        quint32 l_Total = 0;
        LocalIndex const l_Index = ReadLocalIndex();
        for (CASCArchiveFileEntry const& l_Entry : l_Index.Entries)
        {
            l_Groups[l_Entry.Archive].push_back(l_Entry);
            ++l_Total;
        }

        auto const l_State = std::make_shared<ScanState>();
        l_State->Results.resize(l_Groups.size());
        l_State->Running = l_Groups.size();
        l_State->Counter.store(0);
        for (ArchiveTask& l_Task : LargestFirst(l_Groups))
        {
            QThreadPool::globalInstance()->start(
                [this, l_State, l_Slot = l_Task.Slot, l_Archive = l_Task.Archive, l_Entries = std::move(*l_Task.Entries)]() mutable {
                    std::vector<CASCArchiveFileEntry> l_Damaged = VerifyArchive(l_Archive, std::move(l_Entries), l_State->Counter);
                    std::lock_guard<std::mutex> l_Lock(l_State->Lock);
                    l_State->Results[l_Slot] = std::move(l_Damaged);
                    --l_State->Running;
                    l_State->Ended.notify_all();
                });
        }

        // Progress once per cycle; the wait ends early when the last task ends, and the last
        // cycle reports the final count. The tasks are always waited for, even once stopped.
        for (;;)
        {
            bool l_Running;
            {
                std::lock_guard<std::mutex> l_Lock(l_State->Lock);
                l_Running = l_State->Running > 0;
            }
            quint32 const l_Done = l_State->Counter.load();
            Notify(m_OnScanProgress, unsigned(l_Done), unsigned(l_Total));
            qWarning().noquote() << QString::number(l_Done) + QLatin1Char('/') + QString::number(l_Total);
            if (!l_Running)
                break;
            std::unique_lock<std::mutex> l_Lock(l_State->Lock);
            l_State->Ended.wait_for(l_Lock, std::chrono::milliseconds(s_ScanCycleMs), [&l_State] { return l_State->Running == 0; });
        }
        if (m_Stopped.load())
            return;
        for (std::vector<CASCArchiveFileEntry> const& l_Damaged : l_State->Results)
            m_MissingFiles.insert(m_MissingFiles.end(), l_Damaged.begin(), l_Damaged.end());
        m_IndexDoubts = l_Index.Doubts;
        m_IndexPlaces = PlacesToLookAt(l_Index.Named, m_MissingFiles);
        WriteList(m_MissingFiles);
        SortByLocation(m_MissingFiles);
    }
}
