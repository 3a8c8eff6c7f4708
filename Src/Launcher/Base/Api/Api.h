#pragma once

#include "CallSettings.h"
#include "Completion.h"
#include "JsonRpcClient.h"
#include "LauncherLocale.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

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
        /// in the launcher for a connection or for this thread is not failed for it. Before that
        /// the call is bounded by UnsentLimitMs, counted from the first turn of this thread's
        /// event loop after the call. A call ended by either bound logs which one. GUI thread only.
        void CallAsync(QString const& p_Method, CallSettings p_Params, ApiResultHandler p_OnResult,
                       ApiErrorHandler p_OnError, ApiFailureHandler p_OnFailure);

        /// The text of the given launcher language from a per-language text object, falling
        /// back to English.
        static QString ExtractLocale(QJsonObject p_Texts, Locales::Type p_Language);

    private:
        /// An asynchronous call from CallAsync on: its answer or its time-out, whichever comes
        /// first, ends it and runs its handler; the other then does nothing. GUI thread only.
        using PendingCall = Launcher::Completion<JsonRpcResponse>;

        /// Where an unfinished asynchronous call stands among those to its host.
        struct CallPlace
        {
            QString Host;       ///< scheme, host and port: what the network layer shares connections by
            quint64 Serial = 0; ///< counts up with every call
        };

        /// The connections the network layer opens to one host; further requests wait for one.
        static constexpr int s_ConnectionsPerHost = 6;
        /// The longest an unsent call waits, however many calls are ahead of it (unless the
        /// service's own limit is longer).
        static constexpr int s_UnsentCapMs = JsonRpcClient::BlockingLimitMs;

        Api() = default;

        JsonRpcClient CurrentClient() const;
        CallPlace EnterCallQueue(QUrl const& p_Endpoint);
        void LeaveCallQueue(CallPlace const& p_Place);
        /// The unfinished calls to the same host made before this one.
        int CallsAhead(CallPlace const& p_Place) const;
        /// How long a call may wait to be sent (a free connection to the host, a connection
        /// attempt, the body fed by the GUI thread): one service limit of its own, and a sixth of
        /// one for each call ahead of it, since each of those may keep one of the host's
        /// connections for a whole limit. A lone call against a service that drops its packets
        /// is thus told by the service's limit.
        static int UnsentLimitMs(int p_LimitMs, int p_CallsAhead);
        /// Runs p_Timer for the call: UnsentLimitMs from the first turn of the event loop, unless
        /// the request has left by then, and the service's limit from each time the request is sent.
        void StartCallTimer(QTimer* p_Timer, JsonRpcReply* p_Reply, std::shared_ptr<PendingCall const> const& p_Call,
                            CallPlace const& p_Place);
        static void OnReplyArrived(PendingCall& p_Call, JsonRpcReply const& p_Reply);
        /// Logs which bound ended the call (p_BoundMs, before or after its request was sent).
        static void OnCallTimedOut(PendingCall& p_Call, QString const& p_Method, bool p_Sent, int p_BoundMs);
        static void Dispatch(JsonRpcResponse const& p_Response, CallHandlers const& p_Handlers);

        static Api m_Instance;

        mutable QMutex m_Mutex; ///< guards m_Client (the blocking Call reads it from any thread)
        JsonRpcClient m_Client; ///< invalid until Init is given an endpoint we may talk to
        QNetworkAccessManager* m_Network = nullptr; ///< the GUI thread's, for asynchronous calls
        int m_Timeout = 0;      ///< GUI thread only
        /// Serials of the unfinished asynchronous calls, in the order made, by host. GUI thread only.
        QHash<QString, QList<quint64>> m_UnfinishedCalls;
        quint64 m_LastCallSerial = 0; ///< GUI thread only
    };
}
