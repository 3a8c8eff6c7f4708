#include "CascFixtures.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QtEndian>

#include <zlib.h>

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

        QByteArray Compressed(QByteArray const& p_Data)
        {
            uLongf l_Size = compressBound(static_cast<uLong>(p_Data.size()));
            QByteArray l_Out(static_cast<int>(l_Size), '\0');
            compress2(reinterpret_cast<Bytef*>(l_Out.data()), &l_Size, reinterpret_cast<Bytef const*>(p_Data.constData()),
                      static_cast<uLong>(p_Data.size()), 6);
            l_Out.resize(static_cast<int>(l_Size));
            return l_Out;
        }

        QByteArray Stored(BlteChunkSpec const& p_Chunk)
        {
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
        return QString::fromLatin1(Md5(NoiseBytes(p_Seed, 16)).toHex());
    }

    QByteArray Md5(QByteArray const& p_Bytes)
    {
        return QCryptographicHash::hash(p_Bytes, QCryptographicHash::Md5);
    }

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
        l_Header += BigEndian32(l_Count).mid(1);
        l_Header += l_Table;
        l_Blob.Bytes = l_Header + l_Body;
        l_Blob.Key = Md5(l_Blob.Bytes.left(static_cast<int>(l_HeaderSize)));
        return l_Blob;
    }

    BlteBlob BuildZlibBlte(quint32 p_Seed, int p_Total, int p_ChunkBytes)
    {
        QByteArray const l_Data = TextBytes(p_Seed, p_Total);
        std::vector<BlteChunkSpec> l_Chunks;
        for (int l_Done = 0; l_Done < p_Total; l_Done += p_ChunkBytes)
            l_Chunks.push_back({ 'Z', l_Data.mid(l_Done, p_ChunkBytes) });
        return BuildBlte(l_Chunks, true);
    }

    QByteArray ConfigText(std::vector<std::pair<QString, QString>> const& p_Lines)
    {
        QByteArray l_Text = "# generated configuration\n\n";
        for (auto const& [l_Key, l_Value] : p_Lines)
            l_Text += (l_Key + QStringLiteral(" = ") + l_Value).toUtf8() + '\n';
        return l_Text;
    }

    QByteArray CdnsList(std::vector<CdnsRow> const& p_Rows)
    {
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

    QByteArray FlipByte(QByteArray p_Bytes, int p_Offset)
    {
        p_Bytes[p_Offset] = static_cast<char>(p_Bytes.at(p_Offset) ^ 0xFF);
        return p_Bytes;
    }

    QByteArray Truncated(QByteArray const& p_Bytes, int p_Size)
    {
        return p_Bytes.left(p_Size);
    }

    QByteArray WithBigEndian32(QByteArray p_Bytes, int p_Offset, quint32 p_Value)
    {
        qToBigEndian(p_Value, p_Bytes.data() + p_Offset);
        return p_Bytes;
    }

    QByteArray WithLittleEndian32(QByteArray p_Bytes, int p_Offset, quint32 p_Value)
    {
        qToLittleEndian(p_Value, p_Bytes.data() + p_Offset);
        return p_Bytes;
    }
}
