#pragma once

#include "FakeHttpServer.h"

#include <QIODevice>
#include <QObject>

#include <memory>

class QTcpSocket;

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
        void Finish();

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
    };
}
