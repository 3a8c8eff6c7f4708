#pragma once

#include "Completion.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace Kestavorn
{
    /// How one JSON-RPC 2.0 request ended.
    struct JsonRpcResponse
    {
        enum class Outcome
        {
            Result,           ///< the reply carried a "result" member
            Error,            ///< the reply carried a JSON-RPC "error" object
            TransportFailure, ///< no HTTP answer, or an HTTP error status
            ProtocolFailure,  ///< an answer that is not a JSON-RPC reply to this request, or too large
            TimedOut          ///< the caller stopped waiting
        };

        /// A response that carries nothing but how it ended.
        static JsonRpcResponse Of(Outcome p_Kind)
        {
            JsonRpcResponse l_Response;
            l_Response.Kind = p_Kind;
            return l_Response;
        }

        Outcome Kind = Outcome::TransportFailure;
        QJsonValue Result;    ///< the "result" member, for Outcome::Result
        int ErrorCode = 0;    ///< the "error" object's "code", for Outcome::Error
        QString ErrorMessage; ///< the "error" object's "message", for Outcome::Error

        bool Succeeded() const { return Kind == Outcome::Result; }
    };

    /// One request in flight, on the thread of its network access manager. It ends once: by its
    /// answer, by a reply larger than JsonRpcClient::MaxReplyBytes (found at the announced
    /// length or at the first byte past the bound, and aborted there) or by Expire. The first
    /// two emit Finished, once; after its end the reply touches the network no more. Before
    /// its end, Sent tells when the request has left the launcher.
    class JsonRpcReply : public QObject
    {
        Q_OBJECT

    public:
        JsonRpcReply(QNetworkReply* p_Reply, qint64 p_Id);
        ~JsonRpcReply() override;

        qint64 Id() const { return m_Id; }
        bool IsFinished() const { return m_End.IsFinished(); }
        /// Whether Sent has been emitted.
        bool IsSent() const { return m_Sent; }
        /// Meaningful once finished.
        JsonRpcResponse Response() const { return m_Response; }

        /// The caller gave up waiting: the request is aborted, the reply reads as timed out and
        /// Finished is not emitted (any more). No effect on a reply that has ended.
        void Expire();

    signals:
        void Finished();
        /// The whole request has been written to a connection: from here on only the service
        /// keeps the answer waiting. Until then the request may wait for a free connection to
        /// the host or for its body, which the manager's thread feeds. Emitted again when the
        /// network layer writes the request anew on another connection.
        void Sent();

    private:
        void OnUploadProgress(qint64 p_Sent, qint64 p_Total);
        void OnMetaDataChanged();
        void OnNetworkFinished();
        /// Takes what has arrived, up to one byte past the bound; false (and the reply failed)
        /// once the bound is passed.
        bool ReadArrivedBytes();
        void FailOversized();
        /// Whether this call ended the reply: only the first one does.
        bool End(JsonRpcResponse const& p_Response);
        /// Aborts the request without hearing from it again.
        void StopNetwork();

        QPointer<QNetworkReply> m_Reply; ///< owned by its network access manager
        qint64 m_Id = 0;
        QByteArray m_Body;
        bool m_Sent = false;
        JsonRpcResponse m_Response;
        Launcher::Completion<JsonRpcResponse> m_End;
    };

    /// JSON-RPC 2.0 over HTTP POST to one endpoint. A plain value: copies may be used on any
    /// thread, each request runs on the network access manager it is given.
    class JsonRpcClient
    {
    public:
        static constexpr int BlockingLimitMs = 30000;
        /// Largest reply body read; a larger one is a protocol failure.
        static constexpr int MaxReplyBytes = 4 * 1024 * 1024;

        JsonRpcClient() = default;
        explicit JsonRpcClient(QUrl const& p_Endpoint);

        QUrl Endpoint() const { return m_Endpoint; }
        /// Whether the endpoint can take requests at all (a valid http or https URL).
        bool IsValid() const;

        /// Sends the request through p_Network; the reply lives on p_Network's thread and has no
        /// parent: the caller deletes it (deleteLater) once it is done with it.
        JsonRpcReply* Invoke(QNetworkAccessManager& p_Network, QString const& p_Method,
                             QJsonArray const& p_Params) const;

        /// Sends the request through a network access manager of the calling thread and waits in
        /// a local event loop, at most p_LimitMs. Safe from any thread.
        JsonRpcResponse InvokeBlocking(QString const& p_Method, QJsonArray const& p_Params,
                                       int p_LimitMs = BlockingLimitMs) const;

        /// The request body: "params" only when there is at least one parameter.
        static QByteArray RequestBody(QString const& p_Method, QJsonArray const& p_Params, qint64 p_Id);
        /// Ids count up from 1 across the whole process, whichever thread asks.
        static qint64 NextId();

    private:
        QUrl m_Endpoint;
    };
}
