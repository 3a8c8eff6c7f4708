#pragma once

#include "FakeHttpServer.h"

#include <QHash>
#include <QIODevice>
#include <QMutex>

#include <atomic>
#include <functional>
#include <optional>

namespace Kestavorn::TestKit::Detail
{
    /// What the server answers to one JSON-RPC method.
    struct RpcAnswer
    {
        enum class Kind
        {
            Result,
            Error,
            Raw,
            Handler
        };

        Kind Type = Kind::Result;
        QJsonValue Result;
        int ErrorCode = 0;
        QString ErrorMessage;
        QByteArray RawBody;
        int RawStatus = 200;
        RpcHandler Handle;
    };

    /// Everything the test sets and the server thread reads, behind one mutex.
    class ServerState
    {
    public:
        void ServeFolder(QString const& p_Dir);
        void SetFile(QString const& p_Path, QByteArray const& p_Body, QByteArray const& p_ContentType);
        /// The file for a request path, opened and positioned at 0; null when there is none.
        std::unique_ptr<QIODevice> OpenFile(QString const& p_Path) const;
        /// The type a file of that path goes out with.
        QByteArray ContentTypeOf(QString const& p_Path) const;
        void SetPages(QString const& p_Prefix, PageMaker p_Make);
        /// The page that the longest prefix of p_Path makes; nullopt when none is below one.
        std::optional<QByteArray> MakePage(QString const& p_Path) const;

        void SetRpcPath(QString const& p_Path);
        bool IsRpcPath(QString const& p_Path) const;
        void SetRpcAnswer(QString const& p_Method, RpcAnswer const& p_Answer);
        std::optional<RpcAnswer> FindRpcAnswer(QString const& p_Method) const;

        void SetFault(QString const& p_Path, Fault const& p_Fault, int p_Times);
        void QueueFault(QString const& p_Path, Fault const& p_Fault, int p_Times);
        void ClearFaults();
        /// The first fault queued for the request's path that applies to it, using up one of
        /// its times; a default Fault when none does.
        Fault TakeFault(RecordedRequest const& p_Request);

        void Record(RecordedRequest const& p_Request);
        QList<RecordedRequest> Requests() const;
        int RequestCount() const;
        void ClearRequests();
        /// Answers begun since the start (a delayed answer counts once its delay has passed).
        void RecordAnswer();
        int AnswerCount() const;
        /// Counts body bytes about to be handed to a socket.
        void CountBodyBytes(qint64 p_Bytes) { m_BodyBytes.fetch_add(quint64(p_Bytes)); }
        quint64 BodyBytesSent() const { return m_BodyBytes.load(); }

    private:
        struct ArmedFault
        {
            Fault Shape;
            int TimesLeft = -1;
        };

        QString FolderFileFor(QString const& p_Path) const;

        mutable QMutex m_Mutex;
        QString m_Folder;
        QHash<QString, QByteArray> m_Files;
        QHash<QString, QByteArray> m_ContentTypes; ///< of in-memory files given one
        QHash<QString, PageMaker> m_Pages;         ///< per prefix
        QString m_RpcPath = QStringLiteral("/api");
        QHash<QString, RpcAnswer> m_RpcAnswers;
        QHash<QString, QList<ArmedFault>> m_Faults; ///< per path, in the order they apply
        QList<RecordedRequest> m_Requests;
        int m_Answers = 0;
        std::atomic<quint64> m_BodyBytes{ 0 };
    };

    /// The type a file name's suffix gives; "application/octet-stream" for any other.
    QByteArray ContentTypeOfName(QString const& p_Path);

    /// Paths are keyed with one leading slash whatever the caller wrote.
    QString NormalizedPath(QString const& p_Path);
}
