// Times BLTE decoding of a chunked zlib blob (with every chunk's MD5 checked) against its floor:
// plain zlib inflate of the same chunks plus MD5 over the same stored chunks, in one run. Prints
// the medians and their ratio.
//
//   kestavorn_bench_blte [--mib N] [--runs N]

#include "BLTEHandler.h"
#include "CascFixtures.h"

#include <QBuffer>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <vector>
#include <zlib.h>

namespace
{
    // With an even count this returns the upper of the two middle values (four sorted runs give
    // index 2), and it needs at least one value, so --runs must be at least 1.
    double Median(std::vector<double> p_Values)
    {
        std::sort(p_Values.begin(), p_Values.end());
        return p_Values[p_Values.size() / 2];
    }

    /// The floor: what any decoder must do with these chunks, and nothing else.
    bool InflateAndHash(QByteArray const& p_Blob, QByteArray& p_Output)
    {
        // Header layout read here: bytes 4 to 7 give, big-endian, the header size, where the first
        // chunk starts; bytes 9 to 11 give the 24-bit chunk count; 24-byte descriptors follow from
        // byte 12, each holding the stored size, the decoded size and the chunk's MD5.
        quint32 const l_HeaderSize = qFromBigEndian<quint32>(p_Blob.constData() + 4);
        quint32 const l_Count = (quint32(uchar(p_Blob[9])) << 16) | (quint32(uchar(p_Blob[10])) << 8) | uchar(p_Blob[11]);
        char const* l_Chunk = p_Blob.constData() + l_HeaderSize;
        int l_Out = 0;
        for (quint32 l_Index = 0; l_Index < l_Count; ++l_Index)
        {
            char const* l_Descriptor = p_Blob.constData() + 12 + 24 * l_Index;
            quint32 const l_Stored = qFromBigEndian<quint32>(l_Descriptor);
            quint32 const l_Decoded = qFromBigEndian<quint32>(l_Descriptor + 4);
            QCryptographicHash l_Hash(QCryptographicHash::Md5);
            // The MD5 covers the whole stored chunk, its leading mode byte included.
            l_Hash.addData(l_Chunk, static_cast<int>(l_Stored));
            if (l_Hash.result() != QByteArray(l_Descriptor + 8, 16))
                return false;
            uLongf l_Length = l_Decoded;
            // Skips the mode byte and inflates every chunk, since the blob comes from
            // BuildZlibBlte; p_Output must already hold room for all decoded bytes, each chunk
            // landing right after the last.
            if (uncompress(reinterpret_cast<Bytef*>(p_Output.data() + l_Out), &l_Length,
                           reinterpret_cast<Bytef const*>(l_Chunk + 1), l_Stored - 1) != Z_OK)
                return false;
            l_Out += static_cast<int>(l_Length);
            l_Chunk += l_Stored;
        }
        return true;
    }
}

int main(int p_Argc, char** p_Argv)
{
    QCoreApplication l_App(p_Argc, p_Argv);
    QCommandLineParser l_Parser;
    l_Parser.addOption({ QStringLiteral("mib"), QStringLiteral("decoded size in MiB"), QStringLiteral("N"), QStringLiteral("64") });
    l_Parser.addOption({ QStringLiteral("runs"), QStringLiteral("runs of each"), QStringLiteral("N"), QStringLiteral("7") });
    l_Parser.process(l_App);
    // The default of 64 gives 67,108,864 bytes.
    int const l_Bytes = l_Parser.value(QStringLiteral("mib")).toInt() * 1024 * 1024;
    int const l_Runs = l_Parser.value(QStringLiteral("runs")).toInt();

    // 256 KiB chunks: at the default size, 256 of them.
    Kestavorn::CascKit::BlteBlob const l_Blob = Kestavorn::CascKit::BuildZlibBlte(1, l_Bytes, 256 * 1024);
    std::vector<double> l_Decoder;
    std::vector<double> l_Floor;
    for (int l_Run = 0; l_Run < l_Runs; ++l_Run)
    {
        QElapsedTimer l_Clock;
        l_Clock.start();
        QBuffer l_Buffer;
        // The buffer and stream are set up inside the timed span, so the decoder's figure includes
        // that setup.
        l_Buffer.setData(l_Blob.Bytes);
        l_Buffer.open(QIODevice::ReadOnly);
        QDataStream l_Stream(&l_Buffer);
        QByteArray l_Output;
        auto const l_Result = Kestavorn::CASC::BLTEHandler::ExtractData(
            l_Stream, static_cast<quint64>(l_Blob.Bytes.size()), reinterpret_cast<quint8 const*>(l_Blob.Key.constData()), l_Output);
        l_Decoder.push_back(static_cast<double>(l_Clock.nsecsElapsed()) / 1e9);
        // The output is compared only after the time is taken, so the check is not counted.
        if (l_Result != 0 || l_Output != l_Blob.Decoded)
        {
            std::fprintf(stderr, "decoding failed: %d\n", int(l_Result));
            return 1;
        }
        l_Clock.restart();
        // A decoder hands back a new buffer: the floor pays for one too.
        QByteArray l_FloorOutput(l_Bytes, Qt::Uninitialized);
        if (!InflateAndHash(l_Blob.Bytes, l_FloorOutput))
            return 1;
        l_Floor.push_back(static_cast<double>(l_Clock.nsecsElapsed()) / 1e9);
    }
    double const l_DecoderSeconds = Median(l_Decoder);
    double const l_FloorSeconds = Median(l_Floor);
    // The chunk count is the ceiling of the decoded size over 256 KiB: (67,108,864 + 262,143) /
    // 262,144 = 256.
    std::printf("blob %d bytes stored, %d bytes decoded, %d chunks\n", l_Blob.Bytes.size(), l_Bytes, (l_Bytes + 262143) / 262144);
    std::printf("BLTEHandler::ExtractData  %.5f s  (%.0f MB/s decoded)\n", l_DecoderSeconds, l_Bytes / l_DecoderSeconds / 1e6);
    std::printf("inflate + MD5 floor       %.5f s  (%.0f MB/s decoded)\n", l_FloorSeconds, l_Bytes / l_FloorSeconds / 1e6);
    // Above 1 means the decoder is slower than the floor; 1.100 means it takes 10% longer.
    std::printf("ratio                     %.3f\n", l_DecoderSeconds / l_FloorSeconds);
    return 0;
}
