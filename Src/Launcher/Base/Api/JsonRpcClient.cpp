/*
 * Sends JSON-RPC 2.0 requests by HTTP POST and turns each answer into a JsonRpcResponse.
 * JsonRpcClient builds the body with a fresh id and posts it. JsonRpcReply wraps the QNetworkReply
 * and reads the body in bounded pieces. It ends once through m_End, by whichever comes first of
 * the network finishing, an oversized body or Expire. Sent is emitted when the whole request has
 * been uploaded. Finished is emitted when the network or an oversized body ends the reply, but not
 * when Expire does. InvokeBlocking uses its own manager and event loop on the caller's thread,
 * bounds the wait with a timer, then expires the reply.
 */
#include "JsonRpcClient.h"

#include "JsonText.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <atomic>
#include <memory>

namespace Kestavorn
{
    namespace
    {
        // Shared by every client on every thread; being atomic, concurrent blocking calls on other
        // threads still get distinct ids.
        std::atomic<qint64> s_LastId{ 0 };

        /// What the network layer may hold for us beyond what we have read; a reply body never
        /// waits in memory unbounded.
        constexpr qint64 s_NetworkBufferBytes = 1024 * 1024;

        bool IsHttpSuccess(QNetworkReply const& p_Reply)
        {
            // A reply with no HTTP status reads as 0 here and so counts as a transport failure.
            int const l_Status = p_Reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            return p_Reply.error() == QNetworkReply::NoError && l_Status >= 200 && l_Status < 300;
        }

        /// Reads a reply body that arrived over HTTP; anything that is not a JSON-RPC answer to
        /// the request with p_Id is a protocol failure.
        JsonRpcResponse ParseReplyBody(QByteArray const& p_Body, qint64 p_Id)
        {
            // Without an object, the body is a protocol failure and is never looked at further.
            std::optional<QJsonObject> const l_Parsed = Launcher::JsonText::ObjectOf(p_Body);
            if (!l_Parsed)
                return JsonRpcResponse::Of(JsonRpcResponse::Outcome::ProtocolFailure);

            QJsonObject const& l_Reply = *l_Parsed;
            QJsonValue const l_Id = l_Reply.value(QStringLiteral("id"));
            // JSON numbers come back as doubles, so the id is compared as one; an id echoed as the
            // string "7" fails isDouble and is refused.
            if (!l_Id.isDouble() || l_Id.toDouble() != static_cast<double>(p_Id))
                return JsonRpcResponse::Of(JsonRpcResponse::Outcome::ProtocolFailure);

            JsonRpcResponse l_Response;
            // An "error" member wins over "result". A code or message that is missing or of
            // another type reads as 0 or as empty.
            if (l_Reply.contains(QStringLiteral("error")))
            {
                QJsonValue const l_Error = l_Reply.value(QStringLiteral("error"));
                if (!l_Error.isObject())
                    return JsonRpcResponse::Of(JsonRpcResponse::Outcome::ProtocolFailure);
                l_Response.Kind = JsonRpcResponse::Outcome::Error;
                l_Response.ErrorCode = l_Error.toObject().value(QStringLiteral("code")).toInt();
                l_Response.ErrorMessage = l_Error.toObject().value(QStringLiteral("message")).toString();
                return l_Response;
            }
            // A "result" of null still counts as present and is returned as a null value.
            if (!l_Reply.contains(QStringLiteral("result")))
                return JsonRpcResponse::Of(JsonRpcResponse::Outcome::ProtocolFailure);
            l_Response.Kind = JsonRpcResponse::Outcome::Result;
            l_Response.Result = l_Reply.value(QStringLiteral("result"));
            return l_Response;
        }
    }

    JsonRpcReply::JsonRpcReply(QNetworkReply* p_Reply, qint64 p_Id)
        : m_Reply(p_Reply), m_Id(p_Id),
          m_End([this](JsonRpcResponse p_Response) { m_Response = std::move(p_Response); })
    {
        // Since readyRead drains this buffer into m_Body at once, the memory a reply holds stays
        // near MaxReplyBytes plus one buffer.
        p_Reply->setReadBufferSize(s_NetworkBufferBytes);
        connect(p_Reply, &QNetworkReply::uploadProgress, this, &JsonRpcReply::OnUploadProgress);
        connect(p_Reply, &QNetworkReply::metaDataChanged, this, &JsonRpcReply::OnMetaDataChanged);
        connect(p_Reply, &QNetworkReply::readyRead, this, &JsonRpcReply::ReadArrivedBytes);
        connect(p_Reply, &QNetworkReply::finished, this, &JsonRpcReply::OnNetworkFinished);
    }

    JsonRpcReply::~JsonRpcReply()
    {
        Expire();
    }

    void JsonRpcReply::Expire()
    {
        // Only when Expire is the one that ends the reply is the network stopped. No Finished
        // follows, since the caller that expired it already knows. From the destructor, this
        // aborts a reply still unanswered.
        if (End(JsonRpcResponse::Of(JsonRpcResponse::Outcome::TimedOut)))
            StopNetwork();
    }

    void JsonRpcReply::OnUploadProgress(qint64 p_Sent, qint64 p_Total)
    {
        // A request body is never empty; the network layer reports 0 of 0 as the reply ends.
        if (p_Total > 0 && p_Sent == p_Total && !IsFinished())
        {
            m_Sent = true;
            emit Sent();
        }
    }

    void JsonRpcReply::OnMetaDataChanged()
    {
        QVariant const l_Length = m_Reply->header(QNetworkRequest::ContentLengthHeader);
        // Refuses a declared length over the cap before any of the body arrives. A body without
        // the header is caught in ReadArrivedBytes instead.
        if (l_Length.isValid() && l_Length.toLongLong() > JsonRpcClient::MaxReplyBytes)
            FailOversized();
    }

    bool JsonRpcReply::ReadArrivedBytes()
    {
        // Reads at most one byte past the cap, so an excess shows without reading the rest. For
        // example, with a cap of 100 and 95 bytes held, it reads up to 6.
        m_Body += m_Reply->read(JsonRpcClient::MaxReplyBytes + 1 - m_Body.size());
        if (m_Body.size() <= JsonRpcClient::MaxReplyBytes)
            return true;
        FailOversized();
        return false;
    }

    void JsonRpcReply::OnNetworkFinished()
    {
        // Picks up bytes that arrived since the last readyRead; when they overflow, FailOversized
        // has already ended the reply.
        if (!ReadArrivedBytes())
            return;
        JsonRpcResponse const l_Response = IsHttpSuccess(*m_Reply)
                                               ? ParseReplyBody(m_Body, m_Id)
                                               : JsonRpcResponse::Of(JsonRpcResponse::Outcome::TransportFailure);
        m_Body.clear();
        // deleteLater, because this runs inside the reply's own finished signal.
        m_Reply->deleteLater();
        // End is false when the reply had already ended; Finished is then not emitted a second
        // time.
        if (End(l_Response))
            emit Finished();
    }

    void JsonRpcReply::FailOversized()
    {
        if (!End(JsonRpcResponse::Of(JsonRpcResponse::Outcome::ProtocolFailure)))
            return;
        StopNetwork();
        emit Finished();
    }

    bool JsonRpcReply::End(JsonRpcResponse const& p_Response)
    {
        return m_End.Finish(p_Response);
    }

    void JsonRpcReply::StopNetwork()
    {
        m_Body.clear();
        if (!m_Reply)
            return;
        // abort() emits finished at once; this object must not hear it.
        disconnect(m_Reply, nullptr, this, nullptr);
        m_Reply->abort();
        m_Reply->deleteLater();
    }

    JsonRpcClient::JsonRpcClient(QUrl const& p_Endpoint) : m_Endpoint(p_Endpoint) {}

    bool JsonRpcClient::IsValid() const
    {
        return m_Endpoint.isValid() && !m_Endpoint.host().isEmpty()
               && (m_Endpoint.scheme() == QLatin1String("http") || m_Endpoint.scheme() == QLatin1String("https"));
    }

    JsonRpcReply* JsonRpcClient::Invoke(QNetworkAccessManager& p_Network, QString const& p_Method,
                                        QJsonArray const& p_Params) const
    {
        QNetworkRequest l_Request(m_Endpoint);
        l_Request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        l_Request.setRawHeader(QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json-rpc"));
        qint64 const l_Id = NextId();
        // The reply is returned unowned. CallAsync hands it to deleteLater, and InvokeBlocking
        // owns it through a unique_ptr.
        return new JsonRpcReply(p_Network.post(l_Request, RequestBody(p_Method, p_Params, l_Id)), l_Id);
    }

    JsonRpcResponse JsonRpcClient::InvokeBlocking(QString const& p_Method, QJsonArray const& p_Params,
                                                  int p_LimitMs) const
    {
        // The caller's own network access: the GUI thread's manager must not be touched from here.
        QNetworkAccessManager l_Network;
        std::unique_ptr<JsonRpcReply> l_Reply(Invoke(l_Network, p_Method, p_Params));
        if (!l_Reply->IsFinished())
        {
            // The loop quits on Finished or on the limit. When the limit comes first, Expire below
            // ends the reply as TimedOut.
            QEventLoop l_Loop;
            QTimer l_Limit;
            l_Limit.setSingleShot(true);
            QObject::connect(l_Reply.get(), &JsonRpcReply::Finished, &l_Loop, &QEventLoop::quit);
            QObject::connect(&l_Limit, &QTimer::timeout, &l_Loop, &QEventLoop::quit);
            l_Limit.start(p_LimitMs);
            l_Loop.exec();
        }
        l_Reply->Expire(); // no effect when the answer came in time
        return l_Reply->Response();
    }

    QByteArray JsonRpcClient::RequestBody(QString const& p_Method, QJsonArray const& p_Params, qint64 p_Id)
    {
        QJsonObject l_Request{ { QStringLiteral("jsonrpc"), QStringLiteral("2.0") },
                               { QStringLiteral("method"), p_Method },
                               { QStringLiteral("id"), p_Id } };
        // An empty parameter list leaves out "params" altogether rather than sending [].
        if (!p_Params.isEmpty())
            l_Request.insert(QStringLiteral("params"), p_Params);
        return QJsonDocument(l_Request).toJson(QJsonDocument::Compact);
    }

    qint64 JsonRpcClient::NextId()
    {
        // fetch_add returns the value before the addition, so the first id handed out is 0 + 1 =
        // 1.
        return s_LastId.fetch_add(1, std::memory_order_relaxed) + 1;
    }
}
