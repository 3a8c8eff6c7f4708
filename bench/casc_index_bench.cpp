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
#include "CascBenchStorage.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

using namespace Kestavorn;

namespace
{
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

    /// One index read: its time, and the processor time of the thread that reads.
    std::pair<double, double> ReadIndexMs(CASC::CASCArchivesManager* p_Manager)
    {
        double const l_Processor = CascBench::ThreadMs();
        QElapsedTimer l_Clock;
        l_Clock.start();
        p_Manager->LoadMissingFilesList();
        return { static_cast<double>(l_Clock.nsecsElapsed()) / 1e6, CascBench::ThreadMs() - l_Processor };
    }
}

int main(int p_Argc, char** p_Argv)
{
    QCoreApplication l_App(p_Argc, p_Argv);
    CascBench::ShowOnlyFailures();
    CascBench::StorageCommandLine const l_Line(l_App, QStringLiteral("time the index read of the storage in DIR"),
                                               std::nullopt);
    if (l_Line.IsGenerate())
    {
        QString const l_Root = l_Line.Generate();
        return !l_Root.isEmpty() && DropFromCache(ReadFiles(l_Root)) < 100 ? 0 : 1;
    }

    QString const l_Root = l_Line.Dir();
    std::unique_ptr<CascBench::Engine> const l_Engine = CascBench::StartOn(l_Root);
    if (!l_Engine)
        return 1;
    ReadIndexMs(l_Engine->Manager());
    double const l_Resident = DropFromCache(ReadFiles(l_Root));
    auto const [l_Cold, l_ColdCpu] = ReadIndexMs(l_Engine->Manager());
    auto const [l_Warm, l_WarmCpu] = ReadIndexMs(l_Engine->Manager());
    std::printf("read: cold=%.2f warm=%.2f cold_cpu=%.2f warm_cpu=%.2f resident=%.1f loaded=%zu\n", l_Cold, l_Warm,
                l_ColdCpu, l_WarmCpu, l_Resident, l_Engine->Manager()->GetMissingFiles().size());
    return 0;
}
