/*
 * Sends JSON-RPC calls to the service through one process-wide instance, either blocking on the
 * caller's thread or asynchronously through the shared network manager with a single-shot timer
 * per call. Init swaps the client under m_Mutex, and each call works on its own copy of it. Every
 * asynchronous call waits in m_PendingCalls, keyed by its reply, until its reply finishes or its
 * timer fires; whichever path first takes the entry through TakePendingCall dispatches, and the
 * other finds nothing. Dispatch turns a response into at most one handler: failure, error or
 * result.
 */
#include "Api.h"

#include "Platform.h"

#include <QJsonValue>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QTimer>
#include <QUrl>

namespace Kestavorn
{
    Api Api::m_Instance;

    Api* Api::GetSingleton()
    {
        return &m_Instance;
    }

    // An endpoint that is invalid or not allowed leaves an empty client, so later calls end in
    // OnFailure instead of going to the previous endpoint.
    bool Api::Init(int p_TimeoutMs, QString const& p_Endpoint)
    {
        JsonRpcClient const l_Client{ QUrl(p_Endpoint) };
        // Plain HTTP would carry passwords and the token in clear: only the loopback test
        // service may use it.
        bool const l_Valid = l_Client.IsValid() && Platform::IsAllowedServiceUrl(p_Endpoint);
        // Created once and parented to this object; a second Init reuses it.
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
        // A default response has Kind TransportFailure, so a call without a usable client reaches
        // OnFailure through Dispatch like a failed send.
        JsonRpcResponse const l_Response =
            l_Client.IsValid() ? l_Client.InvokeBlocking(p_Method, p_Params.ValidParams()) : JsonRpcResponse();
        Dispatch(l_Response, CallHandlers{ std::move(p_OnResult), std::move(p_OnError), std::move(p_OnFailure) });
    }

    void Api::CallAsync(QString const& p_Method, CallSettings p_Params, ApiResultHandler p_OnResult,
                        ApiErrorHandler p_OnError, ApiFailureHandler p_OnFailure)
    {
        JsonRpcClient const l_Client = CurrentClient();
        if (!l_Client.IsValid())
        {
            // Still asynchronous, as callers expect of a call that could not be sent.
            if (p_OnFailure)
                QTimer::singleShot(0, this, std::move(p_OnFailure));
            return;
        }

        JsonRpcReply* l_Reply = l_Client.Invoke(*m_Network, p_Method, p_Params.ValidParams());
        // Parented to this object; it bounds the wait, and OnReplyArrived or OnCallTimedOut
        // deletes it.
        QTimer* l_Timer = new QTimer(this);
        l_Timer->setSingleShot(true);
        {
            QMutexLocker l_Lock(&m_Mutex);
            // The entry is stored before either signal is connected, so both paths can find it.
            m_PendingCalls[l_Reply] = PendingCall{ CallHandlers{ std::move(p_OnResult), std::move(p_OnError),
                                                                 std::move(p_OnFailure) },
                                                   l_Timer };
        }
        connect(l_Reply, &JsonRpcReply::Finished, this, [this, l_Reply] { OnReplyArrived(l_Reply); });
        connect(l_Timer, &QTimer::timeout, this, [this, l_Reply, l_Timer] { OnCallTimedOut(l_Reply, l_Timer); });
        // With m_Timeout 5000, a reply that finishes after 5 s finds its entry already taken and
        // is dropped.
        l_Timer->start(m_Timeout);
    }

    QString Api::ExtractLocale(QJsonObject p_Texts, Locales::Type p_Language)
    {
        // The key is the language's integer value as text: a language of value 3 reads
        // p_Texts["3"]["Value"].
        QString const l_Key = QString::number(static_cast<int>(p_Language));
        QJsonValue const l_Value = p_Texts.value(l_Key).toObject().value(QStringLiteral("Value"));
        // Only an empty text falls back; an entry without any "Value" reads as empty.
        if (p_Texts.contains(l_Key) && l_Value != QJsonValue(QString()))
            return l_Value.toString();
        // Falls back at most once: the nested call has English and returns an empty string when
        // that is missing too.
        if (p_Language != Locales::English)
            return ExtractLocale(p_Texts, Locales::English);
        return QString();
    }

    JsonRpcClient Api::CurrentClient() const
    {
        QMutexLocker l_Lock(&m_Mutex);
        return m_Client;
    }

    std::optional<Api::PendingCall> Api::TakePendingCall(JsonRpcReply* p_Reply)
    {
        // Removing under the lock makes the reply path and the timeout path race for one entry:
        // only the first gets the handlers.
        QMutexLocker l_Lock(&m_Mutex);
        auto const l_Entry = m_PendingCalls.find(p_Reply);
        if (l_Entry == m_PendingCalls.end())
            return std::nullopt;
        PendingCall l_Call = std::move(l_Entry->second);
        m_PendingCalls.erase(l_Entry);
        return l_Call;
    }

    void Api::OnReplyArrived(JsonRpcReply* p_Reply)
    {
        // Read before deleteLater; the reply stays alive until control returns to the event loop,
        // and only its address is used as the key.
        JsonRpcResponse const l_Response = p_Reply->Response();
        p_Reply->deleteLater();
        std::optional<PendingCall> const l_Call = TakePendingCall(p_Reply);
        if (!l_Call)
            return; // timed out already
        // Stopped so that the pending timeout does not fire for a call that has already been
        // dispatched.
        l_Call->Timer->stop();
        l_Call->Timer->deleteLater();
        Dispatch(l_Response, l_Call->Handlers);
    }

    void Api::OnCallTimedOut(JsonRpcReply* p_Reply, QTimer* p_Timer)
    {
        p_Timer->deleteLater();
        std::optional<PendingCall> const l_Call = TakePendingCall(p_Reply);
        if (!l_Call)
            return;
        p_Reply->Expire(); // a late answer must not reach the handlers a second time
        p_Reply->deleteLater();
        // After Expire the response reads as timed out, which is not Succeeded, so OnFailure runs.
        Dispatch(p_Reply->Response(), l_Call->Handlers);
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
        // A missing ErrorID reads as 0, so a result without one counts as success; for example
        // {"ErrorID":12,"ErrorMsg":"x"} becomes OnError(12, "x").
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
