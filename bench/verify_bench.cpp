// Times the full verification of an installed folder by the file check against md5sum -c over
// the same files, in one process so that both see the same page cache, and prints the ratio
// and this process's peak memory. Run by verify_install.sh, which measures md5sum's memory:
// a spawned child's ru_maxrss includes the parent's resident memory at the exec.
//
//   kestavorn_bench_verify --install DIR --sums FILE --manifest FILE [--runs N]
//
// --sums is md5sum's output for the files of DIR, with paths relative to DIR; --manifest is a
// build manifest naming the same files with the same sums. Each side's timed region holds the
// reading of its own list, its parsing and the check of every file:
// - md5sum -c: its whole process, from the spawn to its exit (its start, reading and parsing
//   its list, hashing every file);
// - the file check: reading the manifest file, parsing it with the launcher's own parser, and
//   the full verification of its base files, in this process, as the launcher runs the check
//   in its own process on the manifest it has just received.
// The runs alternate between them; medians are printed. The manifest's reading and parsing is
// also timed alone, and a bare hashing loop, without the file check's path gate, at 8 KiB and
// at 64 KiB reads, so that the gap splits into its parts.

#include "ApplicationManifest.h"
#include "FileCheck.h"
#include "PeakMemory.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace
{
    using Kestavorn::Launcher::ApplicationManifestFileEntry;

    struct Timing
    {
        double WallSeconds = 0;
        double CpuSeconds = 0;
    };

    double Seconds(timeval const& p_Time)
    {
        return static_cast<double>(p_Time.tv_sec) + static_cast<double>(p_Time.tv_usec) / 1e6;
    }

    double CpuSecondsOf(rusage const& p_Usage)
    {
        return Seconds(p_Usage.ru_utime) + Seconds(p_Usage.ru_stime);
    }

    /// The base files of the build manifest at p_Path, read and parsed as the launcher parses
    /// a manifest it receives; none when it cannot be read or parsed.
    std::vector<ApplicationManifestFileEntry> ManifestEntries(QString const& p_Path)
    {
        QFile l_File(p_Path);
        if (!l_File.open(QIODevice::ReadOnly))
            return {};
        QByteArray l_Json = l_File.readAll();
        bool l_Ok = false;
        Kestavorn::Launcher::ApplicationManifest l_Manifest = Kestavorn::Launcher::ParseApplicationManifest(l_Json, l_Ok, false);
        return l_Ok ? std::move(l_Manifest.base_content) : std::vector<ApplicationManifestFileEntry>();
    }

    /// Runs md5sum -c in the current folder; answers its timing, or none when it did not
    /// report every file good.
    std::optional<Timing> RunMd5sum(QString const& p_Sums)
    {
        QByteArray l_Sums = QFile::encodeName(p_Sums);
        char l_Program[] = "md5sum";
        char l_Check[] = "-c";
        char l_Status[] = "--status";
        char* l_Arguments[] = { l_Program, l_Check, l_Status, l_Sums.data(), nullptr };

        QElapsedTimer l_Clock;
        l_Clock.start();
        pid_t l_Child = 0;
        if (posix_spawnp(&l_Child, l_Program, nullptr, nullptr, l_Arguments, environ) != 0)
            return std::nullopt;
        int l_Exit = 0;
        rusage l_Usage{};
        if (wait4(l_Child, &l_Exit, 0, &l_Usage) != l_Child || !WIFEXITED(l_Exit) || WEXITSTATUS(l_Exit) != 0)
            return std::nullopt;
        return Timing{ static_cast<double>(l_Clock.nsecsElapsed()) / 1e9, CpuSecondsOf(l_Usage) };
    }

    /// Times p_Work on this process; it answers whether every file was found good.
    std::optional<Timing> TimeHere(std::function<bool()> const& p_Work)
    {
        rusage l_Before{};
        rusage l_After{};
        getrusage(RUSAGE_SELF, &l_Before);
        QElapsedTimer l_Clock;
        l_Clock.start();
        bool const l_AllGood = p_Work();
        double const l_Wall = static_cast<double>(l_Clock.nsecsElapsed()) / 1e9;
        getrusage(RUSAGE_SELF, &l_After);
        if (!l_AllGood)
            return std::nullopt;
        return Timing{ l_Wall, CpuSecondsOf(l_After) - CpuSecondsOf(l_Before) };
    }

    /// The file check's whole work: its list read and parsed, then every file hashed. p_Files:
    /// how many files the manifest must name.
    bool FullVerification(QString const& p_Install, QString const& p_Manifest, std::size_t p_Files)
    {
        std::vector<ApplicationManifestFileEntry> const l_Entries = ManifestEntries(p_Manifest);
        if (l_Entries.size() != p_Files)
            return false;
        Kestavorn::Launcher::FileCheckInput l_Input;
        l_Input.InstallFolder = p_Install;
        l_Input.FullVerify = true;
        l_Input.KeepGoing = [] { return true; };
        Kestavorn::Launcher::FileCheckResult const l_Result = CheckBaseFiles(l_Entries, l_Input);
        return l_Result.Completed && l_Result.ToFetch.empty();
    }

    /// Hashing alone, without the file check's path gate and bookkeeping.
    bool HashLoop(QString const& p_Install, std::vector<ApplicationManifestFileEntry> const& p_Entries,
                  int p_BlockSize)
    {
        Kestavorn::Launcher::Md5Reader l_Reader(p_BlockSize);
        for (ApplicationManifestFileEntry const& l_Entry : p_Entries)
        {
            Kestavorn::Launcher::FileMd5 const l_Digest = l_Reader.HashFile(p_Install + l_Entry.path, {});
            if (l_Digest.Md5 != l_Entry.md5)
                return false;
        }
        return true;
    }

    double Median(std::vector<double> p_Values)
    {
        std::sort(p_Values.begin(), p_Values.end());
        std::size_t const l_Middle = p_Values.size() / 2;
        return p_Values.size() % 2 ? p_Values[l_Middle] : (p_Values[l_Middle - 1] + p_Values[l_Middle]) / 2;
    }

    struct Series
    {
        char const* Name;
        std::function<std::optional<Timing>()> Run;
        std::vector<double> Wall;
        std::vector<double> Cpu;
    };
}

int main(int argc, char* argv[])
{
    QCoreApplication l_App(argc, argv);
    QCommandLineParser l_Parser;
    QCommandLineOption const l_InstallOption(QStringLiteral("install"), QStringLiteral("Install folder."),
                                             QStringLiteral("DIR"));
    QCommandLineOption const l_SumsOption(QStringLiteral("sums"), QStringLiteral("md5sum output for its files."),
                                          QStringLiteral("FILE"));
    QCommandLineOption const l_ManifestOption(QStringLiteral("manifest"),
                                              QStringLiteral("Build manifest naming the same files."), QStringLiteral("FILE"));
    QCommandLineOption const l_RunsOption(QStringLiteral("runs"), QStringLiteral("Timed runs of each."),
                                          QStringLiteral("N"), QStringLiteral("5"));
    l_Parser.addOptions({ l_InstallOption, l_SumsOption, l_ManifestOption, l_RunsOption });
    l_Parser.process(l_App);
    int const l_Runs = std::max(1, l_Parser.value(l_RunsOption).toInt());
    QString const l_Install = QDir(l_Parser.value(l_InstallOption)).absolutePath() + QLatin1Char('/');
    QString const l_Sums = QFileInfo(l_Parser.value(l_SumsOption)).absoluteFilePath();
    QString const l_ManifestFile = QFileInfo(l_Parser.value(l_ManifestOption)).absoluteFilePath();
    std::vector<ApplicationManifestFileEntry> const l_Entries = ManifestEntries(l_ManifestFile);
    if (l_Entries.empty() || !QFileInfo(l_Sums).isFile() || !QDir::setCurrent(l_Install))
    {
        QTextStream(stderr) << "usage: kestavorn_bench_verify --install DIR --sums FILE --manifest FILE [--runs N]\n";
        return 2;
    }
    std::size_t const l_Files = l_Entries.size();

    std::vector<Series> l_Series = {
        { "md5sum -c", [&] { return RunMd5sum(l_Sums); }, {}, {} },
        { "file check", [&] { return TimeHere([&] { return FullVerification(l_Install, l_ManifestFile, l_Files); }); }, {}, {} },
        { "manifest read + parse", [&] { return TimeHere([&] { return ManifestEntries(l_ManifestFile).size() == l_Files; }); },
          {}, {} },
        { "hash loop, 8 KiB reads", [&] { return TimeHere([&] { return HashLoop(l_Install, l_Entries, 8192); }); },
          {}, {} },
        { "hash loop, 64 KiB reads", [&] { return TimeHere([&] { return HashLoop(l_Install, l_Entries, 65536); }); },
          {}, {} },
    };

    qint64 const l_PeakBeforeKiB = PeakResidentKiB();
    // One untimed round warms the page cache and checks that every side finds every file good.
    for (Series& l_One : l_Series)
    {
        if (!l_One.Run())
        {
            std::fprintf(stderr, "%s did not find every file good\n", l_One.Name);
            return 1;
        }
    }
    for (int l_Round = 0; l_Round < l_Runs; ++l_Round)
    {
        // Alternate the order, so that neither side always runs right after the other.
        for (std::size_t l_Step = 0; l_Step < l_Series.size(); ++l_Step)
        {
            Series& l_One = l_Series[l_Round % 2 ? l_Series.size() - 1 - l_Step : l_Step];
            std::optional<Timing> const l_Timing = l_One.Run();
            if (!l_Timing)
                return 1;
            l_One.Wall.push_back(l_Timing->WallSeconds);
            l_One.Cpu.push_back(l_Timing->CpuSeconds);
        }
    }

    std::printf("%zu files, %d runs each, medians:\n", l_Entries.size(), l_Runs);
    double const l_Reference = Median(l_Series[0].Wall);
    for (Series const& l_One : l_Series)
        std::printf("  %-26s wall %7.3f s  cpu %7.3f s  ratio to md5sum %.3f\n", l_One.Name, Median(l_One.Wall),
                    Median(l_One.Cpu), Median(l_One.Wall) / l_Reference);
    // Each step from md5sum to the file check adds one thing, so the gap splits into them.
    double const l_Check = Median(l_Series[1].Wall);
    double const l_List = Median(l_Series[2].Wall);
    double const l_Small = Median(l_Series[3].Wall);
    double const l_Large = Median(l_Series[4].Wall);
    std::printf("the file check's %+.3f s over md5sum -c: %+.3f s reading and parsing its manifest, %+.3f s its other work\n"
                "  besides hashing (against the 8 KiB hash loop), %+.3f s its 8 KiB reads (against 64 KiB), %+.3f s the\n"
                "  hashing itself (the 64 KiB hash loop against md5sum -c's whole process: Qt's MD5 against md5sum's,\n"
                "  md5sum's start and list counted on its side)\n",
                l_Check - l_Reference, l_List, l_Check - l_List - l_Small, l_Small - l_Large, l_Large - l_Reference);
    std::printf("peak memory of this process (VmHWM): %lld KiB, %lld KiB before the first check\n",
                static_cast<long long>(PeakResidentKiB()), static_cast<long long>(l_PeakBeforeKiB));
    return 0;
}
