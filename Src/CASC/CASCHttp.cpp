/*
 * Runs the engine's HTTP GETs through the launcher's transfer core and turns each transfer outcome
 * into a small Outcome record. The tunable limits live in three atomics: the setters write them
 * and Limits() reads them, so each Send stamps the current silence time-out and low-speed floor
 * onto its request. Send owns the lifetime of the heap transfer, whose completion lambda schedules
 * its deletion and then hands the outcome on. GetContent collects a body in memory and ProbeSize
 * asks for headers only. Split and the two message builders adapt outcomes for callers that want
 * separate success and error paths.
 */
#include "CASCHttp.h"

#include "HttpAnswer.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <atomic>
#include <memory>

namespace Kestavorn::CASC::CASCHttp
{
    namespace
    {
        namespace HttpAnswer = Launcher::HttpAnswer;
        using Launcher::HttpTransfer;
        using Launcher::TransferError;
        using Launcher::TransferOutcome;

        // These are atomic so that tests on another thread can change the limits. A change counts
        // from the next Send: a running transfer keeps the copy it was started with.
        std::atomic<int> s_SilenceMs{ DefaultSilenceMs };
        std::atomic<qint64> s_LowSpeedBytesPerSecond{ Launcher::TransferLimits::DefaultLowSpeedBytesPerSecond };
        std::atomic<int> s_LowSpeedWindowMs{ Launcher::TransferLimits::DefaultLowSpeedWindowMs };

        /// Sends the GET through the transfer core. The transfer belongs to p_Context: once the
        /// context is gone, no outcome runs.
        void Send(QNetworkAccessManager* p_Manager, Launcher::TransferRequest p_Request, Launcher::TransferSink* p_Sink,
                  QObject* p_Context, std::function<void(TransferOutcome const&)> p_OnEnd)
        {
            // The URL is copied before the request is moved into the transfer, because the
            // completion lambda still needs it for the stall warning.
            QString const l_Url = p_Request.Url.toString();
            // Any limits the caller set on the request are replaced here by the engine-wide ones.
            p_Request.Limits = Limits();
            auto* const l_Transfer = new HttpTransfer(*p_Manager, std::move(p_Request), p_Sink, p_Context);
            l_Transfer->Start([l_Transfer, l_Url, l_OnEnd = std::move(p_OnEnd)](TransferOutcome const& p_Outcome) {
                if (p_Outcome.Error == TransferError::Stalled)
                    qWarning().noquote() << QStringLiteral("CASCHttp::Send no data for ") + QString::number(SilenceTimeoutMs())
                                                + QStringLiteral(" ms from ") + HttpAnswer::LoggableUrl(l_Url);
                // This uses deleteLater rather than delete because the call runs inside the
                // transfer's own completion. The captured pointer stays usable until control
                // returns to the event loop.
                l_Transfer->deleteLater();
                l_OnEnd(p_Outcome);
            });
        }
    }

    int SilenceTimeoutMs()
    {
        return s_SilenceMs.load();
    }

    void SetSilenceTimeoutMs(int p_Milliseconds)
    {
        s_SilenceMs.store(p_Milliseconds);
    }

    void SetLowSpeedLimit(qint64 p_BytesPerSecond, int p_WindowMs)
    {
        s_LowSpeedBytesPerSecond.store(p_BytesPerSecond);
        s_LowSpeedWindowMs.store(p_WindowMs);
    }

    Launcher::TransferLimits Limits()
    {
        Launcher::TransferLimits l_Limits;
        l_Limits.StallTimeoutMs = SilenceTimeoutMs();
        l_Limits.LowSpeedBytesPerSecond = s_LowSpeedBytesPerSecond.load();
        l_Limits.LowSpeedWindowMs = s_LowSpeedWindowMs.load();
        return l_Limits;
    }

    // The URL is captured by value, so the success callback still gets it after the caller's
    // string is gone.
    Handler Split(QString const& p_Url, std::function<void(QString, QByteArray)> p_OnDone, std::function<void(int)> p_OnError)
    {
        return [p_Url, l_OnDone = std::move(p_OnDone), l_OnError = std::move(p_OnError)](Outcome p_Outcome) {
            if (p_Outcome.Ok)
                l_OnDone(p_Url, p_Outcome.Body);
            else
                l_OnError(p_Outcome.Code);
        };
    }

    QString RetrievalFailureMessage(int p_Code, QString const& p_Url)
    {
        return QStringLiteral("QtHttp error ") + QString::number(p_Code) + QStringLiteral(" when retrieving file ")
               + HttpAnswer::LoggableUrl(p_Url);
    }

    // Only codes 2 and 299 get a named text. For example, code 5 gives "QtHttp error 5 when
    // retrieving file " followed by the loggable URL.
    QString FailureMessage(int p_Code, QString const& p_Url)
    {
        if (p_Code == QNetworkReply::RemoteHostClosedError)
            return QStringLiteral("Error RemoteHostClosedError for file : ") + HttpAnswer::LoggableUrl(p_Url);
        if (p_Code == QNetworkReply::UnknownContentError)
            return QStringLiteral("Error UnknownContentError for file : ") + HttpAnswer::LoggableUrl(p_Url);
        return RetrievalFailureMessage(p_Code, p_Url);
    }

    void RenewNetworkManager(QNetworkAccessManager*& p_Manager, QObject* p_Parent)
    {
        delete p_Manager;
        p_Manager = new QNetworkAccessManager(p_Parent);
    }

    void GetContent(QNetworkAccessManager* p_Manager, QString const& p_Url, QObject* p_Context, Handler p_OnEnd)
    {
        // The sink is shared and captured by the completion lambda, so it outlives the transfer.
        // The transfer receives only a raw pointer to it.
        auto const l_Body = std::make_shared<Launcher::MemorySink>();
        Launcher::TransferRequest l_Request;
        l_Request.Url = QUrl(p_Url);
        l_Request.MaxBodyBytes = MaxContentBytes;
        Send(p_Manager, l_Request, l_Body.get(), p_Context,
             [l_Body, l_OnEnd = std::move(p_OnEnd)](TransferOutcome const& p_Outcome) {
                 Outcome l_Outcome;
                 l_Outcome.Code = Launcher::QtErrorOf(p_Outcome);
                 // Success means a Qt error code of 0. Only then is the body moved out of the
                 // sink, so a failed Outcome has an empty Body.
                 l_Outcome.Ok = l_Outcome.Code == 0;
                 if (l_Outcome.Ok)
                     l_Outcome.Body = std::move(l_Body->Data());
                 l_OnEnd(std::move(l_Outcome));
             });
    }

    void ProbeSize(QNetworkAccessManager* p_Manager, QString const& p_Url, QObject* p_Context, Handler p_OnEnd)
    {
        Launcher::TransferRequest l_Request;
        l_Request.Url = QUrl(p_Url);
        l_Request.HeadersOnly = true;
        Send(p_Manager, l_Request, nullptr, p_Context, [l_OnEnd = std::move(p_OnEnd)](TransferOutcome const& p_Outcome) {
            Outcome l_Outcome;
            l_Outcome.Code = Launcher::QtErrorOf(p_Outcome);
            l_Outcome.Ok = l_Outcome.Code == 0;
            // A missing Content-Length gives Size 0, the same value as an announced empty file.
            l_Outcome.Size = p_Outcome.ContentLength.value_or(0);
            l_OnEnd(std::move(l_Outcome));
        });
    }
}
