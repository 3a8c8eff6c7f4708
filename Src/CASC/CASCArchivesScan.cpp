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

    std::vector<CASCArchiveFileEntry> CASCArchivesManager::ParseIdxFile(QString path) const
    {
        std::vector<CASCArchiveFileEntry> l_Entries;
        QFile l_File(path);
        if (!l_File.open(QIODevice::ReadOnly))
            return l_Entries;
        QByteArray const l_Bytes = l_File.readAll();
        l_File.close();
        quint64 const l_Size = static_cast<quint64>(l_Bytes.size());
        auto const* const l_Data = reinterpret_cast<quint8 const*>(l_Bytes.constData());
        if (l_Size < 8)
            return l_Entries;
        quint64 const l_HeaderSize = qFromLittleEndian<quint32>(l_Data);
        quint64 const l_EntriesStart = (l_HeaderSize + 23) & ~quint64(15);
        if (8 + l_HeaderSize > l_Size || l_EntriesStart + 8 > l_Size)
        {
            qWarning().noquote() << QStringLiteral("CASCArchivesManager::ParseIdxFile() header beyond the file ") + path;
            return l_Entries;
        }
        quint64 const l_EntriesSize = qFromLittleEndian<quint32>(l_Data + l_EntriesStart);
        quint64 const l_Room = l_Size - (l_EntriesStart + 8);
        if (l_EntriesSize > l_Room)
            qWarning().noquote() << QStringLiteral("CASCArchivesManager::ParseIdxFile() entries beyond the file ") + path;
        quint64 const l_Count = std::min(l_EntriesSize, l_Room) / s_IdxRecordBytes;
        CASCIndexManager const* const l_Indices = m_Application->GetIndexManager();
        l_Entries.reserve(static_cast<std::size_t>(l_Count));
        for (quint64 l_Index = 0; l_Index < l_Count; ++l_Index)
        {
            quint8 const* const l_Record = l_Data + l_EntriesStart + 8 + l_Index * s_IdxRecordBytes;
            CASCIndexEntry const* const l_CDN = l_Indices->GetEntry(CASCFast72Key(l_Record));
            if (!l_CDN)
                continue;
            quint32 const l_High = l_Record[9];
            quint32 const l_Low = qFromBigEndian<quint32>(l_Record + 10);
            CASCArchiveFileEntry l_Entry{};
            l_Entry.CDNEntry = l_CDN;
            l_Entry.Archive = static_cast<quint16>(l_High * 4 + (l_Low >> 30));
            l_Entry.Offset = l_Low & 0x3FFFFFFFu;
            l_Entry.Size = qFromLittleEndian<quint32>(l_Record + 14);
            l_Entries.push_back(l_Entry);
        }
        return l_Entries;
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
        quint64 const l_EntrySize = p_Entry.Size;
        quint64 const l_BlobSize = p_Entry.CDNEntry->Size;
        // The local index, the CDN index and (below) the entry's header agree on the size, and
        // the entry lies whole inside its archive: then header and blob are read in one go.
        if (l_EntrySize < s_EntryHeaderBytes || l_EntrySize - s_EntryHeaderBytes != l_BlobSize || l_Offset + l_EntrySize > p_FileSize
            || l_BlobSize == 0 || l_BlobSize > BLTEHandler::DefaultMaxDecodedSize || !p_Archive.seek(static_cast<qint64>(l_Offset)))
            return false;
        p_Bytes.resize(static_cast<int>(l_EntrySize));
        if (p_Archive.read(p_Bytes.data(), static_cast<qint64>(l_EntrySize)) != static_cast<qint64>(l_EntrySize)
            || qFromLittleEndian<quint32>(p_Bytes.constData() + 16) != l_EntrySize)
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
        for (QString const& l_Path : GetIdxFiles())
            for (CASCArchiveFileEntry const& l_Entry : ParseIdxFile(l_Path))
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
        WriteList(m_MissingFiles);
        SortByLocation(m_MissingFiles);
    }
}
