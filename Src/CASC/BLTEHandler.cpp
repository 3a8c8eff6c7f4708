/*
 * Reads BLTE blobs, checks them against an expected 16-byte MD5 key and decodes their chunks.
 * ExtractData reads from a QDataStream's device and fills a caller's buffer; VerifyData walks a
 * blob already in memory and keeps only the MD5 of the decoded content; ExtractEntryMD5 just
 * hashes the bytes the key covers. Both decoders take the same path: KeySpan bounds the covered
 * bytes, PlanChunks checks the key and builds the chunk list, and DecodeChunks checks and decodes
 * each chunk through DecodeChunk. They differ only in a fetch lambda and an Output type
 * (AppendOutput or HashOutput). One zlib state is reset between chunks, and BLTEWorkspace lets
 * VerifyData callers keep that state and its buffer from call to call.
 */
#include "BLTEHandler.h"

#include <QCryptographicHash>
#include <QIODevice>
#include <QtEndian>
#include <QtDebug>

#include <cstring>
#include <memory>
#include <optional>
#include <vector>
#include <zlib.h>

namespace Kestavorn::CASC
{
    /// One zlib state for every chunk of a blob: set up once, reset between chunks.
    class BLTEInflater
    {
    public:
        BLTEInflater() = default;
        // Copying is deleted because the object owns zlib state that the destructor frees with
        // inflateEnd; two copies would free it twice.
        BLTEInflater(BLTEInflater const&) = delete;
        BLTEInflater& operator=(BLTEInflater const&) = delete;
        ~BLTEInflater()
        {
            // inflateEnd runs only when inflateInit succeeded.
            if (m_Ready)
                inflateEnd(&m_Stream);
        }

        /// A fresh stream state; false when zlib cannot set one up.
        z_stream* Start()
        {
            // Once set up, the stream is reset rather than rebuilt, which keeps zlib's allocated
            // state.
            if (m_Ready)
                return inflateReset(&m_Stream) == Z_OK ? &m_Stream : nullptr;
            // Zeroing leaves zalloc, zfree and opaque null, so zlib uses its default allocators.
            // It also clears next_in before inflateInit reads it.
            m_Stream = z_stream{};
            m_Ready = inflateInit(&m_Stream) == Z_OK;
            return m_Ready ? &m_Stream : nullptr;
        }

    private:
        z_stream m_Stream{};
        bool m_Ready = false;
    };

    // Zlib must exist here because HashOutput dereferences it without a check.
    BLTEWorkspace::BLTEWorkspace() : Zlib(std::make_unique<BLTEInflater>())
    {
        // Reserved, a buffer keeps its memory when emptied, from one chunk to the next.
        Decoded.reserve(64 * 1024);
    }

    BLTEWorkspace::~BLTEWorkspace() = default;

    namespace
    {
        using Error = BLTEHandlerExtractError::Type;

        // MD5 is fed in slices of this many bytes.
        constexpr int s_HashPieceBytes = 8192;
        // 4 magic bytes, the 4-byte header size, 1 flag byte and a 3-byte chunk count.
        constexpr quint32 s_ChunkedPrefixBytes = 12;
        // Per chunk: a 4-byte stored size, a 4-byte decoded size and a 16-byte MD5, all read
        // big-endian.
        constexpr quint32 s_DescriptorBytes = 24;

        /// Restores the byte order the callers rely on, whatever path the read leaves by.
        struct LittleEndianOnExit
        {
            QDataStream& Stream;
            // Sets little endian on every exit, whatever the order was on entry.
            ~LittleEndianOnExit() { Stream.setByteOrder(QDataStream::LittleEndian); }
        };

        // Logs and returns the error, so each failure at a call site is a single return statement.
        Error Fail(Error p_Error, QString const& p_Detail)
        {
            qWarning().noquote() << QStringLiteral("BLTEHandler::ExtractData() ") + p_Detail;
            return p_Error;
        }

        /// Reads exactly p_Count bytes into p_Buffer; false when the device holds fewer.
        bool ReadExactly(QIODevice* p_Device, QByteArray& p_Buffer, qint64 p_Count)
        {
            // On a short read the buffer keeps p_Count bytes, but the caller gets false and must
            // not use them.
            p_Buffer.resize(static_cast<int>(p_Count));
            return p_Device->read(p_Buffer.data(), p_Count) == p_Count;
        }

        /// Bytes from the device's position to its end.
        quint64 BytesLeft(QIODevice const* p_Device)
        {
            qint64 const l_Left = p_Device->size() - p_Device->pos();
            // A position past the end gives 0 rather than a wrapped huge value.
            return l_Left > 0 ? static_cast<quint64>(l_Left) : 0;
        }

        /// What the key covers: the header in the chunked form, the whole blob otherwise.
        /// None when the blob claims more bytes than the stream holds, or more than fit a buffer.
        std::optional<qint64> KeySpan(quint32 p_HeaderSize, quint64 p_Size, quint64 p_BytesInStream)
        {
            // A header size of 84 with a 1000-byte blob gives a span of 84. A header size of 0
            // with a 500-byte blob gives 500, the whole blob.
            quint64 const l_Span = p_HeaderSize > 0 ? p_HeaderSize : p_Size;
            if (l_Span > p_Size || p_Size > p_BytesInStream || l_Span > BLTEHandler::DefaultMaxDecodedSize)
                return std::nullopt;
            return static_cast<qint64>(l_Span);
        }

        QByteArray Md5InPieces(char const* p_Data, int p_Size)
        {
            QCryptographicHash l_Hash(QCryptographicHash::Md5);
            // 20000 bytes are hashed as slices of 8192, 8192 and 3616.
            for (int l_Done = 0; l_Done < p_Size; l_Done += s_HashPieceBytes)
                l_Hash.addData(p_Data + l_Done, qMin(s_HashPieceBytes, p_Size - l_Done));
            return l_Hash.result();
        }

        /// Inflates a zlib stream into p_Output's tail. With p_Expected set, the stream must
        /// inflate to exactly that many bytes; otherwise the buffer grows as needed up to
        /// p_Ceiling bytes in all. p_Output keeps its earlier bytes on failure.
        bool Inflate(BLTEInflater& p_Inflater, char const* p_Source, int p_SourceSize, QByteArray& p_Output,
                     std::optional<quint32> p_Expected, quint64 p_Ceiling)
        {
            int const l_Start = p_Output.size();
            quint64 const l_Room = p_Ceiling - static_cast<quint64>(l_Start);
            // Without an exact size, the first guess is four times the input but at least 4096,
            // capped at the room left: a 3000-byte source gets 12000.
            quint64 l_Capacity = p_Expected ? *p_Expected : qMin<quint64>(l_Room, qMax<quint64>(4096, 4ull * p_SourceSize));
            z_stream* const l_Stream = p_Inflater.Start();
            if (!l_Stream)
                return false;
            l_Stream->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(p_Source));
            l_Stream->avail_in = static_cast<uInt>(p_SourceSize);
            int l_Result = Z_OK;
            for (;;)
            {
                p_Output.resize(l_Start + static_cast<int>(l_Capacity));
                // The pointer is recomputed on every pass because resize may move the buffer.
                // total_out says how far earlier passes wrote.
                l_Stream->next_out = reinterpret_cast<Bytef*>(p_Output.data() + l_Start + l_Stream->total_out);
                l_Stream->avail_out = static_cast<uInt>(l_Capacity - l_Stream->total_out);
                // With Z_FINISH, zlib returns Z_BUF_ERROR when it runs out of output space before
                // the stream ends.
                l_Result = inflate(l_Stream, Z_FINISH);
                // Only a full buffer with input still waiting is worth a retry.
                bool const l_Full = l_Result == Z_BUF_ERROR && l_Stream->avail_out == 0 && l_Stream->avail_in > 0;
                // An exact size is never enlarged, and growth stops once it reaches the ceiling.
                if (!l_Full || p_Expected || l_Capacity == l_Room)
                    break;
                // Doubles, capped at the room left: 12000, 24000, 48000 and so on.
                l_Capacity = qMin(l_Room, l_Capacity * 2);
            }
            quint64 const l_Produced = l_Stream->total_out;
            // Success needs the stream's end marker and, when a size was given, exactly that many
            // bytes.
            bool const l_Ok = l_Result == Z_STREAM_END && (!p_Expected || l_Produced == *p_Expected);
            // Trims the buffer to what was produced, or back to its size on entry when inflation
            // failed.
            p_Output.resize(l_Ok ? l_Start + static_cast<int>(l_Produced) : l_Start);
            return l_Ok;
        }

        /// Where ExtractData puts the decoded bytes: appended to the caller's buffer.
        struct AppendOutput
        {
            QByteArray& Bytes;
            BLTEInflater Zlib;

            // ExtractData clears the buffer first, so this equals the bytes decoded so far.
            quint64 Size() const { return static_cast<quint64>(Bytes.size()); }
            void Plain(char const* p_Data, int p_Size) { Bytes.append(p_Data, p_Size); }
            bool Inflated(char const* p_Source, int p_SourceSize, std::optional<quint32> p_Expected, quint64 p_Ceiling)
            {
                return Inflate(Zlib, p_Source, p_SourceSize, Bytes, p_Expected, p_Ceiling);
            }
        };

        /// Where VerifyData puts them: into the content's MD5, plain chunks straight from the
        /// blob, inflated ones through one buffer reused chunk after chunk.
        struct HashOutput
        {
            QCryptographicHash& Content;
            BLTEWorkspace& Space;
            quint64 Produced = 0;

            quint64 Size() const { return Produced; }
            void Plain(char const* p_Data, int p_Size)
            {
                Content.addData(p_Data, p_Size);
                Produced += static_cast<quint64>(p_Size);
            }
            bool Inflated(char const* p_Source, int p_SourceSize, std::optional<quint32> p_Expected, quint64 p_Ceiling)
            {
                // The shared buffer is emptied for each chunk, so the ceiling passed on is what
                // remains: with a ceiling of 100 and 60 bytes already produced, this chunk may
                // inflate to 40.
                QByteArray& l_Chunk = Space.Decoded;
                l_Chunk.resize(0);
                if (!Inflate(*Space.Zlib, p_Source, p_SourceSize, l_Chunk, p_Expected, p_Ceiling - Produced))
                    return false;
                Plain(l_Chunk.constData(), l_Chunk.size());
                return true;
            }
        };

        /// The table of a chunked blob, from its header bytes.
        Error ReadChunkTable(QByteArray const& p_Header, quint32 p_HeaderSize, quint64 p_Size, std::vector<BLTEChunk>& p_Chunks)
        {
            // p_Header holds p_HeaderSize bytes, so after this check bytes 8 to 11 exist.
            if (p_Size < s_ChunkedPrefixBytes || p_HeaderSize < s_ChunkedPrefixBytes)
                return Fail(Error::InvalidChunkedHeaderLength, QStringLiteral("Invalid chunked header lenght"));
            auto const* l_Bytes = reinterpret_cast<uchar const*>(p_Header.constData());
            if (l_Bytes[8] != 0x0F)
                return Fail(Error::InvalidTableFlags, QStringLiteral("Invalid chunked header unk magic"));
            // A 24-bit big-endian count: bytes 00 00 03 mean three chunks, so the header must be
            // 12 + 72 = 84 bytes.
            quint32 const l_Count = (quint32(l_Bytes[9]) << 16) | (quint32(l_Bytes[10]) << 8) | l_Bytes[11];
            if (l_Count == 0)
                return Fail(Error::InvalidChunkCount, QStringLiteral("Invalid chunk count"));
            // The count is at most 16777215, so the product stays under 402653160 and cannot wrap.
            if (s_ChunkedPrefixBytes + s_DescriptorBytes * l_Count != p_HeaderSize)
                return Fail(Error::HeaderSizeMismatch, QStringLiteral("Header size mismatch"));
            p_Chunks.resize(l_Count);
            for (quint32 l_Index = 0; l_Index < l_Count; ++l_Index)
            {
                // The descriptors follow the 12-byte prefix back to back, one per chunk.
                uchar const* l_Descriptor = l_Bytes + s_ChunkedPrefixBytes + s_DescriptorBytes * l_Index;
                p_Chunks[l_Index].CompressedSize = qFromBigEndian<quint32>(l_Descriptor);
                p_Chunks[l_Index].DecodedSize = qFromBigEndian<quint32>(l_Descriptor + 4);
                // The hash of the chunk's stored bytes, mode byte included, as DecodeChunks
                // computes it.
                p_Chunks[l_Index].MD5 = QByteArray(reinterpret_cast<char const*>(l_Descriptor + 8), 16);
            }
            return Error::Success;
        }

        /// Decodes one chunk's stored bytes (mode byte first) onto p_Output's tail.
        template <typename Output>
        Error DecodeChunk(char const* p_Stored, int p_StoredSize, BLTEChunk const& p_Chunk, bool p_SizeKnown, Output& p_Output,
                          quint64 p_Ceiling)
        {
            // DecodeChunks rejects stored sizes of zero, so the mode byte always exists.
            char const l_Mode = p_Stored[0];
            char const* l_Payload = p_Stored + 1;
            int const l_PayloadSize = p_StoredSize - 1;
            switch (l_Mode)
            {
            case 'N':
                // A plain chunk of another size than its table says lies like a 'Z' one would.
                if ((p_SizeKnown && static_cast<quint32>(l_PayloadSize) != p_Chunk.DecodedSize)
                    || p_Output.Size() + l_PayloadSize > p_Ceiling)
                    return Fail(Error::UncompressError, QStringLiteral("uncompress error"));
                p_Output.Plain(l_Payload, l_PayloadSize);
                return Error::Success;
            // In the chunked form the table's decoded size must be met exactly. In the single form
            // the output grows up to the ceiling.
            case 'Z':
                if (!p_Output.Inflated(l_Payload, l_PayloadSize,
                                       p_SizeKnown ? std::optional<quint32>(p_Chunk.DecodedSize) : std::nullopt, p_Ceiling))
                    return Fail(Error::UncompressError, QStringLiteral("uncompress error"));
                return Error::Success;
            case 'E':
                return Fail(Error::NotImplemented, QStringLiteral("BLTE_CHUNK_DATA_ENCRYPED not implemented"));
            case 'F':
                return Fail(Error::NotImplemented, QStringLiteral("BLTE_CHUNK_DATA_FRAME_RECURSIVE not implemented"));
            // Any other mode byte is logged in hex, e.g. 0x41.
            default:
                return Fail(Error::NotImplemented, QStringLiteral("0x")
                                                       + QString::number(static_cast<uchar>(l_Mode), 16).toUpper()
                                                       + QStringLiteral(" not implemented"));
            }
        }
        quint64 CeilingOf(quint64 p_MaxDecodedSize)
        {
            // 0 means the default limit, and anything above the default is clamped to it: 0 gives
            // the default, 5000 gives 5000.
            return p_MaxDecodedSize > 0 ? qMin(p_MaxDecodedSize, BLTEHandler::DefaultMaxDecodedSize) : BLTEHandler::DefaultMaxDecodedSize;
        }

        /// The chunks of a blob whose key is checked, and the stored bytes that follow its header.
        struct ChunkPlan
        {
            bool Chunked = false;
            std::vector<BLTEChunk> Chunks;
            quint64 Total = 0; ///< decoded bytes the table announces (chunked form)
            quint64 Left = 0;  ///< stored bytes after the header
        };

        /// Checks the key of p_Covered (what KeySpan covers) and reads the chunk table, or makes
        /// the one chunk of the single-chunk form.
        Error PlanChunks(QByteArray const& p_Covered, quint8 const* p_ExpectedKey, quint32 p_HeaderSize, quint64 p_Size,
                         quint64 p_Ceiling, ChunkPlan& p_Plan)
        {
            // The key is checked before the table is parsed, so a table is only read from a header
            // that matches the key.
            QByteArray const l_Key = QCryptographicHash::hash(p_Covered, QCryptographicHash::Md5);
            QByteArray const l_Expected(reinterpret_cast<char const*>(p_ExpectedKey), 16);
            if (l_Key != l_Expected)
                return Fail(Error::HashMismatch, QStringLiteral("Data corrupted computed hash : ") + QString::fromLatin1(l_Key.toHex())
                                                     + QStringLiteral(" gived : ") + QString::fromLatin1(l_Expected.toHex()));
            // A header size of 0 marks the single-chunk form.
            p_Plan.Chunked = p_HeaderSize > 0;
            if (p_Plan.Chunked)
            {
                Error const l_TableError = ReadChunkTable(p_Covered, p_HeaderSize, p_Size, p_Plan.Chunks);
                if (l_TableError != Error::Success)
                    return l_TableError;
                for (BLTEChunk const& l_Chunk : p_Plan.Chunks)
                    p_Plan.Total += l_Chunk.DecodedSize;
                // The announced total is checked against the ceiling before anything is decoded.
                if (p_Plan.Total > p_Ceiling)
                    return Fail(Error::UncompressError, QStringLiteral("uncompress error"));
            }
            else
            {
                // In the single form everything after the 8-byte prefix is one stored chunk: a
                // 100-byte blob gives 92 stored bytes, which is the mode byte plus 91 bytes of
                // payload.
                if (p_Size < 9)
                    return Fail(Error::InvalidChunkedHeaderLength, QStringLiteral("Invalid chunked header lenght"));
                p_Plan.Chunks.resize(1);
                p_Plan.Chunks[0].CompressedSize = static_cast<quint32>(p_Size - 8);
                p_Plan.Chunks[0].DecodedSize = static_cast<quint32>(p_Size - 9);
            }
            // A 1000-byte blob with an 84-byte header leaves 916 stored bytes; the single form
            // leaves p_Size - 8.
            p_Plan.Left = p_Size - (p_Plan.Chunked ? p_HeaderSize : 8);
            return Error::Success;
        }

        /// Checks and decodes the planned chunks in order; p_Fetch(n) gives the next n stored
        /// bytes (never more than remain), or null when they cannot be read.
        template <typename Fetch, typename Output>
        Error DecodeChunks(ChunkPlan const& p_Plan, Fetch&& p_Fetch, Output& p_Output, quint64 p_Ceiling)
        {
            quint64 l_Left = p_Plan.Left;
            for (BLTEChunk const& l_Chunk : p_Plan.Chunks)
            {
                // A stored size of zero or one beyond what remains fails here, so p_Fetch is never
                // asked past the blob's end.
                if (l_Chunk.CompressedSize == 0 || l_Chunk.CompressedSize > l_Left)
                    return Fail(Error::InvalidReadSize, QStringLiteral("Invalid readed size"));
                char const* const l_Stored = p_Fetch(l_Chunk.CompressedSize);
                if (!l_Stored)
                    return Fail(Error::InvalidReadSize, QStringLiteral("Invalid readed size"));
                l_Left -= l_Chunk.CompressedSize;
                int const l_StoredSize = static_cast<int>(l_Chunk.CompressedSize);
                // Only the chunked form carries chunk hashes; the single form relies on the key
                // alone.
                if (p_Plan.Chunked && Md5InPieces(l_Stored, l_StoredSize) != l_Chunk.MD5)
                    return Fail(Error::ChunkHashMismatch, QStringLiteral("Chunk hash differ"));
                Error const l_ChunkError = DecodeChunk(l_Stored, l_StoredSize, l_Chunk, p_Plan.Chunked, p_Output, p_Ceiling);
                if (l_ChunkError != Error::Success)
                    return l_ChunkError;
            }
            return Error::Success;
        }
    }

    // Returns an empty array on any failure. On success the device is left just past the covered
    // bytes.
    QByteArray BLTEHandler::ExtractEntryMD5(QDataStream& p_Stream, quint64 p_Size, quint32* p_HeaderSize)
    {
        LittleEndianOnExit const l_Restore{ p_Stream };
        QIODevice* const l_Device = p_Stream.device();
        qint64 const l_Start = l_Device->pos();
        quint64 const l_InStream = BytesLeft(l_Device);
        QByteArray l_Prefix;
        if (!ReadExactly(l_Device, l_Prefix, 4) || l_Prefix != "BLTE")
        {
            qWarning().noquote() << QStringLiteral("BLTEHandler::ExtractEntryMD5() Invalid magic header");
            return QByteArray();
        }
        QByteArray l_HeaderField;
        if (!ReadExactly(l_Device, l_HeaderField, 4))
        {
            qWarning().noquote() << QStringLiteral("BLTEHandler::ExtractEntryMD5() No enough data");
            return QByteArray();
        }
        quint32 const l_HeaderSize = qFromBigEndian<quint32>(l_HeaderField.constData());
        if (p_HeaderSize)
            *p_HeaderSize = l_HeaderSize;
        std::optional<qint64> const l_Span = KeySpan(l_HeaderSize, p_Size, l_InStream);
        QByteArray l_Covered;
        // Rewinds because the key covers the magic and header-size field as well.
        l_Device->seek(l_Start);
        if (!l_Span || !ReadExactly(l_Device, l_Covered, *l_Span))
        {
            qWarning().noquote() << QStringLiteral("BLTEHandler::ExtractEntryMD5() No enough data");
            return QByteArray();
        }
        return QCryptographicHash::hash(l_Covered, QCryptographicHash::Md5);
    }

    BLTEHandlerExtractError::Type BLTEHandler::ExtractData(QDataStream& p_Stream, quint64 p_Size, quint8 const* p_ExpectedKey,
                                                           QByteArray& p_Output, quint32* p_HeaderSize, quint64 p_MaxDecodedSize)
    {
        LittleEndianOnExit const l_Restore{ p_Stream };
        quint64 const l_Ceiling = CeilingOf(p_MaxDecodedSize);
        QIODevice* const l_Device = p_Stream.device();
        qint64 const l_Start = l_Device->pos();
        quint64 const l_InStream = BytesLeft(l_Device);
        QByteArray l_Buffer;
        if (!ReadExactly(l_Device, l_Buffer, 4) || l_Buffer != "BLTE")
            return Fail(Error::InvalidMagic, QStringLiteral("Invalid magic header"));
        if (!ReadExactly(l_Device, l_Buffer, 4))
            return Fail(Error::NotEnoughData, QStringLiteral("No enough data"));
        quint32 const l_HeaderSize = qFromBigEndian<quint32>(l_Buffer.constData());
        if (p_HeaderSize)
            *p_HeaderSize = l_HeaderSize;

        std::optional<qint64> const l_Span = KeySpan(l_HeaderSize, p_Size, l_InStream);
        QByteArray l_Covered;
        l_Device->seek(l_Start);
        if (!l_Span || !ReadExactly(l_Device, l_Covered, *l_Span))
            return Fail(Error::NotEnoughData, QStringLiteral("No enough data"));
        ChunkPlan l_Plan;
        Error const l_PlanError = PlanChunks(l_Covered, p_ExpectedKey, l_HeaderSize, p_Size, l_Ceiling, l_Plan);
        if (l_PlanError != Error::Success)
            return l_PlanError;
        // Skips to the first chunk: start + header size when chunked, start + 8 otherwise.
        l_Device->seek(l_Start + static_cast<qint64>(p_Size - l_Plan.Left));

        p_Output.clear();
        // A single-chunk blob of 1000 bytes reserves min(ceiling, 991).
        p_Output.reserve(static_cast<int>(l_Plan.Chunked ? l_Plan.Total : qMin<quint64>(l_Ceiling, p_Size - 9)));
        AppendOutput l_Output{ p_Output, {} };
        return DecodeChunks(
            l_Plan,
            [&](quint32 p_Count) -> char const* {
                // Each fetch reuses l_Buffer, so a returned pointer holds only until the next
                // fetch; DecodeChunk finishes with each chunk before then.
                return ReadExactly(l_Device, l_Buffer, p_Count) ? l_Buffer.constData() : nullptr;
            },
            l_Output, l_Ceiling);
    }

    BLTEHandlerExtractError::Type BLTEHandler::VerifyData(char const* p_Blob, quint64 p_Size,
                                                          quint8 const* p_ExpectedKey, QByteArray& p_ContentMd5,
                                                          BLTEWorkspace& p_Space, quint64 p_MaxDecodedSize,
                                                          quint64* p_Trailing)
    {
        quint64 const l_Ceiling = CeilingOf(p_MaxDecodedSize);
        if (p_Size < 4 || std::memcmp(p_Blob, "BLTE", 4) != 0)
            return Fail(Error::InvalidMagic, QStringLiteral("Invalid magic header"));
        if (p_Size < 8)
            return Fail(Error::NotEnoughData, QStringLiteral("No enough data"));
        quint32 const l_HeaderSize = qFromBigEndian<quint32>(p_Blob + 4);
        // The blob is the whole stream here, so only the span and default limits can reject it.
        std::optional<qint64> const l_Span = KeySpan(l_HeaderSize, p_Size, p_Size);
        if (!l_Span)
            return Fail(Error::NotEnoughData, QStringLiteral("No enough data"));
        ChunkPlan l_Plan;
        Error const l_PlanError =
            PlanChunks(QByteArray::fromRawData(p_Blob, static_cast<int>(*l_Span)), p_ExpectedKey, l_HeaderSize, p_Size, l_Ceiling, l_Plan);
        if (l_PlanError != Error::Success)
            return l_PlanError;

        QCryptographicHash l_Content(QCryptographicHash::Md5);
        HashOutput l_Output{ l_Content, p_Space };
        // l_Next starts at the first chunk's mode byte.
        char const* l_Next = p_Blob + (p_Size - l_Plan.Left);
        Error const l_Error = DecodeChunks(
            l_Plan,
            [&l_Next](quint32 p_Count) {
                char const* const l_Chunk = l_Next;
                l_Next += p_Count;
                return l_Chunk;
            },
            l_Output, l_Ceiling);
        if (l_Error != Error::Success)
            return l_Error;
        p_ContentMd5 = l_Content.result();
        if (p_Trailing)
            *p_Trailing = static_cast<quint64>(p_Blob + p_Size - l_Next);
        return l_Error;
    }
}
