#include "ApplicationAsyncHttpDownloader.h"

#include "HttpAnswer.h"
#include "LockedValue.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTimer>

namespace Kestavorn::Launcher
{
    namespace
    {
        using FailureType = HTTP_DownloadFileRequest::FailureType;

        // Without a bound Qt keeps whatever the network delivers faster than the disk takes
        // it; 1 MiB keeps memory flat at full loopback speed.
        constexpr qint64 s_ReadBufferBytes = 1024 * 1024;

        LockedValue<DownloadTuning> s_Tuning;

        void Log(QString const& p_Line)
        {
            qWarning().noquote() << p_Line;
        }

        QString Quoted(QString const& p_Text)
        {
            return QLatin1Char('"') + p_Text + QLatin1Char('"');
        }

        QString FlagText(bool p_Flag)
        {
            return p_Flag ? QStringLiteral("true") : QStringLiteral("false");
        }
    }

    void HTTP_DownloadFileRequest::Abort()
    {
        AbortRequested = true;
        ApplicationAsyncHttpDownloader* const l_Downloader = m_Downloader;
        if (Finished || !l_Downloader)
            return;
        if (QThread::currentThread() == l_Downloader)
        {
            l_Downloader->AbortTransfer();
            return;
        }
        // Carried out by the download thread's loop at once, not at the reply's next signal,
        // which may never come (a server that sends nothing, a restart waiting its turn).
        QMetaObject::invokeMethod(l_Downloader, [l_Downloader] { l_Downloader->AbortTransfer(); },
                                  Qt::QueuedConnection);
        QDeadlineTimer const l_Deadline(l_Downloader->m_Tuning.AbortWaitMs);
        while (!Finished && !l_Deadline.hasExpired())
            QThread::msleep(1);
    }

    ApplicationAsyncHttpDownloader::ApplicationAsyncHttpDownloader(QThread* p_OwnerThread)
        : QThread(nullptr), m_OwnerThread(p_OwnerThread)
    {
    }

    ApplicationAsyncHttpDownloader::~ApplicationAsyncHttpDownloader()
    {
        wait();
        delete m_Request;
    }

    void ApplicationAsyncHttpDownloader::SetTuning(DownloadTuning const& p_Tuning)
    {
        s_Tuning.Set(p_Tuning);
    }

    DownloadTuning ApplicationAsyncHttpDownloader::Tuning()
    {
        return s_Tuning.Get();
    }

    HTTP_DownloadFileRequest* ApplicationAsyncHttpDownloader::Start(QString p_Url, QString p_Path, bool p_Resume)
    {
        Log(QStringLiteral("ApplicationAsyncHttpDownloader::Start << ") + HttpAnswer::LoggableUrl(p_Url)
            + QStringLiteral(" << ") + p_Path + QStringLiteral(" << ") + FlagText(p_Resume));
        QDir().mkpath(QFileInfo(p_Path).absolutePath());
        if (!p_Resume && QFile::exists(p_Path))
        {
            Log(QStringLiteral("ApplicationAsyncHttpDownloader::Start removing file << ") + p_Path);
            QFile::remove(p_Path);
        }

        m_Tuning = Tuning();
        m_Request = new HTTP_DownloadFileRequest();
        m_Request->Url = p_Url;
        m_Request->LocalPath = p_Path;
        m_Request->Resume = p_Resume;
        m_Request->RateClock.start();
        m_Request->m_Downloader = this;
        m_Url = p_Url;
        m_LocalPath = p_Path;
        m_Resume = p_Resume;

        Log(QStringLiteral("ApplicationAsyncHttpDownloader::Start starting thread"));
        start(QThread::InheritPriority);
        Log(QStringLiteral("ApplicationAsyncHttpDownloader::Start end"));
        return m_Request;
    }

    void ApplicationAsyncHttpDownloader::run()
    {
        Log(QStringLiteral("ApplicationAsyncHttpDownloader::run"));
        m_NetworkManager = new QNetworkAccessManager(this);
        m_RestartTimer = new QTimer(this);
        m_RestartTimer->setSingleShot(true);
        connect(m_RestartTimer, &QTimer::timeout, this, &ApplicationAsyncHttpDownloader::RunRestart);

        if (!m_Request->AbortRequested && StartDownload())
        {
            QEventLoop l_Loop;
            connect(this, &ApplicationAsyncHttpDownloader::CloseThread, &l_Loop, &QEventLoop::quit);
            if (!m_End.IsFinished())
                l_Loop.exec();
            Log(QStringLiteral("ApplicationAsyncHttpDownloader::run end"));
        }
        else
        {
            Log(QStringLiteral("ApplicationAsyncHttpDownloader::run StartDownload() failed"));
            EndDownload(m_Request->AbortRequested ? FailureType::Aborted : FailureType::LocalFile);
        }

        // Torn down here, on the thread they belong to; the replies and their watches go with
        // their manager.
        delete m_RestartTimer;
        delete m_NetworkManager;
        m_RestartTimer = nullptr;
        m_NetworkManager = nullptr;
        DeliverEnd();
    }

    void ApplicationAsyncHttpDownloader::DeliverEnd()
    {
        // From here on this object belongs to the owner's thread. That thread emits Complete and
        // deletes this object (and the request) only after Complete's receivers there have
        // returned; a task posted beside Complete would run inside their nested event loops.
        moveToThread(m_OwnerThread);
        emit AsyncOnHTTPDownloadProgressComplete(m_Request);
    }

    bool ApplicationAsyncHttpDownloader::StartDownload()
    {
        Log(QStringLiteral("ApplicationAsyncHttpDownloader::StartDownload"));
        QNetworkRequest l_Request{ QUrl(m_Url) };

        // A download that does not resume starts from an empty file at every transfer, so a
        // restart never appends a second copy of the body.
        QFile l_File(m_LocalPath);
        QIODevice::OpenMode const l_Mode = m_Resume ? QIODevice::WriteOnly | QIODevice::Append
                                                    : QIODevice::WriteOnly | QIODevice::Truncate;
        if (!l_File.open(l_Mode))
        {
            Log(QStringLiteral("ApplicationAsyncHttpDownloader::StartDownload Error can't open file ")
                + Quoted(m_LocalPath) + QStringLiteral(" for writting"));
            return false;
        }
        quint64 const l_OnDisk = m_Resume ? static_cast<quint64>(l_File.size()) : 0;
        l_File.close();

        m_Ranged = l_OnDisk > 0;
        m_RangeStart = l_OnDisk;
        if (m_Ranged)
        {
            Log(QStringLiteral("ApplicationAsyncHttpDownloader::StartDownload Resuming download at byte ")
                + QString::number(l_OnDisk) + QStringLiteral(" for file ") + Quoted(m_LocalPath));
            l_Request.setRawHeader("Range", "bytes=" + QByteArray::number(l_OnDisk) + '-');
        }
        m_LongestFile = qMax(m_LongestFile, l_OnDisk);
        m_Request->OnDiskBytes = l_OnDisk;
        m_Request->CurrentBytes = l_OnDisk;
        m_Request->LastSampleBytes = l_OnDisk;
        m_Request->ContentLength = 0;
        m_Request->ErrorCode = 0;
        m_Request->HttpStatus = 0;
        m_AnswerChecked = false;
        m_AnswerAccepted = false;
        m_ReplyFailure = FailureType::None;

        QNetworkReply* const l_Reply = m_NetworkManager->get(l_Request);
        l_Reply->setReadBufferSize(s_ReadBufferBytes);
        HttpAnswer::WatchForSilence(l_Reply, m_Tuning.StallTimeoutMs, [this] { OnStalled(); });
        connect(l_Reply, &QNetworkReply::readyRead, this, &ApplicationAsyncHttpDownloader::HTTP_OnReadyRead,
                Qt::DirectConnection);
        connect(l_Reply, &QNetworkReply::metaDataChanged, this, &ApplicationAsyncHttpDownloader::HTTP_MedaDataChanged,
                Qt::DirectConnection);
        connect(l_Reply, &QNetworkReply::downloadProgress, this, &ApplicationAsyncHttpDownloader::HTTP_OnProgressUpdate,
                Qt::DirectConnection);
        connect(l_Reply, &QNetworkReply::finished, this, &ApplicationAsyncHttpDownloader::HTTP_DownloadFinished,
                Qt::DirectConnection);
        connect(l_Reply, &QNetworkReply::errorOccurred, this, &ApplicationAsyncHttpDownloader::HTTP_OnError,
                Qt::DirectConnection);
        m_Request->Reply = l_Reply;

        Log(QStringLiteral("ApplicationAsyncHttpDownloader::StartDownload end"));
        return true;
    }

    bool ApplicationAsyncHttpDownloader::IsCurrentReply() const
    {
        return m_Request->Reply && sender() == m_Request->Reply;
    }

    bool ApplicationAsyncHttpDownloader::AcceptAnswer()
    {
        if (m_AnswerChecked)
            return m_AnswerAccepted;
        int const l_Status = HttpAnswer::StatusOf(m_Request->Reply);
        if (l_Status == 0)
            return false;
        m_AnswerChecked = true;
        m_Request->HttpStatus = l_Status;
        if (!HttpAnswer::IsContentStatus(l_Status, m_Ranged))
            return false;
        if (l_Status == 206 && !StartsWhereAsked())
        {
            RefuseMisplacedRange();
            return false;
        }
        if (l_Status == 200 && m_Ranged)
            RestartFileFromAnswer();
        m_AnswerAccepted = true;
        NoteFileTotal(l_Status);
        return true;
    }

    bool ApplicationAsyncHttpDownloader::StartsWhereAsked() const
    {
        std::optional<HttpAnswer::ContentRange> const l_Range = HttpAnswer::ContentRangeOf(m_Request->Reply);
        return l_Range && l_Range->First == m_RangeStart;
    }

    void ApplicationAsyncHttpDownloader::RefuseMisplacedRange()
    {
        // Appended, a body that starts elsewhere than the bytes on disk end would repeat or skip
        // part of the file. The server cannot be trusted with ranges: ask for the whole file.
        Log(QStringLiteral("ApplicationAsyncHttpDownloader::HTTP_MedaDataChanged range answered from elsewhere than byte ")
            + QString::number(m_RangeStart) + QStringLiteral(", downloading again from the start ") + Quoted(m_LocalPath));
        PlanRestart([this] { FreshRestart(); });
        m_Request->Reply->abort();
    }

    void ApplicationAsyncHttpDownloader::RestartFileFromAnswer()
    {
        // The server ignored the range and sends the whole file: appending it to the partial
        // one would corrupt it, so the file starts over.
        Log(QStringLiteral("ApplicationAsyncHttpDownloader::HTTP_MedaDataChanged range ignored, rewriting file ")
            + Quoted(m_LocalPath));
        QFile l_File(m_LocalPath);
        if (!l_File.open(QIODevice::WriteOnly | QIODevice::Truncate))
            m_ReplyFailure = FailureType::LocalFile;
        m_Request->OnDiskBytes = 0;
        m_Request->CurrentBytes = 0;
        m_Request->LastSampleBytes = 0;
    }

    void ApplicationAsyncHttpDownloader::NoteFileTotal(int p_Status)
    {
        std::optional<HttpAnswer::ContentRange> const l_Range =
            p_Status == 206 ? HttpAnswer::ContentRangeOf(m_Request->Reply) : std::nullopt;
        std::optional<quint64> const l_Length = HttpAnswer::AnnouncedLengthOf(m_Request->Reply);
        if (l_Range && l_Range->Total)
            m_FileTotal = l_Range->Total;
        else if (l_Length)
            m_FileTotal = (p_Status == 206 ? m_RangeStart : 0) + *l_Length;
        // Otherwise (chunked, or ended by the close) the total an earlier answer gave stands.
    }

    bool ApplicationAsyncHttpDownloader::AppendChunk(QByteArray const& p_Chunk)
    {
        QFile l_File(m_LocalPath);
        if (!l_File.open(QIODevice::WriteOnly | QIODevice::Append))
            return false;
        bool const l_Written = l_File.write(p_Chunk) == p_Chunk.size() && l_File.flush();
        m_Request->OnDiskBytes = static_cast<quint64>(l_File.size());
        return l_Written;
    }

    void ApplicationAsyncHttpDownloader::SampleSpeed()
    {
        qint64 const l_Elapsed = m_Request->RateClock.elapsed();
        if (l_Elapsed < 1000)
            return;
        quint64 const l_OnDisk = m_Request->OnDiskBytes;
        quint64 const l_Last = m_Request->LastSampleBytes;
        m_Request->Speed = l_OnDisk > l_Last ? (l_OnDisk - l_Last) * 1000 / static_cast<quint64>(l_Elapsed) : 0;
        m_Request->LastSampleBytes = l_OnDisk;
        m_Request->RateClock.start();
    }

    void ApplicationAsyncHttpDownloader::HTTP_OnReadyRead()
    {
        if (!IsCurrentReply())
            return;
        QNetworkReply* const l_Reply = m_Request->Reply;
        QByteArray const l_Chunk = l_Reply->readAll();
        // The body of an answer that is not the file (an error page) is read and dropped.
        if (!AcceptAnswer() || m_ReplyFailure != FailureType::None)
            return;
        if (!AppendChunk(l_Chunk))
        {
            Log(QStringLiteral("ApplicationAsyncHttpDownloader::HTTP_OnReadyRead Error can't write file ")
                + Quoted(m_LocalPath));
            m_ReplyFailure = FailureType::LocalFile;
            l_Reply->abort();
            return;
        }
        SampleSpeed();
        emit AsyncOnHTTPDownloadProgressUpdate(m_Request);
        AbortIfRequested();
    }

    void ApplicationAsyncHttpDownloader::HTTP_OnProgressUpdate(qint64 p_CurrentBytes, qint64 p_TotalBytes)
    {
        Q_UNUSED(p_TotalBytes);
        if (!IsCurrentReply())
            return;
        if (AcceptAnswer())
        {
            m_Request->CurrentBytes = static_cast<quint64>(qMax<qint64>(p_CurrentBytes, 0));
            emit AsyncOnHTTPDownloadProgressUpdate(m_Request);
        }
        AbortIfRequested();
    }

    void ApplicationAsyncHttpDownloader::HTTP_MedaDataChanged()
    {
        if (!IsCurrentReply())
            return;
        if (AcceptAnswer())
            m_Request->ContentLength = HttpAnswer::ContentLengthOf(m_Request->Reply);
        AbortIfRequested();
    }

    void ApplicationAsyncHttpDownloader::HTTP_OnError(QNetworkReply::NetworkError p_Error)
    {
        if (!IsCurrentReply())
            return;
        // The reply ends right after any error, by itself: its end restarts or reports.
        bool const l_Cancelled = p_Error == QNetworkReply::OperationCanceledError;
        if (!l_Cancelled || m_Request->ErrorCode == 0)
            m_Request->ErrorCode = p_Error;
        switch (p_Error)
        {
        case QNetworkReply::RemoteHostClosedError:
            Log(QStringLiteral("ApplicationAsyncHttpDownloader::HTTP_OnError QNetworkReply::RemoteHostClosedError"));
            PlanRestart([this] { ContinueRestart(); });
            break;
        case QNetworkReply::UnknownContentError:
            Log(QStringLiteral("ApplicationAsyncHttpDownloader::HTTP_OnError QNetworkReply::UnknownContentError"));
            PlanRestart([this] { FreshRestart(); });
            break;
        case QNetworkReply::OperationCanceledError:
            break;
        default:
            Log(QStringLiteral("ApplicationAsyncHttpDownloader::HTTP_OnError error ") + Quoted(QString::number(p_Error)));
            if (ShowMessageBoxFunction)
                ShowMessageBoxFunction(QCoreApplication::translate("ApplicationAsyncHttpDownloader", "Http Error ")
                                           + QString::number(p_Error),
                                       false);
            break;
        }
    }

    FailureType ApplicationAsyncHttpDownloader::FailureOfEndedReply() const
    {
        if (m_Request->AbortRequested)
            return FailureType::Aborted;
        if (m_ReplyFailure != FailureType::None)
            return m_ReplyFailure;
        if (m_Request->HttpStatus != 0 && !m_AnswerAccepted)
            return FailureType::HttpStatus;
        if (m_Request->Reply->error() != QNetworkReply::NoError || !m_AnswerAccepted)
            return FailureType::Network;
        return FailureType::None;
    }

    void ApplicationAsyncHttpDownloader::HTTP_DownloadFinished()
    {
        if (!IsCurrentReply())
            return;
        Log(QStringLiteral("ApplicationAsyncHttpDownloader::HTTP_DownloadFinished << ") + FlagText(m_Request->AbortRequested)
            + QStringLiteral(" << ") + FlagText(m_Request->Resume) + QStringLiteral(" << ")
            + FlagText(m_Request->RestartPending));
        AcceptAnswer(); // an answer without a body ends before any readyRead
        FailureType const l_Failure = FailureOfEndedReply();
        quint64 const l_OnDisk = m_Request->OnDiskBytes;
        if (l_Failure == FailureType::None && m_FileTotal && l_OnDisk != *m_FileTotal)
        {
            // Qt ends a body without a length that the server cut short (chunked, or ended by
            // the close) as if it were whole: only the file's known total tells.
            Log(QStringLiteral("ApplicationAsyncHttpDownloader::HTTP_DownloadFinished file holds ")
                + QString::number(l_OnDisk) + QStringLiteral(" of ") + QString::number(*m_FileTotal)
                + QStringLiteral(" bytes ") + Quoted(m_LocalPath));
            if (l_OnDisk < *m_FileTotal)
            {
                m_Request->ErrorCode = QNetworkReply::RemoteHostClosedError;
                PlanRestart([this] { ContinueRestart(); });
            }
            else
                PlanRestart([this] { FreshRestart(); });
        }
        bool const l_Restart = m_Request->RestartPending && l_Failure != FailureType::Aborted
                               && m_ReplyFailure == FailureType::None;

        QNetworkReply* const l_Reply = m_Request->Reply;
        m_Request->Reply = nullptr; // late signals of this reply are ignored from here on
        l_Reply->close();
        l_Reply->deleteLater();

        if (l_Restart)
            ScheduleRestart();
        else
            EndDownload(l_Failure);
        Log(QStringLiteral("ApplicationAsyncHttpDownloader::HTTP_DownloadFinished end"));
    }

    void ApplicationAsyncHttpDownloader::OnStalled()
    {
        if (!m_Request->Reply)
            return;
        Log(QStringLiteral("ApplicationAsyncHttpDownloader::OnStalled no data for ") + QString::number(m_Tuning.StallTimeoutMs)
            + QStringLiteral(" ms from ") + Quoted(HttpAnswer::LoggableUrl(m_Url)));
        PlanRestart([this] { ContinueRestart(); });
        m_Request->Reply->abort();
    }

    void ApplicationAsyncHttpDownloader::PlanRestart(std::function<void()> p_Restart)
    {
        m_Request->RestartPending = true;
        m_Request->RestartFunction = std::move(p_Restart);
    }

    void ApplicationAsyncHttpDownloader::ScheduleRestart()
    {
        quint64 const l_OnDisk = m_Request->OnDiskBytes;
        if (l_OnDisk > m_LongestFile)
        {
            m_LongestFile = l_OnDisk;
            m_RestartsWithoutProgress = 0;
        }
        ++m_RestartsWithoutProgress;
        if (m_RestartsWithoutProgress > m_Tuning.MaxRestartsWithoutProgress)
        {
            Log(QStringLiteral("ApplicationAsyncHttpDownloader::ScheduleRestart too many restarts for ")
                + Quoted(HttpAnswer::LoggableUrl(m_Url)));
            m_Request->RestartPending = false;
            EndDownload(FailureType::TooManyRestarts);
            return;
        }
        m_RestartTimer->start(m_Tuning.RestartBackoffMs * m_RestartsWithoutProgress);
    }

    void ApplicationAsyncHttpDownloader::RunRestart()
    {
        m_Request->RestartPending = false;
        std::function<void()> const l_Restart = std::move(m_Request->RestartFunction);
        m_Request->RestartFunction = [] {};
        l_Restart();
    }

    void ApplicationAsyncHttpDownloader::ContinueRestart()
    {
        if (!StartDownload())
        {
            EndDownload(FailureType::LocalFile);
            return;
        }
        emit AsyncOnHTTPDownloadRestarted(m_Request);
    }

    void ApplicationAsyncHttpDownloader::FreshRestart()
    {
        Log(QStringLiteral("ApplicationAsyncHttpDownloader::HTTP_OnError QNetworkReply::UnknownContentError removing file ")
            + Quoted(m_LocalPath));
        QFile::remove(m_LocalPath);
        m_Request->LastSampleBytes = 0;
        m_Request->CurrentBytes = 0;
        m_Request->Speed = 0;
        m_Request->OnDiskBytes = 0;
        m_Request->RateClock.start();
        Log(QStringLiteral("ApplicationAsyncHttpDownloader::HTTP_OnError QNetworkReply::UnknownContentError restarting download for ")
            + Quoted(HttpAnswer::LoggableUrl(m_Url)));
        ContinueRestart();
    }

    void ApplicationAsyncHttpDownloader::AbortIfRequested()
    {
        if (m_Request->AbortRequested && m_Request->Reply)
            m_Request->Reply->abort();
    }

    void ApplicationAsyncHttpDownloader::AbortTransfer()
    {
        // Also reached on the owner's thread by an abort queued just before the end moved this
        // object there: the end has been decided by then.
        if (m_End.IsFinished())
            return;
        if (m_Request->Reply)
        {
            m_Request->Reply->abort(); // its end reports the abort
            return;
        }
        m_RestartTimer->stop(); // between two transfers: nothing else will end the download
        m_Request->RestartPending = false;
        EndDownload(FailureType::Aborted);
    }

    void ApplicationAsyncHttpDownloader::EndDownload(FailureType p_Failure)
    {
        m_End.Finish(p_Failure);
    }

    void ApplicationAsyncHttpDownloader::Conclude(FailureType p_Failure)
    {
        m_RestartTimer->stop();
        if (p_Failure == FailureType::Aborted && !m_Resume)
            QFile::remove(m_LocalPath);
        m_Request->Failure = p_Failure;
        m_Request->Succeeded = p_Failure == FailureType::None;
        m_Request->Finished = true;
        emit CloseThread();
    }
}
