#pragma once

#include "CallSettings.h"
#include "LauncherLocale.h"

#include <QJsonObject>
#include <QMutex>
#include <QObject>
#include <QString>

#include <functional>
#include <map>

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

        /// Returns at once; the handler runs later on the GUI thread. GUI thread only.
        void CallAsync(QString const& p_Method, CallSettings p_Params, ApiResultHandler p_OnResult,
                       ApiErrorHandler p_OnError, ApiFailureHandler p_OnFailure);

        /// The text of the given launcher language from a per-language text object, falling
        /// back to English.
        static QString ExtractLocale(QJsonObject p_Texts, Locales::Type p_Language);
    };
}
