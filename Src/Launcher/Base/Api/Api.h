#pragma once

#include "CallSettings.h"
#include "Completion.h"
#include "JsonRpcClient.h"
#include "LauncherLocale.h"

#include <QJsonObject>
#include <QMutex>
#include <QObject>
#include <QString>

#include <functional>

class QNetworkAccessManager;
class QTimer;

namespace Kestavorn
{
    /// The three optional handlers of one call; exactly one of them runs (none when the one
    /// that applies is empty).
    struct CallHandlers
    {
        ApiResultHandler OnResult;
        ApiErrorHandler OnError;
        ApiFailureHandler OnFailure;
    };

    /// Client of the service's JSON-RPC web API.
    class Api : public QObject
    {
        Q_OBJECT

    public:
        static Api* GetSingleton();

        bool Init(int p_TimeoutMs, QString const& p_Endpoint);

        /// Blocking call, safe from any thread: the handler runs on the calling thread before
        /// it returns.
        void Call(QString const& p_Method, CallSettings p_Params, ApiResultHandler p_OnResult,
                  ApiErrorHandler p_OnError, ApiFailureHandler p_OnFailure);

        /// Returns at once; exactly one handler (or none, when that one is empty) runs later on the
        /// GUI thread, by the answer or by the time-out given to Init. The time-out counts from
        /// the moment the request has been sent whole (JsonRpcReply::Sent), so a call that waits
        /// in the launcher for a connection or for this thread is not failed for it; a request
        /// never sent fails s_UnsentLimitMs after the call. GUI thread only.
        void CallAsync(QString const& p_Method, CallSettings p_Params, ApiResultHandler p_OnResult,
                       ApiErrorHandler p_OnError, ApiFailureHandler p_OnFailure);

        /// The text of the given launcher language from a per-language text object, falling
        /// back to English.
        static QString ExtractLocale(QJsonObject p_Texts, Locales::Type p_Language);

    private:
        /// An asynchronous call from CallAsync on: its answer or its time-out, whichever comes
        /// first, ends it and runs its handler; the other then does nothing. GUI thread only.
        using PendingCall = Launcher::Completion<JsonRpcResponse>;

        /// How long an asynchronous call may wait to be sent (a free connection to the host, a
        /// connection attempt, the body fed by the GUI thread). Generous: at start-up the views
        /// ask for some twenty calls at once, over six connections, and each of those may keep
        /// its connection for the whole time-out; only a request that never leaves should meet it.
        static constexpr int s_UnsentLimitMs = JsonRpcClient::BlockingLimitMs;

        Api() = default;

        JsonRpcClient CurrentClient() const;
        /// The single-shot timer that ends an asynchronous call: s_UnsentLimitMs from now, and
        /// m_Timeout from each time the request is sent.
        QTimer* StartCallTimer(JsonRpcReply* p_Reply);
        static void OnReplyArrived(PendingCall& p_Call, JsonRpcReply const& p_Reply);
        static void OnCallTimedOut(PendingCall& p_Call);
        static void Dispatch(JsonRpcResponse const& p_Response, CallHandlers const& p_Handlers);

        static Api m_Instance;

        mutable QMutex m_Mutex; ///< guards m_Client (the blocking Call reads it from any thread)
        JsonRpcClient m_Client; ///< invalid until Init is given an endpoint we may talk to
        QNetworkAccessManager* m_Network = nullptr; ///< the GUI thread's, for asynchronous calls
        int m_Timeout = 0;      ///< GUI thread only
    };
}
