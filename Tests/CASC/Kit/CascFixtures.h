#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

// Builders of the storage's formats for tests, each output drawn from a seed, and the damage
// that tests do to them.
namespace Kestavorn::CascKit
{
    /// p_Size bytes drawn from p_Seed; incompressible.
    QByteArray NoiseBytes(quint32 p_Seed, int p_Size);
    /// p_Size bytes of repetitive text drawn from p_Seed; zlib shrinks it several times.
    QByteArray TextBytes(quint32 p_Seed, int p_Size);
    /// 32 lower-case hexadecimal digits drawn from p_Seed.
    QString HashName(quint32 p_Seed);
    QByteArray Md5(QByteArray const& p_Bytes);

    struct BlteChunkSpec
    {
        char Mode = 'N';  ///< 'Z' compresses Data; any other mode stores Data behind the byte
        QByteArray Data;  ///< the decoded bytes
    };

    /// Header fields to write instead of the true ones (chunked form only, but HeaderSize).
    struct BlteOverrides
    {
        std::optional<quint32> HeaderSize;
        std::optional<quint8> TableFlags;
        std::optional<quint32> ChunkCount;
        std::optional<quint32> FirstDecodedSize;
        std::optional<quint32> FirstCompressedSize;
    };

    struct BlteBlob
    {
        QByteArray Bytes;
        QByteArray Key;     ///< MD5 of what the key covers, from the bytes as written
        QByteArray Decoded; ///< what decoding yields
    };

    /// One blob; p_Chunked false takes the first chunk alone, without table.
    BlteBlob BuildBlte(std::vector<BlteChunkSpec> const& p_Chunks, bool p_Chunked, BlteOverrides const& p_Overrides = {});
    /// Chunks of p_ChunkBytes of text drawn from p_Seed, 'Z' each, p_Total bytes in all.
    BlteBlob BuildZlibBlte(quint32 p_Seed, int p_Total, int p_ChunkBytes);
    /// p_Data cut into chunks of p_ChunkBytes, 'Z' each.
    BlteBlob ZlibBlteOf(QByteArray const& p_Data, int p_ChunkBytes);

    /// "key = value" lines, as the content servers write configurations.
    QByteArray ConfigText(std::vector<std::pair<QString, QString>> const& p_Lines);

    struct CdnsRow
    {
        QString Region;
        QString Path;
        QStringList Hosts;
    };
    QByteArray CdnsList(std::vector<CdnsRow> const& p_Rows);

    struct VersionsRow
    {
        QString Region;
        QString BuildConfig;
        QString CDNConfig;
        quint32 BuildId = 0;
        QString VersionsName;
    };
    QByteArray VersionsList(std::vector<VersionsRow> const& p_Rows);

    /// One CDN archive and its ".index" file.
    struct CdnArchive
    {
        QByteArray Archive;
        QByteArray Index;
        std::vector<QByteArray> Keys; ///< the 16-byte keys, in index order
        std::vector<BlteBlob> Blobs;
    };

    struct IndexEntrySpec
    {
        QByteArray Key; ///< 16 bytes
        quint32 Size = 0;
        quint32 Offset = 0;
    };
    /// An index file of these entries; p_ZeroBlocksBefore[i] zero blocks stand before entry i.
    QByteArray IndexFile(std::vector<IndexEntrySpec> const& p_Entries, std::vector<int> const& p_ZeroBlocksBefore = {});
    /// p_Count blobs drawn from p_Seed packed into one archive, with its index.
    CdnArchive BuildCdnArchive(quint32 p_Seed, int p_Count);

    /// One storage key of a content. Consecutive specs with the same content key form one record
    /// of the encoding file, its storage keys in the order given.
    struct EncodingEntrySpec
    {
        QByteArray ContentKey;  ///< 16 bytes
        QByteArray EncodingKey; ///< 16 bytes, the storage key
        quint32 Size = 0;       ///< decoded size of the content
    };

    /// The encoding file: header, string block, page index and pages of the content table, then
    /// those of the storage-key table (one zero page, which readers read over).
    struct EncodingFile
    {
        static constexpr int PageSize = 4096;
        static constexpr int IndexRecordSize = 32; ///< first content key of the page, MD5 of the page
        QByteArray Decoded;    ///< the file as parsed, after BLTE decoding
        BlteBlob Blob;         ///< the file as fetched; Blob.Key is the encoding key
        QString Key;           ///< the encoding key as the build configuration names it
        int PagesStart = 0;    ///< offset in Decoded of the first page of the content table
        std::vector<int> Used; ///< bytes of records in each page of the content table
    };
    /// Records are packed into pages in the order given; a record that does not fit starts the
    /// next page, so a page may end with its last record and no zero count.
    EncodingFile BuildEncodingFile(quint32 p_Seed, std::vector<EncodingEntrySpec> const& p_Entries);
    /// p_Records contents drawn from p_Seed, one storage key each but the first p_TwoKeyRecords,
    /// which have two. Records take 22 + 16 × keys bytes: 9 two-key records among the first 104
    /// fill a page to its very end; 16 among the first 101 leave exactly 2 bytes.
    std::vector<EncodingEntrySpec> EncodingEntries(quint32 p_Seed, int p_Records, int p_TwoKeyRecords);

    /// One entry of the local storage.
    struct LocalEntry
    {
        static constexpr int HeaderSize = 30;
        int Archive = 0;
        quint32 Offset = 0;    ///< of the entry's header in its archive
        BlteBlob Blob;         ///< stored after the header; Blob.Key is the storage key
        QString IdxName;       ///< the index file that lists it
        int IdxRecord = 0;     ///< byte offset of its 18-byte record in that file
        bool Loose = false;    ///< a loose file's: the content host's indices do not know its key
        quint32 Size() const { return static_cast<quint32>(HeaderSize + Blob.Bytes.size()); }
    };

    /// Local data archives and the ".idx" files that index them.
    struct LocalStorage
    {
        static constexpr int IdxRecordSize = 18;
        static constexpr int IdxEntriesStart = 40; ///< entry block at 32 (header size 16), records 8 further
        std::map<int, QByteArray> Archives;        ///< by archive number
        std::map<QString, QByteArray> IdxFiles;    ///< by file name
        std::vector<LocalEntry> Entries;
        static QString ArchiveName(int p_Archive); ///< "data." and three digits
        std::vector<EncodingEntrySpec> Encoding() const; ///< each entry's content key, storage key and size
    };
    /// Entry i drawn from p_Seed and stored in archive p_ArchiveOf[i] (0 to 1023: the location holds
    /// 10 bits of archive number), appended in order. Blobs are chunked: the scan refuses the other
    /// form. An entry's index file is its bucket, the low 4 bits of its key's first byte.
    LocalStorage BuildLocalStorage(quint32 p_Seed, std::vector<int> const& p_ArchiveOf);
    /// The ".idx" files made again from the entries: one per bucket, its records sorted by key,
    /// as the game client keeps them.
    void RebuildIdxFiles(LocalStorage& p_Storage);
    /// The index file p_Idx with the record at byte p_Record locating its entry at p_Offset of
    /// archive p_Archive.
    QByteArray WithIdxLocation(QByteArray p_Idx, int p_Record, int p_Archive, quint32 p_Offset);
    /// The index file p_Idx with its entry block's size field counting every record it holds.
    QByteArray WithRecordsCounted(QByteArray p_Idx);

    /// Damage.
    QByteArray FlipByte(QByteArray p_Bytes, int p_Offset);
    QByteArray Truncated(QByteArray const& p_Bytes, int p_Size);
    QByteArray WithBigEndian32(QByteArray p_Bytes, int p_Offset, quint32 p_Value);
    QByteArray WithLittleEndian32(QByteArray p_Bytes, int p_Offset, quint32 p_Value);
    /// Byte p_Offset of entry p_Entry (counted from its header) inverted.
    LocalStorage WithEntryByteFlipped(LocalStorage p_Storage, int p_Entry, int p_Offset);
    /// The entry's archive ends p_Keep bytes into the entry, as after an interrupted write; the
    /// entries behind it in that archive are cut off too.
    LocalStorage WithEntryTruncated(LocalStorage p_Storage, int p_Entry, int p_Keep);
    /// The size field of the entry's index record set to p_Size.
    LocalStorage WithIdxSize(LocalStorage p_Storage, int p_Entry, quint32 p_Size);
    /// What an older version of each index file leaves behind its records: copies of the
    /// records p_Copied (negative: counted from the end; those a file lacks are skipped) with
    /// offsets one byte further, then a torn record. The entry-count field claims p_Claimed
    /// records more than the file's own (-1: the field at its maximum).
    LocalStorage WithStaleIdxRecords(LocalStorage p_Storage, std::vector<int> const& p_Copied, int p_Claimed);
    /// Page p_Page of the content table keeps its first p_Keep bytes, the rest of the file moving
    /// up; the page index is kept and the file wrapped again.
    EncodingFile WithPageCut(EncodingFile p_File, int p_Page, int p_Keep);
}
