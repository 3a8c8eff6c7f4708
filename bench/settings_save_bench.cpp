// Times a save of one change of the launcher's settings file: a value set and the save that
// follows, as the host services do after every write of an edition. Built against this tree's
// settings object and, by bench/settings_save.sh, against a reference tree's, from this one
// source.
//
//   kestavorn_bench_settings_save --dir DIR [--saves N]
//
// Writes DIR/Launcher.ini as a signed-in player's launcher leaves it, opens it as the launcher
// does (owner-only), saves once untimed, then N times sets a new sign-in token (of the same
// length each time) and saves. Prints
//   save: median_us=<median> mean_us=<mean> saves=<N>
#include "LockedSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{
    QByteArray const s_SignedIn = "[General]\n"
                                  "LastEmail=player@example.test\n"
                                  "LastToken=0000000000000000000000000000000000000000\n"
                                  "Legion.FirstStart=false\n"
                                  "Legion.InstallFolder=/home/player/Games/Legion\n"
                                  "Legion.Installed=true\n"
                                  "Locale=1\n"
                                  "MainWindowGeometry=12 34 1239 720\n"
                                  "RemindAuth=true\n"
                                  "RemindEmail=true\n"
                                  "WhenCloseTriggered=1\n"
                                  "WhenGameStarted=0\n"
                                  "WoD.IsCASCEnabled=false\n"
                                  "WoD.InstallFolder=/home/player/Games/WoD\n"
                                  "WoD.InstallLocale=frFR\n"
                                  "WoD.Installed=true\n";

    int Usage()
    {
        std::fprintf(stderr, "usage: kestavorn_bench_settings_save --dir DIR [--saves N]\n");
        return 2;
    }
}

int main(int p_Argc, char** p_Argv)
{
    QCoreApplication l_App(p_Argc, p_Argv);
    QStringList const l_Arguments = QCoreApplication::arguments();
    int const l_DirAt = l_Arguments.indexOf(QStringLiteral("--dir"));
    int const l_SavesAt = l_Arguments.indexOf(QStringLiteral("--saves"));
    if (l_DirAt < 0 || l_DirAt + 1 >= l_Arguments.size())
        return Usage();
    int const l_Saves = l_SavesAt >= 0 && l_SavesAt + 1 < l_Arguments.size() ? l_Arguments[l_SavesAt + 1].toInt() : 200;
    if (l_Saves <= 0)
        return Usage();

    QString const l_Path = QDir(l_Arguments[l_DirAt + 1]).absoluteFilePath(QStringLiteral("Launcher.ini"));
    QFile::remove(l_Path);
    QFile l_File(l_Path);
    if (!l_File.open(QIODevice::WriteOnly) || l_File.write(s_SignedIn) != s_SignedIn.size()
        || !l_File.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return 1;
    l_File.close();

    std::vector<qint64> l_Times;
    l_Times.reserve(static_cast<size_t>(l_Saves));
    {
        Kestavorn::Launcher::LockedSettings l_Settings(l_Path, true);
        for (int l_Save = 0; l_Save <= l_Saves; ++l_Save)
        {
            QElapsedTimer l_Timer;
            l_Timer.start();
            l_Settings.setValue(QStringLiteral("LastToken"),
                                QStringLiteral("%1").arg(l_Save, 40, 10, QLatin1Char('0')));
            l_Settings.sync();
            // The first save is untimed: the process's first use of what a save needs.
            if (l_Save > 0)
                l_Times.push_back(l_Timer.nsecsElapsed());
        }
    }
    QFile l_Saved(l_Path);
    if (!l_Saved.open(QIODevice::ReadOnly)
        || !l_Saved.readAll().contains(
            QStringLiteral("LastToken=%1").arg(l_Saves, 40, 10, QLatin1Char('0')).toLatin1()))
    {
        std::fprintf(stderr, "the last save did not reach the file\n");
        return 1;
    }
    std::vector<qint64> l_Sorted = l_Times;
    std::sort(l_Sorted.begin(), l_Sorted.end());
    double l_Sum = 0;
    for (qint64 const l_Time : l_Times)
        l_Sum += static_cast<double>(l_Time);
    std::printf("save: median_us=%.1f mean_us=%.1f saves=%d\n",
                static_cast<double>(l_Sorted[l_Sorted.size() / 2]) / 1000.0,
                l_Sum / static_cast<double>(l_Times.size()) / 1000.0, l_Saves);
    return 0;
}
