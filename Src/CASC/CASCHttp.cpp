#include "CASCHttp.h"

#include "HttpAnswer.h"
#include "TransferFile.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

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
        using Launcher::TransferRequest;

        std::atomic<int> s_SilenceMs{ DefaultSilenceMs };
        std::atomic<qint64> s_FloorBytesPerSecond{ Launcher::TransferLimits().LowSpeedBytesPerSecond };
        std::atomic<int> s_FloorWindowMs{ Launcher::TransferLimits().LowSpeedWindowMs };

        TransferRequest RequestFor(QString const& p_Url)
        {
            TransferRequest l_Request;
            l_Request.Url = QUrl(p_Url);
            l_Request.Limits = Limits();
            return l_Request;
        }

        Outcome OutcomeOf(TransferOutcome const& p_Transfer)
        {
            Outcome l_Outcome;
            l_Outcome.Ok = p_Transfer.Succeeded();
            l_Outcome.Code = CodeOf(p_Transfer);
            return l_Outcome;
        }

        /// Runs p_Request on p_Manager and hands its outcome, with the body, to p_OnEnd.
        void Run(QNetworkAccessManager* p_Manager, TransferRequest const& p_Request, QObject* p_Context, Handler p_OnEnd)
        {
            auto const l_Body = std::make_shared<Launcher::MemorySink>();
            HttpTransfer* const l_Transfer = NewTransfer(p_Manager, p_Request, l_Body.get(), p_Context);
            l_Transfer->Start([l_Transfer, l_Body, l_OnEnd = std::move(p_OnEnd)](TransferOutcome const& p_Transfer) {
                l_Transfer->deleteLater();
                if (p_Transfer.Error == TransferError::Aborted)
                    return;
                Outcome l_Outcome = OutcomeOf(p_Transfer);
                l_Outcome.Size = p_Transfer.ContentLength.value_or(0);
                if (l_Outcome.Ok)
                    l_Outcome.Body = std::move(l_Body->Data());
                else
                    qWarning().noquote() << QStringLiteral("CASCHttp ") + Launcher::TransferErrorText(p_Transfer.Error)
                                                + QStringLiteral(": ") + HttpAnswer::LoggableUrl(l_Transfer->Url().toString());
                l_OnEnd(std::move(l_Outcome));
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

    void SetLowSpeedFloor(qint64 p_BytesPerSecond, int p_WindowMs)
    {
        s_FloorBytesPerSecond.store(p_BytesPerSecond);
        s_FloorWindowMs.store(p_WindowMs);
    }

    Launcher::TransferLimits Limits()
    {
        Launcher::TransferLimits l_Limits;
        l_Limits.StallTimeoutMs = SilenceTimeoutMs();
        l_Limits.LowSpeedBytesPerSecond = s_FloorBytesPerSecond.load();
        l_Limits.LowSpeedWindowMs = s_FloorWindowMs.load();
        return l_Limits;
    }

    int CodeOf(TransferOutcome const& p_Outcome)
    {
        switch (p_Outcome.Error)
        {
        case TransferError::None:
            return 0;
        case TransferError::Aborted:
            return QNetworkReply::OperationCanceledError;
        case TransferError::HttpStatus:
        case TransferError::Network:
        case TransferError::LocalFile:
            if (p_Outcome.NetworkError != 0)
                return p_Outcome.NetworkError;
            return p_Outcome.HttpStatus != 0 ? p_Outcome.HttpStatus : int(QNetworkReply::UnknownNetworkError);
        case TransferError::Stalled:
        case TransferError::TimedOut:
        case TransferError::TooSlow:
            return QNetworkReply::TimeoutError;
        case TransferError::CutShort:
            return QNetworkReply::RemoteHostClosedError;
        case TransferError::Overlong:
        case TransferError::MisplacedRange:
        case TransferError::TooLarge:
            return QNetworkReply::UnknownContentError;
        }
        return QNetworkReply::UnknownNetworkError;
    }

    Handler Split(QString const& p_Url, std::function<void(QString, QByteArray)> p_OnDone, std::function<void(int)> p_OnError)
    {
        return [p_Url, l_OnDone = std::move(p_OnDone), l_OnError = std::move(p_OnError)](Outcome p_Outcome) {
            if (p_Outcome.Ok)
                l_OnDone(p_Url, p_Outcome.Body);
            else
                l_OnError(p_Outcome.Code);
        };
    }

    QString FailureMessage(int p_Code, QString const& p_Url)
    {
        if (p_Code == QNetworkReply::RemoteHostClosedError)
            return QStringLiteral("Error RemoteHostClosedError for file : ") + HttpAnswer::LoggableUrl(p_Url);
        if (p_Code == QNetworkReply::UnknownContentError)
            return QStringLiteral("Error UnknownContentError for file : ") + HttpAnswer::LoggableUrl(p_Url);
        return QStringLiteral("QtHttp error ") + QString::number(p_Code) + QStringLiteral(" when retrieving file ")
               + HttpAnswer::LoggableUrl(p_Url);
    }

    void RenewNetworkManager(QNetworkAccessManager*& p_Manager, QObject* p_Parent)
    {
        ReleaseNetworkManager(p_Manager);
        p_Manager = new QNetworkAccessManager(p_Parent);
    }

    void ReleaseNetworkManager(QNetworkAccessManager*& p_Manager, bool p_Later)
    {
        if (!p_Manager)
            return;
        // A transfer lets its reply go when it ends; the network access deletes its replies
        // first when it goes, so none may be left running on it.
        for (HttpTransfer* const l_Transfer : p_Manager->findChildren<HttpTransfer*>(QString(), Qt::FindDirectChildrenOnly))
            l_Transfer->Abort();
        if (p_Later)
            p_Manager->deleteLater();
        else
            delete p_Manager;
        p_Manager = nullptr;
    }

    HttpTransfer* NewTransfer(QNetworkAccessManager* p_Manager, TransferRequest const& p_Request, Launcher::TransferSink* p_Sink,
                              QObject* p_Context)
    {
        auto* const l_Transfer = new HttpTransfer(*p_Manager, p_Request, p_Sink, p_Manager);
        QObject::connect(p_Context, &QObject::destroyed, l_Transfer, [l_Transfer] {
            l_Transfer->Abort();
            l_Transfer->deleteLater();
        });
        return l_Transfer;
    }

    void GetContent(QNetworkAccessManager* p_Manager, QString const& p_Url, QObject* p_Context, Handler p_OnEnd)
    {
        TransferRequest l_Request = RequestFor(p_Url);
        l_Request.MaxBodyBytes = MaxContentBytes;
        Run(p_Manager, l_Request, p_Context, std::move(p_OnEnd));
    }

    void ProbeSize(QNetworkAccessManager* p_Manager, QString const& p_Url, QObject* p_Context, Handler p_OnEnd)
    {
        TransferRequest l_Request = RequestFor(p_Url);
        l_Request.HeadersOnly = true;
        Run(p_Manager, l_Request, p_Context, std::move(p_OnEnd));
    }
}
