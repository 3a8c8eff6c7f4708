#pragma once

// The engine's whole install of a generated edition, timed, for the benchmarks that run it
// against the test kit's hosts.

#include "TaskPump.h"
#include "UpdateService.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <vector>

namespace Kestavorn::TestKit
{
    /// p_Count files of p_Size random bytes (from the seed p_Seed), at the paths p_PathOf gives
    /// their index, streamed or base files.
    inline std::vector<EditionFile> RandomFiles(int p_Count, int p_Size, quint32 p_Seed,
                                                std::function<QString(int)> const& p_PathOf, bool p_Streamed)
    {
        std::vector<EditionFile> l_Files;
        l_Files.reserve(static_cast<std::size_t>(p_Count));
        QRandomGenerator l_Random(p_Seed);
        for (int l_Index = 0; l_Index < p_Count; ++l_Index)
        {
            QByteArray l_Content(p_Size, Qt::Uninitialized);
            l_Random.fillRange(reinterpret_cast<quint32*>(l_Content.data()), l_Content.size() / 4);
            l_Files.push_back(EditionFile{ p_PathOf(l_Index), 0, QString(), p_Streamed, l_Content });
        }
        return l_Files;
    }

    /// The generated files (".dat" and ".lua") found in place under p_Folder.
    inline std::size_t InstalledFiles(QString const& p_Folder)
    {
        std::size_t l_Installed = 0;
        QDirIterator l_Found(p_Folder, QDir::Files, QDirIterator::Subdirectories);
        while (l_Found.hasNext())
            l_Installed +=
                l_Found.next().endsWith(QStringLiteral(".dat")) || l_Found.filePath().endsWith(QStringLiteral(".lua"));
        return l_Installed;
    }

    /// The engine's whole install of the edition p_Key into the empty folder p_Folder, its sync
    /// tasks run by the launcher's own task pump; the seconds from the player's "install" to
    /// the end of the pass, or a negative number when it did not end with p_FileCount files in
    /// place.
    inline double TimedInstall(QString const& p_Key, QString const& p_Folder, std::size_t p_FileCount)
    {
        FakeHost().Reset();
        TestEdition l_Edition(p_Key);
        TaskRunner l_Runner(l_Edition);
        if (!StartEdition(l_Edition, l_Runner))
            return -1;
        Launcher::MoveToMainThreadClass l_Pump;
        l_Pump.AddApplication(&l_Edition);
        QElapsedTimer l_Clock;
        l_Clock.start();
        if (!l_Edition.Install(p_Folder, false))
            return -1;
        auto const l_PassEnded = [&] { return PassEnded(l_Edition, 1); };
        // The end is looked for on a timer: a loop that asked without pause would take the GUI
        // thread from the pass.
        QEventLoop l_Wait;
        QTimer l_Look;
        QObject::connect(&l_Look, &QTimer::timeout, [&] {
            if (l_PassEnded())
                l_Wait.quit();
        });
        l_Look.start(5);
        QTimer::singleShot(3600000, &l_Wait, &QEventLoop::quit);
        l_Wait.exec();
        bool const l_Ended = l_PassEnded();
        double const l_Seconds = static_cast<double>(l_Clock.nsecsElapsed()) / 1e9;
        l_Pump.StopTimer();
        return l_Ended && l_Edition.HandOvers >= 1 && InstalledFiles(p_Folder) == p_FileCount ? l_Seconds : -1;
    }

    inline double Median(std::vector<double> p_Values)
    {
        std::sort(p_Values.begin(), p_Values.end());
        std::size_t const l_Middle = p_Values.size() / 2;
        return p_Values.size() % 2 ? p_Values[l_Middle] : (p_Values[l_Middle - 1] + p_Values[l_Middle]) / 2;
    }
}
