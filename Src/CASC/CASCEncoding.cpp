// The archives manager's reading of the decoded encoding file: every count and
// size of its header is bounded by the file, and every page by its own end.
#include "CASCArchivesManager.h"

#include <QElapsedTimer>
#include <QtEndian>
#include <QtDebug>

namespace Kestavorn::CASC
{
    namespace
    {
        // Header layout read below: byte 2, the checksum sizes at 3 and 4, two little-endian
        // 16-bit flags at 5 and 7, two big-endian 32-bit counts at 9 and 13, byte 17, and the
        // big-endian string block size at 18, which ends the header at 22.
        constexpr int s_HeaderBytes = 22;
        constexpr quint32 s_ChecksumSize = 16;
        // Every page of both tables takes exactly this many bytes, whatever its records fill.
        constexpr quint64 s_PageBytes = 4096;
        // Serves only as the progress total; the real number of entries may differ.
        constexpr unsigned s_EstimatedEntries = 1500000;
        constexpr qint64 s_ProgressEveryMs = 250;

        QString Hex(quint8 const* p_Bytes, int p_Size)
        {
            return QString::fromLatin1(QByteArray(reinterpret_cast<char const*>(p_Bytes), p_Size).toHex());
        }
    }

    // Fills m_EncodingEntries from the first page table. Returns false for a file shorter than its
    // header, checksum sizes other than 16, counts reaching past the file, or a record crossing
    // its page end; entries stored before such a failure stay in the map.
    bool CASCArchivesManager::ParseEncodingFile(QByteArray* data)
    {
        Notify(m_OnEncodingParse);
        quint64 const l_Size = static_cast<quint64>(data->size());
        auto const* const l_Bytes = reinterpret_cast<quint8 const*>(data->constData());
        if (l_Size < s_HeaderBytes)
        {
            qWarning().noquote() << QStringLiteral("CASCArchivesManager::ParseEncodingFile() file shorter than its header");
            return false;
        }
        quint8 const l_B1 = l_Bytes[2];
        quint8 const l_ChecksumSizeA = l_Bytes[3];
        quint8 const l_ChecksumSizeB = l_Bytes[4];
        quint16 const l_FlagsA = qFromLittleEndian<quint16>(l_Bytes + 5);
        quint16 const l_FlagsB = qFromLittleEndian<quint16>(l_Bytes + 7);
        quint32 const l_NumEntriesA = qFromBigEndian<quint32>(l_Bytes + 9);
        quint32 const l_NumEntriesB = qFromBigEndian<quint32>(l_Bytes + 13);
        quint8 const l_B4 = l_Bytes[17];
        quint32 const l_StringBlockSize = qFromBigEndian<quint32>(l_Bytes + 18);

        qWarning().noquote() << QStringLiteral("CASCArchivesManager::ParseEncodingFile() Encoding file header :");
        qWarning().noquote() << QStringLiteral("\tl_B1              : ") + QString::number(l_B1);
        qWarning().noquote() << QStringLiteral("\tl_ChecksumSizeA   : ") + QString::number(l_ChecksumSizeA);
        qWarning().noquote() << QStringLiteral("\tl_ChecksumSizeB   : ") + QString::number(l_ChecksumSizeB);
        qWarning().noquote() << QStringLiteral("\tl_FlagsA          : ") + QString::number(l_FlagsA);
        qWarning().noquote() << QStringLiteral("\tl_FlagsB          : ") + QString::number(l_FlagsB);
        qWarning().noquote() << QStringLiteral("\tl_NumEntriesA     : ") + QString::number(l_NumEntriesA);
        qWarning().noquote() << QStringLiteral("\tl_NumEntriesB     : ") + QString::number(l_NumEntriesB);
        qWarning().noquote() << QStringLiteral("\tl_B4              : ") + QString::number(l_B4);
        qWarning().noquote() << QStringLiteral("\tl_StringBlockSize : ") + QString::number(l_StringBlockSize);

        // Every record and table size below is computed from s_ChecksumSize, so both sizes must
        // match it.
        if (l_ChecksumSizeA != s_ChecksumSize || l_ChecksumSizeB != s_ChecksumSize)
        {
            qWarning().noquote() << QStringLiteral("CASCArchivesManager::ParseEncodingFile() unknown checksum sizes");
            return false;
        }
        // Both tables, index and pages, must lie inside the file: 64-bit sums cannot wrap.
        quint64 const l_IndexRecord = 2ull * s_ChecksumSize;
        // With a string block of 100, 2 pages in the first table and 1 in the second: the index
        // starts at 122, the pages at 186, the second table at 8378, and the end is 12506.
        quint64 const l_IndexA = s_HeaderBytes + quint64(l_StringBlockSize);
        quint64 const l_PagesStart = l_IndexA + quint64(l_NumEntriesA) * l_IndexRecord;
        quint64 const l_TableB = l_PagesStart + quint64(l_NumEntriesA) * s_PageBytes;
        quint64 const l_End = l_TableB + quint64(l_NumEntriesB) * (l_IndexRecord + s_PageBytes);
        if (l_End > l_Size)
        {
            qWarning().noquote() << QStringLiteral("CASCArchivesManager::ParseEncodingFile() header counts beyond the file's ")
                                        + QString::number(l_Size) + QStringLiteral(" bytes");
            return false;
        }

        Notify(m_OnScanProgress, 0u, s_EstimatedEntries);
        QElapsedTimer l_Clock;
        l_Clock.start();
        auto const l_Progress = [this, &l_Clock] {
            if (l_Clock.elapsed() <= s_ProgressEveryMs)
                return;
            Notify(m_OnScanProgress, static_cast<unsigned>(m_EncodingEntries.size()), s_EstimatedEntries);
            l_Clock.restart();
        };
        // Only the pages are parsed; the index records between l_IndexA and l_PagesStart are
        // skipped.
        for (quint32 l_Page = 0; l_Page < l_NumEntriesA; ++l_Page)
        {
            quint64 l_Position = l_PagesStart + quint64(l_Page) * s_PageBytes;
            quint64 const l_PageEnd = l_Position + s_PageBytes;
            // A page filled to its end has no zero count: its end ends it.
            while (l_Position + 2 <= l_PageEnd)
            {
                // Each record holds a little-endian 16-bit key count, a big-endian 32-bit size,
                // the content key, then l_Count keys of 16 bytes each.
                quint16 const l_Count = qFromLittleEndian<quint16>(l_Bytes + l_Position);
                if (l_Count == 0)
                    break;
                // A count of 1 makes a 38-byte record: 2 + 4 + 16 + 16.
                quint64 const l_Record = 2 + 4 + s_ChecksumSize + quint64(l_Count) * s_ChecksumSize;
                if (l_Position + l_Record > l_PageEnd)
                {
                    qWarning().noquote() << QStringLiteral("CASCArchivesManager::ParseEncodingFile() record beyond its page ")
                                                + QString::number(l_Page);
                    return false;
                }
                CASCEncodingEntry l_Entry{};
                l_Entry.Size = qFromBigEndian<quint32>(l_Bytes + l_Position + 2);
                l_Entry.ContentKey = CASCFast128Key(l_Bytes + l_Position + 6);
                quint8 const* const l_Keys = l_Bytes + l_Position + 6 + s_ChecksumSize;
                // Keyed by the first key after the content key; a key seen again overwrites its
                // earlier entry. The remaining keys are only logged.
                m_EncodingEntries[CASCFast72Key(l_Keys)] = l_Entry;
                for (quint16 l_Key = 1; l_Key < l_Count; ++l_Key)
                    qWarning().noquote() << QStringLiteral("Multiple encoding keys for MD5 ") + Hex(l_Entry.ContentKey.Bytes, 16)
                                                + QStringLiteral(": ") + Hex(l_Keys + l_Key * s_ChecksumSize, s_ChecksumSize);
                l_Position += l_Record;
                l_Progress();
            }
            l_Progress();
        }
        // The closing report gives the estimate as both done and total, whatever the real count.
        Notify(m_OnScanProgress, s_EstimatedEntries, s_EstimatedEntries);
        Notify(m_OnEncodingParse);
        qWarning().noquote() << QString::number(m_EncodingEntries.size()) + QStringLiteral(" md5 hashs");
        // The second table is read over: its bounds were checked above.
        return true;
    }
}
