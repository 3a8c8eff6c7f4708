#pragma once

#include <QByteArray>
#include <QDataStream>

#include <memory>

// The reader of the BLTE container that wraps every entry of the storage.
namespace Kestavorn::CASC
{
    namespace BLTEHandlerExtractError
    {
        enum Type : int
        {
            Success = 0,
            InvalidMagic = 1,
            HashMismatch = 2,
            InvalidChunkedHeaderLength = 3, ///< also: a single-chunk blob too short for its mode byte
            InvalidTableFlags = 4,
            InvalidChunkCount = 5,
            HeaderSizeMismatch = 6,
            NotEnoughData = 7, ///< also: a blob that claims more bytes than the stream holds
            InvalidReadSize = 8, ///< also: a chunk too short for its mode byte
            ChunkHashMismatch = 9,
            UncompressError = 10, ///< also: decoded data beyond the ceiling or unlike the table
            NotImplemented = 11
        };
    }

    /// One chunk descriptor as read.
    struct BLTEChunk
    {
        quint32 CompressedSize;
        quint32 DecodedSize;
        QByteArray MD5;

        BLTEChunk() {}
    };

    class BLTEInflater;

    /// What VerifyData reuses from one blob to the next (a zlib state, the buffer of an
    /// inflated chunk), so that checking many blobs sets up neither per blob. One per thread.
    class BLTEWorkspace
    {
    public:
        BLTEWorkspace();
        ~BLTEWorkspace();
        BLTEWorkspace(BLTEWorkspace const&) = delete;
        BLTEWorkspace& operator=(BLTEWorkspace const&) = delete;

        QByteArray Decoded;
        std::unique_ptr<BLTEInflater> Zlib;
    };

    /// Static operations only; reentrant. Both read a blob from a stream whose device stands at
    /// its first byte and can seek; neither reads beyond `p_Size` bytes or beyond the device's
    /// end, and both leave the stream little-endian.
    class BLTEHandler
    {
    public:
        BLTEHandler() = delete;

        /// Ceiling of a decoded blob when the caller knows no size for it: well below what a
        /// byte array can hold, above any entry of a game build.
        static constexpr quint64 DefaultMaxDecodedSize = 256ull * 1024 * 1024;

        /// MD5 of the header (of the whole blob without chunk table); empty for a wrong magic
        /// or a blob that claims more bytes than the stream holds.
        static QByteArray ExtractEntryMD5(QDataStream& p_Stream, quint64 p_Size, quint32* p_HeaderSize = nullptr);

        /// Checks the blob against p_ExpectedKey (16 bytes) and every chunk, and decodes it into
        /// p_Output. The decoded blob may not exceed p_MaxDecodedSize (0: DefaultMaxDecodedSize);
        /// pass the size the caller expects where it knows one.
        static BLTEHandlerExtractError::Type ExtractData(QDataStream& p_Stream, quint64 p_Size, quint8 const* p_ExpectedKey,
                                                         QByteArray& p_Output, quint32* p_HeaderSize = nullptr,
                                                         quint64 p_MaxDecodedSize = 0);

        /// ExtractData's checks and failures (and log lines) over a blob held whole in memory,
        /// p_Size bytes at p_Blob, without keeping the decoded bytes: on success p_ContentMd5
        /// gets their MD5, which is all a verification needs of them, and p_Trailing (when
        /// given) the count of the blob's bytes behind its last chunk, which nothing verifies.
        static BLTEHandlerExtractError::Type VerifyData(char const* p_Blob, quint64 p_Size, quint8 const* p_ExpectedKey,
                                                        QByteArray& p_ContentMd5, BLTEWorkspace& p_Space,
                                                        quint64 p_MaxDecodedSize = 0, quint64* p_Trailing = nullptr);
    };
}
