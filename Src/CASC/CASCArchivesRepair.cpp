// The archives manager's repair of damaged entries: the list of damaged entries,
// one ranged download per entry, and the checked write of the entry into its archive. An entry
// is written only from a blob that its keys verify, and leaves the list only once it reads back
// intact; every write is checked, and the repair ends in one outcome.
#include "CASCArchivesManager.h"

#include "BLTEHandler.h"
#include "CASCApplication.h"
#include "CASCIndexManager.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QStringList>
#include <QtEndian>
#include <QtDebug>

#include <algorithm>
#include <cctype>
#include <set>

namespace Kestavorn::CASC
{
    namespace
    {
        // Each entry's header in the archive takes this many bytes ahead of its blob, so a
        // downloaded blob must be exactly this much shorter than the entry's size in the local
        // index.
        constexpr quint32 s_EntryHeaderBytes = 30;
        constexpr int s_ZeroBlockBytes = 8192;
        constexpr qint64 s_ListSaveEveryMs = 60000;
        constexpr quint64 s_CheckedGrowthAbove = 1ull << 30;

        // A listed key is 18 hex digits, which QByteArray::fromHex turns into the 9 bytes that
        // CASCFast72Key is built from; any other length or any non-hex character rejects the line.
        bool IsKeyLine(QByteArray const& p_Line)
        {
            if (p_Line.size() != 18)
                return false;
            for (char const l_Char : p_Line)
                if (!std::isxdigit(static_cast<unsigned char>(l_Char)))
                    return false;
            return true;
        }

        /// The kind a report of several causes takes: a local one first (the player can act on
        /// it), then data that the host got wrong, then the network.
        Errors::Type GraverCause(Errors::Type p_A, Errors::Type p_B)
        {
            // NoCDN and any kind not named rank 0, below Network. On a tie the first argument
            // wins, so for example GraverCause(Network, CorruptedData) gives CorruptedData, and
            // GraverCause(Network, Network) keeps p_A.
            auto const l_Rank = [](Errors::Type p_Type) {
                switch (p_Type)
                {
                case Errors::FileSystem:
                    return 3;
                case Errors::CorruptedData:
                    return 2;
                case Errors::Network:
                    return 1;
                case Errors::NoCDN:
                    break;
                }
                return 0;
            };
            return l_Rank(p_A) >= l_Rank(p_B) ? p_A : p_B;
        }

        // Counts the calls in flight on m_ActiveCalls for as long as the object lives, so the
        // count drops on every return path, early ones included.
        struct ActiveCall
        {
            std::atomic<int>& Count;
            explicit ActiveCall(std::atomic<int>& p_Count) : Count(p_Count) { Count.fetch_add(1); }
            ~ActiveCall() { Count.fetch_sub(1); }
        };
    }

    void CASCArchivesManager::LoadMissingFilesList()
    {
        ActiveCall const l_Active(m_ActiveCalls);
        // The call is counted as active before this check, so a stop that comes after it still
        // sees this call in m_ActiveCalls until it returns.
        if (m_Stopped.load())
            return;
        // A set drops keys listed twice. A list file that is missing or cannot be opened leaves it
        // empty, and the function then clears the previous state and returns.
        std::set<CASCFast72Key> l_Keys;
        QFile l_List(m_ToDownloadListPath);
        if (l_List.open(QIODevice::ReadOnly))
        {
            for (QByteArray const& l_Line : l_List.readAll().split('\n'))
            {
                QByteArray const l_Text = l_Line.trimmed();
                if (!IsKeyLine(l_Text))
                {
                    // Blank lines are passed over quietly; any other bad line is logged with at
                    // most its first 40 characters.
                    if (!l_Text.isEmpty())
                        qWarning().noquote() << QStringLiteral("CASCArchivesManager::LoadMissingFilesList() skipped line ")
                                                    + QString::fromLatin1(l_Text.left(40));
                    continue;
                }
                QByteArray const l_Key = QByteArray::fromHex(l_Text);
                l_Keys.insert(CASCFast72Key(reinterpret_cast<quint8 const*>(l_Key.constData())));
            }
            l_List.close();
        }
        m_MissingFiles.clear();
        // With nothing listed the local index is not read, and the pass has nothing to tell.
        m_IndexDoubts = IndexDoubts();
        m_IndexPlaces.clear();
        if (l_Keys.empty())
            return;
        LocalIndex const l_Index = ReadLocalIndex(l_Keys);
        // Only entries of the local index whose key was listed are kept; a listed key that matches
        // no entry adds nothing here.
        for (CASCArchiveFileEntry const& l_Entry : l_Index.Entries)
            if (l_Keys.count(l_Entry.CDNEntry->Key) > 0)
                m_MissingFiles.push_back(l_Entry);
        m_IndexDoubts = l_Index.Doubts;
        // PlacesToLookAt sees the entries in index order, and the entries are sorted by location
        // only after it.
        m_IndexPlaces = PlacesToLookAt(l_Index.Named, m_MissingFiles);
        SortByLocation(m_MissingFiles);
    }

    void CASCArchivesManager::FixInstall()
    {
        if (m_Stopped.load())
            return;
        // An entry without a CDN record adds nothing to the byte total.
        m_TotalBytes = 0;
        for (CASCArchiveFileEntry const& l_Entry : m_MissingFiles)
            m_TotalBytes += l_Entry.CDNEntry ? l_Entry.CDNEntry->Size : 0;
        m_DownloadedBytes = 0;
        m_LastSpeedBytes = 0;
        m_BytesPerSecond = 0;
        // m_CurrentFileIndex counts from 1, so entry i of m_MissingFiles is handled while the
        // index is i + 1, and size() + 1 means every entry is done.
        m_CurrentFileIndex = 1;
        m_ProgressCount = static_cast<int>(m_MissingFiles.size());
        m_Failed.clear();
        // GraverCause only ever raises this, so with no skip the cause stays Network.
        m_FailedCause = Errors::Network; // the least grave cause: any skip's own decides
        m_PlaceVerdicts.clear();
        m_SpeedClock.start();
        m_ListSaveClock.start();
        Notify(m_OnSizeProgress, 1, m_ProgressCount, 0, quint64(0), m_TotalBytes, quint64(0));
        FixInstall_DownloadNextFile();
    }

    void CASCArchivesManager::SaveRepairList()
    {
        // Not repaired yet: those that failed, the current entry and those after it.
        std::vector<CASCArchiveFileEntry> l_Left = m_Failed;
        // qMax keeps the 1-based index from going below 1. For example, an index of 3 gives l_From
        // 2 and saves the third entry onward. At size() + 1 nothing past the failed entries is
        // added.
        std::size_t const l_From = static_cast<std::size_t>(qMax(1, m_CurrentFileIndex) - 1);
        if (l_From < m_MissingFiles.size())
            l_Left.insert(l_Left.end(), m_MissingFiles.begin() + static_cast<std::ptrdiff_t>(l_From), m_MissingFiles.end());
        WriteList(l_Left);
        // Restarting the clock puts the next periodic save a full interval after this one.
        m_ListSaveClock.restart();
    }

    void CASCArchivesManager::StopRepair(Errors::Type p_Type, QString const& p_Message)
    {
        SaveRepairList();
        // The stop is the repair's one report: what it leaves undone besides is told with it.
        QStringList const l_Undone = TakeUndone(0);
        Report(p_Type, l_Undone.isEmpty() ? p_Message : p_Message + QStringLiteral("; ") + l_Undone.join(QStringLiteral("; ")));
    }

    // Builds one phrase for each nonzero count: the failed entries first, then the three kinds of
    // index doubt. Every doubt count is then reset, so a second call gives only the failed phrase.
    QStringList CASCArchivesManager::TakeUndone(int p_Failed)
    {
        QStringList l_Undone;
        if (p_Failed > 0)
            l_Undone << CountText(p_Failed, "damaged entry could not be repaired", "damaged entries could not be repaired");
        if (m_IndexDoubts.Records > 0)
            l_Undone << CountText(m_IndexDoubts.Records, "entry of the local index is in doubt and was left out",
                                  "entries of the local index are in doubt and were left out");
        if (m_IndexDoubts.ShortFiles > 0)
            l_Undone << CountText(m_IndexDoubts.ShortFiles, "local index file could not be read whole",
                                  "local index files could not be read whole");
        if (m_IndexDoubts.DroppedListed > 0)
            l_Undone << CountText(m_IndexDoubts.DroppedListed, "listed damaged entry was not found in the local index and was dropped",
                                  "listed damaged entries were not found in the local index and were dropped");
        m_IndexDoubts = IndexDoubts();
        return l_Undone;
    }

    void CASCArchivesManager::SkipCurrentEntry(QString const& p_Why, Errors::Type p_Cause)
    {
        // Must be called while the index still points at an entry, since it reads entry
        // m_CurrentFileIndex - 1 before moving on.
        CASCArchiveFileEntry const& l_Entry = m_MissingFiles[static_cast<std::size_t>(m_CurrentFileIndex - 1)];
        qWarning().noquote() << QStringLiteral("CASCArchivesManager::FixInstall() skipped entry ")
                                    + (l_Entry.CDNEntry ? l_Entry.CDNEntry->Key.ToHexStr() : QString()) + QStringLiteral(": ") + p_Why;
        // Kept in m_Failed, the entry is written into the next list and counted as not repaired.
        m_Failed.push_back(l_Entry);
        m_FailedCause = GraverCause(m_FailedCause, p_Cause);
        m_CurrentFileIndex += 1;
    }

    // Unlike SkipCurrentEntry, the entry does not go into m_Failed, so neither SaveRepairList nor
    // EndRepair lists it again. It also leaves m_FailedCause unchanged.
    void CASCArchivesManager::LeaveCurrentEntryInDoubt(QString const& p_Why)
    {
        CASCArchiveFileEntry const& l_Entry = m_MissingFiles[static_cast<std::size_t>(m_CurrentFileIndex - 1)];
        qWarning().noquote() << QStringLiteral("CASCArchivesManager::FixInstall() left out entry ") + l_Entry.CDNEntry->Key.ToHexStr()
                                    + QStringLiteral(": ") + p_Why;
        // Told with the records the local index leaves in doubt and, like them, not listed for
        // the next pass.
        ++m_IndexDoubts.Records;
        m_CurrentFileIndex += 1;
    }

    void CASCArchivesManager::EndRepair()
    {
        // The final notification reports every entry at 100 percent, whether or not it was
        // repaired.
        int const l_Count = static_cast<int>(m_MissingFiles.size());
        Notify(m_OnDownloadDone, l_Count, l_Count, 100, m_DownloadedBytes, m_TotalBytes, quint64(0));
        // The list keeps only the entries that failed.
        WriteList(m_Failed);
        m_MissingFiles.clear();
        // What the scan left out is told here, once, with what the repair could not do.
        // The local index's faults are the install folder's.
        Errors::Type const l_Cause = m_IndexDoubts.Any() ? GraverCause(m_FailedCause, Errors::FileSystem) : m_FailedCause;
        // When nothing failed and nothing is in doubt, no phrase is built and only the completion
        // is notified.
        QStringList const l_Faults = TakeUndone(static_cast<int>(m_Failed.size()));
        if (l_Faults.isEmpty())
        {
            Notify(m_OnFixComplete);
            return;
        }
        Report(l_Cause, QStringLiteral("CASCArchivesManager::FixInstall() ") + l_Faults.join(QStringLiteral("; ")));
    }

    void CASCArchivesManager::FixInstall_DownloadNextFile()
    {
        // Entries that are skipped before any download are handled in this loop rather than by
        // recursion. A started download ends the call, and its callback resumes the chain.
        while (!m_Stopped.load())
        {
            if (m_CurrentFileIndex == static_cast<int>(m_MissingFiles.size()) + 1)
            {
                EndRepair();
                return;
            }
            // An invalid clock (FixInstall not run) never triggers the periodic save.
            if (m_ListSaveClock.isValid() && m_ListSaveClock.elapsed() >= s_ListSaveEveryMs)
                SaveRepairList();
            CASCArchiveFileEntry const l_Entry = m_MissingFiles[static_cast<std::size_t>(m_CurrentFileIndex - 1)];
            CASCIndexEntry const* const l_CDN = l_Entry.CDNEntry;
            // The local index gave the entry the room of the host's blob and its header.
            quint64 const l_Size = l_CDN->Size;
            CASCIndexArchive const* const l_Archive = m_Application->GetIndexManager()->GetIndex(l_CDN->Archive);
            if (!l_Archive)
            {
                SkipCurrentEntry(QStringLiteral("no CDN archive ") + QString::number(l_CDN->Archive), Errors::CorruptedData);
                continue;
            }
            // With no host the repair pauses without a Report of its own here: the list is saved
            // and the chain ends.
            CDNsEntry const* const l_Host = m_Application->HostForSelectedRegionOrReport();
            if (!l_Host)
            {
                SaveRepairList();
                return;
            }
            std::optional<QString> const l_Url =
                m_Application->ContentUrl(*l_Host, l_CDN->IsPatch ? QStringLiteral("patch") : QStringLiteral("data"), l_Archive->Hash);
            if (!l_Url)
            {
                SkipCurrentEntry(QStringLiteral("refused URL for archive ") + l_Archive->Hash, Errors::CorruptedData);
                continue;
            }
            quint64 const l_Start = l_CDN->Offset;
            // The range end is inclusive. For example, an Offset of 1000 and a Size of 500 request
            // bytes 1000 to 1499.
            qint64 const l_End = static_cast<qint64>(l_Start + l_Size - 1);
            QString const l_Staging = m_Application->GetApplicationPath() + QStringLiteral("data/kestavorn/temp.download");
            // The callback runs once the download ends. Refused skips only this entry and goes on,
            // while network and disk failures stop the whole repair and save the list.
            StartDownload(*l_Url, l_Staging, l_Start, l_End, [this](DownloadEnd p_End, QString p_Message) {
                switch (p_End)
                {
                case DownloadEnd::Done:
                    WriteRepairedEntry();
                    return;
                case DownloadEnd::Refused:
                    SkipCurrentEntry(p_Message, Errors::CorruptedData);
                    FixInstall_DownloadNextFile();
                    return;
                case DownloadEnd::NetworkFailed:
                    StopRepair(Errors::Network, p_Message);
                    return;
                case DownloadEnd::DiskFailed:
                    StopRepair(Errors::FileSystem, p_Message);
                    return;
                }
            });
            return;
        }
    }

    void CASCArchivesManager::WriteRepairedEntry()
    {
        // A stop that came during the download leaves the staged file unwritten, and the chain
        // ends here.
        if (m_Stopped.load())
            return;
        CASCArchiveFileEntry const l_Entry = m_MissingFiles[static_cast<std::size_t>(m_CurrentFileIndex - 1)];
        QString const l_Staging = m_Application->GetApplicationPath() + QStringLiteral("data/kestavorn/temp.download");
        QFile l_Download(l_Staging);
        QFile l_Archive(ArchivePath(l_Entry.Archive));
        if (!l_Download.open(QIODevice::ReadOnly) || !l_Archive.open(QIODevice::ReadWrite))
        {
            // Progress is reported at 100 percent for the current entry before the stop, so the
            // progress shown ends on that entry.
            Notify(m_OnDownloadDone, m_CurrentFileIndex, m_ProgressCount, 100, m_DownloadedBytes, m_TotalBytes, quint64(0));
            StopRepair(Errors::FileSystem, QStringLiteral("Failed to open archive or download file"));
            return;
        }
        BLTEWorkspace l_Space;
        // Whatever the local index says, room that an entry which checks out takes is not this
        // entry's: nothing is written there.
        if (MeetsEntryThatChecksOut(l_Archive, l_Entry, l_Space))
        {
            LeaveCurrentEntryInDoubt(QStringLiteral("an entry that checks out lies where it would be written"));
            FixInstall_DownloadNextFile();
            return;
        }
        QByteArray const l_Blob = l_Download.readAll();
        l_Download.close();
        // An entry of size 1030, for example, needs a 1000-byte blob, and the blob must also
        // verify against the entry's key. Only then is anything written.
        if (static_cast<quint64>(l_Blob.size()) + s_EntryHeaderBytes != l_Entry.Size
            || !IsBlobIntact(l_Blob.constData(), static_cast<quint64>(l_Blob.size()), QByteArray(), l_Entry.CDNEntry->Key, l_Space))
        {
            SkipCurrentEntry(QStringLiteral("the downloaded blob is not the entry's"), Errors::CorruptedData);
            FixInstall_DownloadNextFile();
            return;
        }
        quint64 const l_EntryEnd = quint64(l_Entry.Offset) + l_Entry.Size;
        // The archive's length before growth is kept for ForgetVerdicts below.
        quint64 const l_Length = static_cast<quint64>(l_Archive.size());
        // Growing to the entry's end first means the seek and write below never reach past the
        // file.
        Growth const l_Growth = ExpandLocalArchive(&l_Archive, l_EntryEnd);
        if (l_Growth != Growth::Grown)
        {
            Notify(m_OnDownloadDone, m_CurrentFileIndex, m_ProgressCount, 100, m_DownloadedBytes, m_TotalBytes, quint64(0));
            StopRepair(Errors::FileSystem, l_Growth == Growth::Refused
                                               ? QStringLiteral("No enought free space on disk")
                                               : QStringLiteral("Failed to expand the archive to the desired capacity"));
            return;
        }
        QBuffer l_Buffer;
        l_Buffer.setData(l_Blob);
        l_Buffer.open(QIODevice::ReadOnly);
        QDataStream l_Stream(&l_Buffer);
        l_Stream.setByteOrder(QDataStream::LittleEndian);
        // The header is the extracted hash with its bytes reversed, followed by 14 zero bytes,
        // with the entry size written little-endian at byte 16. A 16-byte hash with the 14 zeros
        // makes the s_EntryHeaderBytes of the header.
        QByteArray l_Header = BLTEHandler::ExtractEntryMD5(l_Stream, static_cast<quint64>(l_Blob.size()));
        std::reverse(l_Header.begin(), l_Header.end());
        l_Header += QByteArray(14, '\0');
        qToLittleEndian<quint32>(l_Entry.Size, l_Header.data() + 16);
        // Each step runs only if the one before it succeeded, so a failed seek writes nothing and
        // a failed header write skips the blob.
        bool const l_Written = l_Archive.seek(l_Entry.Offset) && m_Disk.Write(l_Archive, l_Header.constData(), l_Header.size())
                               && m_Disk.Write(l_Archive, l_Blob.constData(), l_Blob.size()) && l_Archive.flush();
        if (!l_Written)
        {
            l_Archive.close();
            StopRepair(Errors::FileSystem, QStringLiteral("Failed to write the repaired entry into ") + l_Archive.fileName());
            return;
        }
        // Earlier verdicts about the rewritten bytes, and about any zeros added past the old
        // length, no longer hold. Starting at the lesser of the offset and the old length covers
        // both.
        ForgetVerdicts(l_Entry.Archive, qMin<quint64>(l_Entry.Offset, l_Length), l_EntryEnd);
        // Read back with the scan's checks: only an entry that passes them leaves the list.
        QByteArray l_ReadBack;
        bool const l_Intact = IsEntryIntact(l_Archive, static_cast<quint64>(l_Archive.size()), l_Entry, l_ReadBack, l_Space);
        l_Archive.close();
        if (!l_Intact)
        {
            // The blob was verified before the write, so a bad read-back is blamed on the disk.
            SkipCurrentEntry(QStringLiteral("the written entry does not read back intact"), Errors::FileSystem);
            FixInstall_DownloadNextFile();
            return;
        }
        // Only here, after a passing read-back, does the entry count as repaired and go unlisted.
        m_CurrentFileIndex += 1;
        FixInstall_DownloadNextFile();
    }

    // A file already at or beyond the target size is left as it is and counts as grown.
    CASCArchivesManager::Growth CASCArchivesManager::ExpandLocalArchive(QFile* archive, quint64 size)
    {
        quint64 const l_Length = static_cast<quint64>(archive->size());
        if (size <= l_Length)
            return Growth::Grown;
        quint64 const l_Need = size - l_Length;
        std::optional<quint64> const l_Free = m_Disk.FreeBytes ? m_Disk.FreeBytes(m_Application->GetApplicationPath()) : std::nullopt;
        // Unknown free space: the checked writes below decide.
        if (l_Free && *l_Free < l_Need && size > s_CheckedGrowthAbove)
            return Growth::Refused;
        if (!archive->seek(static_cast<qint64>(l_Length)))
            return Growth::WriteFailed;
        static QByteArray const s_Zeros(s_ZeroBlockBytes, '\0');
        // The gap is filled with zeros in blocks of at most 8192 bytes. For example, a gap of
        // 20000 bytes is written as 8192, 8192 and 3616.
        for (quint64 l_Left = l_Need; l_Left > 0;)
        {
            qint64 const l_Block = static_cast<qint64>(qMin<quint64>(l_Left, s_ZeroBlockBytes));
            if (!m_Disk.Write(*archive, s_Zeros.constData(), l_Block))
                return Growth::WriteFailed;
            l_Left -= static_cast<quint64>(l_Block);
        }
        // A failed flush counts as a write failure, even when every block was accepted.
        return archive->flush() ? Growth::Grown : Growth::WriteFailed;
    }
}
