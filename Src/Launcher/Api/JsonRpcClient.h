#pragma once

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
            ProtocolFailure,  ///< an answer that is not a JSON-RPC reply to this request
            TimedOut          ///< the caller stopped waiting
        };

        Outcome Kind = Outcome::TransportFailure;
        QJsonValue Result;    ///< the "result" member, for Outcome::Result
        int ErrorCode = 0;    ///< the "error" object's "code", for Outcome::Error
        QString ErrorMessage; ///< the "error" object's "message", for Outcome::Error

        bool Succeeded() const { return Kind == Outcome::Result; }
    };

    /// One request in flight; emits Finished once, on the thread of its network access manager.
    class JsonRpcReply : public QObject
    {
        Q_OBJECT

    public:
        JsonRpcReply(QNetworkReply* p_Reply, qint64 p_Id);
        ~JsonRpcReply() override;

        qint64 Id() const { return m_Id; }
        bool IsFinished() const { return m_Finished; }
        /// Meaningful once finished.
        JsonRpcResponse Response() const { return m_Response; }

        /// The caller gave up waiting: the request is aborted, the reply reads as timed out and
        /// Finished is not emitted (any more).
        void Expire();

    signals:
        void Finished();

    private:
        void OnNetworkFinished();
        JsonRpcResponse ReadResponse() const;
        void Finish(JsonRpcResponse const& p_Response);

        QPointer<QNetworkReply> m_Reply; ///< owned by its network access manager
        qint64 m_Id = 0;
        bool m_Finished = false;
        JsonRpcResponse m_Response;
    };

    /// JSON-RPC 2.0 over HTTP POST to one endpoint. A plain value: copies may be used on any
    /// thread, each request runs on the network access manager it is given.
    class JsonRpcClient
    {
    public:
        static constexpr int BlockingLimitMs = 30000;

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
