#include "ApplicationAsyncHttpDownloader.h"

#include "DownloadSpeedMeter.h"
#include "HttpAnswer.h"
#include "LockedValue.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QTimer>

namespace Kestavorn::Launcher
{
    namespace
    {
        using FailureType = HTTP_DownloadFileRequest::FailureType;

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

        /// What follows the end of one transfer of a download.
        enum class RestartKind
        {
            None,     ///< the download ends with this transfer
            Continue, ///< ask for the rest of the file, from the bytes on disk on
            Fresh     ///< empty the file and ask for all of it again
        };

        /// The one table of restarts. A lost connection goes on from the bytes on disk, as a
        /// silence or a body cut short (which Qt may end as if whole) do; an unknown-content
        /// answer (a refused range among them), a body longer than its total or a range
        /// answered from elsewhere starts over, since the bytes on disk cannot be trusted to
        /// join what comes. Whether a planned restart runs is the download's call (an abort,
        /// the floor or an unwritable file end it all the same).
        RestartKind RestartAfter(TransferOutcome const& p_Outcome)
        {
            switch (p_Outcome.NetworkError)
            {
            case QNetworkReply::RemoteHostClosedError:
                return RestartKind::Continue;
            case QNetworkReply::UnknownContentError:
                return RestartKind::Fresh;
            default:
                break;
            }
            switch (p_Outcome.Error)
            {
            case TransferError::Stalled:
            case TransferError::CutShort:
                return RestartKind::Continue;
            case TransferError::Overlong:
            case TransferError::MisplacedRange:
                return RestartKind::Fresh;
            default:
                return RestartKind::None;
            }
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
        // The folders and the file are made, and a file that is not resumed emptied, by the
        // download thread's no-follow open: a path through a link is never touched.
        if (!p_Resume && QFileInfo::exists(p_Path))
            Log(QStringLiteral("ApplicationAsyncHttpDownloader::Start removing file << ") + p_Path);
        if (m_Root.Folder.isEmpty())
            m_Root = WriteRoot{ QFileInfo(p_Path).absolutePath(), FolderOwner::Launcher };

        m_Tuning = Tuning();
        m_Request = new HTTP_DownloadFileRequest();
        m_Request->Url = p_Url;
        m_Request->LocalPath = p_Path;
        m_Request->Resume = p_Resume;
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
        m_SpeedGuard = new LowSpeedGuard(LimitsOfTransfers(), [this] { OnTooSlow(); }, this);
        m_SpeedGuard->Start();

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

        // Torn down here, on the thread they belong to; the transfers go with their manager.
        // The file is closed before the owner hears of the end and commits it.
        m_File.reset();
        delete m_SpeedGuard;
        delete m_RestartTimer;
        delete m_NetworkManager;
        m_SpeedGuard = nullptr;
        m_RestartTimer = nullptr;
        m_NetworkManager = nullptr;
        m_Transfer = nullptr;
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
        if (!OpenTarget())
        {
            Log(QStringLiteral("ApplicationAsyncHttpDownloader::StartDownload Error can't open file ")
                + Quoted(m_LocalPath) + QStringLiteral(" for writting"));
            return false;
        }
        quint64 const l_OnDisk = m_File->Size();
        m_RangeStart = l_OnDisk;
        m_BodyStart = l_OnDisk;
        if (l_OnDisk > 0)
            Log(QStringLiteral("ApplicationAsyncHttpDownloader::StartDownload Resuming download at byte ")
                + QString::number(l_OnDisk) + QStringLiteral(" for file ") + Quoted(m_LocalPath));
        m_LongestFile = qMax(m_LongestFile, l_OnDisk);
        m_Request->OnDiskBytes = l_OnDisk;
        m_Request->CurrentBytes = l_OnDisk;
        m_Request->ContentLength = 0;
        m_Request->ErrorCode = 0;
        m_Request->HttpStatus = 0;

        TransferRequest l_Request;
        l_Request.Url = QUrl(m_Url);
        l_Request.RangeStart = l_OnDisk;
        l_Request.KnownTotal = m_FileTotal;
        l_Request.Limits = LimitsOfTransfers();
        l_Request.SharedGuard = m_SpeedGuard;
        m_Transfer = new HttpTransfer(*m_NetworkManager, l_Request, m_File.get(), m_NetworkManager);
        m_Transfer->OnAnswer([this](TransferOutcome const& p_Answer) { OnAnswer(p_Answer); });
        m_Transfer->OnBytes([this](quint64 p_Held) { OnBytes(p_Held); });
        m_Transfer->Start([this](TransferOutcome const& p_Outcome) { OnTransferEnd(p_Outcome); });

        Log(QStringLiteral("ApplicationAsyncHttpDownloader::StartDownload end"));
        return true;
    }

    bool ApplicationAsyncHttpDownloader::OpenTarget()
    {
        // Opened again for every transfer, so that a file taken away between two transfers is
        // noticed; a download that does not resume starts from an empty file at every
        // transfer, so a restart never appends a second copy of the body.
        m_File.reset();
        WriteFailure l_Failure;
        m_File = TransferFile::Open(m_Root, m_LocalPath, m_Resume ? TransferFile::Mode::Keep : TransferFile::Mode::Empty,
                                    &l_Failure);
        if (!m_File)
        {
            Log(QStringLiteral("ApplicationAsyncHttpDownloader::StartDownload refused ") + Quoted(m_LocalPath)
                + QStringLiteral(": ") + l_Failure.Detail);
            m_Request->LocalError = l_Failure.SystemError;
            return false;
        }
        // Hashed as the bytes arrive, so that the owner need not read the file again to check
        // it; without a digest it does.
        if (m_Digest == DownloadDigest::Md5 && !m_File->TrackMd5())
            Log(QStringLiteral("ApplicationAsyncHttpDownloader::StartDownload cannot read back ")
                + Quoted(m_LocalPath));
        return true;
    }

    TransferLimits ApplicationAsyncHttpDownloader::LimitsOfTransfers() const
    {
        TransferLimits l_Limits;
        l_Limits.StallTimeoutMs = m_Tuning.StallTimeoutMs;
        l_Limits.LowSpeedBytesPerSecond = m_Tuning.LowSpeedBytesPerSecond;
        l_Limits.LowSpeedWindowMs = m_Tuning.LowSpeedWindowMs;
        return l_Limits;
    }

    void ApplicationAsyncHttpDownloader::OnAnswer(TransferOutcome const& p_Answer)
    {
        m_Request->HttpStatus = p_Answer.HttpStatus;
        if (p_Answer.Total)
            m_FileTotal = p_Answer.Total;
        if (p_Answer.HttpStatus == 200 && m_RangeStart > 0)
        {
            // The server ignored the range and sends the whole file: the file starts over.
            Log(QStringLiteral("ApplicationAsyncHttpDownloader::HTTP_MedaDataChanged range ignored, rewriting file ")
                + Quoted(m_LocalPath));
            m_BodyStart = 0;
            m_Request->OnDiskBytes = 0;
            m_Request->CurrentBytes = 0;
        }
        m_Request->ContentLength = p_Answer.ContentLength.value_or(0);
        HTTP_MedaDataChanged();
    }

    void ApplicationAsyncHttpDownloader::OnBytes(quint64 p_Held)
    {
        quint64 const l_Before = m_Request->OnDiskBytes.exchange(p_Held);
        if (m_ByteTally && p_Held > l_Before)
            m_ByteTally->Add(p_Held - l_Before);
        quint64 const l_Body = p_Held - m_BodyStart;
        HTTP_OnProgressUpdate(static_cast<qint64>(l_Body), static_cast<qint64>(m_Request->ContentLength));
        HTTP_OnReadyRead();
    }

    void ApplicationAsyncHttpDownloader::HTTP_MedaDataChanged()
    {
        AbortIfRequested();
    }

    void ApplicationAsyncHttpDownloader::HTTP_OnProgressUpdate(qint64 p_CurrentBytes, qint64 p_TotalBytes)
    {
        Q_UNUSED(p_TotalBytes);
        m_Request->CurrentBytes = static_cast<quint64>(qMax<qint64>(p_CurrentBytes, 0));
    }

    void ApplicationAsyncHttpDownloader::HTTP_OnReadyRead()
    {
        emit AsyncOnHTTPDownloadProgressUpdate(m_Request);
        AbortIfRequested();
    }

    // Tells what Qt said of a transfer's end. The restarts that follow a lost connection and an
    // unknown-content answer are rows of RestartAfter, with those of the transfer's own ends.
    void ApplicationAsyncHttpDownloader::HTTP_OnError(QNetworkReply::NetworkError p_Error)
    {
        switch (p_Error)
        {
        case QNetworkReply::RemoteHostClosedError:
            Log(QStringLiteral("ApplicationAsyncHttpDownloader::HTTP_OnError QNetworkReply::RemoteHostClosedError"));
            break;
        case QNetworkReply::UnknownContentError:
            Log(QStringLiteral("ApplicationAsyncHttpDownloader::HTTP_OnError QNetworkReply::UnknownContentError"));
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

    void ApplicationAsyncHttpDownloader::OnTransferEnd(TransferOutcome const& p_Outcome)
    {
        m_Transfer->deleteLater();
        m_Transfer = nullptr;
        m_LastOutcome = p_Outcome;
        m_Request->HttpStatus = p_Outcome.HttpStatus;
        m_Request->ErrorCode = QtErrorOf(p_Outcome);
        if (p_Outcome.NetworkError != 0)
            HTTP_OnError(static_cast<QNetworkReply::NetworkError>(p_Outcome.NetworkError));
        else
            LogOwnEnd(p_Outcome);
        PlanRestart(p_Outcome);
        HTTP_DownloadFinished();
    }

    void ApplicationAsyncHttpDownloader::LogOwnEnd(TransferOutcome const& p_Outcome)
    {
        switch (p_Outcome.Error)
        {
        case TransferError::Stalled:
            Log(QStringLiteral("ApplicationAsyncHttpDownloader::OnStalled no data for ")
                + QString::number(m_Tuning.StallTimeoutMs) + QStringLiteral(" ms from ")
                + Quoted(HttpAnswer::LoggableUrl(m_Url)));
            break;
        case TransferError::CutShort:
        case TransferError::Overlong:
            // Qt ends a body without a length that the server cut short (chunked, or ended by
            // the close) as if it were whole: only the file's known total tells.
            Log(QStringLiteral("ApplicationAsyncHttpDownloader::HTTP_DownloadFinished file holds ")
                + QString::number(m_Request->OnDiskBytes) + QStringLiteral(" of ")
                + QString::number(p_Outcome.Total.value_or(0)) + QStringLiteral(" bytes ") + Quoted(m_LocalPath));
            break;
        case TransferError::MisplacedRange:
            // Appended, a body that starts elsewhere than the bytes on disk end would repeat or
            // skip part of the file. The server cannot be trusted with ranges: ask for it all.
            Log(QStringLiteral("ApplicationAsyncHttpDownloader::HTTP_MedaDataChanged range answered from elsewhere than byte ")
                + QString::number(m_RangeStart) + QStringLiteral(", downloading again from the start ")
                + Quoted(m_LocalPath));
            break;
        default:
            break;
        }
    }

    FailureType ApplicationAsyncHttpDownloader::FailureOf(TransferOutcome const& p_Outcome) const
    {
        if (m_Request->AbortRequested)
            return FailureType::Aborted;
        switch (p_Outcome.Error)
        {
        case TransferError::None:
            return FailureType::None;
        case TransferError::Aborted:
            return FailureType::Aborted;
        case TransferError::LocalFile:
            return FailureType::LocalFile;
        case TransferError::TooSlow:
            return FailureType::TooSlow;
        case TransferError::HttpStatus:
            return FailureType::HttpStatus;
        default:
            return FailureType::Network;
        }
    }

    void ApplicationAsyncHttpDownloader::HTTP_DownloadFinished()
    {
        Log(QStringLiteral("ApplicationAsyncHttpDownloader::HTTP_DownloadFinished << ") + FlagText(m_Request->AbortRequested)
            + QStringLiteral(" << ") + FlagText(m_Request->Resume) + QStringLiteral(" << ")
            + FlagText(m_Request->RestartPending));
        FailureType const l_Failure = FailureOf(m_LastOutcome);
        if (l_Failure == FailureType::LocalFile)
            Log(QStringLiteral("ApplicationAsyncHttpDownloader::HTTP_OnReadyRead Error can't write file ")
                + Quoted(m_LocalPath));
        bool const l_Restart = m_Request->RestartPending && l_Failure != FailureType::Aborted
                               && l_Failure != FailureType::LocalFile && l_Failure != FailureType::TooSlow;
        if (l_Restart)
            ScheduleRestart();
        else
        {
            m_Request->RestartPending = false;
            EndDownload(l_Failure);
        }
        Log(QStringLiteral("ApplicationAsyncHttpDownloader::HTTP_DownloadFinished end"));
    }

    void ApplicationAsyncHttpDownloader::PlanRestart(TransferOutcome const& p_Outcome)
    {
        switch (RestartAfter(p_Outcome))
        {
        case RestartKind::None:
            return;
        case RestartKind::Continue:
            m_Request->RestartFunction = [this] { ContinueRestart(); };
            break;
        case RestartKind::Fresh:
            m_Request->RestartFunction = [this] { FreshRestart(); };
            break;
        }
        m_Request->RestartPending = true;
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
        // Abort() raises the flag before its call reaches this thread: a restart that came due
        // in between would send a request for a download that is ending.
        if (m_Request->AbortRequested)
        {
            EndDownload(FailureType::Aborted);
            return;
        }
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
        if (m_File && !m_File->Restart())
        {
            EndDownload(FailureType::LocalFile);
            return;
        }
        m_Request->CurrentBytes = 0;
        m_Request->OnDiskBytes = 0;
        Log(QStringLiteral("ApplicationAsyncHttpDownloader::HTTP_OnError QNetworkReply::UnknownContentError restarting download for ")
            + Quoted(HttpAnswer::LoggableUrl(m_Url)));
        ContinueRestart();
    }

    void ApplicationAsyncHttpDownloader::AbortIfRequested()
    {
        if (m_Request->AbortRequested && m_Transfer)
            m_Transfer->Abort();
    }

    void ApplicationAsyncHttpDownloader::AbortTransfer()
    {
        // Also reached on the owner's thread by an abort queued just before the end moved this
        // object there: the end has been decided by then.
        if (m_End.IsFinished())
            return;
        if (m_Transfer)
        {
            m_Transfer->Abort(); // its end reports the abort
            return;
        }
        m_RestartTimer->stop(); // between two transfers: nothing else will end the download
        m_Request->RestartPending = false;
        EndDownload(FailureType::Aborted);
    }

    void ApplicationAsyncHttpDownloader::OnTooSlow()
    {
        Log(QStringLiteral("ApplicationAsyncHttpDownloader::OnTooSlow fewer than ")
            + QString::number(m_Tuning.LowSpeedBytesPerSecond) + QStringLiteral(" bytes a second over ")
            + QString::number(m_Tuning.LowSpeedWindowMs) + QStringLiteral(" ms from ")
            + Quoted(HttpAnswer::LoggableUrl(m_Url)));
        if (m_Transfer)
        {
            m_Transfer->Stop(TransferError::TooSlow); // its end reports it
            return;
        }
        m_RestartTimer->stop();
        m_Request->RestartPending = false;
        EndDownload(FailureType::TooSlow);
    }

    void ApplicationAsyncHttpDownloader::EndDownload(FailureType p_Failure)
    {
        m_End.Finish(p_Failure);
    }

    void ApplicationAsyncHttpDownloader::Conclude(FailureType p_Failure)
    {
        m_RestartTimer->stop();
        m_SpeedGuard->Stop();
        if (p_Failure == FailureType::Aborted && !m_Resume && m_File)
            m_File->Remove();
        m_Request->Failure = p_Failure;
        m_Request->Succeeded = p_Failure == FailureType::None;
        if (p_Failure == FailureType::LocalFile && m_File && m_File->LastError() != 0)
            m_Request->LocalError = m_File->LastError();
        if (m_Request->Succeeded && m_File)
        {
            m_Request->Md5 = m_File->Md5();
            m_Request->WrittenFile = m_File->WrittenIdentity();
        }
        m_Request->Finished = true;
        emit CloseThread();
    }
}
