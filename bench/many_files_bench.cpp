// One install of an edition of many small files by the engine (by default 100,000 base files of
// 4 KiB, named as the test kit's manifests of many files name them: a build manifest of some
// 20 MiB), from the test kit's update and content hosts on 127.0.0.1, which run in a process of
// their own so that this one holds only the engine; it prints the time a file and this process's
// peak resident memory. With --parse it reads a build manifest of such files just under the
// bound an edition reads instead, and prints the peak memory with the body alone and after the
// parse.
//
//   kestavorn_bench_many_files [--files N] [--size BYTES]
//   kestavorn_bench_many_files --parse

#include "EditionInstall.h"
#include "ManifestFiles.h"
#include "PeakMemory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

using namespace Kestavorn;
using namespace Kestavorn::TestKit;

namespace
{
    QString const s_Key = QStringLiteral("wow_many");

    std::vector<EditionFile> ManyFiles(int p_Count, int p_Size)
    {
        return RandomFiles(p_Count, p_Size, 23, ManyFilesPath, false);
    }

    /// The hosts' process: serves the edition, writes its update host's port to p_Out, and
    /// ends when p_In reaches its end (the engine's process is done or gone).
    int ServeEdition(int p_Argc, char** p_Argv, int p_Files, int p_Size, int p_Out, int p_In)
    {
        QCoreApplication l_App(p_Argc, p_Argv);
        UpdateService l_Service;
        if (!l_Service.Start())
            return 1;
        QByteArray const l_Manifest = l_Service.Serve(s_Key, ManyFiles(p_Files, p_Size));
        std::printf("edition: %d files of %d bytes, a build manifest of %.1f MiB\n", p_Files, p_Size,
                    static_cast<double>(l_Manifest.size()) / 1048576.0);
        std::fflush(stdout);
        QByteArray const l_Port = QByteArray::number(l_Service.UpdateHost.Port()) + '\n';
        if (::write(p_Out, l_Port.constData(), static_cast<size_t>(l_Port.size())) != l_Port.size())
            return 1;
        // The hosts answer on threads of their own: this one only waits.
        char l_Byte = 0;
        while (::read(p_In, &l_Byte, 1) > 0)
        {
        }
        return 0;
    }

    int Install(int p_Argc, char** p_Argv, int p_Files, int p_Size)
    {
        int l_ToEngine[2];
        int l_ToHosts[2];
        if (::pipe(l_ToEngine) != 0 || ::pipe(l_ToHosts) != 0)
            return 1;
        pid_t const l_Hosts = ::fork();
        if (l_Hosts == 0)
        {
            ::close(l_ToEngine[0]);
            ::close(l_ToHosts[1]);
            ::_exit(ServeEdition(p_Argc, p_Argv, p_Files, p_Size, l_ToEngine[1], l_ToHosts[0]));
        }
        ::close(l_ToEngine[1]);
        ::close(l_ToHosts[0]);
        char l_Port[16] = {};
        ssize_t const l_Read = ::read(l_ToEngine[0], l_Port, sizeof l_Port - 1);
        int l_Result = 1;
        if (l_Hosts > 0 && l_Read > 0)
        {
            QCoreApplication l_App(p_Argc, p_Argv);
            qputenv("KESTAVORN_UPDATE_URL", "http://127.0.0.1:" + QByteArray(l_Port).trimmed());
            QTemporaryDir l_Root;
            QString const l_Folder = l_Root.path() + QStringLiteral("/inst/");
            QDir().mkpath(l_Folder);
            qint64 const l_Before = PeakResidentKiB();
            double const l_Seconds = TimedInstall(s_Key, l_Folder, static_cast<std::size_t>(p_Files));
            if (l_Seconds >= 0)
            {
                std::printf("install of %d files: %.1f s, %.3f ms a file\n", p_Files, l_Seconds,
                            l_Seconds * 1000 / p_Files);
                std::printf("peak resident memory of the engine's process: %.1f MiB (%.1f MiB before the "
                            "install)\n",
                            static_cast<double>(PeakResidentKiB()) / 1024, static_cast<double>(l_Before) / 1024);
                l_Result = 0;
            }
            else
                std::fprintf(stderr, "the install did not end well\n");
        }
        ::close(l_ToHosts[1]);
        int l_Status = 0;
        ::waitpid(l_Hosts, &l_Status, 0);
        return l_Result;
    }

    int Parse(int p_Argc, char** p_Argv)
    {
        QCoreApplication l_App(p_Argc, p_Argv);
        QByteArray l_Body = ManifestOfManyFiles(Launcher::MaxBuildManifestBytes);
        qint64 const l_Before = PeakResidentKiB();
        QElapsedTimer l_Clock;
        l_Clock.start();
        bool l_Ok = false;
        Launcher::ApplicationManifest const l_Manifest = Launcher::ParseApplicationManifest(l_Body, l_Ok, false);
        double const l_Seconds = static_cast<double>(l_Clock.nsecsElapsed()) / 1e9;
        if (!l_Ok)
            return 1;
        std::printf("parse of a build manifest of %.2f MiB, %zu files: %.2f s\n",
                    static_cast<double>(l_Body.size()) / 1048576.0, l_Manifest.base_content.size(), l_Seconds);
        std::printf("peak resident memory: %.1f MiB with the body alone, %.1f MiB after the parse\n",
                    static_cast<double>(l_Before) / 1024, static_cast<double>(PeakResidentKiB()) / 1024);
        return 0;
    }
}

int main(int p_Argc, char** p_Argv)
{
    int l_Files = 100000;
    int l_Size = 4096;
    for (int l_Arg = 1; l_Arg < p_Argc; ++l_Arg)
    {
        if (std::strcmp(p_Argv[l_Arg], "--parse") == 0)
            return Parse(p_Argc, p_Argv);
        if (std::strcmp(p_Argv[l_Arg], "--files") == 0 && l_Arg + 1 < p_Argc)
            l_Files = std::max(1, std::atoi(p_Argv[++l_Arg]));
        else if (std::strcmp(p_Argv[l_Arg], "--size") == 0 && l_Arg + 1 < p_Argc)
            l_Size = std::max(4, std::atoi(p_Argv[++l_Arg]));
        else
        {
            std::fprintf(stderr, "usage: kestavorn_bench_many_files [--files N] [--size BYTES] | --parse\n");
            return 2;
        }
    }
    return Install(p_Argc, p_Argv, l_Files, l_Size);
}
