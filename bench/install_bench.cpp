// Times the install of a generated edition by the engine (StandartApplication: manifest, size
// probes, the check before the download, every download hashed as it arrives, its check, the
// flush before its rename) from a local update host and content host, its sync tasks run by
// the launcher's own task pump, against a plain program doing the least of that work
// (install_reference.c: each file fetched, hashed in the same pass, compared, flushed and
// renamed, one after another). The runs alternate; medians and the ratio are printed.
//
// What the flush before each rename costs is measured on both sides: the engine's install again
// with this program's own fdatasync answering at once (the engine and Qt call it; nothing else
// of the engine changes, every check stays), and the reference with --no-flush. The fetch
// alone (the reference without MD5 nor flush) and the speed of each side's MD5 are printed too.
//
//   kestavorn_bench_install --reference PROGRAM [--mib N] [--large N] [--small N] [--runs N]
//
// The edition: N MiB in --large files (default 1024 MiB in 200) plus --small files of 4 KiB
// (default 2000), served from memory by the test kit's HTTP server on 127.0.0.1.

#include "EditionInstall.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <dlfcn.h>
#include <functional>
#include <unistd.h>

namespace
{
    /// Set while the install runs without its flushes; counts the flushes asked.
    std::atomic<bool> s_SkipFlush{ false };
    std::atomic<int> s_Flushes{ 0 };
}

/// Stands before the C library's fdatasync for the whole program (the engine's libraries are
/// linked into it), so that an install can be timed without its flushes and nothing else
/// changed; otherwise it hands the call on.
extern "C" int fdatasync(int p_Descriptor)
{
    ++s_Flushes;
    if (s_SkipFlush)
        return 0;
    static auto* const s_Real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fdatasync"));
    return s_Real(p_Descriptor);
}

using namespace Kestavorn;
using namespace Kestavorn::TestKit;

namespace
{
    QString const s_Key = QStringLiteral("wow_bench");

    std::vector<EditionFile> GenerateEdition(qint64 p_Bytes, int p_Large, int p_Small)
    {
        std::vector<EditionFile> l_Files;
        QRandomGenerator l_Random(11);
        auto const l_Add = [&](QString const& p_Path, qint64 p_Size) {
            QByteArray l_Content(static_cast<int>(p_Size), Qt::Uninitialized);
            l_Random.fillRange(reinterpret_cast<quint32*>(l_Content.data()), l_Content.size() / 4);
            l_Files.push_back(EditionFile{ p_Path, 0, QString(), false, l_Content });
        };
        for (int l_Index = 0; l_Index < p_Large; ++l_Index)
            l_Add(QStringLiteral("Data/large/%1.dat").arg(l_Index, 4, 10, QLatin1Char('0')), p_Bytes / p_Large);
        for (int l_Index = 0; l_Index < p_Small; ++l_Index)
            l_Add(QStringLiteral("Interface/d%1/%2.lua").arg(l_Index / 100).arg(l_Index, 5, 10, QLatin1Char('0')), 4096);
        return l_Files;
    }

    /// The plain program's side (install_reference.c): the same files fetched one after
    /// another, each hashed as it arrives, compared, flushed and renamed; p_Options leave out
    /// its flush or its MD5. The seconds it took, or a negative number when it failed.
    double ReferenceOnce(QString const& p_Program, QStringList const& p_Options, QString const& p_Folder, QUrl const& p_Host,
                         std::vector<EditionFile> const& p_Files)
    {
        QFile l_List(p_Folder + QStringLiteral("list"));
        if (!l_List.open(QIODevice::WriteOnly))
            return -1;
        for (EditionFile const& l_File : p_Files)
            l_List.write((p_Host.resolved(QUrl(UpdateService::FilePath(s_Key, l_File))).toString() + QLatin1Char(' ')
                          + l_File.Md5() + QLatin1Char(' ') + p_Folder + QStringLiteral("inst/") + l_File.Path
                          + QLatin1Char('\n'))
                             .toUtf8());
        l_List.close();
        QElapsedTimer l_Clock;
        l_Clock.start();
        // The test kit's hosts answer on threads of their own: this thread may wait.
        int const l_Exit = QProcess::execute(p_Program, p_Options + QStringList{ l_List.fileName() });
        double const l_Seconds = static_cast<double>(l_Clock.nsecsElapsed()) / 1e9;
        return l_Exit == 0 && InstalledFiles(p_Folder + QStringLiteral("inst/")) == p_Files.size() ? l_Seconds : -1;
    }

    /// MB/s of Qt's MD5 (the engine's) over p_Bytes in memory.
    double QtMd5Speed(QByteArray const& p_Bytes)
    {
        QElapsedTimer l_Clock;
        l_Clock.start();
        QCryptographicHash l_Md5(QCryptographicHash::Md5);
        for (int l_Offset = 0; l_Offset < p_Bytes.size(); l_Offset += 128 * 1024)
            l_Md5.addData(p_Bytes.constData() + l_Offset, std::min(128 * 1024, p_Bytes.size() - l_Offset));
        l_Md5.result();
        return p_Bytes.size() / (static_cast<double>(l_Clock.nsecsElapsed()) / 1e9) / 1e6;
    }
}

int main(int p_Argc, char** p_Argv)
{
    QCoreApplication l_App(p_Argc, p_Argv);
    QCommandLineParser l_Parser;
    l_Parser.addOption({ QStringLiteral("reference"), QStringLiteral("the plain program (install_reference)"), QStringLiteral("PROGRAM") });
    l_Parser.addOption({ QStringLiteral("mib"), QStringLiteral("MiB in the large files"), QStringLiteral("N"), QStringLiteral("1024") });
    l_Parser.addOption({ QStringLiteral("large"), QStringLiteral("large files"), QStringLiteral("N"), QStringLiteral("200") });
    l_Parser.addOption({ QStringLiteral("small"), QStringLiteral("files of 4 KiB"), QStringLiteral("N"), QStringLiteral("2000") });
    l_Parser.addOption({ QStringLiteral("runs"), QStringLiteral("timed runs of each"), QStringLiteral("N"), QStringLiteral("3") });
    l_Parser.process(l_App);
    int const l_Runs = std::max(1, l_Parser.value(QStringLiteral("runs")).toInt());
    QString const l_ReferenceProgram = l_Parser.value(QStringLiteral("reference"));
    if (l_ReferenceProgram.isEmpty())
    {
        std::fprintf(stderr, "usage: kestavorn_bench_install --reference PROGRAM [--mib N] [--large N] [--small N] [--runs N]\n");
        return 2;
    }

    std::vector<EditionFile> l_Files = GenerateEdition(l_Parser.value(QStringLiteral("mib")).toLongLong() * 1024 * 1024,
                                                       std::max(1, l_Parser.value(QStringLiteral("large")).toInt()),
                                                       l_Parser.value(QStringLiteral("small")).toInt());
    UpdateService l_Service;
    if (!l_Service.Start())
        return 1;
    l_Service.Serve(s_Key, l_Files);
    qint64 l_Bytes = 0;
    for (EditionFile const& l_File : l_Files)
        l_Bytes += l_File.Content.size();
    std::printf("edition: %zu files, %.1f MiB\n", l_Files.size(), static_cast<double>(l_Bytes) / 1048576.0);

    QUrl const l_Host = l_Service.ContentHost.BaseUrl();
    auto const l_Install = [&](bool p_Flush) {
        QTemporaryDir l_Root;
        QDir().mkpath(l_Root.path() + QStringLiteral("/inst/"));
        s_SkipFlush = !p_Flush;
        s_Flushes = 0;
        double const l_Seconds = TimedInstall(s_Key, l_Root.path() + QStringLiteral("/inst/"), l_Files.size());
        s_SkipFlush = false;
        // A flush that never reached this program's fdatasync would make both installs alike.
        return s_Flushes < static_cast<int>(l_Files.size()) ? -1 : l_Seconds;
    };
    auto const l_Plain = [&](QStringList const& p_Options) {
        QTemporaryDir l_Root;
        return ReferenceOnce(l_ReferenceProgram, p_Options, l_Root.path() + QLatin1Char('/'), l_Host, l_Files);
    };
    struct Side
    {
        char const* Name;
        std::function<double()> Run;
        std::vector<double> Seconds;
    };
    std::vector<Side> l_Sides = {
        { "install by the engine, the launcher's task pump", [&] { return l_Install(true); }, {} },
        { "the reference: fetch, MD5 in the same pass, flush, rename", [&] { return l_Plain({}); }, {} },
        { "install by the engine without its flushes", [&] { return l_Install(false); }, {} },
        { "the reference without its flushes", [&] { return l_Plain({ QStringLiteral("--no-flush") }); }, {} },
        { "the fetch alone (no MD5, no flush)",
          [&] { return l_Plain({ QStringLiteral("--no-flush"), QStringLiteral("--no-md5") }); }, {} },
    };
    // One untimed round checks every side and warms what can be warmed.
    for (int l_Run = -1; l_Run < l_Runs; ++l_Run)
    {
        // Alternate the order, so that none always runs right after another.
        for (std::size_t l_Step = 0; l_Step < l_Sides.size(); ++l_Step)
        {
            Side& l_Side = l_Sides[l_Run % 2 ? l_Sides.size() - 1 - l_Step : l_Step];
            double const l_Seconds = l_Side.Run();
            if (l_Seconds < 0)
            {
                std::fprintf(stderr, "%s: did not end well\n", l_Side.Name);
                return 1;
            }
            if (l_Run >= 0)
                l_Side.Seconds.push_back(l_Seconds);
        }
    }
    std::vector<double> l_Medians;
    std::printf("%d runs of each, medians:\n", l_Runs);
    for (Side const& l_Side : l_Sides)
    {
        l_Medians.push_back(Median(l_Side.Seconds));
        std::printf("  %-58s %7.3f s (%4.0f MB/s)\n", l_Side.Name, l_Medians.back(), l_Bytes / l_Medians.back() / 1e6);
    }
    double const l_Engine = l_Medians[0];
    double const l_Reference = l_Medians[1];
    std::printf("the flush before each rename: %.3f s of the install (%.0f %%), %.3f s of the reference (%.0f %%)\n",
                l_Engine - l_Medians[2], 100 * (l_Engine - l_Medians[2]) / l_Engine, l_Reference - l_Medians[3],
                100 * (l_Reference - l_Medians[3]) / l_Reference);
    std::printf("without the flushes, the install takes %.3f times the reference\n", l_Medians[2] / l_Medians[3]);
    QByteArray l_Sample(256 * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator(5).fillRange(reinterpret_cast<quint32*>(l_Sample.data()), l_Sample.size() / 4);
    std::printf("MD5 of 256 MiB in memory: %.0f MB/s by Qt's (the engine's); the reference's (OpenSSL's):\n",
                QtMd5Speed(l_Sample));
    std::fflush(stdout);
    QProcess::execute(l_ReferenceProgram, { QStringLiteral("--md5-speed") });
    std::printf("figure: name=install project=%.3fs reference=%.3fs ratio=%.3f\n", l_Engine, l_Reference, l_Engine / l_Reference);
    return 0;
}
