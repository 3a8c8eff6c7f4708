// The archives manager's local index files and the verification of every archive entry, one
// task of the global pool per archive. Sizes read from the files are bounded by
// the files' own sizes in 64-bit arithmetic.
#include "CASCArchivesManager.h"

#include "BLTEHandler.h"
#include "CASCApplication.h"
#include "CASCIndexManager.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QThreadPool>
#include <QtEndian>
#include <QtDebug>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <optional>

namespace Kestavorn::CASC
{
    namespace
    {
        constexpr int s_IdxRecordBytes = 18;
        constexpr quint32 s_EntryHeaderBytes = 30;
        constexpr int s_ScanCycleMs = 1000;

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

        /// Where a record sits among the records of all index files.
        struct RecordRef
        {
            std::size_t File;
            std::size_t Record;
        };

        /// For each file, the first of its records whose region overlaps another record's in
        /// the same archive, or whose key another file holds too; the file's record count when
        /// none does. Both records of a conflict count: which one is stale cannot be told.
        template <typename Record>
        std::vector<std::size_t> FirstConflicts(std::vector<std::vector<Record> const*> const& p_Files)
        {
            std::vector<std::size_t> l_First;
            std::vector<RecordRef> l_Refs;
            for (std::size_t l_File = 0; l_File < p_Files.size(); ++l_File)
            {
                l_First.push_back(p_Files[l_File]->size());
                for (std::size_t l_Record = 0; l_Record < p_Files[l_File]->size(); ++l_Record)
                    l_Refs.push_back({ l_File, l_Record });
            }
            auto const l_At = [&p_Files](RecordRef const& p_Ref) -> Record const& { return (*p_Files[p_Ref.File])[p_Ref.Record]; };
            auto const l_Mark = [&l_First](RecordRef const& p_Ref) { l_First[p_Ref.File] = std::min(l_First[p_Ref.File], p_Ref.Record); };

            // Regions in archive order: a record that starts before the farthest end reached in
            // its archive overlaps the record that reaches it.
            std::sort(l_Refs.begin(), l_Refs.end(), [&l_At](RecordRef const& p_A, RecordRef const& p_B) {
                return std::make_pair(l_At(p_A).Archive, l_At(p_A).Offset) < std::make_pair(l_At(p_B).Archive, l_At(p_B).Offset);
            });
            std::optional<RecordRef> l_Farthest;
            quint64 l_FarthestEnd = 0;
            for (RecordRef const& l_Ref : l_Refs)
            {
                Record const& l_Record = l_At(l_Ref);
                if (l_Record.Size == 0)
                    continue;
                if (l_Farthest && l_At(*l_Farthest).Archive == l_Record.Archive && l_Record.Offset < l_FarthestEnd)
                {
                    l_Mark(l_Ref);
                    l_Mark(*l_Farthest);
                }
                quint64 const l_End = quint64(l_Record.Offset) + l_Record.Size;
                if (!l_Farthest || l_At(*l_Farthest).Archive != l_Record.Archive || l_End > l_FarthestEnd)
                {
                    l_Farthest = l_Ref;
                    l_FarthestEnd = l_End;
                }
            }

            // Within a file the key order is checked already: equal neighbours come from two files.
            auto const l_KeyBefore = [&l_At](RecordRef const& p_A, RecordRef const& p_B) {
                return std::memcmp(l_At(p_A).Key.Bytes, l_At(p_B).Key.Bytes, sizeof(CASCFast72Key::Bytes)) < 0;
            };
            std::sort(l_Refs.begin(), l_Refs.end(), l_KeyBefore);
            for (std::size_t l_Index = 1; l_Index < l_Refs.size(); ++l_Index)
                if (l_At(l_Refs[l_Index - 1]).Key == l_At(l_Refs[l_Index]).Key)
                {
                    l_Mark(l_Refs[l_Index - 1]);
                    l_Mark(l_Refs[l_Index]);
                }
            return l_First;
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
        if (l_EntriesSize > l_Room)
            qWarning().noquote() << QStringLiteral("CASCArchivesManager::ParseIdxFile() entries beyond the file ") + p_Path;
        quint64 const l_Count = std::min(l_EntriesSize, l_Room) / s_IdxRecordBytes;
        l_Read.Records.reserve(static_cast<std::size_t>(l_Count));
        for (quint64 l_Index = 0; l_Index < l_Count; ++l_Index)
        {
            quint8 const* const l_Record = l_Data + l_EntriesStart + 8 + l_Index * s_IdxRecordBytes;
            // The client keeps its records sorted by key, each key once; what follows a record
            // out of that order is what an older index left behind, whose locations are stale.
            if (l_Index > 0 && std::memcmp(l_Record, l_Read.Records.back().Key.Bytes, sizeof(CASCFast72Key::Bytes)) <= 0)
            {
                qWarning().noquote() << QStringLiteral("CASCArchivesManager::ParseIdxFile() ") + p_Path + QStringLiteral(" record ")
                                            + QString::number(l_Index)
                                            + QStringLiteral(" breaks the key order: the records from there are not trusted");
                l_Read.Cut = true;
                break;
            }
            quint32 const l_High = l_Record[9];
            quint32 const l_Low = qFromBigEndian<quint32>(l_Record + 10);
            l_Read.Records.push_back({ CASCFast72Key(l_Record), static_cast<quint16>(l_High * 4 + (l_Low >> 30)), l_Low & 0x3FFFFFFFu,
                                       qFromLittleEndian<quint32>(l_Record + 14) });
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

    CASCArchivesManager::LocalIndex CASCArchivesManager::ReadLocalIndex() const
    {
        QStringList const l_Paths = GetIdxFiles();
        std::vector<IdxFileRecords> l_Files;
        for (QString const& l_Path : l_Paths)
            l_Files.push_back(ReadIdxRecords(l_Path));
        std::vector<std::vector<IdxRecord> const*> l_Records;
        for (IdxFileRecords const& l_File : l_Files)
            l_Records.push_back(&l_File.Records);
        std::vector<std::size_t> const l_Conflicts = FirstConflicts(l_Records);

        LocalIndex l_Index;
        CASCIndexManager const* const l_Indices = m_Application->GetIndexManager();
        for (std::size_t l_File = 0; l_File < l_Files.size(); ++l_File)
        {
            std::vector<IdxRecord>& l_Kept = l_Files[l_File].Records;
            if (l_Conflicts[l_File] < l_Kept.size())
            {
                qWarning().noquote() << QStringLiteral("CASCArchivesManager::ReadLocalIndex() ") + l_Paths[int(l_File)]
                                            + QStringLiteral(" record ") + QString::number(l_Conflicts[l_File])
                                            + QStringLiteral(" overlaps another entry or repeats a key of another index file: "
                                                             "the records from there are not trusted");
                l_Kept.resize(l_Conflicts[l_File]);
                l_Files[l_File].Cut = true;
            }
            l_Index.UntrustedFiles += l_Files[l_File].Cut ? 1 : 0;
            for (IdxRecord const& l_Record : l_Kept)
                if (CASCIndexEntry const* const l_CDN = l_Indices->GetEntry(l_Record.Key))
                    l_Index.Entries.push_back({ l_CDN, l_Record.Archive, l_Record.Offset, l_Record.Size });
        }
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
        if (l_Offset + s_EntryHeaderBytes > p_FileSize || l_BlobSize == 0 || l_BlobSize > BLTEHandler::DefaultMaxDecodedSize
            || !p_Archive.seek(static_cast<qint64>(l_Offset)))
            return false;
        p_Bytes.resize(static_cast<int>(s_EntryHeaderBytes));
        if (p_Archive.read(p_Bytes.data(), s_EntryHeaderBytes) != s_EntryHeaderBytes)
            return false;
        // The entry's header says its size, which the CDN index judges; the local index's size
        // is the client's own record and lists nothing by itself.
        quint64 const l_EntrySize = qFromLittleEndian<quint32>(p_Bytes.constData() + 16);
        if (l_EntrySize != l_BlobSize + s_EntryHeaderBytes || l_Offset + l_EntrySize > p_FileSize)
            return false;
        if (p_Entry.Size != l_EntrySize)
            qWarning().noquote() << QStringLiteral("CASCArchivesManager::ScanInstall() local index size ") + QString::number(p_Entry.Size)
                                        + QStringLiteral(" of ") + p_Entry.CDNEntry->Key.ToHexStr()
                                        + QStringLiteral(" differs from its header's ") + QString::number(l_EntrySize);
        p_Bytes.resize(static_cast<int>(l_EntrySize));
        if (p_Archive.read(p_Bytes.data() + s_EntryHeaderBytes, static_cast<qint64>(l_BlobSize)) != static_cast<qint64>(l_BlobSize))
            return false;
        QByteArray l_HeaderKey = p_Bytes.left(16);
        std::reverse(l_HeaderKey.begin(), l_HeaderKey.end());
        return IsBlobIntact(p_Bytes.constData() + s_EntryHeaderBytes, l_BlobSize, l_HeaderKey, p_Entry.CDNEntry->Key, p_Space);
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

    bool CASCArchivesManager::CanBeRepaired(CASCArchiveFileEntry const& p_Entry)
    {
        quint64 const l_BlobSize = p_Entry.CDNEntry ? p_Entry.CDNEntry->Size : 0;
        if (l_BlobSize > 0 && p_Entry.Size == l_BlobSize + s_EntryHeaderBytes)
            return true;
        qWarning().noquote() << QStringLiteral("CASCArchivesManager damaged entry ")
                                    + (p_Entry.CDNEntry ? p_Entry.CDNEntry->Key.ToHexStr() : QString())
                                    + QStringLiteral(" cannot be repaired: local index size ") + QString::number(p_Entry.Size)
                                    + QStringLiteral(", CDN size ") + QString::number(l_BlobSize);
        return false;
    }

    void CASCArchivesManager::KeepRepairable(std::vector<CASCArchiveFileEntry>& p_Entries, int p_UntrustedFiles)
    {
        auto const l_Unrepairable = std::stable_partition(p_Entries.begin(), p_Entries.end(), &CanBeRepaired);
        m_Unrepairable = static_cast<int>(p_Entries.end() - l_Unrepairable);
        p_Entries.erase(l_Unrepairable, p_Entries.end());
        m_UntrustedIdxFiles = p_UntrustedFiles;
    }

    bool CASCArchivesManager::WriteList(std::vector<CASCArchiveFileEntry> const& p_Entries) const
    {
        if (m_Stopped.load() || m_ToDownloadListPath.isEmpty())
            return false;
        QByteArray l_Text;
        l_Text.reserve(static_cast<int>(p_Entries.size()) * 19);
        for (CASCArchiveFileEntry const& l_Entry : p_Entries)
            l_Text += l_Entry.CDNEntry->Key.ToHexStr().toLatin1() + '\n';
        QSaveFile l_File(m_ToDownloadListPath);
        if (!l_File.open(QIODevice::WriteOnly) || l_File.write(l_Text) != l_Text.size() || !l_File.commit())
        {
            qWarning().noquote() << QStringLiteral("CASCArchivesManager cannot write the list ") + m_ToDownloadListPath;
            return false;
        }
        return true;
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
        KeepRepairable(m_MissingFiles, l_Index.UntrustedFiles);
        WriteList(m_MissingFiles);
        SortByLocation(m_MissingFiles);
    }
}
