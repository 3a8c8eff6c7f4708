// Downloads one URL with Application::DownloadFile, the way an edition does, and prints the
// throughput and the process's peak resident memory. Run by download_1gib.sh.
//
//   kestavorn_bench_download --url URL --out PATH [--resume] [--md5]
//
// --resume downloads as an edition does: the file is kept across restarts and a restart asks
// for the rest with a Range request. --md5 also hashes the bytes on the download thread as they
// are written, as an edition's install does (DownloadDigest::Md5). Output: one line of
// "key=value" pairs, for the script to read; its first field is ok=0|1, and with --md5 it
// ends with md5=<the download's digest>.

#include "ApplicationAsyncHttpDownloader.h"
#include "FakeApplication.h"
#include "PeakMemory.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <cstdio>

namespace
{
    using Kestavorn::Launcher::HTTP_DownloadFileRequest;

    /// A GUI-thread receiver like an edition's: every progress event reads the request.
    class Receiver : public QObject
    {
        Q_OBJECT

    public:
        qint64 ProgressEvents = 0;
        quint64 LastSeenBytes = 0;
        bool Ended = false;
        bool Succeeded = false;
        quint64 OnDiskBytes = 0;
        QString Md5;

    public slots:
        void OnProgress(Kestavorn::Launcher::HTTP_DownloadFileRequest* p_Request)
        {
            ++ProgressEvents;
            LastSeenBytes = p_Request->CurrentBytes;
        }

        void OnComplete(Kestavorn::Launcher::HTTP_DownloadFileRequest* p_Request)
        {
            Ended = true;
            Succeeded = p_Request->Succeeded;
            OnDiskBytes = p_Request->OnDiskBytes;
            Md5 = p_Request->Md5;
            QCoreApplication::quit();
        }
    };
}

int main(int argc, char* argv[])
{
    QCoreApplication l_App(argc, argv);
    QCommandLineParser l_Parser;
    QCommandLineOption const l_UrlOption(QStringLiteral("url"), QStringLiteral("URL to download."), QStringLiteral("URL"));
    QCommandLineOption const l_OutOption(QStringLiteral("out"), QStringLiteral("Target file."), QStringLiteral("PATH"));
    QCommandLineOption const l_ResumeOption(QStringLiteral("resume"),
                                            QStringLiteral("Keep the file across restarts and resume it with ranges."));
    QCommandLineOption const l_Md5Option(QStringLiteral("md5"), QStringLiteral("Hash the bytes as they are written."));
    l_Parser.addOptions({ l_UrlOption, l_OutOption, l_ResumeOption, l_Md5Option });
    l_Parser.process(l_App);
    if (!l_Parser.isSet(l_UrlOption) || !l_Parser.isSet(l_OutOption))
    {
        QTextStream(stderr) << "usage: kestavorn_bench_download --url URL --out PATH [--resume] [--md5]\n";
        return 2;
    }
    // The downloader's log lines would only slow the terminal down.
    qInstallMessageHandler([](QtMsgType, QMessageLogContext const&, QString const&) {});

    Kestavorn::TestKit::FakeApplication l_Application;
    Receiver l_Receiver;
    QObject::connect(&l_Application, &Kestavorn::Launcher::Application::OnHTTPDownloadProgressUpdate, &l_Receiver,
                     &Receiver::OnProgress);
    QObject::connect(&l_Application, &Kestavorn::Launcher::Application::OnHTTPDownloadProgressComplete, &l_Receiver,
                     &Receiver::OnComplete);

    QElapsedTimer l_Clock;
    l_Clock.start();
    Kestavorn::Launcher::DownloadDigest const l_Digest =
        l_Parser.isSet(l_Md5Option) ? Kestavorn::Launcher::DownloadDigest::Md5 : Kestavorn::Launcher::DownloadDigest::None;
    l_Application.DownloadFile(l_Parser.value(l_UrlOption), l_Parser.value(l_OutOption), l_Parser.isSet(l_ResumeOption), {},
                               l_Digest);
    l_App.exec();
    double const l_Seconds = static_cast<double>(l_Clock.nsecsElapsed()) / 1e9;
    // The downloader's deletion was posted after Complete's receivers returned; deleting it
    // now joins its thread, so the process's figures include its whole end and nothing else.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    std::printf("ok=%d bytes=%llu seconds=%.3f mb_per_s=%.1f peak_rss_kib=%lld progress_events=%lld%s%s\n",
                l_Receiver.Succeeded ? 1 : 0, static_cast<unsigned long long>(l_Receiver.OnDiskBytes), l_Seconds,
                static_cast<double>(l_Receiver.OnDiskBytes) / l_Seconds / 1e6, PeakResidentKiB(),
                static_cast<long long>(l_Receiver.ProgressEvents), l_Parser.isSet(l_Md5Option) ? " md5=" : "",
                l_Receiver.Md5.toLower().toLatin1().constData());
    return l_Receiver.Succeeded ? 0 : 1;
}

#include "download_bench.moc"
