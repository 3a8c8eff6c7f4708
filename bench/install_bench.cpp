// Times the install of a generated edition by the engine (StandartApplication: manifest, size
// probes, the check before the download, every download and its hash check) from a local
// update host and content host, its sync tasks run by the launcher's own task pump, against
// fetching the same files alone, one after another on a kept-alive connection, each written
// to disk as it arrives. The same install with the test kit's pump, which runs sync tasks as
// fast as they come, shows what the pump's ticks cost. The runs alternate; medians and the
// ratio are printed.
//
//   kestavorn_bench_install [--mib N] [--large N] [--small N] [--runs N]
//
// The edition: N MiB in --large files (default 1024 MiB in 200) plus --small files of 4 KiB
// (default 2000), served from memory by the test kit's HTTP server on 127.0.0.1.

#include "TaskPump.h"
#include "UpdateService.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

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

    /// Which pump runs the edition's sync tasks on this thread.
    enum class Pump
    {
        Launcher, ///< the launcher's own (MoveToMainThreadClass): one task per 10 ms tick
        TestKit   ///< the test kit's TaskRunner, which runs them as fast as they come
    };

    /// The engine's whole install into an empty folder; the seconds from the player's
    /// "install" to the end of the pass, or a negative number when it did not end well.
    double InstallOnce(QString const& p_Folder, std::size_t p_FileCount, Pump p_Pump)
    {
        FakeHost().Reset();
        TestEdition l_Edition(s_Key);
        TaskRunner l_Runner(l_Edition);
        if (!StartEdition(l_Edition, l_Runner))
            return -1;
        std::unique_ptr<Launcher::MoveToMainThreadClass> l_LauncherPump;
        QElapsedTimer l_Clock;
        l_Clock.start();
        if (!l_Edition.Install(p_Folder, false))
            return -1;
        auto const l_PassEnded = [&] {
            Launcher::ApplicationUISetting const l_Setting = l_Edition.UISettingSnapshot();
            return l_Edition.HandOvers >= 1 || (!l_Setting.Status.IsBusy && !l_Setting.Status.InfoText.isEmpty());
        };
        bool l_Ended = false;
        if (p_Pump == Pump::TestKit)
            l_Ended = l_Runner.RunUntil(l_PassEnded, 600000);
        else
        {
            l_LauncherPump = std::make_unique<Launcher::MoveToMainThreadClass>();
            l_LauncherPump->AddApplication(&l_Edition);
            QDeadlineTimer const l_Deadline(600000);
            while (!(l_Ended = l_PassEnded()) && !l_Deadline.hasExpired())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            l_LauncherPump->StopTimer();
        }
        double const l_Seconds = static_cast<double>(l_Clock.nsecsElapsed()) / 1e9;
        std::size_t l_Installed = 0;
        QDirIterator l_Found(p_Folder, QDir::Files, QDirIterator::Subdirectories);
        while (l_Found.hasNext())
            l_Installed += l_Found.next().endsWith(QStringLiteral(".dat")) || l_Found.filePath().endsWith(QStringLiteral(".lua"));
        return l_Ended && l_Edition.HandOvers >= 1 && l_Installed == p_FileCount ? l_Seconds : -1;
    }

    /// The same files fetched alone, one after another, by one access manager (so on one
    /// kept-alive connection), each written to disk as its bytes arrive.
    double FetchOnce(QString const& p_Folder, QUrl const& p_Host, std::vector<EditionFile> const& p_Files)
    {
        QNetworkAccessManager l_Manager;
        QElapsedTimer l_Clock;
        l_Clock.start();
        for (EditionFile const& l_File : p_Files)
        {
            QString const l_Path = p_Folder + l_File.Path;
            QDir().mkpath(QFileInfo(l_Path).absolutePath());
            QFile l_Out(l_Path);
            if (!l_Out.open(QIODevice::WriteOnly))
                return -1;
            QNetworkRequest l_Request(p_Host.resolved(QUrl(UpdateService::FilePath(s_Key, l_File))));
            QNetworkReply* const l_Reply = l_Manager.get(l_Request);
            l_Reply->setReadBufferSize(1024 * 1024);
            QEventLoop l_Loop;
            QObject::connect(l_Reply, &QNetworkReply::readyRead, [&] { l_Out.write(l_Reply->readAll()); });
            QObject::connect(l_Reply, &QNetworkReply::finished, &l_Loop, &QEventLoop::quit);
            if (!l_Reply->isFinished())
                l_Loop.exec();
            l_Out.write(l_Reply->readAll());
            bool const l_Good = l_Reply->error() == QNetworkReply::NoError;
            delete l_Reply;
            if (!l_Good)
                return -1;
        }
        return static_cast<double>(l_Clock.nsecsElapsed()) / 1e9;
    }

    double Median(std::vector<double> p_Values)
    {
        std::sort(p_Values.begin(), p_Values.end());
        std::size_t const l_Middle = p_Values.size() / 2;
        return p_Values.size() % 2 ? p_Values[l_Middle] : (p_Values[l_Middle - 1] + p_Values[l_Middle]) / 2;
    }
}

int main(int p_Argc, char** p_Argv)
{
    QCoreApplication l_App(p_Argc, p_Argv);
    QCommandLineParser l_Parser;
    l_Parser.addOption({ QStringLiteral("mib"), QStringLiteral("MiB in the large files"), QStringLiteral("N"), QStringLiteral("1024") });
    l_Parser.addOption({ QStringLiteral("large"), QStringLiteral("large files"), QStringLiteral("N"), QStringLiteral("200") });
    l_Parser.addOption({ QStringLiteral("small"), QStringLiteral("files of 4 KiB"), QStringLiteral("N"), QStringLiteral("2000") });
    l_Parser.addOption({ QStringLiteral("runs"), QStringLiteral("timed runs of each"), QStringLiteral("N"), QStringLiteral("3") });
    l_Parser.process(l_App);
    int const l_Runs = std::max(1, l_Parser.value(QStringLiteral("runs")).toInt());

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

    std::vector<double> l_Installs;
    std::vector<double> l_KitInstalls;
    std::vector<double> l_Fetches;
    // One untimed round checks every side and warms what can be warmed.
    for (int l_Run = -1; l_Run < l_Runs; ++l_Run)
    {
        std::vector<std::function<double()>> l_Sides = {
            [&] { QTemporaryDir l_Root; return FetchOnce(l_Root.path() + QLatin1Char('/'), l_Service.ContentHost.BaseUrl(), l_Files); },
            [&] {
                QTemporaryDir l_Root;
                QDir().mkpath(l_Root.path() + QStringLiteral("/inst/"));
                return InstallOnce(l_Root.path() + QStringLiteral("/inst/"), l_Files.size(), Pump::Launcher);
            },
            [&] {
                QTemporaryDir l_Root;
                QDir().mkpath(l_Root.path() + QStringLiteral("/inst/"));
                return InstallOnce(l_Root.path() + QStringLiteral("/inst/"), l_Files.size(), Pump::TestKit);
            },
        };
        std::vector<std::vector<double>*> const l_Series = { &l_Fetches, &l_Installs, &l_KitInstalls };
        // Alternate the order, so that none always runs right after another.
        for (std::size_t l_Step = 0; l_Step < l_Sides.size(); ++l_Step)
        {
            std::size_t const l_Index = l_Run % 2 ? l_Sides.size() - 1 - l_Step : l_Step;
            double const l_Seconds = l_Sides[l_Index]();
            if (l_Seconds < 0)
            {
                std::fprintf(stderr, "%s did not end well\n", l_Index == 0 ? "the fetch" : "an install");
                return 1;
            }
            if (l_Run >= 0)
                l_Series[l_Index]->push_back(l_Seconds);
        }
    }
    double const l_Install = Median(l_Installs);
    double const l_Fetch = Median(l_Fetches);
    std::printf("%d runs of each, medians:\n", l_Runs);
    std::printf("  install by the engine, the launcher's task pump   %.3f s (%.0f MB/s)\n", l_Install, l_Bytes / l_Install / 1e6);
    std::printf("  the same, sync tasks run as they come (test kit)  %.3f s\n", Median(l_KitInstalls));
    std::printf("  the same files fetched alone                      %.3f s (%.0f MB/s)\n", l_Fetch, l_Bytes / l_Fetch / 1e6);
    std::printf("figure: name=install project=%.3fs reference=%.3fs ratio=%.3f\n", l_Install, l_Fetch, l_Install / l_Fetch);
    return 0;
}
