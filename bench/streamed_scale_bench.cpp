// Times the engine's install of two editions made only of small streamed files, a few and
// many (by default 1,000 and 32,000 files of 4 KiB), from the test kit's update and content
// hosts on 127.0.0.1. Each pass checks every file (all missing), asks every file's size,
// downloads the files one at a time, verifies and flushes each before its rename, and keeps
// the streamed download list up to date. The time a file of the many-file pass over the time a
// file of the few-file pass tells how much more a file costs when the pass is long. The runs
// alternate; medians and their ratio are printed.
//
//   kestavorn_bench_streamed_scale [--few N] [--many N] [--size BYTES] [--runs N]

#include "EditionInstall.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>

using namespace Kestavorn::TestKit;

namespace
{
    std::vector<EditionFile> StreamedFiles(int p_Count, int p_Size)
    {
        // A hundred files a folder, as a game's interface files are spread.
        auto const l_PathOf = [](int p_Index) {
            return QStringLiteral("Interface/d%1/%2.lua").arg(p_Index / 100).arg(p_Index, 5, 10, QLatin1Char('0'));
        };
        return RandomFiles(p_Count, p_Size, 17, l_PathOf, true);
    }

    struct Pass
    {
        QString Key;
        QString Option; ///< the command-line option that gives its number of files
        std::size_t Files;
        std::vector<double> MsPerFile;
    };

    /// Milliseconds a file of one install of p_Pass's edition, or a negative number when it did
    /// not end well.
    double MsPerFileOnce(Pass const& p_Pass)
    {
        QTemporaryDir l_Root;
        QString const l_Folder = l_Root.path() + QStringLiteral("/inst/");
        QDir().mkpath(l_Folder);
        double const l_Seconds = TimedInstall(p_Pass.Key, l_Folder, p_Pass.Files);
        return l_Seconds < 0 ? -1 : l_Seconds * 1000 / static_cast<double>(p_Pass.Files);
    }
}

int main(int p_Argc, char** p_Argv)
{
    QCoreApplication l_App(p_Argc, p_Argv);
    QCommandLineParser l_Parser;
    l_Parser.addOption({ QStringLiteral("few"), QStringLiteral("files of the smaller edition"), QStringLiteral("N"),
                         QStringLiteral("1000") });
    l_Parser.addOption({ QStringLiteral("many"), QStringLiteral("files of the larger edition"), QStringLiteral("N"),
                         QStringLiteral("32000") });
    l_Parser.addOption(
        { QStringLiteral("size"), QStringLiteral("bytes a file"), QStringLiteral("BYTES"), QStringLiteral("4096") });
    l_Parser.addOption(
        { QStringLiteral("runs"), QStringLiteral("timed runs of each"), QStringLiteral("N"), QStringLiteral("3") });
    l_Parser.process(l_App);
    int const l_Runs = std::max(1, l_Parser.value(QStringLiteral("runs")).toInt());
    int const l_Size = std::max(4, l_Parser.value(QStringLiteral("size")).toInt());

    std::vector<Pass> l_Passes = { { QStringLiteral("wow_few"), QStringLiteral("few"), 0, {} },
                                   { QStringLiteral("wow_many"), QStringLiteral("many"), 0, {} } };
    UpdateService l_Service;
    if (!l_Service.Start())
        return 1;
    for (Pass& l_Pass : l_Passes)
    {
        int const l_Count = std::max(1, l_Parser.value(l_Pass.Option).toInt());
        l_Service.Serve(l_Pass.Key, StreamedFiles(l_Count, l_Size));
        l_Pass.Files = static_cast<std::size_t>(l_Count);
        std::printf("%s: %d streamed files of %d bytes\n", qPrintable(l_Pass.Key), l_Count, l_Size);
    }
    std::fflush(stdout);

    // One untimed install of the few files checks that the passes end well and warms what can
    // be warmed; the many files' would take minutes for little.
    if (MsPerFileOnce(l_Passes[0]) < 0)
    {
        std::fprintf(stderr, "the install of %zu files did not end well\n", l_Passes[0].Files);
        return 1;
    }
    for (int l_Run = 0; l_Run < l_Runs; ++l_Run)
    {
        // Alternate the order, so that neither always runs right after the other.
        for (std::size_t l_Step = 0; l_Step < l_Passes.size(); ++l_Step)
        {
            Pass& l_Pass = l_Passes[l_Run % 2 ? l_Passes.size() - 1 - l_Step : l_Step];
            double const l_Ms = MsPerFileOnce(l_Pass);
            if (l_Ms < 0)
            {
                std::fprintf(stderr, "the install of %zu files did not end well\n", l_Pass.Files);
                return 1;
            }
            l_Pass.MsPerFile.push_back(l_Ms);
            std::printf("  run %d, %zu files: %.3f ms a file\n", l_Run + 1, l_Pass.Files, l_Ms);
            std::fflush(stdout);
        }
    }
    double const l_Few = Median(l_Passes[0].MsPerFile);
    double const l_Many = Median(l_Passes[1].MsPerFile);
    std::printf("%d runs of each, medians: %zu files %.3f ms a file, %zu files %.3f ms a file\n", l_Runs,
                l_Passes[0].Files, l_Few, l_Passes[1].Files, l_Many);
    std::printf("figure: name=streamed_scale project=%.3fms reference=%.3fms ratio=%.3f\n", l_Many, l_Few,
                l_Many / l_Few);
    return 0;
}
