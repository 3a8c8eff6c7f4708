/*
 * Drives a local HTTP server from the test's thread: the object owns a ServerState and a QThread,
 * and Start puts a QTcpServer on that thread whose accepted sockets each get an HttpConnection
 * working on the shared state. Setters forward to ServerState, the JSON-RPC ones each building an
 * RpcAnswer of one kind, and the wait methods poll its counts while spinning the caller's event
 * loop.
 */
#include "FakeHttpServer.h"

#include "HttpConnection.h"
#include "ServerState.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace Kestavorn::TestKit
{
    QByteArray RecordedRequest::Header(QByteArray const& p_Name) const
    {
        // Stored names are lower-cased, so the query is too; with a header given twice, the first
        // one wins.
        QByteArray const l_Name = p_Name.toLower();
        for (auto const& l_Header : Headers)
        {
            if (l_Header.first == l_Name)
                return l_Header.second;
        }
        return {};
    }

    QJsonObject RecordedRequest::JsonBody() const
    {
        // Invalid JSON or a non-object gives a null document, whose object() is empty.
        return QJsonDocument::fromJson(Body).object();
    }

    // The state exists from construction, so files and faults can be set before Start.
    FakeHttpServer::FakeHttpServer(QObject* p_Parent) : QObject(p_Parent), m_State(std::make_unique<Detail::ServerState>())
    {
        m_Thread.setObjectName(QStringLiteral("FakeHttpServer"));
    }

    FakeHttpServer::~FakeHttpServer()
    {
        Stop();
    }

    bool FakeHttpServer::Start(quint16 p_Port)
    {
        // A second Start while listening fails without touching the running listener.
        if (m_Listener)
            return false;
        // Created without a parent, as moveToThread needs, and moved before the thread starts.
        auto* l_Listener = new QTcpServer;
        l_Listener->moveToThread(&m_Thread);
        // The listener and its connections die on the server thread as it ends.
        connect(&m_Thread, &QThread::finished, l_Listener, &QObject::deleteLater);
        // A raw pointer is captured: the destructor's Stop joins the thread before m_State is
        // destroyed.
        Detail::ServerState* const l_State = m_State.get();
        connect(l_Listener, &QTcpServer::newConnection, l_Listener, [l_Listener, l_State]() {
            // One signal may cover several pending sockets, so the loop drains them; each
            // connection is a child of the listener and is deleted with it.
            while (QTcpSocket* l_Socket = l_Listener->nextPendingConnection())
                new Detail::HttpConnection(l_Socket, *l_State, l_Listener);
        });
        // The thread's event loop must run before the blocking call below, or that call would
        // never return.
        m_Thread.start();
        bool l_Listening = false;
        // listen runs on the listener's own thread; the blocking connection keeps the caller
        // waiting, so capturing l_Listening by reference is valid.
        QMetaObject::invokeMethod(
            l_Listener, [&]() { l_Listening = l_Listener->listen(QHostAddress::LocalHost, p_Port); },
            Qt::BlockingQueuedConnection);
        if (!l_Listening)
        {
            // Stopping ends the thread, which deletes the listener that failed to bind.
            Stop();
            return false;
        }
        m_Listener = l_Listener;
        // serverPort gives the port actually bound, the ephemeral one when p_Port was 0.
        m_Port = l_Listener->serverPort();
        return true;
    }

    void FakeHttpServer::Stop()
    {
        m_Thread.quit();
        // wait returns at once when the thread never started, so Stop works before Start and when
        // called twice.
        m_Thread.wait();
        // Clearing the listener lets Start run again.
        m_Listener = nullptr;
        m_Port = 0;
    }

    quint16 FakeHttpServer::Port() const
    {
        return m_Port;
    }

    QUrl FakeHttpServer::BaseUrl() const
    {
        // Before Start the port is 0.
        return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_Port));
    }

    QUrl FakeHttpServer::Url(QString const& p_Path) const
    {
        QUrl l_Url = BaseUrl();
        l_Url.setPath(Detail::NormalizedPath(p_Path));
        return l_Url;
    }

    void FakeHttpServer::ServeFolder(QString const& p_Dir)
    {
        m_State->ServeFolder(p_Dir);
    }

    void FakeHttpServer::SetFile(QString const& p_Path, QByteArray const& p_Body, QByteArray const& p_ContentType)
    {
        m_State->SetFile(p_Path, p_Body, p_ContentType);
    }

    void FakeHttpServer::SetPages(QString const& p_Prefix, PageMaker p_Make)
    {
        m_State->SetPages(p_Prefix, std::move(p_Make));
    }

    void FakeHttpServer::SetRpcPath(QString const& p_Path)
    {
        m_State->SetRpcPath(p_Path);
    }

    void FakeHttpServer::SetRpcResult(QString const& p_Method, QJsonValue const& p_Result)
    {
        Detail::RpcAnswer l_Answer;
        l_Answer.Type = Detail::RpcAnswer::Kind::Result;
        l_Answer.Result = p_Result;
        m_State->SetRpcAnswer(p_Method, l_Answer);
    }

    void FakeHttpServer::SetRpcError(QString const& p_Method, int p_Code, QString const& p_Message)
    {
        Detail::RpcAnswer l_Answer;
        l_Answer.Type = Detail::RpcAnswer::Kind::Error;
        l_Answer.ErrorCode = p_Code;
        l_Answer.ErrorMessage = p_Message;
        m_State->SetRpcAnswer(p_Method, l_Answer);
    }

    void FakeHttpServer::SetRpcRawReply(QString const& p_Method, QByteArray const& p_Body, int p_Status)
    {
        Detail::RpcAnswer l_Answer;
        l_Answer.Type = Detail::RpcAnswer::Kind::Raw;
        l_Answer.RawBody = p_Body;
        l_Answer.RawStatus = p_Status;
        m_State->SetRpcAnswer(p_Method, l_Answer);
    }

    void FakeHttpServer::SetRpcHandler(QString const& p_Method, RpcHandler p_Handler)
    {
        Detail::RpcAnswer l_Answer;
        l_Answer.Type = Detail::RpcAnswer::Kind::Handler;
        l_Answer.Handle = std::move(p_Handler);
        m_State->SetRpcAnswer(p_Method, l_Answer);
    }

    void FakeHttpServer::SetFault(QString const& p_Path, Fault const& p_Fault, int p_Times)
    {
        m_State->SetFault(p_Path, p_Fault, p_Times);
    }

    void FakeHttpServer::QueueFault(QString const& p_Path, Fault const& p_Fault, int p_Times)
    {
        m_State->QueueFault(p_Path, p_Fault, p_Times);
    }

    void FakeHttpServer::ClearFaults()
    {
        m_State->ClearFaults();
    }

    QList<RecordedRequest> FakeHttpServer::Requests() const
    {
        return m_State->Requests();
    }

    void FakeHttpServer::ClearRequests()
    {
        m_State->ClearRequests();
    }

    bool FakeHttpServer::WaitForRequests(int p_Count, int p_TimeoutMs)
    {
        // qWaitFor processes events between polls and returns false once p_TimeoutMs passes with
        // the count still below p_Count.
        return QTest::qWaitFor([this, p_Count]() { return m_State->RequestCount() >= p_Count; }, p_TimeoutMs);
    }

    bool FakeHttpServer::WaitForAnswers(int p_Count, int p_TimeoutMs)
    {
        return QTest::qWaitFor([this, p_Count]() { return m_State->AnswerCount() >= p_Count; }, p_TimeoutMs);
    }

    quint64 FakeHttpServer::BodyBytesSent() const
    {
        return m_State->BodyBytesSent();
    }
}
