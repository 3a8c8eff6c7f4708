/*
 * Builds the byte fixtures the CASC tests serve and install: seeded random and word-text payloads,
 * BLTE blobs whose header fields can be overridden, configuration and bar-separated list texts,
 * archive index files, the encoding file, and a local storage of data archives with bucketed .idx
 * files. Every generator seeds its own QRandomGenerator, so equal arguments give equal bytes on
 * every run. BuildLocalStorage lays blobs into archives and RebuildIdxFiles then records where
 * each one sits; the With..., FlipByte and Truncated helpers take copies and damage one part, so a
 * test keeps the intact storage beside the damaged one. Wrapped must run again whenever the
 * decoded encoding file changes, as its blob and key derive from it.
 */
#include "CascFixtures.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>

namespace Kestavorn::CascKit
{
    namespace
    {
        QByteArray BigEndian32(quint32 p_Value)
        {
            QByteArray l_Bytes(4, '\0');
            qToBigEndian(p_Value, l_Bytes.data());
            return l_Bytes;
        }

        // The caller must keep p_Offset + 4 within p_Bytes; nothing here checks it.
        quint32 BigEndian32At(QByteArray const& p_Bytes, int p_Offset)
        {
            return qFromBigEndian<quint32>(p_Bytes.constData() + p_Offset);
        }

        QByteArray Compressed(QByteArray const& p_Data)
        {
            // The buffer is sized by compressBound, then shrunk to the length compress2 writes
            // back into l_Size.
            uLongf l_Size = compressBound(static_cast<uLong>(p_Data.size()));
            QByteArray l_Out(static_cast<int>(l_Size), '\0');
            compress2(reinterpret_cast<Bytef*>(l_Out.data()), &l_Size, reinterpret_cast<Bytef const*>(p_Data.constData()),
                      static_cast<uLong>(p_Data.size()), 6);
            l_Out.resize(static_cast<int>(l_Size));
            return l_Out;
        }

        QByteArray Stored(BlteChunkSpec const& p_Chunk)
        {
            // A stored chunk is its mode byte followed by the data, compressed only for mode 'Z';
            // any other mode, such as 'N', keeps the data as given.
            return QByteArray(1, p_Chunk.Mode) + (p_Chunk.Mode == 'Z' ? Compressed(p_Chunk.Data) : p_Chunk.Data);
        }
    }

    QByteArray NoiseBytes(quint32 p_Seed, int p_Size)
    {
        QRandomGenerator l_Random(p_Seed);
        QByteArray l_Bytes(p_Size, '\0');
        for (char& l_Byte : l_Bytes)
            l_Byte = static_cast<char>(l_Random.bounded(256));
        return l_Bytes;
    }

    QByteArray TextBytes(quint32 p_Seed, int p_Size)
    {
        // Whole words are appended until the size is reached and the surplus is cut, so the last
        // word may be partial.
        static char const* const s_Words[] = { "orc ", "tauren ", "realm ", "quest ", "dungeon ", "mana ", "\n" };
        QRandomGenerator l_Random(p_Seed);
        QByteArray l_Bytes;
        l_Bytes.reserve(p_Size + 16);
        while (l_Bytes.size() < p_Size)
            l_Bytes += s_Words[l_Random.bounded(7)];
        l_Bytes.truncate(p_Size);
        return l_Bytes;
    }

    QString HashName(quint32 p_Seed)
    {
        // Gives 32 lowercase hex characters for any seed.
        return QString::fromLatin1(Md5(NoiseBytes(p_Seed, 16)).toHex());
    }

    QByteArray Md5(QByteArray const& p_Bytes)
    {
        return QCryptographicHash::hash(p_Bytes, QCryptographicHash::Md5);
    }

    // The unchunked form keeps only the first chunk (p_Chunks must not be empty), and its key is
    // the MD5 of the whole blob. The chunked form has a header of magic, header size, flag byte,
    // 3-byte count and one 24-byte row per chunk, so two chunks give 12 + 48 = 60 bytes. Overrides
    // change only header fields and the first row, while Decoded always holds the true data.
    BlteBlob BuildBlte(std::vector<BlteChunkSpec> const& p_Chunks, bool p_Chunked, BlteOverrides const& p_Overrides)
    {
        BlteBlob l_Blob;
        if (!p_Chunked)
        {
            l_Blob.Bytes = "BLTE" + BigEndian32(p_Overrides.HeaderSize.value_or(0)) + Stored(p_Chunks.front());
            l_Blob.Key = Md5(l_Blob.Bytes);
            l_Blob.Decoded = p_Chunks.front().Data;
            return l_Blob;
        }
        QByteArray l_Table;
        QByteArray l_Body;
        for (std::size_t l_Index = 0; l_Index < p_Chunks.size(); ++l_Index)
        {
            QByteArray const l_Stored = Stored(p_Chunks[l_Index]);
            bool const l_First = l_Index == 0;
            // Only the first row's sizes can be overridden; later rows always match their stored
            // chunk.
            quint32 const l_Compressed = l_First ? p_Overrides.FirstCompressedSize.value_or(l_Stored.size()) : l_Stored.size();
            quint32 const l_Decoded = l_First ? p_Overrides.FirstDecodedSize.value_or(p_Chunks[l_Index].Data.size())
                                              : p_Chunks[l_Index].Data.size();
            l_Table += BigEndian32(l_Compressed) + BigEndian32(l_Decoded) + Md5(l_Stored);
            l_Body += l_Stored;
            l_Blob.Decoded += p_Chunks[l_Index].Data;
        }
        quint32 const l_Count = p_Overrides.ChunkCount.value_or(static_cast<quint32>(p_Chunks.size()));
        quint32 const l_HeaderSize = p_Overrides.HeaderSize.value_or(12 + 24 * static_cast<quint32>(p_Chunks.size()));
        QByteArray l_Header = "BLTE" + BigEndian32(l_HeaderSize);
        l_Header += static_cast<char>(p_Overrides.TableFlags.value_or(0x0F));
        // mid(1) keeps the low three bytes of the big-endian count, so a count above 0xFFFFFF
        // loses its top byte.
        l_Header += BigEndian32(l_Count).mid(1);
        l_Header += l_Table;
        l_Blob.Bytes = l_Header + l_Body;
        // The key covers the header only, and with an overridden HeaderSize it covers that many
        // bytes, whatever the real header length.
        l_Blob.Key = Md5(l_Blob.Bytes.left(static_cast<int>(l_HeaderSize)));
        return l_Blob;
    }

    BlteBlob BuildZlibBlte(quint32 p_Seed, int p_Total, int p_ChunkBytes)
    {
        return ZlibBlteOf(TextBytes(p_Seed, p_Total), p_ChunkBytes);
    }

    // Cuts p_Data into p_ChunkBytes pieces with a shorter last one: 3000 bytes at 1024 give 1024,
    // 1024 and 952. Empty data gives no chunks and a bare 12-byte header.
    BlteBlob ZlibBlteOf(QByteArray const& p_Data, int p_ChunkBytes)
    {
        std::vector<BlteChunkSpec> l_Chunks;
        for (int l_Done = 0; l_Done < p_Data.size(); l_Done += p_ChunkBytes)
            l_Chunks.push_back({ 'Z', p_Data.mid(l_Done, p_ChunkBytes) });
        return BuildBlte(l_Chunks, true);
    }

    QByteArray ConfigText(std::vector<std::pair<QString, QString>> const& p_Lines)
    {
        // A comment line and a blank line come before the "key = value" lines.
        QByteArray l_Text = "# generated configuration\n\n";
        for (auto const& [l_Key, l_Value] : p_Lines)
            l_Text += (l_Key + QStringLiteral(" = ") + l_Value).toUtf8() + '\n';
        return l_Text;
    }

    QByteArray CdnsList(std::vector<CdnsRow> const& p_Rows)
    {
        // A header row naming each column, then one row per region with its hosts joined by
        // spaces.
        QByteArray l_Text = "Name!STRING:0|Path!STRING:0|Hosts!STRING:0\n";
        for (CdnsRow const& l_Row : p_Rows)
            l_Text += (l_Row.Region + QLatin1Char('|') + l_Row.Path + QLatin1Char('|') + l_Row.Hosts.join(QLatin1Char(' ')))
                          .toUtf8()
                      + '\n';
        return l_Text;
    }

    QByteArray VersionsList(std::vector<VersionsRow> const& p_Rows)
    {
        QByteArray l_Text = "Region!STRING:0|BuildConfig!HEX:16|CDNConfig!HEX:16|BuildId!DEC:4|VersionsName!String:0\n";
        for (VersionsRow const& l_Row : p_Rows)
            l_Text += QStringList{ l_Row.Region, l_Row.BuildConfig, l_Row.CDNConfig, QString::number(l_Row.BuildId),
                                   l_Row.VersionsName }
                          .join(QLatin1Char('|'))
                          .toUtf8()
                      + '\n';
        return l_Text;
    }

    // Each entry is its key, then big-endian size and offset; p_ZeroBlocksBefore[i] adds that many
    // 16-byte zero blocks before entry i, and entries past that vector's end get none. Two entries
    // with 16-byte keys fill 48 bytes, so the count goes at offset 48.
    QByteArray IndexFile(std::vector<IndexEntrySpec> const& p_Entries, std::vector<int> const& p_ZeroBlocksBefore)
    {
        QByteArray l_File;
        for (std::size_t l_Index = 0; l_Index < p_Entries.size(); ++l_Index)
        {
            if (l_Index < p_ZeroBlocksBefore.size())
                l_File += QByteArray(16 * p_ZeroBlocksBefore[l_Index], '\0');
            l_File += p_Entries[l_Index].Key + BigEndian32(p_Entries[l_Index].Size) + BigEndian32(p_Entries[l_Index].Offset);
        }
        // A footer of 12 bytes whose first four are the entry count.
        return WithLittleEndian32(l_File + QByteArray(12, '\0'), l_File.size(), static_cast<quint32>(p_Entries.size()));
    }

    // Even entries are one 'N' chunk of 100 + index noise bytes, odd ones are chunked zlib text of
    // 3000 + index bytes; each index offset is the archive length before the blob is appended, so
    // blobs follow one another with no gap.
    CdnArchive BuildCdnArchive(quint32 p_Seed, int p_Count)
    {
        CdnArchive l_Archive;
        std::vector<IndexEntrySpec> l_Entries;
        for (int l_Index = 0; l_Index < p_Count; ++l_Index)
        {
            quint32 const l_Seed = p_Seed * 1000 + static_cast<quint32>(l_Index);
            BlteBlob l_Blob = l_Index % 2 ? BuildZlibBlte(l_Seed, 3000 + l_Index, 1024)
                                          : BuildBlte({ { 'N', NoiseBytes(l_Seed, 100 + l_Index) } }, false);
            l_Entries.push_back({ l_Blob.Key, static_cast<quint32>(l_Blob.Bytes.size()),
                                  static_cast<quint32>(l_Archive.Archive.size()) });
            l_Archive.Keys.push_back(l_Blob.Key);
            l_Archive.Archive += l_Blob.Bytes;
            l_Archive.Blobs.push_back(std::move(l_Blob));
        }
        l_Archive.Index = IndexFile(l_Entries);
        return l_Archive;
    }

    namespace
    {
        // The chunk size used whenever the encoding file is wrapped as a BLTE blob.
        constexpr int c_EncodingChunkBytes = 16384;

        QByteArray LittleEndian16(quint16 p_Value)
        {
            QByteArray l_Bytes(2, '\0');
            qToLittleEndian(p_Value, l_Bytes.data());
            return l_Bytes;
        }

        QByteArray LittleEndian32(quint32 p_Value)
        {
            return WithLittleEndian32(QByteArray(4, '\0'), 0, p_Value);
        }

        /// Wraps p_File.Decoded and names it, as the content servers store the file.
        EncodingFile& Wrapped(EncodingFile& p_File)
        {
            // The key is the blob's hex MD5, so any change to Decoded changes the name the file is
            // served under.
            p_File.Blob = ZlibBlteOf(p_File.Decoded, c_EncodingChunkBytes);
            p_File.Key = QString::fromLatin1(p_File.Blob.Key.toHex());
            return p_File;
        }

        /// A table's page index followed by its pages, each padded to the page size.
        QByteArray Table(std::vector<QByteArray> const& p_Pages)
        {
            QByteArray l_Index;
            QByteArray l_Pages;
            for (QByteArray const& l_Page : p_Pages)
            {
                // Pages are padded with zeros, and the checksum covers the padding.
                QByteArray const l_Padded = l_Page.leftJustified(EncodingFile::PageSize, '\0');
                // Offset 6 skips a record's 2-byte key count and 4-byte size, so each index row
                // holds the page's first content key; an empty page gives 16 zero bytes.
                l_Index += l_Page.mid(6, 16).leftJustified(16, '\0') + Md5(l_Padded);
                l_Pages += l_Padded;
            }
            return l_Index + l_Pages;
        }
    }

    // Consecutive entries with equal content keys merge into one record of count, size, content
    // key and all their encoding keys; equal keys that are not adjacent make separate records.
    // Entries go onto the current page until the next record would exceed PageSize, which opens a
    // new one.
    EncodingFile BuildEncodingFile(quint32 p_Seed, std::vector<EncodingEntrySpec> const& p_Entries)
    {
        // Starts with one empty page, so no entries still gives a table of one page.
        std::vector<QByteArray> l_Pages(1);
        for (std::size_t l_First = 0; l_First < p_Entries.size();)
        {
            std::size_t l_End = l_First + 1;
            while (l_End < p_Entries.size() && p_Entries[l_End].ContentKey == p_Entries[l_First].ContentKey)
                ++l_End;
            QByteArray l_Record = LittleEndian16(static_cast<quint16>(l_End - l_First))
                                  + BigEndian32(p_Entries[l_First].Size) + p_Entries[l_First].ContentKey;
            for (std::size_t l_Index = l_First; l_Index < l_End; ++l_Index)
                l_Record += p_Entries[l_Index].EncodingKey;
            // Record sizes are even, so a page never keeps a single byte, too few for a zero count.
            if (l_Pages.back().size() + l_Record.size() > EncodingFile::PageSize)
                l_Pages.emplace_back();
            l_Pages.back() += l_Record;
            l_First = l_End;
        }
        EncodingFile l_File;
        // The string block is 24 text bytes plus a terminating zero, and its length goes into the
        // header.
        QByteArray const l_Strings = TextBytes(p_Seed, 24) + '\0';
        // The header carries the first table's page count, a count of 1 for the second table and
        // the string block's size ahead of the strings.
        l_File.Decoded = "EN" + QByteArray(1, '\1') + QByteArray(1, '\x10') + QByteArray(1, '\x10') + LittleEndian16(4)
                         + LittleEndian16(4) + BigEndian32(static_cast<quint32>(l_Pages.size())) + BigEndian32(1)
                         + QByteArray(1, '\0') + BigEndian32(static_cast<quint32>(l_Strings.size())) + l_Strings;
        // Pages begin after the header and one index row per page of the first table.
        l_File.PagesStart = l_File.Decoded.size() + static_cast<int>(l_Pages.size()) * EncodingFile::IndexRecordSize;
        for (QByteArray const& l_Page : l_Pages)
            l_File.Used.push_back(l_Page.size());
        // The second table is one empty page.
        l_File.Decoded += Table(l_Pages) + Table({ QByteArray() });
        return Wrapped(l_File);
    }

    // Record r draws its content key from seed p_Seed·100000 + 3r and its encoding keys from the
    // next one or two seeds, so the step of 3 keeps records apart: with p_Seed 5, record 1 uses
    // 500003, 500004 and 500005. The first p_TwoKeyRecords records get two adjacent keys, which
    // BuildEncodingFile then merges into one record.
    std::vector<EncodingEntrySpec> EncodingEntries(quint32 p_Seed, int p_Records, int p_TwoKeyRecords)
    {
        std::vector<EncodingEntrySpec> l_Entries;
        for (int l_Record = 0; l_Record < p_Records; ++l_Record)
        {
            quint32 const l_Seed = p_Seed * 100000 + static_cast<quint32>(l_Record) * 3;
            QByteArray const l_ContentKey = Md5(NoiseBytes(l_Seed, 16));
            quint32 const l_Size = 1000 + static_cast<quint32>(l_Record) * 7;
            for (int l_Key = 0; l_Key < (l_Record < p_TwoKeyRecords ? 2 : 1); ++l_Key)
                l_Entries.push_back({ l_ContentKey, Md5(NoiseBytes(l_Seed + 1 + static_cast<quint32>(l_Key), 16)), l_Size });
        }
        return l_Entries;
    }

    QString LocalStorage::ArchiveName(int p_Archive)
    {
        // Three digits at least: 7 gives data.007 and 256 gives data.256.
        return QStringLiteral("data.%1").arg(p_Archive, 3, 10, QLatin1Char('0'));
    }

    std::vector<EncodingEntrySpec> LocalStorage::Encoding() const
    {
        // One spec per entry with no grouping, its content key being the MD5 of the decoded data.
        std::vector<EncodingEntrySpec> l_Specs;
        for (LocalEntry const& l_Entry : Entries)
            l_Specs.push_back({ Md5(l_Entry.Blob.Decoded), l_Entry.Blob.Key, static_cast<quint32>(l_Entry.Blob.Decoded.size()) });
        return l_Specs;
    }

    // Each entry is appended to its archive, which is created on first use, behind a 30-byte
    // header of reversed key, little-endian size and ten zero bytes. Offset points at that header,
    // not at the blob. Entry i's blob is 2000 + 37·i bytes of seeded text in 1024-byte chunks.
    LocalStorage BuildLocalStorage(quint32 p_Seed, std::vector<int> const& p_ArchiveOf)
    {
        LocalStorage l_Storage;
        for (std::size_t l_Index = 0; l_Index < p_ArchiveOf.size(); ++l_Index)
        {
            LocalEntry l_Entry;
            l_Entry.Archive = p_ArchiveOf[l_Index];
            l_Entry.Blob = BuildZlibBlte(p_Seed * 1000 + static_cast<quint32>(l_Index), 2000 + 37 * static_cast<int>(l_Index), 1024);
            QByteArray& l_Archive = l_Storage.Archives[l_Entry.Archive];
            l_Entry.Offset = static_cast<quint32>(l_Archive.size());
            QByteArray l_ReversedKey = l_Entry.Blob.Key;
            std::reverse(l_ReversedKey.begin(), l_ReversedKey.end());
            l_Archive += l_ReversedKey + LittleEndian32(l_Entry.Size()) + QByteArray(10, '\0') + l_Entry.Blob.Bytes;
            l_Storage.Entries.push_back(std::move(l_Entry));
        }
        RebuildIdxFiles(l_Storage);
        return l_Storage;
    }

    void RebuildIdxFiles(LocalStorage& p_Storage)
    {
        p_Storage.IdxFiles.clear();
        std::vector<LocalEntry*> l_ByKey;
        for (LocalEntry& l_Entry : p_Storage.Entries)
            l_ByKey.push_back(&l_Entry);
        // A stable sort on the first nine key bytes puts records in key order and keeps entries
        // that tie in their original order.
        std::stable_sort(l_ByKey.begin(), l_ByKey.end(),
                         [](LocalEntry const* p_A, LocalEntry const* p_B) { return p_A->Blob.Key.left(9) < p_B->Blob.Key.left(9); });
        for (LocalEntry* const l_Entry : l_ByKey)
        {
            // The bucket is the low four bits of the first key byte; bucket 3 gives the file name
            // 0300000001.idx.
            int const l_Bucket = static_cast<quint8>(l_Entry->Blob.Key.at(0)) & 0x0F;
            l_Entry->IdxName = QStringLiteral("%1%2.idx").arg(l_Bucket, 2, 16, QLatin1Char('0')).arg(1, 8, 16, QLatin1Char('0'));
            QByteArray& l_Idx = p_Storage.IdxFiles[l_Entry->IdxName];
            if (l_Idx.isEmpty())
            {
                // Header size 16, unchecked hash, a header block of version and bucket, padding to
                // the entry block at 32, then its size (filled below) and unchecked hash.
                QByteArray const l_Header = LittleEndian16(7) + QByteArray(1, static_cast<char>(l_Bucket));
                // This header is 40 bytes, so each file's first record starts at byte 40.
                l_Idx = LittleEndian32(16) + LittleEndian32(0) + l_Header.leftJustified(16 + 8, '\0') + QByteArray(8, '\0');
            }
            l_Entry->IdxRecord = l_Idx.size();
            // A record is nine key bytes, five location bytes filled by WithIdxLocation, and the
            // little-endian size.
            l_Idx += l_Entry->Blob.Key.left(9) + QByteArray(5, '\0') + LittleEndian32(l_Entry->Size());
            // The byte count is rewritten after every record so the header always matches the
            // file.
            l_Idx = WithRecordsCounted(WithIdxLocation(l_Idx, l_Entry->IdxRecord, l_Entry->Archive, l_Entry->Offset));
        }
    }

    // The location is the archive number above bit 30 combined with the offset; bits 32 to 39 go
    // to byte 9 and the low 32 bits follow big-endian. Archive 256 at offset 0x100 gives 0x40 then
    // 0x00000100. The offset must stay below 2^30 or it overlaps the archive bits.
    QByteArray WithIdxLocation(QByteArray p_Idx, int p_Record, int p_Archive, quint32 p_Offset)
    {
        quint64 const l_Location = (static_cast<quint64>(p_Archive) << 30) | p_Offset;
        p_Idx[p_Record + 9] = static_cast<char>(l_Location >> 32);
        return WithBigEndian32(p_Idx, p_Record + 10, static_cast<quint32>(l_Location));
    }

    QByteArray WithRecordsCounted(QByteArray p_Idx)
    {
        // Writes the entry block's length in bytes, measured from IdxEntriesStart to the end of
        // the file.
        return WithLittleEndian32(p_Idx, LocalStorage::IdxEntriesStart - 8,
                                  static_cast<quint32>(p_Idx.size() - LocalStorage::IdxEntriesStart));
    }

    // In every idx file, appends copies of the chosen records with their location raised by one,
    // then seven bytes of 0x5a. Negative indexes count from the end, -1 being the last record, and
    // indexes out of range are skipped. The header then claims p_Claimed records beyond the real
    // ones, or 0xFFFFFFFF when p_Claimed is negative.
    LocalStorage WithStaleIdxRecords(LocalStorage p_Storage, std::vector<int> const& p_Copied, int p_Claimed)
    {
        for (auto& [l_Name, l_Idx] : p_Storage.IdxFiles)
        {
            int const l_Records = (l_Idx.size() - LocalStorage::IdxEntriesStart) / LocalStorage::IdxRecordSize;
            QByteArray l_Stale;
            for (int const l_Copied : p_Copied)
            {
                int const l_Record = l_Copied < 0 ? l_Records + l_Copied : l_Copied;
                if (l_Record < 0 || l_Record >= l_Records)
                    continue;
                QByteArray l_Copy = l_Idx.mid(LocalStorage::IdxEntriesStart + l_Record * LocalStorage::IdxRecordSize,
                                              LocalStorage::IdxRecordSize);
                // The increment spans all five location bytes, so an offset of 0x3FFFFFFF carries
                // into the archive number.
                quint64 const l_Location = (quint64(static_cast<quint8>(l_Copy.at(9))) << 32 | BigEndian32At(l_Copy, 10)) + 1;
                l_Copy[9] = static_cast<char>(l_Location >> 32);
                l_Stale += WithBigEndian32(l_Copy, 10, static_cast<quint32>(l_Location));
            }
            quint32 const l_Claimed = p_Claimed < 0 ? 0xFFFFFFFFu
                                                    : static_cast<quint32>((l_Records + p_Claimed) * LocalStorage::IdxRecordSize);
            // A torn record after the stale ones, as a file cut mid-write leaves.
            l_Idx = WithLittleEndian32(l_Idx + l_Stale + QByteArray(7, '\x5a'), LocalStorage::IdxEntriesStart - 8, l_Claimed);
        }
        return p_Storage;
    }

    LocalStorage WithEntryByteFlipped(LocalStorage p_Storage, int p_Entry, int p_Offset)
    {
        LocalEntry const& l_Entry = p_Storage.Entries[static_cast<std::size_t>(p_Entry)];
        QByteArray& l_Archive = p_Storage.Archives[l_Entry.Archive];
        // The offset counts from the entry's 30-byte archive header, not from its blob.
        l_Archive = FlipByte(l_Archive, static_cast<int>(l_Entry.Offset) + p_Offset);
        return p_Storage;
    }

    LocalStorage WithEntryTruncated(LocalStorage p_Storage, int p_Entry, int p_Keep)
    {
        LocalEntry const& l_Entry = p_Storage.Entries[static_cast<std::size_t>(p_Entry)];
        QByteArray& l_Archive = p_Storage.Archives[l_Entry.Archive];
        // Every byte of the archive after the kept ones is dropped, including any later entries in
        // it.
        l_Archive = Truncated(l_Archive, static_cast<int>(l_Entry.Offset) + p_Keep);
        return p_Storage;
    }

    LocalStorage WithIdxSize(LocalStorage p_Storage, int p_Entry, quint32 p_Size)
    {
        LocalEntry const& l_Entry = p_Storage.Entries[static_cast<std::size_t>(p_Entry)];
        QByteArray& l_Idx = p_Storage.IdxFiles[l_Entry.IdxName];
        // Byte 14 of a record is its size field, after nine key bytes and five location bytes.
        l_Idx = WithLittleEndian32(l_Idx, l_Entry.IdxRecord + 14, p_Size);
        return p_Storage;
    }

    // The cut shifts every later page back by the removed length, while PagesStart and Used keep
    // their old values; rewrapping gives the file a new key.
    EncodingFile WithPageCut(EncodingFile p_File, int p_Page, int p_Keep)
    {
        int const l_PageStart = p_File.PagesStart + p_Page * EncodingFile::PageSize;
        p_File.Decoded.remove(l_PageStart + p_Keep, EncodingFile::PageSize - p_Keep);
        return Wrapped(p_File);
    }

    QByteArray FlipByte(QByteArray p_Bytes, int p_Offset)
    {
        // XOR with 0xFF changes every bit, so the byte always differs from the original.
        p_Bytes[p_Offset] = static_cast<char>(p_Bytes.at(p_Offset) ^ 0xFF);
        return p_Bytes;
    }

    QByteArray Truncated(QByteArray const& p_Bytes, int p_Size)
    {
        return p_Bytes.left(p_Size);
    }

    QByteArray WithBigEndian32(QByteArray p_Bytes, int p_Offset, quint32 p_Value)
    {
        // The caller must keep p_Offset + 4 within p_Bytes; the change lands on the copy that is
        // returned.
        qToBigEndian(p_Value, p_Bytes.data() + p_Offset);
        return p_Bytes;
    }

    QByteArray WithLittleEndian32(QByteArray p_Bytes, int p_Offset, quint32 p_Value)
    {
        qToLittleEndian(p_Value, p_Bytes.data() + p_Offset);
        return p_Bytes;
    }
}
