#include "HttpTransfer.h"

#include "HttpAnswer.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>

#include <mutex>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace Kestavorn::Launcher
{
    namespace
    {
        // Without a bound Qt keeps whatever the network delivers faster than the disk takes
        // it; 1 MiB keeps memory flat at full loopback speed.
        constexpr qint64 s_ReadBufferBytes = 1024 * 1024;
        // Bytes go to the sink in slices: whole chunks of about 1 MiB cost more CPU per byte
        // in the write's copy to the page cache, and much more on a loaded machine.
        constexpr int s_SliceBytes = 64 * 1024;

        // Qt's network thread reads every piece of a body into a new buffer of up to about a
        // megabyte. glibc's self-adjusting thresholds give such buffers back to the system when
        // they are freed, and the next ones are faulted in again page by page: some 40 000 page
        // faults per GiB, some 7 to 13 % of a download's CPU. Fixed thresholds above that size keep
        // them in the heap; a heap then holds at most 8 MiB free before it is trimmed.
        void KeepBodyBuffersInHeap()
        {
#ifdef __GLIBC__
            static std::once_flag s_Once;
            std::call_once(s_Once, [] {
                mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
                mallopt(M_TRIM_THRESHOLD, 8 * 1024 * 1024);
            });
#endif
        }
    }

    LowSpeedGuard::LowSpeedGuard(TransferLimits const& p_Limits, std::function<void()> p_OnTooSlow, QObject* p_Parent)
        : QObject(p_Parent), m_OnTooSlow(std::move(p_OnTooSlow))
    {
        if (p_Limits.LowSpeedBytesPerSecond > 0 && p_Limits.LowSpeedWindowMs > 0)
            m_Floor = static_cast<quint64>(p_Limits.LowSpeedBytesPerSecond)
                      * static_cast<quint64>(p_Limits.LowSpeedWindowMs) / 1000;
        m_Window.setInterval(qMax(p_Limits.LowSpeedWindowMs, 1));
        connect(&m_Window, &QTimer::timeout, this, &LowSpeedGuard::CloseWindow);
    }

    void LowSpeedGuard::Start()
    {
        m_Gained = 0;
        if (m_Floor > 0)
            m_Window.start();
    }

    void LowSpeedGuard::CloseWindow()
    {
        bool const l_TooSlow = m_Gained < m_Floor;
        m_Gained = 0;
        if (!l_TooSlow)
            return;
        m_Window.stop();
        if (m_OnTooSlow)
            m_OnTooSlow();
    }

    HttpTransfer::HttpTransfer(QNetworkAccessManager& p_Manager, TransferRequest p_Request, TransferSink* p_Sink,
                               QObject* p_Parent)
        : QObject(p_Parent), m_Manager(p_Manager), m_Request(std::move(p_Request)), m_Sink(p_Sink)
    {
        m_SilenceTimer.setSingleShot(true);
        m_OverallTimer.setSingleShot(true);
        connect(&m_SilenceTimer, &QTimer::timeout, this, &HttpTransfer::OnSilenceCheck);
        connect(&m_OverallTimer, &QTimer::timeout, this, [this] { Stop(TransferError::TimedOut); });
        m_Guard = m_Request.SharedGuard;
        if (!m_Guard)
        {
            m_OwnGuard = std::make_unique<LowSpeedGuard>(m_Request.Limits, [this] { Stop(TransferError::TooSlow); });
            m_Guard = m_OwnGuard.get();
        }
        KeepBodyBuffersInHeap();
    }

    HttpTransfer::~HttpTransfer()
    {
        ReleaseReply();
    }

    void HttpTransfer::Start(EndHandler p_OnEnd)
    {
        if (m_End.IsFinished() || m_Reply)
            return;
        m_End.SetHandler(std::move(p_OnEnd));
        QNetworkRequest l_Request(m_Request.Url);
        if (IsRanged())
            l_Request.setRawHeader("Range", "bytes=" + QByteArray::number(m_Request.RangeStart) + '-'
                                                + (m_Request.RangeLast ? QByteArray::number(*m_Request.RangeLast) : QByteArray()));
        m_Outcome.Total = m_Request.KnownTotal;

        m_Reply = m_Manager.get(l_Request);
        m_Reply->setReadBufferSize(s_ReadBufferBytes);
        connect(m_Reply, &QNetworkReply::metaDataChanged, this, &HttpTransfer::OnHeaders);
        connect(m_Reply, &QNetworkReply::readyRead, this, &HttpTransfer::TakeArrivedBytes);
        connect(m_Reply, &QNetworkReply::finished, this, &HttpTransfer::OnReplyFinished);
        connect(m_Reply, &QNetworkReply::errorOccurred, this, [this](QNetworkReply::NetworkError p_Error) {
            if (m_Outcome.NetworkError == 0)
                m_Outcome.NetworkError = p_Error;
        });
        connect(m_Reply, &QObject::destroyed, this, &HttpTransfer::OnReplyTakenAway);

        m_SinceLastByte.start();
        m_SilenceTimer.start(m_Request.Limits.StallTimeoutMs);
        if (m_Request.Limits.OverallTimeoutMs > 0)
            m_OverallTimer.start(m_Request.Limits.OverallTimeoutMs);
        if (m_OwnGuard)
            m_OwnGuard->Start();
    }

    void HttpTransfer::Stop(TransferError p_Reason)
    {
        End(p_Reason);
    }

    void HttpTransfer::OnHeaders()
    {
        m_SinceLastByte.start();
        bool const l_Content = CheckAnswer();
        if (!m_Request.HeadersOnly || !m_AnswerChecked || m_End.IsFinished())
            return;
        End(l_Content ? TransferError::None : TransferError::HttpStatus);
    }

    // The hot path of every download: bytes arriving go to the sink as Qt holds them.
    void HttpTransfer::TakeArrivedBytes()
    {
        if (!m_Reply)
            return;
        m_SinceLastByte.start();
        bool const l_Take = CheckAnswer();
        if (m_End.IsFinished())
            return;
        quint64 const l_Before = m_BodyBytes;
        // Ends when the reply holds nothing more, not at a read that finds it empty: that
        // read would make Qt wake its network thread once more for every chunk.
        while (m_Reply->bytesAvailable() > 0)
        {
            // Asking for all the reply holds hands over Qt's own chunk without a copy when it
            // holds a single one.
            QByteArray const l_Chunk = m_Reply->read(m_Reply->bytesAvailable());
            if (l_Chunk.isEmpty())
                break;
            if (!l_Take)
                continue; // the body of an answer that is not the content is dropped
            if (!TakeChunk(l_Chunk))
                return;
        }
        if (m_BodyBytes == l_Before)
            return;
        m_Guard->Count(m_BodyBytes - l_Before);
        if (m_OnBytes)
            m_OnBytes(m_Sink->Size());
    }

    bool HttpTransfer::TakeChunk(QByteArray const& p_Chunk)
    {
        std::optional<quint64> const l_RangeLength = ClosedRangeLength();
        for (int l_Offset = 0; l_Offset < p_Chunk.size(); l_Offset += s_SliceBytes)
        {
            int const l_Slice = qMin(s_SliceBytes, p_Chunk.size() - l_Offset);
            m_BodyBytes += static_cast<quint64>(l_Slice);
            if (m_Request.MaxBodyBytes >= 0 && m_BodyBytes > static_cast<quint64>(m_Request.MaxBodyBytes))
            {
                End(TransferError::TooLarge);
                return false;
            }
            if (l_RangeLength && m_BodyBytes > *l_RangeLength)
            {
                End(TransferError::Overlong);
                return false;
            }
            if (!m_Sink->Write(p_Chunk.constData() + l_Offset, l_Slice))
            {
                End(TransferError::LocalFile);
                return false;
            }
        }
        return true;
    }

    bool HttpTransfer::CheckAnswer()
    {
        if (m_AnswerChecked)
            return m_AnswerAccepted;
        int const l_Status = HttpAnswer::StatusOf(m_Reply);
        if (l_Status == 0)
            return false;
        m_AnswerChecked = true;
        m_Outcome.HttpStatus = l_Status;
        m_Outcome.ContentLength = HttpAnswer::AnnouncedLengthOf(m_Reply);
        bool const l_Ranged = IsRanged();
        if (l_Status >= 400)
        {
            // Qt tells an error status only once the body has ended, and an error page may
            // never end: a host that keeps sending one would hold the transfer until the floor.
            if (m_Outcome.NetworkError == 0)
                m_Outcome.NetworkError = HttpAnswer::QtErrorOfStatus(l_Status);
            End(TransferError::HttpStatus);
            return false;
        }
        if (!HttpAnswer::IsContentStatus(l_Status, l_Ranged))
            return false;
        if ((l_Status == 206 && !IsTheRangeAsked()) || (l_Status == 200 && m_Request.RangeLast))
        {
            End(TransferError::MisplacedRange);
            return false;
        }
        if (m_Request.MaxBodyBytes >= 0 && m_Outcome.ContentLength.value_or(0) > quint64(m_Request.MaxBodyBytes))
        {
            End(TransferError::TooLarge);
            return false;
        }
        // A server that ignores the range sends the whole body: appended to what the sink
        // holds it would corrupt it.
        if (l_Status == 200 && m_Request.RangeStart > 0 && !m_Sink->Restart())
        {
            End(TransferError::LocalFile);
            return false;
        }
        m_AnswerAccepted = true;
        NoteTotal();
        if (m_OnAnswer)
            m_OnAnswer(m_Outcome);
        return !m_End.IsFinished();
    }

    bool HttpTransfer::IsRanged() const
    {
        return m_Request.RangeStart > 0 || m_Request.RangeLast || m_Request.AskRangeFromStart;
    }

    bool HttpTransfer::IsTheRangeAsked() const
    {
        std::optional<HttpAnswer::ContentRange> const l_Range = HttpAnswer::ContentRangeOf(m_Reply);
        return l_Range && l_Range->First == m_Request.RangeStart
               && (!m_Request.RangeLast || l_Range->Last == *m_Request.RangeLast);
    }

    std::optional<quint64> HttpTransfer::ClosedRangeLength() const
    {
        if (!m_Request.RangeLast || *m_Request.RangeLast < m_Request.RangeStart)
            return std::nullopt;
        return *m_Request.RangeLast - m_Request.RangeStart + 1;
    }

    void HttpTransfer::NoteTotal()
    {
        bool const l_Partial = m_Outcome.HttpStatus == 206;
        std::optional<HttpAnswer::ContentRange> const l_Range =
            l_Partial ? HttpAnswer::ContentRangeOf(m_Reply) : std::nullopt;
        if (l_Range && l_Range->Total)
            m_Outcome.Total = l_Range->Total;
        else if (m_Outcome.ContentLength)
            m_Outcome.Total = (l_Partial ? m_Request.RangeStart : 0) + *m_Outcome.ContentLength;
        // Otherwise (chunked, or ended by the close) the total an earlier answer gave stands.
    }

    void HttpTransfer::OnReplyFinished()
    {
        TakeArrivedBytes();
        if (m_End.IsFinished())
            return;
        CheckAnswer(); // an answer without a body ends before any readyRead
        if (!m_End.IsFinished())
            End(ErrorOfFinishedReply());
    }

    TransferError HttpTransfer::ErrorOfFinishedReply() const
    {
        if (!m_AnswerChecked)
            return TransferError::Network;
        if (!m_AnswerAccepted)
            return TransferError::HttpStatus;
        if (m_Reply->error() != QNetworkReply::NoError)
            return TransferError::Network;
        if (std::optional<quint64> const l_Length = ClosedRangeLength())
            return m_BodyBytes < *l_Length ? TransferError::CutShort : TransferError::None;
        // Qt ends a body without a length that the server cut short (chunked, or ended by the
        // close) as if it were whole: only the known total tells.
        quint64 const l_Held = m_Sink ? m_Sink->Size() : m_BodyBytes;
        if (m_Outcome.Total && l_Held < *m_Outcome.Total)
            return TransferError::CutShort;
        if (m_Outcome.Total && l_Held > *m_Outcome.Total)
            return TransferError::Overlong;
        return TransferError::None;
    }

    void HttpTransfer::OnSilenceCheck()
    {
        qint64 const l_Left = m_Request.Limits.StallTimeoutMs - m_SinceLastByte.elapsed();
        if (l_Left > 0)
            m_SilenceTimer.start(static_cast<int>(l_Left));
        else
            Stop(TransferError::Stalled);
    }

    void HttpTransfer::End(TransferError p_Error)
    {
        if (m_End.IsFinished())
            return;
        m_Outcome.Error = p_Error;
        m_SilenceTimer.stop();
        m_OverallTimer.stop();
        if (m_OwnGuard)
            m_OwnGuard->Stop();
        ReleaseReply();
        m_End.Finish(m_Outcome); // last: the handler may let this transfer go
    }

    void HttpTransfer::Cancel()
    {
        if (m_End.IsFinished())
            return;
        m_End.SetHandler(nullptr);
        m_OnAnswer = nullptr;
        m_OnBytes = nullptr;
        End(TransferError::Aborted);
    }

    void HttpTransfer::OnReplyTakenAway()
    {
        // The network manager went with its replies: nobody is left to hear of an end.
        Cancel();
    }

    void HttpTransfer::ReleaseReply()
    {
        if (!m_Reply)
            return;
        QNetworkReply* const l_Reply = m_Reply;
        m_Reply = nullptr;
        disconnect(l_Reply, nullptr, this, nullptr);
        l_Reply->abort();
        l_Reply->deleteLater();
    }

    int QtErrorOf(TransferOutcome const& p_Outcome)
    {
        switch (p_Outcome.Error)
        {
        case TransferError::None:
            return 0;
        case TransferError::Stalled:
        case TransferError::TimedOut:
        case TransferError::TooSlow:
            return QNetworkReply::TimeoutError;
        case TransferError::CutShort:
            return QNetworkReply::RemoteHostClosedError;
        case TransferError::Aborted:
            return QNetworkReply::OperationCanceledError;
        case TransferError::HttpStatus:
            return p_Outcome.NetworkError != 0 ? p_Outcome.NetworkError : HttpAnswer::QtErrorOfStatus(p_Outcome.HttpStatus);
        case TransferError::Network:
            return p_Outcome.NetworkError != 0 ? p_Outcome.NetworkError : int(QNetworkReply::UnknownNetworkError);
        case TransferError::Overlong:
        case TransferError::MisplacedRange:
        case TransferError::TooLarge:
        case TransferError::LocalFile:
            break;
        }
        return QNetworkReply::UnknownContentError;
    }

    quint64 SpeedOf(quint64 p_Gained, qint64 p_ElapsedMs)
    {
        return p_Gained * 1000 / static_cast<quint64>(qMax<qint64>(1, p_ElapsedMs));
    }

    QString TransferErrorText(TransferError p_Error)
    {
        switch (p_Error)
        {
        case TransferError::None:
            return QStringLiteral("none");
        case TransferError::Aborted:
            return QStringLiteral("aborted");
        case TransferError::HttpStatus:
            return QStringLiteral("not the content");
        case TransferError::Network:
            return QStringLiteral("network error");
        case TransferError::Stalled:
            return QStringLiteral("stalled");
        case TransferError::TimedOut:
            return QStringLiteral("timed out");
        case TransferError::TooSlow:
            return QStringLiteral("below the low-speed floor");
        case TransferError::CutShort:
            return QStringLiteral("cut short");
        case TransferError::Overlong:
            return QStringLiteral("longer than announced");
        case TransferError::MisplacedRange:
            return QStringLiteral("range answered from elsewhere");
        case TransferError::TooLarge:
            return QStringLiteral("too large");
        case TransferError::LocalFile:
            return QStringLiteral("could not be written");
        }
        return QString();
    }
}
