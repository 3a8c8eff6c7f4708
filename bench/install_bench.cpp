// Times the install of a generated edition by the engine (StandartApplication: manifest, size
// probes, the check before the download, every download and its hash check) from a local
// update host and content host, its sync tasks run by the launcher's own task pump, against
// fetching the same files alone, one after another by one network manager, each written to
// disk as it arrives, and against the same work done plainly (every size asked, each file
// hashed while it arrives, flushed and renamed). The runs alternate; medians and the ratios
// are printed.
//
//   kestavorn_bench_install [--mib N] [--large N] [--small N] [--runs N]
//
// The edition: N MiB in --large files (default 1024 MiB in 200) plus --small files of 4 KiB
// (default 2000), served from memory by the test kit's HTTP server on 127.0.0.1.

#include "TaskPump.h"
#include "UpdateService.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>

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

    /// The engine's whole install into an empty folder, its sync tasks run by the launcher's
    /// own task pump; the seconds from the player's "install" to the end of the pass, or a
    /// negative number when it did not end well.
    double InstallOnce(QString const& p_Folder, std::size_t p_FileCount)
    {
        FakeHost().Reset();
        TestEdition l_Edition(s_Key);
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
        QTimer::singleShot(600000, &l_Wait, &QEventLoop::quit);
        l_Wait.exec();
        bool const l_Ended = l_PassEnded();
        double const l_Seconds = static_cast<double>(l_Clock.nsecsElapsed()) / 1e9;
        l_Pump.StopTimer();
        std::size_t l_Installed = 0;
        QDirIterator l_Found(p_Folder, QDir::Files, QDirIterator::Subdirectories);
        while (l_Found.hasNext())
            l_Installed += l_Found.next().endsWith(QStringLiteral(".dat")) || l_Found.filePath().endsWith(QStringLiteral(".lua"));
        return l_Ended && l_Edition.HandOvers >= 1 && l_Installed == p_FileCount ? l_Seconds : -1;
    }

    /// What a plain program spends on the same files. Fetch: each file fetched and written to
    /// disk as its bytes arrive, one after another by one network manager. Checked: the work
    /// the install must do besides, done the plain way: every size asked first (a GET cut
    /// after its headers), then each file written to "<file>.part" while its MD5 is taken,
    /// compared, flushed to disk and renamed. The test kit's server closes every connection
    /// after its answer, so every request of both connects anew, as the install's do.
    enum class Work
    {
        Fetch,
        Checked
    };

    /// Runs one GET to its end; p_OnBytes receives the body as it arrives, p_OnHeaders may end
    /// the request early by answering false. Whether it ended well.
    bool Get(QNetworkAccessManager& p_Manager, QUrl const& p_Url,
             std::function<void(QByteArray const&)> const& p_OnBytes,
             std::function<bool(QNetworkReply&)> const& p_OnHeaders = {})
    {
        std::unique_ptr<QNetworkReply> const l_Reply(p_Manager.get(QNetworkRequest(p_Url)));
        l_Reply->setReadBufferSize(1024 * 1024);
        QEventLoop l_Loop;
        bool l_Cut = false;
        QObject::connect(l_Reply.get(), &QNetworkReply::metaDataChanged, [&] {
            if (p_OnHeaders && !p_OnHeaders(*l_Reply))
            {
                l_Cut = true;
                l_Loop.quit();
            }
        });
        QObject::connect(l_Reply.get(), &QNetworkReply::readyRead, [&] { p_OnBytes(l_Reply->readAll()); });
        QObject::connect(l_Reply.get(), &QNetworkReply::finished, &l_Loop, &QEventLoop::quit);
        if (!l_Reply->isFinished())
            l_Loop.exec();
        if (l_Cut)
        {
            l_Reply->abort();
            return true;
        }
        p_OnBytes(l_Reply->readAll());
        return l_Reply->error() == QNetworkReply::NoError;
    }

    double FetchOnce(QString const& p_Folder, QUrl const& p_Host, std::vector<EditionFile> const& p_Files, Work p_Work)
    {
        QNetworkAccessManager l_Manager;
        auto const l_UrlOf = [&](EditionFile const& p_File) {
            return p_Host.resolved(QUrl(UpdateService::FilePath(s_Key, p_File)));
        };
        QElapsedTimer l_Clock;
        l_Clock.start();
        if (p_Work == Work::Checked)
        {
            qint64 l_Total = 0;
            for (EditionFile const& l_File : p_Files)
            {
                auto const l_Size = [&](QNetworkReply& p_Reply) {
                    l_Total += p_Reply.header(QNetworkRequest::ContentLengthHeader).toLongLong();
                    return false;
                };
                if (!Get(
                        l_Manager, l_UrlOf(l_File), [](QByteArray const&) {}, l_Size))
                    return -1;
            }
        }
        for (EditionFile const& l_File : p_Files)
        {
            QString const l_Path = p_Folder + l_File.Path;
            QString const l_Target = p_Work == Work::Checked ? l_Path + QStringLiteral(".part") : l_Path;
            QDir().mkpath(QFileInfo(l_Path).absolutePath());
            QFile l_Out(l_Target);
            if (!l_Out.open(QIODevice::WriteOnly))
                return -1;
            QCryptographicHash l_Md5(QCryptographicHash::Md5);
            auto const l_Write = [&](QByteArray const& p_Bytes) {
                l_Out.write(p_Bytes);
                if (p_Work == Work::Checked)
                    l_Md5.addData(p_Bytes);
            };
            if (!Get(l_Manager, l_UrlOf(l_File), l_Write))
                return -1;
            if (p_Work == Work::Fetch)
                continue;
            if (QString::fromLatin1(l_Md5.result().toHex()).compare(l_File.Md5(), Qt::CaseInsensitive) != 0
                || !l_Out.flush() || ::fdatasync(l_Out.handle()) != 0 || !l_Out.rename(l_Path))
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
    std::vector<double> l_Fetches;
    std::vector<double> l_Checked;
    // One untimed round checks every side and warms what can be warmed.
    for (int l_Run = -1; l_Run < l_Runs; ++l_Run)
    {
        QUrl const l_Host = l_Service.ContentHost.BaseUrl();
        std::vector<std::function<double()>> l_Sides = {
            [&] {
                QTemporaryDir l_Root;
                return FetchOnce(l_Root.path() + QLatin1Char('/'), l_Host, l_Files, Work::Fetch);
            },
            [&] {
                QTemporaryDir l_Root;
                QDir().mkpath(l_Root.path() + QStringLiteral("/inst/"));
                return InstallOnce(l_Root.path() + QStringLiteral("/inst/"), l_Files.size());
            },
            [&] {
                QTemporaryDir l_Root;
                return FetchOnce(l_Root.path() + QLatin1Char('/'), l_Host, l_Files, Work::Checked);
            },
        };
        std::vector<std::vector<double>*> const l_Series = { &l_Fetches, &l_Installs, &l_Checked };
        // Alternate the order, so that none always runs right after another.
        for (std::size_t l_Step = 0; l_Step < l_Sides.size(); ++l_Step)
        {
            std::size_t const l_Index = l_Run % 2 ? l_Sides.size() - 1 - l_Step : l_Step;
            double const l_Seconds = l_Sides[l_Index]();
            if (l_Seconds < 0)
            {
                std::fprintf(stderr, "%s did not end well\n", l_Index == 1 ? "an install" : "a fetch");
                return 1;
            }
            if (l_Run >= 0)
                l_Series[l_Index]->push_back(l_Seconds);
        }
    }
    double const l_Install = Median(l_Installs);
    double const l_Fetch = Median(l_Fetches);
    std::printf("%d runs of each, medians:\n", l_Runs);
    std::printf("  install by the engine, the launcher's task pump   %.3f s (%.0f MB/s)\n", l_Install,
                l_Bytes / l_Install / 1e6);
    std::printf("  the same files fetched alone                      %.3f s (%.0f MB/s)\n", l_Fetch, l_Bytes / l_Fetch / 1e6);
    double const l_Plain = Median(l_Checked);
    std::printf("  the same work done plainly (sizes asked, MD5\n"
                "  while the bytes arrive, flush, rename)           %.3f s; the install takes %.2f times that\n",
                l_Plain, l_Install / l_Plain);
    std::printf("figure: name=install project=%.3fs reference=%.3fs ratio=%.3f\n", l_Install, l_Fetch, l_Install / l_Fetch);
    return 0;
}
