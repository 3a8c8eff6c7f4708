#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QThread>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QTcpServer;

namespace Kestavorn::TestKit
{
    namespace Detail
    {
        class ServerState;
    }

    /// Computes the "result" member of a JSON-RPC reply from the request's "params" (an empty
    /// array when absent). Runs on the server's thread, one request at a time per connection
    /// but connections in parallel: a handler keeping state guards it itself.
    using RpcHandler = std::function<QJsonValue(QJsonArray const& p_Params)>;

    /// The HTML page for a GET/HEAD path (percent-decoded, query left out). Runs on the
    /// server's thread, connections in parallel.
    using PageMaker = std::function<QByteArray(QString const& p_Path)>;

    /// One request as the server received it.
    struct RecordedRequest
    {
        QByteArray Method;
        QString Path;                                 ///< percent-decoded, query left out
        QList<QPair<QByteArray, QByteArray>> Headers; ///< names lower-cased, in arrival order
        QByteArray Body;

        /// First value of the header (any case), empty when absent.
        QByteArray Header(QByteArray const& p_Name) const;
        /// The body read as a JSON object; empty when it is not one.
        QJsonObject JsonBody() const;
    };

    /// How the server misbehaves on one path. A default Fault behaves; fields combine. A new
    /// fault is a new field (off by default) read where the answer is shaped, plus a builder.
    struct Fault
    {
        int Status = 0;                 ///< answer this status with StatusBody instead of the real answer (0: off)
        QByteArray StatusBody;
        qint64 CloseAfterBytes = -1;    ///< close after this many body bytes; a length sent stays the full one (-1: off)
        qint64 StallAfterBytes = -1;    ///< send this many body bytes, then nothing, the connection kept open (-1: off)
        bool Silent = false;            ///< read the request, never answer, keep the connection open
        int DelayMs = 0;                ///< wait before answering
        bool CorruptBytes = false;      ///< every body byte inverted, length kept
        bool IgnoreRange = false;       ///< 200 with the whole body even when a range is asked
        /// A ranged request gets a 206 from this byte, whatever it asked; a closed range keeps
        /// its length (-1: off).
        qint64 RangeAnsweredFrom = -1;
        qint64 RangeShift = 0;          ///< a ranged request gets a 206 of its range moved by this many bytes (0: off)
        bool OmitContentLength = false; ///< body delimited by the connection close
        /// Body sent as chunks, without Content-Length; cut by CloseAfterBytes, the terminating
        /// chunk never comes.
        bool Chunked = false;
        /// The body never ends: after its bytes, blanks follow for as long as the client reads.
        bool Endless = false;
        /// Body paced to at most this many bytes a second, so that a person sees a download
        /// progress; the body itself is unchanged (-1: off). It goes in slices of
        /// PaceSliceBytes: one as the answer starts, one more at each pace tick, an allowance
        /// left over never carried to the next tick.
        qint64 BytesPerSecond = -1;
        /// The fault meets only requests whose Range header is this ("": no Range header);
        /// unset, it meets any request. Qt sometimes sends a request cut short once more by
        /// itself: a fault kept for one range meets such a copy too, where a plain sequence of
        /// faults would shift.
        std::optional<QByteArray> OnlyForRange;

        /// How often a paced body gets its next slice: often enough for a smooth progress,
        /// seldom enough to cost nothing.
        static constexpr int PaceTickMs = 50;

        /// The body bytes a paced answer sends per pace tick; at least one, so that it ends.
        static qint64 PaceSliceBytes(qint64 p_BytesPerSecond)
        {
            return qMax<qint64>(1, p_BytesPerSecond * PaceTickMs / 1000);
        }

        /// This fault, met only by requests whose Range header is p_Range ("": none).
        Fault ForRange(QByteArray const& p_Range) const
        {
            Fault l_Fault = *this;
            l_Fault.OnlyForRange = p_Range;
            return l_Fault;
        }

        /// The usual single faults.
        static Fault AnswerStatus(int p_Status, QByteArray const& p_Body = "error page")
        {
            Fault l_Fault;
            l_Fault.Status = p_Status;
            l_Fault.StatusBody = p_Body;
            return l_Fault;
        }

        /// An error page that stalls after a few bytes, the connection kept open.
        static Fault StallingErrorPage(int p_Status)
        {
            Fault l_Fault = AnswerStatus(p_Status);
            l_Fault.StallAfterBytes = 4;
            return l_Fault;
        }

        /// An error page of 4 MiB sent at 4000 bytes a second: it would take hours.
        static Fault DrippingErrorPage(int p_Status)
        {
            Fault l_Fault = AnswerStatus(p_Status, QByteArray(4 * 1024 * 1024, 'e'));
            l_Fault.BytesPerSecond = 4000;
            return l_Fault;
        }

        static Fault CloseAfter(qint64 p_Bytes)
        {
            Fault l_Fault;
            l_Fault.CloseAfterBytes = p_Bytes;
            return l_Fault;
        }

        static Fault Delay(int p_DelayMs)
        {
            Fault l_Fault;
            l_Fault.DelayMs = p_DelayMs;
            return l_Fault;
        }

        /// Accepts the connection and the request, and never answers.
        static Fault Silence()
        {
            Fault l_Fault;
            l_Fault.Silent = true;
            return l_Fault;
        }

        /// Headers and p_Bytes of body, then nothing; the connection stays open.
        static Fault StallAfter(qint64 p_Bytes)
        {
            Fault l_Fault;
            l_Fault.StallAfterBytes = p_Bytes;
            return l_Fault;
        }

        /// A chunked body closed after p_Bytes, before its terminating chunk (-1: not cut).
        static Fault ChunkedCutAfter(qint64 p_Bytes)
        {
            Fault l_Fault;
            l_Fault.Chunked = true;
            l_Fault.CloseAfterBytes = p_Bytes;
            return l_Fault;
        }

        /// A chunked body without end: the file's bytes, then blanks (white space to a JSON
        /// reader), so that only a bound on the body's size ends it.
        static Fault EndlessBody()
        {
            Fault l_Fault;
            l_Fault.Chunked = true;
            l_Fault.Endless = true;
            return l_Fault;
        }

        /// The body sent at p_BytesPerSecond at most.
        static Fault Throttle(qint64 p_BytesPerSecond)
        {
            Fault l_Fault;
            l_Fault.BytesPerSecond = p_BytesPerSecond;
            return l_Fault;
        }

        /// A ranged request answered 206 from p_Start (Content-Range telling so) instead of
        /// from the byte it asked for.
        static Fault RangeFrom(qint64 p_Start)
        {
            Fault l_Fault;
            l_Fault.RangeAnsweredFrom = p_Start;
            return l_Fault;
        }

        /// A ranged request answered 206 with the slice p_Bytes further on (back when
        /// negative, never before byte 0), Content-Range telling the slice sent.
        static Fault RangeShiftedBy(qint64 p_Bytes)
        {
            Fault l_Fault;
            l_Fault.RangeShift = p_Bytes;
            return l_Fault;
        }
    };

    /// HTTP/1.1 server on 127.0.0.1 for tests, running on a thread of its own so that the
    /// test's thread may block while it answers. One request per connection.
    /// Every setter is thread-safe and may be called while the server runs.
    class FakeHttpServer : public QObject
    {
        Q_OBJECT

    public:
        explicit FakeHttpServer(QObject* p_Parent = nullptr);
        ~FakeHttpServer() override;

        /// Listens on p_Port (0: an ephemeral port). False when the port cannot be bound or
        /// the server already runs.
        bool Start(quint16 p_Port = 0);
        /// Closes every connection and joins the server thread.
        void Stop();
        quint16 Port() const;
        QUrl BaseUrl() const;                     ///< "http://127.0.0.1:PORT"
        QUrl Url(QString const& p_Path) const;    ///< BaseUrl with that path

        /// GET/HEAD paths map to files under p_Dir; paths leading out of it answer 404.
        void ServeFolder(QString const& p_Dir);
        /// An in-memory file; it wins over a file of the same path in the folder. Files go out
        /// with p_ContentType, or when it is empty, the type their name's suffix gives
        /// (".html", ".json", ".txt", ".png", ".jpg", ...; "application/octet-stream" otherwise).
        void SetFile(QString const& p_Path, QByteArray const& p_Body, QByteArray const& p_ContentType = {});
        /// Every GET/HEAD path below p_Prefix that no file answers gets the page p_Make gives,
        /// as "text/html"; the longest matching prefix wins.
        void SetPages(QString const& p_Prefix, PageMaker p_Make);

        /// Path that takes JSON-RPC POSTs; "/api" by default.
        void SetRpcPath(QString const& p_Path);
        void SetRpcResult(QString const& p_Method, QJsonValue const& p_Result);
        void SetRpcError(QString const& p_Method, int p_Code, QString const& p_Message);
        /// Answers the method with these exact bytes and HTTP status instead of a JSON-RPC reply.
        void SetRpcRawReply(QString const& p_Method, QByteArray const& p_Body, int p_Status = 200);
        /// Answers the method with the result that p_Handler computes from each request.
        void SetRpcHandler(QString const& p_Method, RpcHandler p_Handler);

        /// The fault applies to the next p_Times requests of the path (-1: until cleared),
        /// replacing whatever was set or queued for it.
        void SetFault(QString const& p_Path, Fault const& p_Fault, int p_Times = -1);
        /// Adds a fault after those set or queued for the path. A request meets the first of
        /// them that applies to it (see Fault::OnlyForRange), using up one of its p_Times
        /// (-1: never worn off): successive requests meet successive faults.
        void QueueFault(QString const& p_Path, Fault const& p_Fault, int p_Times = 1);
        void ClearFaults();

        QList<RecordedRequest> Requests() const;
        void ClearRequests();
        /// Spins the caller's event loop until p_Count requests are recorded; false on time-out.
        bool WaitForRequests(int p_Count, int p_TimeoutMs = 5000);
        /// Spins the caller's event loop until p_Count answers have been begun in all (a delayed
        /// answer once its delay has passed): after it, a client that still listened would
        /// be receiving them.
        bool WaitForAnswers(int p_Count, int p_TimeoutMs = 10000);
        /// The body bytes of every answer so far, error pages included (chunk framing is not).
        /// A byte counts as it is handed to its socket, before Qt's or the kernel's buffers can
        /// pass it on: whatever a client has received of a body by some moment, a read of this
        /// after that moment counts it.
        quint64 BodyBytesSent() const;

    private:
        std::unique_ptr<Detail::ServerState> m_State;
        QThread m_Thread;
        QTcpServer* m_Listener = nullptr;
        quint16 m_Port = 0;
    };
}
