#include "Api.h"
#include "FakeHttpServer.h"
#include "FullQueuePort.h"
#include "JsonRpcClient.h"
#include "MessageRecorder.h"
#include "RefusingPort.h"
#include "TimerBarrier.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <memory>
#include <optional>

using namespace Kestavorn;
using Kestavorn::TestKit::FakeHttpServer;
using Kestavorn::TestKit::RunPast;

Q_DECLARE_METATYPE(JsonRpcResponse::Outcome)

namespace
{
    constexpr int TimeoutMs = 300;

    enum Handler
    {
        None = -1,
        Result = 0,
        Error = 1,
        Failure = 2
    };

    /// What the handlers of one call saw. Shared with the handlers so that a handler that runs
    /// after its test has ended touches nothing freed.
    struct Outcome
    {
        int Runs[3] = { 0, 0, 0 };
        QJsonObject ResultObject;
        unsigned int ErrorId = 0;
        QString ErrorMessage;
        QThread* HandlerThread = nullptr;

        int Total() const { return Runs[Result] + Runs[Error] + Runs[Failure]; }
    };

    /// The three handlers, recording into p_Outcome; p_Omitted stays empty.
    CallHandlers Recording(std::shared_ptr<Outcome> const& p_Outcome, int p_Omitted = None)
    {
        CallHandlers l_Handlers;
        if (p_Omitted != Result)
            l_Handlers.OnResult = [p_Outcome](QJsonObject p_Result) {
                ++p_Outcome->Runs[Result];
                p_Outcome->ResultObject = p_Result;
                p_Outcome->HandlerThread = QThread::currentThread();
            };
        if (p_Omitted != Error)
            l_Handlers.OnError = [p_Outcome](unsigned int p_Id, QString p_Message) {
                ++p_Outcome->Runs[Error];
                p_Outcome->ErrorId = p_Id;
                p_Outcome->ErrorMessage = p_Message;
            };
        if (p_Omitted != Failure)
            l_Handlers.OnFailure = [p_Outcome] { ++p_Outcome->Runs[Failure]; };
        return l_Handlers;
    }

    void CallAsync(QString const& p_Method, CallSettings const& p_Params, CallHandlers const& p_Handlers)
    {
        Api::GetSingleton()->CallAsync(p_Method, p_Params, p_Handlers.OnResult, p_Handlers.OnError,
                                       p_Handlers.OnFailure);
    }

    void CallBlocking(QString const& p_Method, CallSettings const& p_Params, CallHandlers const& p_Handlers)
    {
        Api::GetSingleton()->Call(p_Method, p_Params, p_Handlers.OnResult, p_Handlers.OnError, p_Handlers.OnFailure);
    }

    CallSettings SettingsOf(QVariantList p_Params)
    {
        while (p_Params.size() < 10)
            p_Params.append(QVariant());
        return CallSettings(p_Params[0], p_Params[1], p_Params[2], p_Params[3], p_Params[4], p_Params[5],
                            p_Params[6], p_Params[7], p_Params[8], p_Params[9]);
    }

    /// Qt warns when an object of one thread is used from another: counted while a test watches.
    std::atomic<int> s_Warnings{ 0 };
    QtMessageHandler s_PreviousHandler = nullptr;

    void CountingHandler(QtMsgType p_Type, QMessageLogContext const& p_Context, QString const& p_Message)
    {
        if (p_Type != QtDebugMsg && p_Type != QtInfoMsg)
            ++s_Warnings;
        s_PreviousHandler(p_Type, p_Context, p_Message);
    }

    /// A JSON-RPC reply to p_Id, padded to exactly p_Size bytes.
    QByteArray ReplyOfSize(qint64 p_Id, int p_Size)
    {
        QByteArray const l_Head = R"({"jsonrpc":"2.0","id":)" + QByteArray::number(p_Id) + R"(,"result":{"Pad":")";
        QByteArray const l_Tail = R"("}})";
        return l_Head + QByteArray(p_Size - l_Head.size() - l_Tail.size(), 'x') + l_Tail;
    }


    /// A loopback URL on which nothing listens.
    QString RefusingEndpoint()
    {
        return Kestavorn::TestKit::RefusingUrl(QStringLiteral("/api"));
    }
}

class ApiTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_Server.Start());
        m_Endpoint = m_Server.Url(QStringLiteral("/api")).toString();
    }

    void init()
    {
        QVERIFY(Api::GetSingleton()->Init(TimeoutMs, m_Endpoint));
        m_Server.ClearFaults();
        m_Server.ClearRequests();
    }

    // Runs first: the id counter is process-wide and shared by both kinds of call.
    void RequestOnTheWire()
    {
        m_Server.SetRpcResult(QStringLiteral("GetTokenInfo"), QJsonObject{ { "TimeLeft", 5 } });
        auto l_Outcome = std::make_shared<Outcome>();
        CallAsync(QStringLiteral("GetTokenInfo"), CallSettings(QStringLiteral("tok")), Recording(l_Outcome));
        QTRY_COMPARE(l_Outcome->Total(), 1);
        CallBlocking(QStringLiteral("GetTokenInfo"), CallSettings(QStringLiteral("tok")), Recording(l_Outcome));
        QCOMPARE(l_Outcome->Runs[Result], 2);

        QList<Kestavorn::TestKit::RecordedRequest> const l_Requests = m_Server.Requests();
        QCOMPARE(l_Requests.size(), 2);
        for (int l_Index = 0; l_Index < 2; ++l_Index)
        {
            Kestavorn::TestKit::RecordedRequest const& l_Request = l_Requests[l_Index];
            QCOMPARE(l_Request.Method, QByteArray("POST"));
            QCOMPARE(l_Request.Path, QStringLiteral("/api"));
            QCOMPARE(l_Request.Header("content-type"), QByteArray("application/json"));
            QCOMPARE(l_Request.Header("accept"), QByteArray("application/json-rpc"));
            QJsonObject const l_Expected{ { "jsonrpc", "2.0" },
                                          { "method", "GetTokenInfo" },
                                          { "params", QJsonArray{ "tok" } },
                                          { "id", l_Index + 1 } };
            QCOMPARE(l_Request.JsonBody(), l_Expected);
        }
    }

    void SendsOnlyValidParameters_data()
    {
        QTest::addColumn<QVariantList>("params");
        QTest::addColumn<QJsonValue>("expected");
        QTest::newRow("invalid one in the middle")
            << QVariantList{ "abc", QVariant(), 5 } << QJsonValue(QJsonArray{ "abc", 5 });
        QTest::newRow("all ten") << QVariantList{ 1, 2, 3, 4, 5, 6, 7, 8, 9, "ten" }
                                 << QJsonValue(QJsonArray{ 1, 2, 3, 4, 5, 6, 7, 8, 9, "ten" });
        QTest::newRow("none valid") << QVariantList{ QVariant(), QVariant() } << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("none at all") << QVariantList{} << QJsonValue(QJsonValue::Undefined);
    }

    void SendsOnlyValidParameters()
    {
        QFETCH(QVariantList, params);
        QFETCH(QJsonValue, expected);
        m_Server.SetRpcResult(QStringLiteral("Echo"), QJsonObject{});
        auto l_Outcome = std::make_shared<Outcome>();
        CallBlocking(QStringLiteral("Echo"), SettingsOf(params), Recording(l_Outcome));
        QCOMPARE(l_Outcome->Runs[Result], 1);
        QCOMPARE(m_Server.Requests().size(), 1);
        QJsonObject const l_Body = m_Server.Requests().first().JsonBody();
        QCOMPARE(l_Body.contains(QStringLiteral("params")), !expected.isUndefined());
        QCOMPARE(l_Body.value(QStringLiteral("params")), expected);
    }

    // Every kind of answer reaches exactly one handler, and none when that one is empty.
    // "{ID}" in a body stands for the id of the request it answers.
    void EachOutcomeReachesOneHandler_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<int>("expected");

        auto l_Reply = [](QByteArray const& p_Member) {
            return R"({"jsonrpc":"2.0","id":{ID},)" + p_Member + "}";
        };
        QByteArray const l_Success = l_Reply(R"("result":{"Name":"n"})");
        QTest::newRow("no ErrorID") << l_Success << 200 << 0 << false << int(Result);
        QTest::newRow("ErrorID 0") << l_Reply(R"("result":{"ErrorID":0,"Name":"n"})") << 200 << 0 << false
                                   << int(Result);
        QTest::newRow("ErrorID 3") << l_Reply(R"("result":{"ErrorID":3,"ErrorMsg":"x"})") << 200 << 0 << false
                                   << int(Error);
        QTest::newRow("HTTP 500") << l_Success << 500 << 0 << false << int(Failure);
        QTest::newRow("body not JSON") << QByteArray("<html>busy</html>") << 200 << 0 << false << int(Failure);
        QTest::newRow("wrong id") << QByteArray(R"({"jsonrpc":"2.0","id":999999999,"result":{}})") << 200 << 0
                                  << false << int(Failure);
        QTest::newRow("neither result nor error") << l_Reply(R"("other":1)") << 200 << 0 << false << int(Failure);
        QTest::newRow("JSON-RPC error") << l_Reply(R"("error":{"code":-32000,"message":"boom"})") << 200 << 0
                                        << false << int(Failure);
        QTest::newRow("connection refused") << l_Success << 200 << 0 << true << int(Failure);
        QTest::newRow("slower than the time-out") << l_Success << 200 << 3000 << false << int(Failure);
    }

    void EachOutcomeReachesOneHandler()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(int, delayMs);
        QFETCH(bool, refused);
        QFETCH(int, expected);
        if (refused)
            QVERIFY(Api::GetSingleton()->Init(TimeoutMs, RefusingEndpoint()));
        if (delayMs > 0)
        {
            Kestavorn::TestKit::Fault l_Slow;
            l_Slow.DelayMs = delayMs;
            m_Server.SetFault(QStringLiteral("/api"), l_Slow);
        }
        auto l_Arrange = [&](QString const& p_Method, qint64 p_Id) {
            m_Server.SetRpcRawReply(p_Method, QByteArray(body).replace("{ID}", QByteArray::number(p_Id)), status);
        };

        // Asynchronous: one call with every handler and one without the one that applies, side
        // by side; both must be over once their time-out has passed, answered or not.
        auto l_Full = std::make_shared<Outcome>();
        auto l_Omitted = std::make_shared<Outcome>();
        qint64 const l_NextId = JsonRpcClient::NextId() + 1;
        l_Arrange(QStringLiteral("Full"), l_NextId);
        l_Arrange(QStringLiteral("Omitted"), l_NextId + 1);
        CallAsync(QStringLiteral("Full"), CallSettings(), Recording(l_Full));
        CallAsync(QStringLiteral("Omitted"), CallSettings(), Recording(l_Omitted, expected));
        QCOMPARE(l_Full->Total(), 0); // never before CallAsync returns
        QTRY_COMPARE_WITH_TIMEOUT(l_Full->Total(), 1, 5000);
        QVERIFY(RunPast(TimeoutMs + TimeoutMs / 10 + 10)); // both calls' own (coarse) timers have fired
        QCOMPARE(l_Full->Runs[expected], 1);
        QCOMPARE(l_Full->Total(), 1);
        QCOMPARE(l_Omitted->Total(), 0);
        CheckDetails(*l_Full, expected);

        if (delayMs > 0)
            return; // the blocking call's limit is far longer; its own test covers it

        // Blocking, on this thread.
        l_Full = std::make_shared<Outcome>();
        l_Omitted = std::make_shared<Outcome>();
        l_Arrange(QStringLiteral("Full"), JsonRpcClient::NextId() + 1);
        CallBlocking(QStringLiteral("Full"), CallSettings(), Recording(l_Full));
        l_Arrange(QStringLiteral("Omitted"), JsonRpcClient::NextId() + 1);
        CallBlocking(QStringLiteral("Omitted"), CallSettings(), Recording(l_Omitted, expected));
        QCOMPARE(l_Full->Runs[expected], 1);
        QCOMPARE(l_Full->Total(), 1);
        QCOMPARE(l_Omitted->Total(), 0);
        CheckDetails(*l_Full, expected);
    }

    void BlockingCallGivesUpAtItsLimit()
    {
        m_Server.SetRpcResult(QStringLiteral("Slow"), QJsonObject{});
        Kestavorn::TestKit::Fault l_Slow;
        l_Slow.DelayMs = 3000;
        m_Server.SetFault(QStringLiteral("/api"), l_Slow);
        JsonRpcResponse const l_Response =
            JsonRpcClient(QUrl(m_Endpoint)).InvokeBlocking(QStringLiteral("Slow"), QJsonArray(), TimeoutMs);
        QCOMPARE(l_Response.Kind, JsonRpcResponse::Outcome::TimedOut);
    }

    void BlockingCallFromAWorkerWhileThisThreadIsBusy()
    {
        m_Server.SetRpcResult(QStringLiteral("GetTokenInfo"), QJsonObject{ { "TimeLeft", -1 }, { "ServiceFlags", 4 } });
        auto l_Outcome = std::make_shared<Outcome>();
        std::unique_ptr<QThread> l_Worker(QThread::create([l_Outcome] {
            CallBlocking(QStringLiteral("GetTokenInfo"), CallSettings(QStringLiteral("tok")), Recording(l_Outcome));
        }));
        s_Warnings = 0;
        s_PreviousHandler = qInstallMessageHandler(CountingHandler);
        l_Worker->start();
        // This thread runs no event loop meanwhile: the call must not need it.
        bool const l_Ended = l_Worker->wait(10000);
        qInstallMessageHandler(s_PreviousHandler);
        QVERIFY(l_Ended);
        QCOMPARE(s_Warnings.load(), 0); // nothing of this thread's network access was touched
        QCOMPARE(l_Outcome->Total(), 1);
        QCOMPARE(l_Outcome->Runs[Result], 1);
        QCOMPARE(l_Outcome->HandlerThread, l_Worker.get());
        QCOMPARE(l_Outcome->ResultObject.value("TimeLeft").toInt(), -1);
        QCOMPARE(m_Server.Requests().size(), 1);
    }

    // A reply is read into memory only up to a bound; a larger one is a protocol failure, found
    // as soon as it shows: at its Content-Length, or at the first byte past the bound.
    void RepliesAreBounded_data()
    {
        QTest::addColumn<int>("extraBytes");
        QTest::addColumn<bool>("lengthAnnounced");
        QTest::addColumn<qint64>("cutAfter"); // body bytes the server sends before it closes; -1: all
        QTest::addColumn<JsonRpcResponse::Outcome>("expected");
        QTest::newRow("the bound exactly") << 0 << true << qint64(-1) << JsonRpcResponse::Outcome::Result;
        QTest::newRow("the bound exactly, no length")
            << 0 << false << qint64(-1) << JsonRpcResponse::Outcome::Result;
        QTest::newRow("one byte over") << 1 << true << qint64(-1) << JsonRpcResponse::Outcome::ProtocolFailure;
        QTest::newRow("one byte over, no length")
            << 1 << false << qint64(-1) << JsonRpcResponse::Outcome::ProtocolFailure;
        // The server closes before any body byte: only a check of the announced length fails
        // the reply for its size rather than for the cut.
        QTest::newRow("length over the bound, no body")
            << 1 << true << qint64(0) << JsonRpcResponse::Outcome::ProtocolFailure;
    }

    void RepliesAreBounded()
    {
        QFETCH(int, extraBytes);
        QFETCH(bool, lengthAnnounced);
        QFETCH(qint64, cutAfter);
        QFETCH(JsonRpcResponse::Outcome, expected);
        Kestavorn::TestKit::Fault l_Fault = Kestavorn::TestKit::Fault::CloseAfter(cutAfter);
        l_Fault.OmitContentLength = !lengthAnnounced;
        m_Server.SetFault(QStringLiteral("/api"), l_Fault);
        int const l_Size = JsonRpcClient::MaxReplyBytes + extraBytes;
        JsonRpcClient const l_Client{ QUrl(m_Endpoint) };

        m_Server.SetRpcRawReply(QStringLiteral("Big"), ReplyOfSize(JsonRpcClient::NextId() + 1, l_Size));
        QNetworkAccessManager l_Network;
        std::unique_ptr<JsonRpcReply> l_Reply(l_Client.Invoke(l_Network, QStringLiteral("Big"), QJsonArray()));
        QSignalSpy l_Finished(l_Reply.get(), &JsonRpcReply::Finished);
        QVERIFY(l_Finished.wait(20000));
        QCOMPARE(l_Reply->Response().Kind, expected);
        QCOMPARE(l_Finished.count(), 1);

        m_Server.SetRpcRawReply(QStringLiteral("Big"), ReplyOfSize(JsonRpcClient::NextId() + 1, l_Size));
        QCOMPARE(l_Client.InvokeBlocking(QStringLiteral("Big"), QJsonArray()).Kind, expected);
    }

    // An asynchronous call ends exactly once, whichever of its answer, its failure and its
    // time-out comes first; the other events, when their moment comes, run nothing more.
    void AsyncCallEndsOnce_data()
    {
        QTest::addColumn<QString>("arrange"); // "answer", "status 500", "refused", "oversized"
        QTest::addColumn<int>("serverDelayMs");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<int>("expected");
        QTest::newRow("answer before time-out") << "answer" << 0 << 1000 << int(Result);
        QTest::newRow("time-out before answer, late answer ignored") << "answer" << 1500 << 200 << int(Failure);
        QTest::newRow("HTTP failure before time-out") << "status 500" << 0 << 1000 << int(Failure);
        QTest::newRow("failure before headers (refused)") << "refused" << 0 << 1000 << int(Failure);
        QTest::newRow("oversized reply before time-out") << "oversized" << 0 << 1000 << int(Failure);
    }

    void AsyncCallEndsOnce()
    {
        QFETCH(QString, arrange);
        QFETCH(int, serverDelayMs);
        QFETCH(int, timeoutMs);
        QFETCH(int, expected);
        QVERIFY(Api::GetSingleton()->Init(timeoutMs, arrange == "refused" ? RefusingEndpoint() : m_Endpoint));
        if (serverDelayMs > 0)
            m_Server.SetFault(QStringLiteral("/api"), Kestavorn::TestKit::Fault::Delay(serverDelayMs));
        qint64 const l_Id = JsonRpcClient::NextId() + 1;
        if (arrange == "oversized")
            m_Server.SetRpcRawReply(QStringLiteral("Call"), ReplyOfSize(l_Id, JsonRpcClient::MaxReplyBytes + 1));
        else
            m_Server.SetRpcRawReply(QStringLiteral("Call"), ReplyOfSize(l_Id, 100),
                                    arrange == "status 500" ? 500 : 200);

        auto l_Outcome = std::make_shared<Outcome>();
        CallAsync(QStringLiteral("Call"), CallSettings(), Recording(l_Outcome));
        QVERIFY(RunPast(timeoutMs + timeoutMs / 10 + 10)); // the call's own timer is a coarse one
        if (serverDelayMs > 0)
            WaitForALaterAnswer();
        QCOMPARE(l_Outcome->Runs[expected], 1);
        QCOMPARE(l_Outcome->Total(), 1);
    }

    // The limit counts only the time the service has the request. Here the thread that starts
    // the request and feeds its body stays away from its event loop for longer than the limit,
    // as a window being built or a starved machine keeps it; the service answers at once.
    void TimeBeforeTheRequestIsSentDoesNotCount()
    {
        m_Server.SetRpcResult(QStringLiteral("Call"), QJsonObject{ { "Name", "n" } });
        auto l_Outcome = std::make_shared<Outcome>();
        CallAsync(QStringLiteral("Call"), CallSettings(), Recording(l_Outcome));
        // Only the fault needs the pause to outlast the limit; the outcome must be the same
        // whatever its length.
        QThread::msleep(2 * TimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(l_Outcome->Total(), 1, 10000);
        QCOMPARE(l_Outcome->Runs[Result], 1);
        QCOMPARE(m_Server.Requests().size(), 1);
    }

    // A call that meets neither an answer nor a refusal ends by the bound running then, and
    // its log line names it: before the request is sent, a bound that grows with the calls to
    // the host ahead of it (one limit for the first); after, the service's limit.
    void TimedOutCallNamesItsBound_data()
    {
        QTest::addColumn<bool>("accepted"); // the service takes the connection and the request
        QTest::addColumn<int>("calls");     // made at once
        QTest::addColumn<QString>("bound"); // what each call's line says, its bound in milliseconds captured
        QTest::newRow("packets dropped, more calls than connections")
            << false << 7 << QStringLiteral("not sent within (\\d+) ms");
        QTest::newRow("request taken, never answered")
            << true << 1 << QStringLiteral("no answer within (\\d+) ms after it was sent");
    }

    void TimedOutCallNamesItsBound()
    {
        QFETCH(bool, accepted);
        QFETCH(int, calls);
        QFETCH(QString, bound);
        std::optional<Kestavorn::TestKit::FullQueuePort> l_Dropping;
        if (accepted)
            m_Server.SetFault(QStringLiteral("/api"), Kestavorn::TestKit::Fault::Silence());
        else
        {
            l_Dropping.emplace();
            QVERIFY2(l_Dropping->Error().isEmpty(), qPrintable(l_Dropping->Error()));
            QVERIFY(Api::GetSingleton()->Init(TimeoutMs, l_Dropping->Url(QStringLiteral("/api"))));
        }
        Kestavorn::HostTests::MessageRecorder l_Log;
        auto l_Outcome = std::make_shared<Outcome>();
        for (int l_Call = 0; l_Call < calls; ++l_Call)
            CallAsync(QStringLiteral("Call%1").arg(l_Call), CallSettings(), Recording(l_Outcome));
        QTRY_COMPARE_WITH_TIMEOUT(l_Outcome->Total(), calls, 60000);
        QCOMPARE(l_Outcome->Runs[Failure], calls);

        QRegularExpression const l_Line(QStringLiteral("^Web API: \"Call(\\d+)\" failed: %1$").arg(bound));
        QVector<int> l_Bounds(calls, -1);
        for (QString const& l_Text : qAsConst(Kestavorn::HostTests::MessageRecorder::Lines()))
        {
            if (!l_Text.startsWith(QStringLiteral("Web API: ")))
                continue;
            QRegularExpressionMatch const l_Match = l_Line.match(l_Text);
            QVERIFY2(l_Match.hasMatch(), qPrintable(l_Text));
            l_Bounds[l_Match.captured(1).toInt()] = l_Match.captured(2).toInt();
        }
        qInfo() << "bounds (ms) in the order of the calls:" << l_Bounds;
        QCOMPARE(l_Bounds.first(), TimeoutMs);
        for (int l_Call = 1; l_Call < calls; ++l_Call)
            QVERIFY2(l_Bounds[l_Call] > l_Bounds[l_Call - 1], qPrintable(QStringLiteral("call %1").arg(l_Call)));
    }

    void LateReplyAfterTheTimeOutRunsNothingMore()
    {
        m_Server.SetRpcResult(QStringLiteral("Slow"), QJsonObject{ { "ErrorID", 0 } });
        Kestavorn::TestKit::Fault l_Slow;
        l_Slow.DelayMs = TimeoutMs + 300;
        m_Server.SetFault(QStringLiteral("/api"), l_Slow);
        auto l_Outcome = std::make_shared<Outcome>();
        CallAsync(QStringLiteral("Slow"), CallSettings(), Recording(l_Outcome));
        QTRY_COMPARE_WITH_TIMEOUT(l_Outcome->Runs[Failure], 1, 5000);
        WaitForALaterAnswer();
        QCOMPARE(l_Outcome->Runs[Failure], 1);
        QCOMPARE(l_Outcome->Total(), 1);
    }

    void EndpointMustBeSafe_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<bool>("valid");
        QTest::newRow("https") << QStringLiteral("https://api.kestavorn.invalid/api") << true;
        QTest::newRow("plain http off loopback") << QStringLiteral("http://api.kestavorn.invalid/api") << false;
        QTest::newRow("not a URL") << QStringLiteral("::nothing::") << false;
        QTest::newRow("empty") << QString() << false;
    }

    // An endpoint we may not use fails every call through its failure handler, unsent.
    void EndpointMustBeSafe()
    {
        QFETCH(QString, endpoint);
        QFETCH(bool, valid);
        QCOMPARE(Api::GetSingleton()->Init(TimeoutMs, endpoint), valid);
        if (valid)
            return;
        auto l_Outcome = std::make_shared<Outcome>();
        CallBlocking(QStringLiteral("GetTokenInfo"), CallSettings(QStringLiteral("tok")), Recording(l_Outcome));
        QCOMPARE(l_Outcome->Runs[Failure], 1);
        CallAsync(QStringLiteral("GetTokenInfo"), CallSettings(QStringLiteral("tok")), Recording(l_Outcome));
        QCOMPARE(l_Outcome->Runs[Failure], 1); // not before CallAsync returns
        QTRY_COMPARE(l_Outcome->Runs[Failure], 2);
        QCOMPARE(l_Outcome->Total(), 2);
    }

    void ExtractLocale_data()
    {
        QTest::addColumn<QByteArray>("texts");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("expected");
        QTest::newRow("own language") << QByteArray(R"({"0":{"Value":"Hi"},"1":{"Value":"Salut"}})") << 1
                                      << QStringLiteral("Salut");
        QTest::newRow("empty falls back to English")
            << QByteArray(R"({"0":{"Value":"Hi"},"1":{"Value":""}})") << 1 << QStringLiteral("Hi");
        QTest::newRow("missing falls back to English") << QByteArray(R"({"0":{"Value":"Hi"}})") << 5
                                                       << QStringLiteral("Hi");
        QTest::newRow("English missing") << QByteArray(R"({"1":{"Value":"Salut"}})") << 0 << QString();
        QTest::newRow("entry without Value") << QByteArray(R"({"0":{"Value":"Hi"},"1":{}})") << 1 << QString();
    }

    void ExtractLocale()
    {
        QFETCH(QByteArray, texts);
        QFETCH(int, language);
        QFETCH(QString, expected);
        QCOMPARE(Api::ExtractLocale(QJsonDocument::fromJson(texts).object(), static_cast<Locales::Type>(language)),
                 expected);
    }

private:
    static void CheckDetails(Outcome const& p_Outcome, int p_Expected)
    {
        if (p_Expected == Result)
            QCOMPARE(p_Outcome.ResultObject.value("Name").toString(), QStringLiteral("n"));
        if (p_Expected == Error)
        {
            QCOMPARE(p_Outcome.ErrorId, 3u);
            QCOMPARE(p_Outcome.ErrorMessage, QStringLiteral("x"));
        }
    }

    /// A second call that the server delays as long as the first, so answered after the
    /// first's answer: once it has its outcome, the first answer has come and gone.
    void WaitForALaterAnswer()
    {
        QVERIFY(Api::GetSingleton()->Init(60000, m_Endpoint));
        m_Server.SetRpcResult(QStringLiteral("After"), QJsonObject{});
        auto l_After = std::make_shared<Outcome>();
        CallAsync(QStringLiteral("After"), CallSettings(), Recording(l_After));
        QTRY_COMPARE_WITH_TIMEOUT(l_After->Total(), 1, 60000);
    }

    FakeHttpServer m_Server;
    QString m_Endpoint;
};

QTEST_GUILESS_MAIN(ApiTest)
#include "tst_api.moc"
