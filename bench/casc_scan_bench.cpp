// Times the archive scan of the CASC engine (CASCArchivesManager::ScanInstall) over a generated
// local storage against the two floors it cannot beat, measured in the same run over the same
// archives: reading them sequentially, and the least work the scan must do for every entry,
// written as lean as the scan: each entry read once from its archive, the MD5 of its header
// (the storage key) and of every stored chunk, inflate of the compressed chunks, and the MD5 of
// the decoded content, run on the same pool with one task per archive, largest first, as the
// scan runs. Prints the scan's ratio to the slower floor (floor / scan: 1 is the floor, above
// 0.9 is the goal), the same ratio by processor time, its peak memory, and the pool's polling
// waits apart from the scan's own time. One entry of the storage is damaged (a byte of a stored
// chunk flipped, which only its MD5 shows): both the scan and the read + inflate + MD5 floor
// must have gone through every entry and reported that one as damaged and no other, or the run
// fails, so that neither side can pass by skipping entries or their hashing.
//
//   kestavorn_bench_casc_scan [--mib N] [--archives N] [--runs N] [--dir DIR]
//
// The runs alternate the scan and the floors. The storage (N MiB of archives, by default four
// per core of the machine and of uneven fill, as real storages hold many more archives than a
// machine has cores; entries of mixed sizes, one third of them zlib-compressed
// text, the rest stored noise) is written into DIR (default: a new temporary folder, removed at
// the end), with its ".idx" files, the CDN index and the encoding file; a content host on
// 127.0.0.1 serves the lists and configurations, so the engine starts as in the launcher.

#include "BLTEHandler.h"
#include "CascBenchEngine.h"
#include "PeakMemory.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>
#include <sys/resource.h>
#include <time.h>
#include <zlib.h>

using namespace Kestavorn;
using namespace Kestavorn::CascKit;

namespace
{
    constexpr int s_ChunkBytes = 64 * 1024;

    double Median(std::vector<double> p_Values)
    {
        std::sort(p_Values.begin(), p_Values.end());
        return p_Values[p_Values.size() / 2];
    }

    QByteArray LittleEndian32(quint32 p_Value)
    {
        QByteArray l_Bytes(4, '\0');
        qToLittleEndian(p_Value, l_Bytes.data());
        return l_Bytes;
    }

    QByteArray BigEndian32(quint32 p_Value)
    {
        QByteArray l_Bytes(4, '\0');
        qToBigEndian(p_Value, l_Bytes.data());
        return l_Bytes;
    }

    /// Where each generated entry lies, for the CPU floor.
    struct EntrySpan
    {
        quint32 Offset; ///< of the blob
        quint32 Size;   ///< of the blob
    };

    /// An entry's place, as the scan lists a damaged one.
    struct EntryPlace
    {
        int Archive = -1;
        quint32 Offset = 0; ///< of the entry's header

        bool operator==(EntryPlace const& p_Other) const { return Archive == p_Other.Archive && Offset == p_Other.Offset; }
    };

    struct Storage
    {
        QString EncodingKey;
        QString CdnName = HashName(50);
        std::map<int, std::vector<EntrySpan>> Entries; ///< by archive
        EntryPlace Damaged; ///< the one entry whose bytes differ from what the indices say
        quint64 ArchiveBytes = 0;
        quint64 DecodedBytes = 0;
        int Count = 0;
    };

    /// Decoded size of entry i: mostly small, some medium, a few large.
    int DecodedSize(QRandomGenerator& p_Random)
    {
        int const l_Class = static_cast<int>(p_Random.bounded(10));
        if (l_Class < 6)
            return 1024 + static_cast<int>(p_Random.bounded(15 * 1024));
        if (l_Class < 9)
            return 16 * 1024 + static_cast<int>(p_Random.bounded(240 * 1024));
        return 256 * 1024 + static_cast<int>(p_Random.bounded(3840 * 1024));
    }

    /// How much of the storage each archive takes: varied, from a quarter to twice a mean share,
    /// as real storages hold archives of uneven fill.
    std::vector<double> ArchiveShares(int p_Archives)
    {
        QRandomGenerator l_Random(7);
        std::vector<double> l_Shares;
        for (int l_Index = 0; l_Index < p_Archives; ++l_Index)
            l_Shares.push_back(0.25 + 1.75 * l_Random.generateDouble());
        return l_Shares;
    }

    /// Writes the storage entry by entry (nothing of it is kept in memory but its keys). One
    /// entry, the first stored one past half the storage, is written with one byte of its last
    /// chunk flipped: its indices stay those of the intact entry, so only the chunk's MD5 can
    /// tell, and a scan or floor that does not hash every byte misses it.
    Storage Generate(QString const& p_Root, quint64 p_Bytes, int p_Archives)
    {
        std::vector<double> const l_Shares = ArchiveShares(p_Archives);
        Storage l_Storage;
        QRandomGenerator l_Random(42);
        QByteArray const l_Noise = NoiseBytes(1, 8 * 1024 * 1024);
        QByteArray const l_Text = TextBytes(2, 8 * 1024 * 1024);
        std::vector<std::unique_ptr<QFile>> l_Archives;
        std::vector<quint32> l_Lengths(static_cast<std::size_t>(p_Archives), 0);
        for (int l_Index = 0; l_Index < p_Archives; ++l_Index)
        {
            l_Archives.push_back(std::make_unique<QFile>(p_Root + QStringLiteral("data/data/") + LocalStorage::ArchiveName(l_Index)));
            QDir().mkpath(QFileInfo(l_Archives.back()->fileName()).absolutePath());
            if (!l_Archives.back()->open(QIODevice::WriteOnly))
                qFatal("cannot write %s", qPrintable(l_Archives.back()->fileName()));
        }
        std::map<int, std::vector<QByteArray>> l_Idx; // each bucket's 18-byte records
        std::vector<EncodingEntrySpec> l_Encoding;
        std::vector<IndexEntrySpec> l_Cdn;
        quint32 l_CdnOffset = 0;
        while (l_Storage.ArchiveBytes < p_Bytes)
        {
            int const l_Entry = l_Storage.Count++;
            int const l_Size = DecodedSize(l_Random);
            bool const l_Zlib = l_Entry % 3 == 0;
            QByteArray const& l_Pool = l_Zlib ? l_Text : l_Noise;
            int const l_From = static_cast<int>(l_Random.bounded(static_cast<quint32>(l_Pool.size() - l_Size)));
            QByteArray l_Data = l_Pool.mid(l_From, l_Size);
            qToLittleEndian<quint32>(static_cast<quint32>(l_Entry), l_Data.data()); // every content its own
            std::vector<BlteChunkSpec> l_Chunks;
            for (int l_Done = 0; l_Done < l_Data.size(); l_Done += s_ChunkBytes)
                l_Chunks.push_back({ l_Zlib ? 'Z' : 'N', l_Data.mid(l_Done, s_ChunkBytes) });
            BlteBlob const l_Blob = BuildBlte(l_Chunks, true);

            // The archive least filled for its share takes it.
            int l_Archive = 0;
            for (int l_Index = 1; l_Index < p_Archives; ++l_Index)
                if (l_Lengths[static_cast<std::size_t>(l_Index)] / l_Shares[static_cast<std::size_t>(l_Index)]
                    < l_Lengths[static_cast<std::size_t>(l_Archive)] / l_Shares[static_cast<std::size_t>(l_Archive)])
                    l_Archive = l_Index;
            quint32 const l_Offset = l_Lengths[static_cast<std::size_t>(l_Archive)];
            QByteArray l_ReversedKey = l_Blob.Key;
            std::reverse(l_ReversedKey.begin(), l_ReversedKey.end());
            quint32 const l_EntrySize = static_cast<quint32>(30 + l_Blob.Bytes.size());
            QByteArray l_Bytes = l_ReversedKey + LittleEndian32(l_EntrySize) + QByteArray(10, '\0') + l_Blob.Bytes;
            if (l_Storage.Damaged.Archive < 0 && !l_Zlib && l_Storage.ArchiveBytes >= p_Bytes / 2)
            {
                l_Bytes[l_Bytes.size() - 1] = static_cast<char>(l_Bytes.at(l_Bytes.size() - 1) ^ 0x01);
                l_Storage.Damaged = { l_Archive, l_Offset };
            }
            if (l_Archives[static_cast<std::size_t>(l_Archive)]->write(l_Bytes) != l_Bytes.size())
                qFatal("cannot write an archive");
            l_Lengths[static_cast<std::size_t>(l_Archive)] += static_cast<quint32>(l_Bytes.size());
            l_Storage.Entries[l_Archive].push_back({ l_Offset + 30, static_cast<quint32>(l_Blob.Bytes.size()) });
            l_Storage.ArchiveBytes += static_cast<quint64>(l_Bytes.size());
            l_Storage.DecodedBytes += static_cast<quint64>(l_Size);

            int const l_Bucket = static_cast<quint8>(l_Blob.Key.at(0)) & 0x0F;
            quint64 const l_Location = (quint64(l_Archive) << 30) | l_Offset;
            l_Idx[l_Bucket].push_back(l_Blob.Key.left(9) + static_cast<char>(l_Location >> 32)
                                      + BigEndian32(static_cast<quint32>(l_Location)) + LittleEndian32(l_EntrySize));
            l_Encoding.push_back({ Md5(l_Blob.Decoded), l_Blob.Key, static_cast<quint32>(l_Size) });
            l_Cdn.push_back({ l_Blob.Key, static_cast<quint32>(l_Blob.Bytes.size()), l_CdnOffset });
            l_CdnOffset += static_cast<quint32>(l_Blob.Bytes.size());
        }
        for (auto const& l_Archive : l_Archives)
            l_Archive->close();
        for (auto& [l_Bucket, l_Sorted] : l_Idx)
        {
            // The client keeps each index file's records sorted by key, and the scan trusts
            // a file only that far.
            std::sort(l_Sorted.begin(), l_Sorted.end());
            QByteArray l_Records;
            for (QByteArray const& l_Record : l_Sorted)
                l_Records += l_Record;
            QByteArray const l_Header = LittleEndian32(16) + LittleEndian32(0) + QByteArray(24, '\0');
            WriteFile(p_Root + QStringLiteral("data/data/%1%2.idx").arg(l_Bucket, 2, 16, QLatin1Char('0')).arg(1, 8, 16, QLatin1Char('0')),
                      l_Header + LittleEndian32(static_cast<quint32>(l_Records.size())) + LittleEndian32(0) + l_Records);
        }
        WriteFile(p_Root + QStringLiteral("data/indices/") + l_Storage.CdnName + QStringLiteral(".index"), IndexFile(l_Cdn));
        EncodingFile const l_File = BuildEncodingFile(3, l_Encoding);
        l_Storage.EncodingKey = l_File.Key;
        WriteFile(p_Root + QStringLiteral("data/kestavorn/") + l_File.Key, l_File.Blob.Bytes);
        return l_Storage;
    }

    /// Processor seconds of the calling thread so far: unlike its clock time, what other load
    /// of the machine does not stretch.
    double ThreadSeconds()
    {
        timespec l_Time{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &l_Time);
        return double(l_Time.tv_sec) + double(l_Time.tv_nsec) / 1e9;
    }

    /// Floor 1: every archive read once, front to back, in 1 MiB reads. p_Processor gets the
    /// processor time it took.
    double ReadSequentially(QString const& p_Root, int p_Archives, double& p_Processor)
    {
        double const l_Start = ThreadSeconds();
        QElapsedTimer l_Clock;
        l_Clock.start();
        QByteArray l_Buffer(1024 * 1024, Qt::Uninitialized);
        for (int l_Index = 0; l_Index < p_Archives; ++l_Index)
        {
            QFile l_File(p_Root + QStringLiteral("data/data/") + LocalStorage::ArchiveName(l_Index));
            if (!l_File.open(QIODevice::ReadOnly))
                qFatal("cannot read an archive");
            while (l_File.read(l_Buffer.data(), l_Buffer.size()) > 0)
            {
            }
        }
        p_Processor = ThreadSeconds() - l_Start;
        return static_cast<double>(l_Clock.nsecsElapsed()) / 1e9;
    }

    /// One zlib state reused from chunk to chunk, as the scan's workspace does: its setup is no
    /// part of the floor.
    struct FloorInflater
    {
        z_stream Stream{};
        FloorInflater()
        {
            if (inflateInit(&Stream) != Z_OK)
                qFatal("floor: no zlib state");
        }
        ~FloorInflater() { inflateEnd(&Stream); }
        FloorInflater(FloorInflater const&) = delete;
        FloorInflater& operator=(FloorInflater const&) = delete;

        /// Inflates the whole stream into p_Output; the bytes produced, or -1.
        qint64 Inflate(char const* p_Source, quint32 p_Size, char* p_Output, quint32 p_Room)
        {
            if (inflateReset(&Stream) != Z_OK)
                return -1;
            Stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(p_Source));
            Stream.avail_in = p_Size;
            Stream.next_out = reinterpret_cast<Bytef*>(p_Output);
            Stream.avail_out = p_Room;
            return inflate(&Stream, Z_FINISH) == Z_STREAM_END ? static_cast<qint64>(Stream.total_out) : -1;
        }
    };

    /// What one floor task reuses from entry to entry, as the scan's task does.
    struct FloorWorkspace
    {
        FloorInflater Zlib;
        QByteArray Entry;   ///< the entry read from its archive
        QByteArray Chunk;   ///< one inflated chunk
        QCryptographicHash Hash{ QCryptographicHash::Md5 };
        QCryptographicHash Content{ QCryptographicHash::Md5 };
    };

    /// The floor for one blob: MD5 of its header (the storage key), MD5 of every stored chunk,
    /// inflate of the compressed ones, MD5 of the decoded content.
    bool InflateAndHash(char const* p_Blob, FloorWorkspace& p_Space)
    {
        quint32 const l_HeaderSize = qFromBigEndian<quint32>(p_Blob + 4);
        quint32 const l_Count = (quint32(uchar(p_Blob[9])) << 16) | (quint32(uchar(p_Blob[10])) << 8) | uchar(p_Blob[11]);
        p_Space.Hash.reset();
        p_Space.Hash.addData(p_Blob, static_cast<int>(l_HeaderSize));
        p_Space.Hash.result();
        p_Space.Content.reset();
        char const* l_Chunk = p_Blob + l_HeaderSize;
        for (quint32 l_Index = 0; l_Index < l_Count; ++l_Index)
        {
            char const* const l_Descriptor = p_Blob + 12 + 24 * l_Index;
            quint32 const l_Stored = qFromBigEndian<quint32>(l_Descriptor);
            quint32 const l_Decoded = qFromBigEndian<quint32>(l_Descriptor + 4);
            p_Space.Hash.reset();
            p_Space.Hash.addData(l_Chunk, static_cast<int>(l_Stored));
            if (std::memcmp(p_Space.Hash.result().constData(), l_Descriptor + 8, 16) != 0)
                return false;
            if (l_Chunk[0] == 'Z')
            {
                if (p_Space.Chunk.size() < static_cast<int>(l_Decoded))
                    p_Space.Chunk.resize(static_cast<int>(l_Decoded));
                qint64 const l_Length = p_Space.Zlib.Inflate(l_Chunk + 1, l_Stored - 1, p_Space.Chunk.data(), l_Decoded);
                if (l_Length < 0)
                    return false;
                p_Space.Content.addData(p_Space.Chunk.constData(), static_cast<int>(l_Length));
            }
            else
                p_Space.Content.addData(l_Chunk + 1, static_cast<int>(l_Stored - 1));
            l_Chunk += l_Stored;
        }
        p_Space.Content.result();
        return true;
    }

    /// What the floor found in one archive.
    struct FloorResult
    {
        int Walked = 0;
        std::vector<EntryPlace> Damaged;
    };

    /// The floor's share of one archive: each entry read whole (header and blob) with one read
    /// of an unbuffered file, then checked.
    FloorResult InflateAndHashArchive(QString const& p_Path, int p_Archive, std::vector<EntrySpan> const& p_Entries)
    {
        QFile l_File(p_Path);
        if (!l_File.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            qFatal("floor: cannot read an archive");
        FloorWorkspace l_Space;
        FloorResult l_Result;
        for (EntrySpan const& l_Span : p_Entries)
        {
            qint64 const l_Size = 30 + static_cast<qint64>(l_Span.Size);
            if (l_Space.Entry.size() < l_Size)
                l_Space.Entry.resize(static_cast<int>(l_Size));
            if (!l_File.seek(l_Span.Offset - 30) || l_File.read(l_Space.Entry.data(), l_Size) != l_Size)
                qFatal("floor: cannot read a generated entry");
            if (!InflateAndHash(l_Space.Entry.constData() + 30, l_Space))
                l_Result.Damaged.push_back({ p_Archive, l_Span.Offset - 30 });
            ++l_Result.Walked;
        }
        return l_Result;
    }

    /// Floor 2: InflateAndHashArchive for every archive, one task each on the pool the scan
    /// uses, largest first as the scan starts them. p_Found gets the entries gone through and
    /// the damaged ones.
    double InflateAndHashAll(QString const& p_Root, Storage const& p_Storage, FloorResult& p_Found)
    {
        std::vector<std::pair<quint64, int>> l_Order; // bytes, archive
        for (auto const& [l_Number, l_Entries] : p_Storage.Entries)
        {
            quint64 l_Bytes = 0;
            for (EntrySpan const& l_Span : l_Entries)
                l_Bytes += l_Span.Size;
            l_Order.push_back({ l_Bytes, l_Number });
        }
        std::stable_sort(l_Order.begin(), l_Order.end(), [](auto const& p_A, auto const& p_B) { return p_A.first > p_B.first; });
        // One result per task, each written by its own task only.
        std::vector<FloorResult> l_Results(l_Order.size());
        QElapsedTimer l_Clock;
        l_Clock.start();
        for (std::size_t l_Slot = 0; l_Slot < l_Order.size(); ++l_Slot)
        {
            int const l_Archive = l_Order[l_Slot].second;
            QString const l_Path = p_Root + QStringLiteral("data/data/") + LocalStorage::ArchiveName(l_Archive);
            std::vector<EntrySpan> const* const l_Entries = &p_Storage.Entries.at(l_Archive);
            FloorResult* const l_Result = &l_Results[l_Slot];
            QThreadPool::globalInstance()->start(
                [l_Result, l_Path, l_Archive, l_Entries] { *l_Result = InflateAndHashArchive(l_Path, l_Archive, *l_Entries); });
        }
        QThreadPool::globalInstance()->waitForDone();
        double const l_Seconds = static_cast<double>(l_Clock.nsecsElapsed()) / 1e9;
        p_Found = {};
        for (FloorResult const& l_Result : l_Results)
        {
            p_Found.Walked += l_Result.Walked;
            p_Found.Damaged.insert(p_Found.Damaged.end(), l_Result.Damaged.begin(), l_Result.Damaged.end());
        }
        return l_Seconds;
    }

    /// Resident memory of this process now, in KiB (0 when unknown).
    qint64 ResidentKiB()
    {
        QFile l_Status(QStringLiteral("/proc/self/status"));
        if (!l_Status.open(QIODevice::ReadOnly | QIODevice::Text))
            return 0;
        for (QByteArray l_Line = l_Status.readLine(); !l_Line.isEmpty(); l_Line = l_Status.readLine())
            if (l_Line.startsWith("VmRSS:"))
                return l_Line.mid(6).trimmed().split(' ').first().toLongLong();
        return 0;
    }

    /// Starts the peak over from the present (Linux: "5" into clear_refs); false when it cannot.
    bool ResetPeak()
    {
        QFile l_File(QStringLiteral("/proc/self/clear_refs"));
        return l_File.open(QIODevice::WriteOnly) && l_File.write("5") == 1;
    }

    /// User and system processor seconds of the process so far.
    std::pair<double, double> ProcessorSeconds()
    {
        rusage l_Usage{};
        getrusage(RUSAGE_SELF, &l_Usage);
        auto const l_Seconds = [](timeval const& p_Time) { return double(p_Time.tv_sec) + double(p_Time.tv_usec) / 1e6; };
        return { l_Seconds(l_Usage.ru_utime), l_Seconds(l_Usage.ru_stime) };
    }

    /// Whether p_Side reported the damaged entry and no other; says what it reported when not.
    bool FoundTheDamagedEntry(char const* p_Side, std::vector<EntryPlace> const& p_Found, EntryPlace const& p_Damaged)
    {
        if (p_Found.size() == 1 && p_Found.front() == p_Damaged)
            return true;
        std::fprintf(stderr, "the %s reported %zu damaged entries instead of the one at archive %d offset %u alone:", p_Side,
                     p_Found.size(), p_Damaged.Archive, p_Damaged.Offset);
        for (EntryPlace const& l_Place : p_Found)
            std::fprintf(stderr, " %d/%u", l_Place.Archive, l_Place.Offset);
        std::fprintf(stderr, "\n");
        return false;
    }
}

int main(int p_Argc, char** p_Argv)
{
    QCoreApplication l_App(p_Argc, p_Argv);
    CascBench::ShowOnlyFailures();
    QCommandLineParser l_Parser;
    l_Parser.addOption({ QStringLiteral("mib"), QStringLiteral("archive bytes in MiB"), QStringLiteral("N"), QStringLiteral("1024") });
    l_Parser.addOption({ QStringLiteral("archives"), QStringLiteral("number of archives (default: four per core of the machine)"), QStringLiteral("N") });
    l_Parser.addOption({ QStringLiteral("runs"), QStringLiteral("timed runs of each"), QStringLiteral("N"), QStringLiteral("3") });
    l_Parser.addOption({ QStringLiteral("dir"), QStringLiteral("work folder"), QStringLiteral("DIR") });
    l_Parser.process(l_App);
    quint64 const l_Bytes = l_Parser.value(QStringLiteral("mib")).toULongLong() * 1024 * 1024;
    int const l_ArchiveCount = l_Parser.isSet(QStringLiteral("archives")) ? l_Parser.value(QStringLiteral("archives")).toInt()
                                                                        : 4 * QThread::idealThreadCount();
    int const l_Runs = qMax(1, l_Parser.value(QStringLiteral("runs")).toInt());
    // As the launcher sets it at start.
    QThreadPool::globalInstance()->setMaxThreadCount(2 * QThread::idealThreadCount());

    std::unique_ptr<QTemporaryDir> l_Temporary;
    QString l_Dir = l_Parser.value(QStringLiteral("dir"));
    if (l_Dir.isEmpty())
    {
        l_Temporary = std::make_unique<QTemporaryDir>();
        l_Dir = l_Temporary->path();
    }
    QString const l_Root = QDir(l_Dir).absolutePath() + QLatin1Char('/');

    QElapsedTimer l_Clock;
    l_Clock.start();
    Storage const l_Storage = Generate(l_Root, l_Bytes, l_ArchiveCount);
    if (l_Storage.Damaged.Archive < 0)
    {
        std::fprintf(stderr, "the storage is too small to hold a damaged entry\n");
        return 2;
    }
    std::printf("storage: %d entries in %d archives, %.1f MiB stored, %.1f MiB decoded (generated in %.1f s); damaged: the entry at "
                "archive %d offset %u\n",
                l_Storage.Count, l_ArchiveCount, l_Storage.ArchiveBytes / 1048576.0, l_Storage.DecodedBytes / 1048576.0,
                l_Clock.elapsed() / 1000.0, l_Storage.Damaged.Archive, l_Storage.Damaged.Offset);

    CascBench::Engine l_Engine(l_Root, l_Storage.CdnName, l_Storage.EncodingKey);
    if (!l_Engine.Start())
        return 1;
    CASC::CASCArchivesManager* const l_Manager = l_Engine.Manager();
    // The generation's own peak is not the scan's: the peak starts over here.
    bool const l_Reset = ResetPeak();
    qint64 const l_BaseKiB = PeakResidentKiB();

    std::vector<double> l_Scan;
    std::vector<double> l_LastReport;
    std::vector<double> l_Read;
    int l_Cycles = 0;
    double l_ScanUser = 0;
    double l_ScanSystem = 0;
    qint64 l_PeakKiB = l_BaseKiB;
    std::vector<double> l_Lean;
    double l_FloorUser = 0;
    double l_FloorSystem = 0;
    unsigned const l_Count = static_cast<unsigned>(l_Storage.Count);
    auto const l_RunScan = [&]() -> bool {
        double l_Processor = 0;
        l_Read.push_back(ReadSequentially(l_Root, l_ArchiveCount, l_Processor));
        QElapsedTimer l_ScanClock;
        double l_Last = 0;
        l_Cycles = 0;
        std::pair<unsigned, unsigned> l_Final{ 0, 0 };
        l_Manager->m_OnScanProgress = [&](unsigned p_Done, unsigned p_Total) {
            ++l_Cycles;
            l_Last = static_cast<double>(l_ScanClock.nsecsElapsed()) / 1e9;
            l_Final = { p_Done, p_Total };
        };
        // The floors' threads leave memory behind in the allocator: the scan's growth is
        // counted from what is resident when it starts.
        ResetPeak();
        qint64 const l_Resident = ResidentKiB();
        l_ScanClock.start();
        auto const l_Before = ProcessorSeconds();
        l_Manager->ScanInstall();
        auto const l_After = ProcessorSeconds();
        l_ScanUser += l_After.first - l_Before.first;
        l_ScanSystem += l_After.second - l_Before.second;
        l_Scan.push_back(static_cast<double>(l_ScanClock.nsecsElapsed()) / 1e9);
        l_LastReport.push_back(l_Last);
        l_PeakKiB = std::max(l_PeakKiB, l_BaseKiB + PeakResidentKiB() - l_Resident);
        // A scan that leaves entries out is no faster scan.
        if (l_Final.first != l_Count || l_Final.second != l_Count)
        {
            std::fprintf(stderr, "the scan went through %u of %u entries (of %u in the storage)\n", l_Final.first, l_Final.second, l_Count);
            return false;
        }
        std::vector<EntryPlace> l_Listed;
        for (CASC::CASCArchiveFileEntry const& l_Entry : l_Manager->GetMissingFiles())
            l_Listed.push_back({ l_Entry.Archive, l_Entry.Offset });
        return FoundTheDamagedEntry("scan", l_Listed, l_Storage.Damaged);
    };
    auto const l_RunFloor = [&]() -> bool {
        FloorResult l_Found;
        auto const l_Before = ProcessorSeconds();
        l_Lean.push_back(InflateAndHashAll(l_Root, l_Storage, l_Found));
        auto const l_After = ProcessorSeconds();
        l_FloorUser += l_After.first - l_Before.first;
        l_FloorSystem += l_After.second - l_Before.second;
        if (static_cast<unsigned>(l_Found.Walked) != l_Count)
        {
            std::fprintf(stderr, "the floor went through %d of %u entries\n", l_Found.Walked, l_Count);
            return false;
        }
        return FoundTheDamagedEntry("floor", l_Found.Damaged, l_Storage.Damaged);
    };
    // Alternating pairs: neither side always runs first.
    for (int l_Run = 0; l_Run < l_Runs; ++l_Run)
    {
        if (l_Run % 2 && !l_RunFloor())
            return 1;
        if (!l_RunScan())
            return 1;
        if (l_Run % 2 == 0 && !l_RunFloor())
            return 1;
    }

    double const l_ScanSeconds = Median(l_Scan);
    double const l_ReadSeconds = Median(l_Read);
    // The two floors the scan cannot beat: reading the archives, and the least work per entry
    // run as the scan runs it.
    double const l_LeanSeconds = Median(l_Lean);
    double const l_Floor = std::max(l_ReadSeconds, l_LeanSeconds);
    double const l_Waits = std::max(0.0, l_ScanSeconds - Median(l_LastReport));
    std::printf("scan (ScanInstall)             %.5f s  (%.0f MB/s stored, %u entries)\n", l_ScanSeconds,
                l_Storage.ArchiveBytes / l_ScanSeconds / 1e6, l_Count);
    std::printf("  progress reports             %d (one per 1000 ms cycle; the wait wakes when the last task ends)\n", l_Cycles);
    std::printf("  fixed polling waits          none; after the final report %.5f s (list written, entries sorted)\n", l_Waits);
    std::printf("floor: sequential read         %.5f s  (%.0f MB/s)\n", l_ReadSeconds, l_Storage.ArchiveBytes / l_ReadSeconds / 1e6);
    std::printf("floor: read + inflate + MD5    %.5f s  (the same %u entries, one pool task per archive)\n", l_LeanSeconds, l_Count);
    std::printf("ratio (slower floor / scan)    %.3f  (goal: at least 0.9)\n", l_Floor / l_ScanSeconds);
    std::printf("figure: name=casc_scan project=%.3fs reference=%.3fs ratio=%.3f\n", l_ScanSeconds, l_Floor, l_Floor / l_ScanSeconds);
    std::printf("processor time per run         scan %.3f s user + %.3f s system; floor %.3f s user + %.3f s system\n",
                l_ScanUser / l_Runs, l_ScanSystem / l_Runs, l_FloorUser / l_Runs, l_FloorSystem / l_Runs);
    // Load-independent: the floor's processor time against the scan's. Above 1, the floor does
    // more than the scan and is no floor.
    std::printf("ratio by processor time        %.3f  (floor's user + system time / the scan's)\n",
                (l_FloorUser + l_FloorSystem) / (l_ScanUser + l_ScanSystem));
    QFile l_Load(QStringLiteral("/proc/loadavg"));
    if (l_Load.open(QIODevice::ReadOnly))
        std::printf("load average                   %s", l_Load.readLine().constData());
    std::printf("peak memory                    %lld KiB with the encoding and index maps loaded%s, %lld KiB over the scans (+%lld KiB)\n",
                static_cast<long long>(l_BaseKiB), l_Reset ? "" : " (generation included: peak not reset)",
                static_cast<long long>(l_PeakKiB), static_cast<long long>(l_PeakKiB - l_BaseKiB));
    return 0;
}
