/*
 * Serves one HTTP request per accepted socket for the test server. OnReadyRead gathers the head
 * and body, and HandleRequest records the request in the shared ServerState and takes that
 * request's Fault. Answer then routes the request to a file, a generated page, a JSON-RPC answer
 * or an error. Send writes the head, and Pump streams the body in chunks, driven by bytesWritten
 * and an optional pacing timer. The Fault can delay, silence, corrupt, chunk, pace, stall or cut
 * the answer. The connection ends through EndBody and Finish.
 */
#include "HttpConnection.h"

#include "ServerState.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <optional>

namespace Kestavorn::TestKit::Detail
{
    // Length is what Content-Length declares: for a range it is the range's length, not the file's
    // size. The response owns Body until Send moves it into the connection.
    struct HttpResponse
    {
        int Status = 200;
        QByteArray ContentType = "application/octet-stream";
        QByteArray ContentRange;
        std::unique_ptr<QIODevice> Body;
        qint64 Length = 0;
    };

    namespace
    {
        using Response = HttpResponse;

        // A head that grows past this many bytes with no blank line yet is answered with 400.
        constexpr int s_MaxHeadBytes = 64 * 1024;
        constexpr qint64 s_ChunkBytes = 256 * 1024;
        // Bytes queued in the socket before the next chunk waits for bytesWritten: keeps a
        // 1 GiB file from ending up in memory.
        constexpr qint64 s_HighWaterBytes = 1024 * 1024;

        // Codes without a phrase here get a generic word, so the status line stays well formed.
        QByteArray ReasonPhrase(int p_Status)
        {
            switch (p_Status)
            {
            case 200: return "OK";
            case 206: return "Partial Content";
            case 400: return "Bad Request";
            case 404: return "Not Found";
            case 405: return "Method Not Allowed";
            case 416: return "Range Not Satisfiable";
            case 500: return "Internal Server Error";
            case 503: return "Service Unavailable";
            default: return "Status";
            }
        }

        // The buffer is opened for reading so that Pump can read it like a file; Length is the
        // size of the whole body.
        Response BytesResponse(int p_Status, QByteArray const& p_Body, QByteArray const& p_ContentType)
        {
            auto l_Buffer = std::make_unique<QBuffer>();
            l_Buffer->setData(p_Body);
            l_Buffer->open(QIODevice::ReadOnly);
            Response l_Response;
            l_Response.Status = p_Status;
            l_Response.ContentType = p_ContentType;
            l_Response.Body = std::move(l_Buffer);
            l_Response.Length = p_Body.size();
            return l_Response;
        }

        Response TextResponse(int p_Status, QByteArray const& p_Text)
        {
            return BytesResponse(p_Status, p_Text, "text/plain");
        }

        /// Request line and headers; nullopt when they are not HTTP.
        std::optional<RecordedRequest> ParseHead(QByteArray const& p_Head)
        {
            // Lines are split on '\n' alone; trimmed() drops the '\r' of each request line, and
            // the header name and value are trimmed separately. Example: "GET /a%20b?x=1 HTTP/1.1"
            // gives Method "GET" and Path "/a b", with the query dropped.
            QList<QByteArray> const l_Lines = p_Head.split('\n');
            QList<QByteArray> const l_RequestLine = l_Lines.first().trimmed().split(' ');
            if (l_RequestLine.size() != 3 || !l_RequestLine.at(2).startsWith("HTTP/1."))
                return std::nullopt;
            RecordedRequest l_Request;
            l_Request.Method = l_RequestLine.at(0);
            QByteArray const l_Target = l_RequestLine.at(1);
            int const l_Query = l_Target.indexOf('?');
            l_Request.Path = QUrl::fromPercentEncoding(l_Query < 0 ? l_Target : l_Target.left(l_Query));
            for (int l_Index = 1; l_Index < l_Lines.size(); ++l_Index)
            {
                // A colon at index 0 is an empty header name, and -1 means no colon; both make the
                // whole head not HTTP.
                int const l_Colon = l_Lines.at(l_Index).indexOf(':');
                if (l_Colon <= 0)
                    return std::nullopt;
                l_Request.Headers.append({l_Lines.at(l_Index).left(l_Colon).trimmed().toLower(),
                                          l_Lines.at(l_Index).mid(l_Colon + 1).trimmed()});
            }
            return l_Request;
        }

        /// One range asked for: from First to Last inclusive, or to the end when Last is unset.
        struct ByteRange
        {
            qint64 First = 0;
            std::optional<qint64> Last;
        };

        /// The range of a "bytes=N-" or "bytes=N-M" header; nullopt for anything else, which is
        /// then ignored. The one place that reads a Range header, so that other range forms are
        /// added here.
        std::optional<ByteRange> ParseRange(QByteArray const& p_Header)
        {
            if (!p_Header.startsWith("bytes="))
                return std::nullopt;
            // "bytes=5-" splits to ["5", ""] and "bytes=5-9" to ["5", "9"]. A suffix range
            // "bytes=-5" has an empty first bound that fails toLongLong. A list "bytes=0-1,3-4"
            // splits into three parts. Both are ignored.
            QList<QByteArray> const l_Bounds = p_Header.mid(6).split('-');
            if (l_Bounds.size() != 2)
                return std::nullopt;
            bool l_Ok = false;
            ByteRange l_Range;
            l_Range.First = l_Bounds.at(0).toLongLong(&l_Ok);
            if (!l_Ok || l_Range.First < 0)
                return std::nullopt;
            if (l_Bounds.at(1).isEmpty())
                return l_Range;
            l_Range.Last = l_Bounds.at(1).toLongLong(&l_Ok);
            // A reversed range such as "bytes=9-5" is ignored rather than answered.
            if (!l_Ok || *l_Range.Last < l_Range.First)
                return std::nullopt;
            return l_Range;
        }

        /// The range a fault answers instead of p_Asked: from a fixed byte, its length kept for
        /// a closed range, and then moved by a shift; never before byte 0.
        ByteRange AnsweredRange(ByteRange p_Asked, Fault const& p_Fault)
        {
            // Example: asking for 10-19 with RangeAnsweredFrom 100 gives 100-109. A RangeShift of
            // -200 on that is clamped to -100, giving 0-9.
            if (p_Fault.RangeAnsweredFrom >= 0)
            {
                if (p_Asked.Last)
                    p_Asked.Last = *p_Asked.Last - p_Asked.First + p_Fault.RangeAnsweredFrom;
                p_Asked.First = p_Fault.RangeAnsweredFrom;
            }
            qint64 const l_Shift = qMax(p_Fault.RangeShift, -p_Asked.First);
            p_Asked.First += l_Shift;
            if (p_Asked.Last)
                p_Asked.Last = *p_Asked.Last + l_Shift;
            return p_Asked;
        }

        /// A 206 with the range's bytes, its last byte clipped to the file's end; a 416 when it
        /// starts at or past the end.
        Response FileResponse(std::unique_ptr<QIODevice> p_File, std::optional<ByteRange> p_Range)
        {
            qint64 const l_Size = p_File->size();
            QByteArray const l_Size10 = QByteArray::number(l_Size);
            // Example: for a file of 1000 bytes, "bytes=990-2000" is clipped to 990-999 with
            // Length 10 and "bytes 990-999/1000". "bytes=1000-" gives 416, and so does any range
            // on an empty file.
            if (p_Range && p_Range->First >= l_Size)
            {
                Response l_Refused = BytesResponse(416, {}, "text/plain");
                l_Refused.ContentRange = "bytes */" + l_Size10;
                return l_Refused;
            }
            Response l_Response;
            l_Response.Length = l_Size;
            if (p_Range)
            {
                qint64 const l_Last = qMin(p_Range->Last.value_or(l_Size - 1), l_Size - 1);
                // Without a range the status stays 200, the Length is the whole file and the file
                // is read from its current position.
                p_File->seek(p_Range->First);
                l_Response.Status = 206;
                l_Response.Length = l_Last - p_Range->First + 1;
                l_Response.ContentRange = "bytes " + QByteArray::number(p_Range->First) + '-' + QByteArray::number(l_Last)
                                          + '/' + l_Size10;
            }
            l_Response.Body = std::move(p_File);
            return l_Response;
        }

        // p_Member is "result" or "error"; the id is echoed as given, including null or absent.
        Response RpcReply(QJsonValue const& p_Id, QString const& p_Member, QJsonValue const& p_Value)
        {
            QJsonObject const l_Reply{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                                      {QStringLiteral("id"), p_Id},
                                      {p_Member, p_Value}};
            return BytesResponse(200, QJsonDocument(l_Reply).toJson(QJsonDocument::Compact), "application/json");
        }

        Response RpcError(QJsonValue const& p_Id, int p_Code, QString const& p_Message)
        {
            QJsonObject const l_Error{{QStringLiteral("code"), p_Code}, {QStringLiteral("message"), p_Message}};
            return RpcReply(p_Id, QStringLiteral("error"), l_Error);
        }

        // Malformed JSON or a non-object gets -32700 with a null id, and an unknown method gets
        // -32601. A Raw answer leaves the switch and is sent with its own status and body. A
        // Handler receives "params" as an array, and params that are not an array become an empty
        // one.
        Response RpcResponse(QByteArray const& p_Body, ServerState const& p_State)
        {
            QJsonParseError l_ParseError{};
            QJsonDocument const l_Document = QJsonDocument::fromJson(p_Body, &l_ParseError);
            if (l_ParseError.error != QJsonParseError::NoError || !l_Document.isObject())
                return RpcError(QJsonValue::Null, -32700, QStringLiteral("Parse error"));
            QJsonValue const l_Id = l_Document.object().value(QStringLiteral("id"));
            std::optional<RpcAnswer> const l_Answer =
                p_State.FindRpcAnswer(l_Document.object().value(QStringLiteral("method")).toString());
            if (!l_Answer)
                return RpcError(l_Id, -32601, QStringLiteral("Method not found"));
            switch (l_Answer->Type)
            {
            case RpcAnswer::Kind::Result: return RpcReply(l_Id, QStringLiteral("result"), l_Answer->Result);
            case RpcAnswer::Kind::Error: return RpcError(l_Id, l_Answer->ErrorCode, l_Answer->ErrorMessage);
            case RpcAnswer::Kind::Raw: break;
            case RpcAnswer::Kind::Handler:
                return RpcReply(l_Id, QStringLiteral("result"),
                                l_Answer->Handle(l_Document.object().value(QStringLiteral("params")).toArray()));
            }
            return BytesResponse(l_Answer->RawStatus, l_Answer->RawBody, "application/json");
        }

        // Bitwise complement of each byte: the length is kept, and inverting twice restores the
        // bytes.
        void Invert(QByteArray& p_Bytes)
        {
            for (char& l_Byte : p_Bytes)
                l_Byte = static_cast<char>(~l_Byte);
        }
    }

    HttpConnection::HttpConnection(QTcpSocket* p_Socket, ServerState& p_State, QObject* p_Parent)
        : QObject(p_Parent), m_Socket(p_Socket), m_State(p_State)
    {
        // The socket becomes this object's child, so it is deleted with the connection; the
        // connection deletes itself when the client disconnects.
        m_Socket->setParent(this);
        connect(m_Socket, &QTcpSocket::readyRead, this, &HttpConnection::OnReadyRead);
        connect(m_Socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    }

    HttpConnection::~HttpConnection() = default;

    void HttpConnection::OnReadyRead()
    {
        // The socket is drained even while answering, so later bytes are discarded rather than
        // left buffered.
        QByteArray const l_Data = m_Socket->readAll();
        if (m_Answering)
            return; // one request per connection: the rest is not read
        m_Input += l_Data;
        // TakeHead returns false both while the head is incomplete and after it has sent a 400,
        // which sets m_Answering so later reads stop above.
        if (!m_HeadTaken && !TakeHead())
            return;
        if (m_Input.size() < m_BodyLength)
            return;
        // Bytes past Content-Length are not part of the body and are never answered.
        m_Request.Body = m_Input.left(static_cast<int>(m_BodyLength));
        HandleRequest();
    }

    bool HttpConnection::TakeHead()
    {
        // Example: "GET / HTTP/1.1\r\nHost: x\r\n\r\n" has its separator at index 23, so the head
        // is the 23 bytes before it.
        int const l_End = m_Input.indexOf("\r\n\r\n");
        if (l_End < 0)
        {
            if (m_Input.size() > s_MaxHeadBytes)
                Send(TextResponse(400, "Bad Request\n"));
            return false;
        }
        std::optional<RecordedRequest> l_Request = ParseHead(m_Input.left(l_End));
        bool l_LengthOk = true;
        QByteArray const l_Length = l_Request ? l_Request->Header("content-length") : QByteArray();
        // A missing Content-Length means no body. A non-numeric, negative or over-int value is
        // refused, since the body is later cut with an int length.
        m_BodyLength = l_Length.isEmpty() ? 0 : l_Length.toLongLong(&l_LengthOk);
        if (!l_Request || !l_LengthOk || m_BodyLength < 0 || m_BodyLength > std::numeric_limits<int>::max())
        {
            Send(TextResponse(400, "Bad Request\n"));
            return false;
        }
        m_Request = std::move(*l_Request);
        // The four separator bytes go too, so m_Input now starts at the body.
        m_Input.remove(0, l_End + 4);
        m_HeadTaken = true;
        return true;
    }

    void HttpConnection::HandleRequest()
    {
        m_Answering = true;
        // Every complete request is recorded before its fault is applied, including those the
        // fault silences.
        m_State.Record(m_Request);
        m_Fault = m_State.TakeFault(m_Request);
        if (m_Fault.Silent)
            return; // the connection stays open, unanswered, until the client gives up
        // The timer's context is this connection, so a connection deleted before the delay ends
        // never answers.
        if (m_Fault.DelayMs > 0)
            QTimer::singleShot(m_Fault.DelayMs, Qt::PreciseTimer, this, &HttpConnection::Answer);
        else
            Answer();
    }

    void HttpConnection::Answer()
    {
        // Counts only answers actually started, after any delay; silenced requests never get here.
        m_State.RecordAnswer();
        if (m_Fault.Status != 0)
            Send(TextResponse(m_Fault.Status, m_Fault.StatusBody));
        else
            Send(Route());
    }

    HttpResponse HttpConnection::Route() const
    {
        // A POST to an RPC path is answered first. Any other method except GET and HEAD gets 405,
        // including a POST elsewhere. A path without a file may still get a generated page before
        // falling back to 404.
        bool const l_Head = m_Request.Method == "HEAD";
        if (m_Request.Method == "POST" && m_State.IsRpcPath(m_Request.Path))
            return RpcResponse(m_Request.Body, m_State);
        if (m_Request.Method != "GET" && !l_Head)
            return TextResponse(405, "Method Not Allowed\n");
        std::unique_ptr<QIODevice> l_File = m_State.OpenFile(m_Request.Path);
        if (!l_File)
        {
            if (std::optional<QByteArray> const l_Page = m_State.MakePage(m_Request.Path))
                return BytesResponse(200, *l_Page, "text/html; charset=utf-8");
            return TextResponse(404, "Not Found\n");
        }
        // With IgnoreRange the Range header is not read, so the whole file comes back as 200.
        std::optional<ByteRange> l_Range = m_Fault.IgnoreRange ? std::nullopt : ParseRange(m_Request.Header("range"));
        if (l_Range)
            l_Range = AnsweredRange(*l_Range, m_Fault);
        Response l_Response = FileResponse(std::move(l_File), l_Range);
        // A 416 keeps its text/plain type; every other file answer gets the type of its path.
        if (l_Response.Status != 416)
            l_Response.ContentType = m_State.ContentTypeOf(m_Request.Path);
        return l_Response;
    }

    void HttpConnection::Send(HttpResponse p_Response)
    {
        // Set here too because a 400 from TakeHead reaches Send without going through
        // HandleRequest.
        m_Answering = true;
        m_Socket->write(ResponseHead(p_Response));
        m_Body = std::move(p_Response.Body);
        // HEAD sends no body, yet ResponseHead still declares the full Length.
        m_BodyLeft = m_Request.Method == "HEAD" ? 0 : p_Response.Length;
        if (m_Fault.Endless && m_Request.Method != "HEAD")
            m_BodyLeft = std::numeric_limits<qint64>::max();
        m_BodyEnd = BodyEnd::Whole;
        // Each cut only lowers the byte count, and a stall wins a tie only when it is smaller.
        // Example: with a 1000-byte body, CloseAfterBytes 500 and StallAfterBytes 200, 200 bytes
        // are sent and then the connection stalls. With CloseAfterBytes 0, Pump ends the body at
        // once.
        if (m_Fault.CloseAfterBytes >= 0 && m_Fault.CloseAfterBytes < m_BodyLeft)
        {
            m_BodyLeft = m_Fault.CloseAfterBytes;
            m_BodyEnd = BodyEnd::Close;
        }
        if (m_Fault.StallAfterBytes >= 0 && m_Fault.StallAfterBytes < m_BodyLeft)
        {
            m_BodyLeft = m_Fault.StallAfterBytes;
            m_BodyEnd = BodyEnd::Stall;
        }
        // Once the queue drops below the high-water mark, bytesWritten resumes Pump.
        connect(m_Socket, &QTcpSocket::bytesWritten, this, &HttpConnection::Pump);
        // Without pacing, m_Allowance is not touched here, and Pump never lowers it.
        if (m_Fault.BytesPerSecond > 0 && m_BodyLeft > 0)
            StartPacing();
        Pump();
    }

    void HttpConnection::StartPacing()
    {
        m_Pace = new QTimer(this);
        m_Pace->setTimerType(Qt::PreciseTimer);
        m_Pace->setInterval(Fault::PaceTickMs);
        connect(m_Pace, &QTimer::timeout, this, &HttpConnection::OnPaceTick);
        m_Pace->start();
        // The first slice is granted at once, so writing starts without waiting for a tick.
        m_Allowance = Fault::PaceSliceBytes(m_Fault.BytesPerSecond);
    }

    void HttpConnection::OnPaceTick()
    {
        // An allowance left over is not carried: the rate is a ceiling, not a target.
        m_Allowance = Fault::PaceSliceBytes(m_Fault.BytesPerSecond);
        Pump();
    }

    QByteArray HttpConnection::ResponseHead(HttpResponse const& p_Response) const
    {
        QByteArray l_Head = "HTTP/1.1 " + QByteArray::number(p_Response.Status) + ' '
                            + ReasonPhrase(p_Response.Status) + "\r\n";
        l_Head += "Content-Type: " + p_Response.ContentType + "\r\n";
        if (!p_Response.ContentRange.isEmpty())
            l_Head += "Content-Range: " + p_Response.ContentRange + "\r\n";
        // Chunked encoding replaces Content-Length. OmitContentLength leaves the body's end to the
        // closing of the connection, which is always announced.
        if (m_Fault.Chunked)
            l_Head += "Transfer-Encoding: chunked\r\n";
        else if (!m_Fault.OmitContentLength)
            l_Head += "Content-Length: " + QByteArray::number(p_Response.Length) + "\r\n";
        return l_Head + "Connection: close\r\n\r\n";
    }

    void HttpConnection::Pump()
    {
        // The loop stops at the body's end, when the pacing allowance is spent, or when 1 MiB is
        // already queued. Example: an unpaced 1 GiB file queues about four 256 KiB chunks, then
        // waits for bytesWritten.
        while (m_BodyLeft > 0 && m_Allowance > 0 && m_Socket->bytesToWrite() < s_HighWaterBytes)
        {
            qint64 const l_Wanted = std::min({ m_BodyLeft, s_ChunkBytes, m_Allowance });
            QByteArray l_Chunk = m_Body->read(l_Wanted);
            // An endless body pads with spaces once the real body runs out, so it never ends by
            // itself.
            if (l_Chunk.isEmpty() && m_Fault.Endless)
                l_Chunk = QByteArray(static_cast<int>(l_Wanted), ' ');
            if (l_Chunk.isEmpty())
            {
                m_BodyLeft = 0; // the file shrank under us: the body ends where it ends
                break;
            }
            // Corruption applies after padding, so endless padding is inverted too.
            if (m_Fault.CorruptBytes)
                Invert(l_Chunk);
            WriteBody(l_Chunk);
            m_BodyLeft -= l_Chunk.size();
            // The allowance only counts down while pacing, so unpaced bodies are limited only by
            // the queue.
            if (m_Pace)
                m_Allowance -= l_Chunk.size();
        }
        // Also reached with nothing written, for HEAD, empty bodies and a cut at byte 0.
        if (m_BodyLeft == 0)
            EndBody();
    }

    void HttpConnection::WriteBody(QByteArray const& p_Bytes)
    {
        // Only payload bytes are counted, not the chunk framing.
        m_State.CountBodyBytes(p_Bytes.size());
        if (m_Fault.Chunked)
            m_Socket->write(QByteArray::number(p_Bytes.size(), 16) + "\r\n" + p_Bytes + "\r\n");
        else
            m_Socket->write(p_Bytes);
    }

    void HttpConnection::EndBody()
    {
        if (m_Pace)
            m_Pace->stop();
        // A stall sends no terminating chunk and no close; the socket stays open, and it is still
        // deleted once the client disconnects.
        if (m_BodyEnd == BodyEnd::Stall)
        {
            disconnect(m_Socket, &QTcpSocket::bytesWritten, this, &HttpConnection::Pump);
            return; // open until the client gives up
        }
        // The terminating zero chunk follows only a whole body; a body cut by Close ends without
        // it, leaving the chunked stream truncated.
        if (m_BodyEnd == BodyEnd::Whole && m_Fault.Chunked && m_Request.Method != "HEAD" && !m_Finished)
            m_Socket->write("0\r\n\r\n");
        Finish();
    }

    void HttpConnection::Finish()
    {
        // Finish runs at most once, since both EndBody and the closing path may reach it.
        if (m_Finished)
            return;
        m_Finished = true;
        disconnect(m_Socket, &QTcpSocket::bytesWritten, this, &HttpConnection::Pump);
        m_Socket->disconnectFromHost(); // sends what is queued first
    }
}
