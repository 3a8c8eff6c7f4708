#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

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

    /// Damage.
    QByteArray FlipByte(QByteArray p_Bytes, int p_Offset);
    QByteArray Truncated(QByteArray const& p_Bytes, int p_Size);
    QByteArray WithBigEndian32(QByteArray p_Bytes, int p_Offset, quint32 p_Value);
    QByteArray WithLittleEndian32(QByteArray p_Bytes, int p_Offset, quint32 p_Value);
}
