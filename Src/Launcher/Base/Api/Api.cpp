#include "Api.h"

#include "Platform.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonValue>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace Kestavorn
{
    Api Api::m_Instance;

    Api* Api::GetSingleton()
    {
        return &m_Instance;
    }

    bool Api::Init(int p_TimeoutMs, QString const& p_Endpoint)
    {
        JsonRpcClient const l_Client{ QUrl(p_Endpoint) };
        // Plain HTTP would carry passwords and the token in clear: only the loopback test
        // service may use it.
        bool const l_Valid = l_Client.IsValid() && Platform::IsAllowedServiceUrl(p_Endpoint);
        if (!m_Network)
            m_Network = new QNetworkAccessManager(this);
        m_Timeout = p_TimeoutMs;
        QMutexLocker l_Lock(&m_Mutex);
        m_Client = l_Valid ? l_Client : JsonRpcClient();
        return l_Valid;
    }

    void Api::Call(QString const& p_Method, CallSettings p_Params, ApiResultHandler p_OnResult,
                   ApiErrorHandler p_OnError, ApiFailureHandler p_OnFailure)
    {
        JsonRpcClient const l_Client = CurrentClient();
        JsonRpcResponse const l_Response =
            l_Client.IsValid() ? l_Client.InvokeBlocking(p_Method, p_Params.ValidParams()) : JsonRpcResponse();
        Dispatch(l_Response, CallHandlers{ std::move(p_OnResult), std::move(p_OnError), std::move(p_OnFailure) });
    }

    void Api::CallAsync(QString const& p_Method, CallSettings p_Params, ApiResultHandler p_OnResult,
                        ApiErrorHandler p_OnError, ApiFailureHandler p_OnFailure)
    {
        Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
        JsonRpcClient const l_Client = CurrentClient();
        if (!l_Client.IsValid())
        {
            // Still asynchronous, as callers expect of a call that could not be sent.
            if (p_OnFailure)
                QTimer::singleShot(0, this, std::move(p_OnFailure));
            return;
        }

        JsonRpcReply* l_Reply = l_Client.Invoke(*m_Network, p_Method, p_Params.ValidParams());
        auto* l_Timer = new QTimer(this);
        l_Timer->setSingleShot(true);
        CallPlace const l_Place = EnterCallQueue(l_Client.Endpoint());
        // Owned by the two connections below; the handler, run by whichever of them comes
        // first, releases the reply, the timer and with them both connections.
        auto l_Call = std::make_shared<PendingCall>(
            [this, l_Place, l_Reply, l_Timer,
             l_Handlers = CallHandlers{ std::move(p_OnResult), std::move(p_OnError),
                                        std::move(p_OnFailure) }](JsonRpcResponse p_Response) {
                LeaveCallQueue(l_Place);
                l_Timer->stop();
                l_Timer->deleteLater();
                l_Reply->Expire(); // no effect once answered; a late answer then reaches nobody
                l_Reply->deleteLater();
                Dispatch(p_Response, l_Handlers);
            });
        connect(l_Reply, &JsonRpcReply::Finished, this, [l_Call, l_Reply] { OnReplyArrived(*l_Call, *l_Reply); });
        connect(l_Timer, &QTimer::timeout, this, [l_Call, l_Reply, l_Timer, p_Method] {
            OnCallTimedOut(*l_Call, p_Method, l_Reply->IsSent(), l_Timer->interval());
        });
        StartCallTimer(l_Timer, l_Reply, l_Call, l_Place);
    }

    QString Api::ExtractLocale(QJsonObject p_Texts, Locales::Type p_Language)
    {
        QString const l_Key = QString::number(static_cast<int>(p_Language));
        QJsonValue const l_Value = p_Texts.value(l_Key).toObject().value(QStringLiteral("Value"));
        // Only an empty text falls back; an entry without any "Value" reads as empty.
        if (p_Texts.contains(l_Key) && l_Value != QJsonValue(QString()))
            return l_Value.toString();
        if (p_Language != Locales::English)
            return ExtractLocale(p_Texts, Locales::English);
        return QString();
    }

    JsonRpcClient Api::CurrentClient() const
    {
        QMutexLocker l_Lock(&m_Mutex);
        return m_Client;
    }

    Api::CallPlace Api::EnterCallQueue(QUrl const& p_Endpoint)
    {
        CallPlace l_Place;
        l_Place.Host = p_Endpoint.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery
                                           | QUrl::RemoveFragment)
                           .toString();
        l_Place.Serial = ++m_LastCallSerial;
        m_UnfinishedCalls[l_Place.Host].append(l_Place.Serial);
        return l_Place;
    }

    void Api::LeaveCallQueue(CallPlace const& p_Place)
    {
        auto l_Host = m_UnfinishedCalls.find(p_Place.Host);
        l_Host->removeOne(p_Place.Serial);
        if (l_Host->isEmpty())
            m_UnfinishedCalls.erase(l_Host);
    }

    int Api::CallsAhead(CallPlace const& p_Place) const
    {
        // Serials are appended as they count up: those before this one are the earlier calls.
        return m_UnfinishedCalls.value(p_Place.Host).indexOf(p_Place.Serial);
    }

    int Api::UnsentLimitMs(int p_LimitMs, int p_CallsAhead)
    {
        qint64 const l_Queued = qint64(p_LimitMs) * (s_ConnectionsPerHost + p_CallsAhead) / s_ConnectionsPerHost;
        return int(qMin<qint64>(l_Queued, qMax(s_UnsentCapMs, p_LimitMs)));
    }

    void Api::StartCallTimer(QTimer* p_Timer, JsonRpcReply* p_Reply, std::shared_ptr<PendingCall const> const& p_Call,
                             CallPlace const& p_Place)
    {
        // The limit given to Init is the service's: it starts again each time the request leaves.
        int const l_Limit = m_Timeout;
        connect(p_Reply, &JsonRpcReply::Sent, p_Timer, [p_Timer, l_Limit] { p_Timer->start(l_Limit); });
        // The request leaves only once this thread is back in its event loop, which feeds its
        // body; a window under construction may hold the thread long before that. The wait to
        // be sent counts from then. The reply lives as long as its call is unfinished.
        QTimer::singleShot(0, p_Timer, [this, p_Timer, p_Reply, p_Call, p_Place, l_Limit] {
            if (!p_Call->IsFinished() && !p_Reply->IsSent())
                p_Timer->start(UnsentLimitMs(l_Limit, CallsAhead(p_Place)));
        });
    }

    void Api::OnReplyArrived(PendingCall& p_Call, JsonRpcReply const& p_Reply)
    {
        p_Call.Finish(p_Reply.Response());
    }

    void Api::OnCallTimedOut(PendingCall& p_Call, QString const& p_Method, bool p_Sent, int p_BoundMs)
    {
        QString const l_Bound = p_Sent ? QStringLiteral("no answer within %1 ms after it was sent").arg(p_BoundMs)
                                       : QStringLiteral("not sent within %1 ms").arg(p_BoundMs);
        qWarning().noquote() << QStringLiteral("Web API: \"%1\" failed: %2").arg(p_Method, l_Bound);
        p_Call.Finish(JsonRpcResponse::Of(JsonRpcResponse::Outcome::TimedOut));
    }

    void Api::Dispatch(JsonRpcResponse const& p_Response, CallHandlers const& p_Handlers)
    {
        if (!p_Response.Succeeded())
        {
            if (p_Handlers.OnFailure)
                p_Handlers.OnFailure();
            return;
        }

        QJsonObject const l_Result = p_Response.Result.toObject();
        int const l_ErrorId = l_Result.value(QStringLiteral("ErrorID")).toInt();
        if (l_ErrorId == 0)
        {
            if (p_Handlers.OnResult)
                p_Handlers.OnResult(l_Result);
        }
        else if (p_Handlers.OnError)
            p_Handlers.OnError(static_cast<unsigned int>(l_ErrorId),
                               l_Result.value(QStringLiteral("ErrorMsg")).toString());
    }
}
