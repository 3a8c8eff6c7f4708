// Times the storage repair of an ordinary pass (LoadMissingFilesList, then FixInstall: one ranged
// download per listed entry from a content host on 127.0.0.1, the check before each write, the
// write and its read back) over a generated storage: by default 60,000 records, 20,000 of them
// loose entries whose keys the CDN indices do not know, and 1,000 damaged entries spread over
// it, in turn a byte of the chunk flipped, the header zeroed, and a byte of the chunk flipped
// behind an entry whose header is zeroed (which stays so: nothing lists it).
//
//   kestavorn_bench_casc_repair --generate DIR [--records N] [--loose N] [--archives N] [--damaged N]
//       writes the storage into DIR (which must be empty or missing)
//   kestavorn_bench_casc_repair --dir DIR
//       starts the engine on that storage, repairs it once untimed, so that the figure counts
//       neither the process's first use of its memory nor its first connections, puts the
//       damage back, repairs it again, and prints one line,
//         repair: time=<ms> cpu=<ms> repaired=<entries>
//       cpu: the processor time of the thread that runs the repair (its checks, writes and read
//       backs; the downloads' network work and the host run on threads of their own);
//       repaired: the entries listed, all of which the repair ended without a fault
//
// bench/casc_repair.sh builds this program from the project and from a reference tree and
// alternates the two over one storage.

#include "CascBenchEngine.h"
#include "CascBenchStorage.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace Kestavorn;

namespace
{
    struct RepairTime
    {
        double Ms = 0;
        double CpuMs = 0;
        std::size_t Repaired = 0; ///< 0 when the repair did not end whole
    };

    /// The damage put back, the list loaded and the repair run to its end.
    RepairTime Repair(QString const& p_Root, CascBench::Engine& p_Engine)
    {
        CASC::CASCArchivesManager* const l_Manager = p_Engine.Manager();
        if (!CascBench::PutDamageBack(p_Root))
        {
            std::fprintf(stderr, "cannot put the damage back into %s\n", qPrintable(p_Root));
            return {};
        }
        l_Manager->LoadMissingFilesList();
        std::size_t const l_Listed = l_Manager->GetMissingFiles().size();
        bool l_Complete = false;
        l_Manager->m_OnFixComplete = [&l_Complete] { l_Complete = true; };
        RepairTime l_Time;
        double const l_Processor = CascBench::ThreadMs();
        QElapsedTimer l_Clock;
        l_Clock.start();
        l_Manager->FixInstall();
        bool const l_Ended = CascBench::WaitFor([&] { return l_Complete || p_Engine.HasFailed(); }, 600000);
        l_Time.Ms = static_cast<double>(l_Clock.nsecsElapsed()) / 1e6;
        l_Time.CpuMs = CascBench::ThreadMs() - l_Processor;
        l_Manager->m_OnFixComplete = nullptr;
        l_Time.Repaired = l_Ended && l_Complete && !p_Engine.HasFailed() ? l_Listed : 0;
        return l_Time;
    }
}

int main(int p_Argc, char** p_Argv)
{
    QCoreApplication l_App(p_Argc, p_Argv);
    CascBench::ShowOnlyFailures();
    CascBench::StorageCommandLine const l_Line(l_App, QStringLiteral("time the repair of the storage in DIR"), 1000);
    if (l_Line.IsGenerate())
        return l_Line.Generate().isEmpty() ? 1 : 0;

    QString const l_Root = l_Line.Dir();
    std::unique_ptr<CascBench::Engine> const l_Engine = CascBench::StartOn(l_Root);
    if (!l_Engine)
        return 1;
    l_Engine->ServeCdnArchive(CascKit::ReadFile(CascBench::CdnArchivePath(l_Root)));
    if (Repair(l_Root, *l_Engine).Repaired == 0)
        return 1;
    RepairTime const l_Timed = Repair(l_Root, *l_Engine);
    std::printf("repair: time=%.2f cpu=%.2f repaired=%zu\n", l_Timed.Ms, l_Timed.CpuMs, l_Timed.Repaired);
    return l_Timed.Repaired > 0 ? 0 : 1;
}
