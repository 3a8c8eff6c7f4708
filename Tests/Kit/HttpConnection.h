#pragma once

#include "FakeHttpServer.h"

#include <QIODevice>
#include <QObject>

#include <limits>
#include <memory>

class QTcpSocket;
class QTimer;

namespace Kestavorn::TestKit::Detail
{
    class ServerState;
    struct HttpResponse;

    /// One accepted socket on the server thread: reads one request, answers it, closes.
    /// Deletes itself once the socket is disconnected.
    class HttpConnection : public QObject
    {
        Q_OBJECT

    public:
        HttpConnection(QTcpSocket* p_Socket, ServerState& p_State, QObject* p_Parent);
        ~HttpConnection() override;

    private:
        void OnReadyRead();
        bool TakeHead();
        void HandleRequest();
        void Answer();
        HttpResponse Route() const;
        void Send(HttpResponse p_Response);
        QByteArray ResponseHead(HttpResponse const& p_Response) const;
        void Pump();
        void StartPacing();
        void OnPaceTick();
        void WriteBody(QByteArray const& p_Bytes);
        void EndBody();
        void Finish();

        /// How the body being sent ends.
        enum class BodyEnd
        {
            Whole, ///< all of it, then the close
            Close, ///< cut by a close (a chunked body loses its terminating chunk)
            Stall  ///< cut, and the connection kept open
        };

        QTcpSocket* m_Socket;
        ServerState& m_State;
        QByteArray m_Input;
        bool m_HeadTaken = false;
        bool m_Answering = false;
        bool m_Finished = false;
        qint64 m_BodyLength = 0;
        RecordedRequest m_Request;
        Fault m_Fault;
        std::unique_ptr<QIODevice> m_Body;
        qint64 m_BodyLeft = 0;
        BodyEnd m_BodyEnd = BodyEnd::Whole;
        /// Body bytes that may still be sent before the next pace tick; unlimited unless the
        /// fault throttles.
        qint64 m_Allowance = std::numeric_limits<qint64>::max();
        QTimer* m_Pace = nullptr;
    };
}
