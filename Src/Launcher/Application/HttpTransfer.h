#pragma once

#include "Completion.h"
#include "TransferFile.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;

// The one place where an HTTP answer is received and checked. Every download and small request
// of the launcher, its editions and the storage engine runs through HttpTransfer, so a rule on
// what an answer must be holds everywhere once written here.
namespace Kestavorn::Launcher
{
    /// How long a transfer may take.
    struct TransferLimits
    {
        /// The defaults of every kind of request (downloads, small requests, the storage
        /// engine's), written here only.
        static constexpr int DefaultStallTimeoutMs = 30000;
        static constexpr qint64 DefaultLowSpeedBytesPerSecond = 1024;
        static constexpr int DefaultLowSpeedWindowMs = 60000;

        /// Nothing of the answer, header or body, for this long ends the transfer (Stalled).
        int StallTimeoutMs = DefaultStallTimeoutMs;
        /// The whole transfer may not take longer than this (0: no bound but the others).
        int OverallTimeoutMs = 0;
        /// The low-speed floor: fewer body bytes than this per second, averaged over a window of
        /// LowSpeedWindowMs, ends the transfer (TooSlow), as curl's --speed-limit and
        /// --speed-time do. A host that sends a little and then falls silent again and again
        /// would otherwise keep a download alive for hours. 0 turns the floor off.
        qint64 LowSpeedBytesPerSecond = DefaultLowSpeedBytesPerSecond;
        int LowSpeedWindowMs = DefaultLowSpeedWindowMs;
    };

    /// Counts the body bytes of a download against the low-speed floor, over every transfer of
    /// it: restarts do not start the count again. Checked once per window; slowness that lasts
    /// ends the download within two windows. Lives on one thread; the callback runs there.
    class LowSpeedGuard : public QObject
    {
        Q_OBJECT

    public:
        LowSpeedGuard(TransferLimits const& p_Limits, std::function<void()> p_OnTooSlow, QObject* p_Parent = nullptr);

        /// Starts the first window; a guard with the floor off never calls back.
        void Start();
        void Stop() { m_Window.stop(); }
        void Count(quint64 p_Bytes) { m_Gained += p_Bytes; }

    private:
        void CloseWindow();

        quint64 m_Floor = 0; ///< the bytes one window must bring
        quint64 m_Gained = 0;
        QTimer m_Window;
        std::function<void()> m_OnTooSlow;
    };

    /// Why a transfer did not bring the answer asked for.
    enum class TransferError
    {
        None,
        Aborted,        ///< Abort() was called
        /// An answer that is not the content (a redirect, a 206 not asked for), or an error
        /// status (400 or more), which ends the transfer at its headers: its body is never read.
        HttpStatus,
        Network,        ///< no usable answer: refused, lost, host not found...
        Stalled,        ///< nothing arrived for the stall time-out
        TimedOut,       ///< the overall bound passed
        TooSlow,        ///< below the low-speed floor
        CutShort,       ///< fewer bytes than the known total, though Qt may have seen a clean end
        Overlong,       ///< more bytes than the known total
        MisplacedRange, ///< a 206 whose Content-Range does not start at the byte asked for
        TooLarge,       ///< the body is larger than allowed
        LocalFile       ///< the sink could not take the bytes
    };

    /// One GET.
    struct TransferRequest
    {
        QUrl Url;
        /// Asks for the body from this byte on ("Range: bytes=N-"); the sink must hold the
        /// bytes before it. 0 asks for the whole body.
        quint64 RangeStart = 0;
        /// Asks for a closed range "bytes=RangeStart-RangeLast": only a 206 of exactly those
        /// bytes is the content, and the sink holds only them.
        std::optional<quint64> RangeLast;
        /// Sends the Range header from byte 0 too ("bytes=0-").
        bool AskRangeFromStart = false;
        /// Ends as soon as a content answer's headers are there, without its body (a size probe).
        bool HeadersOnly = false;
        /// The body's whole size when an earlier answer told it.
        std::optional<quint64> KnownTotal;
        /// Largest body taken (-1: no bound).
        qint64 MaxBodyBytes = -1;
        TransferLimits Limits;
        /// Counts the body bytes against the floor instead of a guard of the transfer's own,
        /// so that a download's restarts share one count. Not owned.
        LowSpeedGuard* SharedGuard = nullptr;
    };

    /// How a transfer ended.
    struct TransferOutcome
    {
        TransferError Error = TransferError::None;
        int HttpStatus = 0;   ///< status of the answer (0: none arrived)
        /// What Qt said of the reply (QNetworkReply::NetworkError): the first error it reported,
        /// 0 for none; for an error status, the code Qt gives that status (Qt itself would tell
        /// it only at the end of the body). Stall, time-out, floor and abort are the transfer's
        /// own ends and leave it.
        int NetworkError = 0;
        /// The body's whole size as far as known (Content-Range total, Content-Length, or
        /// the request's KnownTotal).
        std::optional<quint64> Total;
        std::optional<quint64> ContentLength; ///< the answer's Content-Length, when it sent one

        bool Succeeded() const { return Error == TransferError::None; }
    };

    /// One HTTP GET into a sink, on the thread of the network manager given (which must outlive
    /// it). What is taken as the content: a 200, or a 206 to a ranged request whose Content-Range
    /// starts at the byte asked for; a 200 to a ranged request empties the sink first. A body is
    /// whole only when it has the known total's size, whatever Qt says of a cut answer. Every
    /// wait is bounded (stall, overall bound, low-speed floor).
    ///
    /// The end handler runs exactly once, on the transfer's thread, for the first end (content,
    /// failure, abort, time-out), after the reply has been let go; the handler may delete the
    /// transfer, with deleteLater(). Deleting the transfer, or its network manager, before its end
    /// ends it without running the handler.
    class HttpTransfer : public QObject
    {
        Q_OBJECT

    public:
        using EndHandler = std::function<void(TransferOutcome const&)>;

        /// p_Sink: where the body goes; may be null for HeadersOnly. Not owned.
        HttpTransfer(QNetworkAccessManager& p_Manager, TransferRequest p_Request, TransferSink* p_Sink,
                     QObject* p_Parent = nullptr);
        ~HttpTransfer() override;

        /// Optional, before Start: the content answer's headers arrived (the outcome so far
        /// carries its status, length and total); body bytes were taken (the sink's size).
        void OnAnswer(std::function<void(TransferOutcome const&)> p_Handler) { m_OnAnswer = std::move(p_Handler); }
        void OnBytes(std::function<void(quint64)> p_Handler) { m_OnBytes = std::move(p_Handler); }

        /// Sends the request. Once.
        void Start(EndHandler p_OnEnd);
        /// Ends the transfer as Aborted (nothing happens once it has ended).
        void Abort() { Stop(TransferError::Aborted); }
        /// Ends the transfer with p_Reason (nothing happens once it has ended).
        void Stop(TransferError p_Reason);
        /// Ends the transfer without running any of its handlers: for an owner that no longer
        /// listens (a pause, a stop). Nothing happens once it has ended.
        void Cancel();

        bool IsFinished() const { return m_End.IsFinished(); }
        QUrl const& Url() const { return m_Request.Url; }

    private:
        void OnHeaders();
        void TakeArrivedBytes();
        /// Passes one chunk of the body to the sink; false once that ended the transfer.
        bool TakeChunk(QByteArray const& p_Chunk);
        void OnReplyFinished();
        void OnSilenceCheck();
        bool CheckAnswer();
        bool IsRanged() const;
        bool IsTheRangeAsked() const;
        std::optional<quint64> ClosedRangeLength() const;
        void NoteTotal();
        TransferError ErrorOfFinishedReply() const;
        void End(TransferError p_Error);
        void OnReplyTakenAway();
        void ReleaseReply();

        QNetworkAccessManager& m_Manager;
        TransferRequest m_Request;
        TransferSink* m_Sink;
        QPointer<QNetworkReply> m_Reply; ///< null once let go, or when its manager took it away
        TransferOutcome m_Outcome;
        bool m_AnswerChecked = false;
        bool m_AnswerAccepted = false;
        quint64 m_BodyBytes = 0; ///< of this answer
        QElapsedTimer m_SinceLastByte;
        QTimer m_SilenceTimer;
        QTimer m_OverallTimer;
        std::unique_ptr<LowSpeedGuard> m_OwnGuard;
        LowSpeedGuard* m_Guard = nullptr;
        std::function<void(TransferOutcome const&)> m_OnAnswer;
        std::function<void(quint64)> m_OnBytes;
        Completion<TransferOutcome> m_End;
    };

    /// The transfer error as a short English text for the log.
    QString TransferErrorText(TransferError p_Error);

    /// How a transfer ended in Qt's terms (QNetworkReply::NetworkError), the one translation of
    /// an outcome into a Qt code: 0 for the content; else the error Qt reported (an error
    /// status's own code among them); else, for a status that is not the content, the status
    /// itself; silence, the overall bound and the floor as TimeoutError; a body cut short as
    /// RemoteHostClosedError; an abort as OperationCanceledError; no answer as
    /// UnknownNetworkError; a body beyond the cap, other bytes than asked or a sink that cannot
    /// take them as UnknownContentError.
    int QtErrorOf(TransferOutcome const& p_Outcome);

    /// The speed of a byte count that grew by p_Gained over p_ElapsedMs, in bytes per second:
    /// the one formula of every speed sample.
    quint64 SpeedOf(quint64 p_Gained, qint64 p_ElapsedMs);
}
