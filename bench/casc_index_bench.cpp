// Times the local index read of an ordinary pass of the storage step (LoadMissingFilesList, one
// damaged entry listed) over a generated storage whose records do not overlap one another: by
// default 60,000 records, 20,000 of them loose entries whose keys the CDN indices do not know.
// After one read that is not timed, so that neither figure counts the process's first use of
// its memory, one read runs with the index files, the archives and the list out of the page
// cache (dropped with posix_fadvise(POSIX_FADV_DONTNEED) once written back; what mincore still
// finds resident is printed), then one with them in it.
//
//   kestavorn_bench_casc_index --generate DIR [--records N] [--loose N] [--archives N]
//       writes the storage into DIR (which must be empty or missing) and flushes it to disk
//   kestavorn_bench_casc_index --dir DIR
//       starts the engine on that storage and prints one line,
//         read: cold=<ms> warm=<ms> cold_cpu=<ms> warm_cpu=<ms> resident=<percent> loaded=<entries>
//       the _cpu times: the processor time of the reading thread, which the machine's other
//       load does not stretch; resident: the share of the dropped files' pages still cached
//       before the cold read; loaded: the listed entries the read found
//
// bench/casc_index.sh builds this program from the project and from a reference tree and
// alternates the two over one storage.

#include "CascBenchEngine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <vector>

using namespace Kestavorn;
using namespace Kestavorn::CascKit;

namespace
{
    QByteArray LittleEndian32(quint32 p_Value)
    {
        return WithLittleEndian32(QByteArray(4, '\0'), 0, p_Value);
    }

    /// Names of what the storage holds besides its archives and index files.
    struct Names
    {
        QString CdnName = HashName(50);
        QString EncodingKey;
    };

    QString NamesPath(QString const& p_Root)
    {
        return p_Root + QStringLiteral("bench-names.txt");
    }

    /// Writes the storage: entries of 200 to 1,800 bytes of noise, one chunk each, dealt to the
    /// archives in turn; every third one (up to p_Loose) a loose entry. The list names the first
    /// entry the CDN indices know.
    bool Generate(QString const& p_Root, int p_Records, int p_Loose, int p_Archives)
    {
        QRandomGenerator l_Random(11);
        QByteArray const l_Noise = NoiseBytes(1, 1 << 20);
        std::map<int, QByteArray> l_Archives;
        std::map<int, std::vector<QByteArray>> l_Idx; // each bucket's records
        std::vector<EncodingEntrySpec> l_Encoding;
        std::vector<IndexEntrySpec> l_Cdn;
        QByteArray l_Listed;
        int l_LooseLeft = p_Loose;
        for (int l_Entry = 0; l_Entry < p_Records; ++l_Entry)
        {
            int const l_Size = 200 + static_cast<int>(l_Random.bounded(1600));
            QByteArray l_Data =
                l_Noise.mid(static_cast<int>(l_Random.bounded(quint32(l_Noise.size() - l_Size))), l_Size);
            qToLittleEndian<quint32>(static_cast<quint32>(l_Entry), l_Data.data()); // every content its own
            BlteBlob const l_Blob = BuildBlte({ { 'N', l_Data } }, true);
            int const l_Archive = l_Entry % p_Archives;
            QByteArray& l_Bytes = l_Archives[l_Archive];
            quint32 const l_Offset = static_cast<quint32>(l_Bytes.size());
            quint32 const l_EntrySize = static_cast<quint32>(30 + l_Blob.Bytes.size());
            QByteArray l_ReversedKey = l_Blob.Key;
            std::reverse(l_ReversedKey.begin(), l_ReversedKey.end());
            l_Bytes += l_ReversedKey + LittleEndian32(l_EntrySize) + QByteArray(10, '\0') + l_Blob.Bytes;
            QByteArray const l_Record = WithIdxLocation(
                l_Blob.Key.left(9) + QByteArray(5, '\0') + LittleEndian32(l_EntrySize), 0, l_Archive, l_Offset);
            l_Idx[static_cast<quint8>(l_Blob.Key.at(0)) & 0x0F].push_back(l_Record);
            bool const l_Loose = l_Entry % 3 == 2 && l_LooseLeft > 0;
            l_LooseLeft -= l_Loose ? 1 : 0;
            if (l_Loose)
                continue;
            l_Encoding.push_back({ Md5(l_Blob.Decoded), l_Blob.Key, static_cast<quint32>(l_Data.size()) });
            l_Cdn.push_back(
                { l_Blob.Key, static_cast<quint32>(l_Blob.Bytes.size()), static_cast<quint32>(l_Cdn.size()) * 2048 });
            if (l_Listed.isEmpty())
                l_Listed = l_Blob.Key.left(9).toHex() + '\n';
        }
        bool l_Written = true;
        for (auto const& [l_Archive, l_Bytes] : l_Archives)
            l_Written = l_Written
                && WriteFile(p_Root + QStringLiteral("data/data/") + LocalStorage::ArchiveName(l_Archive), l_Bytes);
        for (auto& [l_Bucket, l_Records] : l_Idx)
        {
            // Sorted by key, as the game client keeps them.
            std::sort(l_Records.begin(), l_Records.end());
            QByteArray l_File = LittleEndian32(16) + LittleEndian32(0) + QByteArray(24, '\0') + QByteArray(8, '\0');
            for (QByteArray const& l_Record : l_Records)
                l_File += l_Record;
            l_Written = l_Written
                && WriteFile(p_Root
                                 + QStringLiteral("data/data/%1%2.idx")
                                       .arg(l_Bucket, 2, 16, QLatin1Char('0'))
                                       .arg(1, 8, 16, QLatin1Char('0')),
                             WithRecordsCounted(l_File));
        }
        Names l_Names;
        EncodingFile const l_File = BuildEncodingFile(3, l_Encoding);
        l_Names.EncodingKey = l_File.Key;
        return l_Written
            && WriteFile(p_Root + QStringLiteral("data/indices/") + l_Names.CdnName + QStringLiteral(".index"),
                         IndexFile(l_Cdn))
            && WriteFile(p_Root + QStringLiteral("data/kestavorn/") + l_File.Key, l_File.Blob.Bytes)
            && WriteFile(p_Root + QStringLiteral("ToDownloadCASC.db"), l_Listed)
            && WriteFile(NamesPath(p_Root), (l_Names.CdnName + QLatin1Char('\n') + l_Names.EncodingKey).toLatin1());
    }

    /// What the index read touches: the index files and archives, and the list.
    QStringList ReadFiles(QString const& p_Root)
    {
        QStringList l_Files{ p_Root + QStringLiteral("ToDownloadCASC.db") };
        QDir const l_Data(p_Root + QStringLiteral("data/data"));
        for (QString const& l_Name : l_Data.entryList(QDir::Files))
            l_Files << l_Data.filePath(l_Name);
        return l_Files;
    }

    /// Flushes every file of p_Files to disk and drops its pages from the page cache; the share
    /// of their pages still resident afterwards, in percent (100 when one cannot be looked at).
    double DropFromCache(QStringList const& p_Files)
    {
        long const l_PageSize = sysconf(_SC_PAGESIZE);
        quint64 l_Pages = 0;
        quint64 l_Resident = 0;
        for (QString const& l_Path : p_Files)
        {
            int const l_File = ::open(QFile::encodeName(l_Path).constData(), O_RDONLY | O_CLOEXEC);
            if (l_File < 0)
                return 100;
            off_t const l_Size = lseek(l_File, 0, SEEK_END);
            bool const l_Dropped = fdatasync(l_File) == 0 && posix_fadvise(l_File, 0, 0, POSIX_FADV_DONTNEED) == 0;
            void* const l_Map =
                l_Size > 0 ? mmap(nullptr, static_cast<size_t>(l_Size), PROT_READ, MAP_SHARED, l_File, 0) : nullptr;
            ::close(l_File);
            if (!l_Dropped || l_Map == MAP_FAILED)
                return 100;
            if (!l_Map)
                continue;
            std::vector<unsigned char> l_InCore(static_cast<std::size_t>((l_Size + l_PageSize - 1) / l_PageSize));
            bool const l_Looked = mincore(l_Map, static_cast<size_t>(l_Size), l_InCore.data()) == 0;
            munmap(l_Map, static_cast<size_t>(l_Size));
            if (!l_Looked)
                return 100;
            l_Pages += l_InCore.size();
            l_Resident += static_cast<quint64>(
                std::count_if(l_InCore.begin(), l_InCore.end(), [](unsigned char p_Page) { return p_Page & 1; }));
        }
        return l_Pages > 0 ? 100.0 * double(l_Resident) / double(l_Pages) : 0;
    }

    double ThreadMs()
    {
        timespec l_Time{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &l_Time);
        return double(l_Time.tv_sec) * 1e3 + double(l_Time.tv_nsec) / 1e6;
    }

    /// One index read: its time, and the processor time of the thread that reads.
    std::pair<double, double> ReadIndexMs(CASC::CASCArchivesManager* p_Manager)
    {
        double const l_Processor = ThreadMs();
        QElapsedTimer l_Clock;
        l_Clock.start();
        p_Manager->LoadMissingFilesList();
        return { static_cast<double>(l_Clock.nsecsElapsed()) / 1e6, ThreadMs() - l_Processor };
    }
}

int main(int p_Argc, char** p_Argv)
{
    QCoreApplication l_App(p_Argc, p_Argv);
    CascBench::ShowOnlyFailures();
    QCommandLineParser l_Parser;
    l_Parser.addOption(
        { QStringLiteral("generate"), QStringLiteral("write the storage into DIR"), QStringLiteral("DIR") });
    l_Parser.addOption(
        { QStringLiteral("dir"), QStringLiteral("time the index read of the storage in DIR"), QStringLiteral("DIR") });
    l_Parser.addOption({ QStringLiteral("records"), QStringLiteral("records of the index"), QStringLiteral("N"),
                         QStringLiteral("60000") });
    l_Parser.addOption({ QStringLiteral("loose"), QStringLiteral("of them, loose entries"), QStringLiteral("N"),
                         QStringLiteral("20000") });
    l_Parser.addOption(
        { QStringLiteral("archives"), QStringLiteral("archives"), QStringLiteral("N"), QStringLiteral("8") });
    l_Parser.process(l_App);

    if (l_Parser.isSet(QStringLiteral("generate")))
    {
        QString const l_Root = QDir(l_Parser.value(QStringLiteral("generate"))).absolutePath() + QLatin1Char('/');
        if (QDir(l_Root).exists() && !QDir(l_Root).isEmpty())
        {
            std::fprintf(stderr, "%s is not empty\n", qPrintable(l_Root));
            return 2;
        }
        if (!Generate(l_Root, l_Parser.value(QStringLiteral("records")).toInt(),
                      l_Parser.value(QStringLiteral("loose")).toInt(),
                      qMax(1, l_Parser.value(QStringLiteral("archives")).toInt())))
        {
            std::fprintf(stderr, "cannot write the storage into %s\n", qPrintable(l_Root));
            return 1;
        }
        return DropFromCache(ReadFiles(l_Root)) < 100 ? 0 : 1;
    }

    QString const l_Root = QDir(l_Parser.value(QStringLiteral("dir"))).absolutePath() + QLatin1Char('/');
    QList<QByteArray> const l_Names = ReadFile(NamesPath(l_Root)).split('\n');
    if (l_Names.size() != 2)
    {
        std::fprintf(stderr, "no generated storage in %s\n", qPrintable(l_Root));
        return 2;
    }
    CascBench::Engine l_Engine(l_Root, QString::fromLatin1(l_Names[0]), QString::fromLatin1(l_Names[1]));
    if (!l_Engine.Start())
        return 1;
    ReadIndexMs(l_Engine.Manager());
    double const l_Resident = DropFromCache(ReadFiles(l_Root));
    auto const [l_Cold, l_ColdCpu] = ReadIndexMs(l_Engine.Manager());
    auto const [l_Warm, l_WarmCpu] = ReadIndexMs(l_Engine.Manager());
    std::printf("read: cold=%.2f warm=%.2f cold_cpu=%.2f warm_cpu=%.2f resident=%.1f loaded=%zu\n", l_Cold, l_Warm,
                l_ColdCpu, l_WarmCpu, l_Resident, l_Engine.Manager()->GetMissingFiles().size());
    return 0;
}
