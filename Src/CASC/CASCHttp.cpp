#include "CASCHttp.h"

#include "Completion.h"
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
        /// One request: its end, the body so far, and why it was cut, when it was.
        struct Exchange
        {
            explicit Exchange(Handler p_OnEnd) : End(std::move(p_OnEnd)) {}
            Launcher::Completion<Outcome> End;
            QByteArray Body;
            int CutFor = 0;
        };

        std::atomic<int> s_SilenceMs{ DefaultSilenceMs };

        Outcome Failed(int p_Code)
        {
            Outcome l_Outcome;
            l_Outcome.Code = p_Code;
            return l_Outcome;
        }

        /// Sends the GET, watched for silence; a silent reply ends as a time-out. Outcomes are
        /// decided only in slots bound to the caller's context, so none runs once it is gone.
        QNetworkReply* Send(QNetworkAccessManager* p_Manager, QString const& p_Url, std::shared_ptr<Exchange> const& p_Exchange)
        {
            QNetworkReply* const l_Reply = p_Manager->get(QNetworkRequest(QUrl(p_Url)));
            HttpAnswer::WatchForSilence(l_Reply, SilenceTimeoutMs(), [l_Reply, p_Exchange, p_Url] {
                qWarning().noquote() << QStringLiteral("CASCHttp::Send no data for ") + QString::number(SilenceTimeoutMs())
                                            + QStringLiteral(" ms from ") + HttpAnswer::LoggableUrl(p_Url);
                p_Exchange->CutFor = QNetworkReply::TimeoutError;
                l_Reply->abort();
            });
            QObject::connect(l_Reply, &QNetworkReply::finished, l_Reply, &QObject::deleteLater);
            return l_Reply;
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

    int FailureCodeOf(QNetworkReply const* p_Reply)
    {
        if (p_Reply->error() != QNetworkReply::NoError)
            return p_Reply->error();
        int const l_Status = HttpAnswer::StatusOf(p_Reply);
        return HttpAnswer::IsContentStatus(l_Status, false) ? 0 : l_Status;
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
        delete p_Manager;
        p_Manager = new QNetworkAccessManager(p_Parent);
    }

    void GetContent(QNetworkAccessManager* p_Manager, QString const& p_Url, QObject* p_Context, Handler p_OnEnd)
    {
        auto const l_Exchange = std::make_shared<Exchange>(std::move(p_OnEnd));
        QNetworkReply* const l_Reply = Send(p_Manager, p_Url, l_Exchange);
        QObject::connect(l_Reply, &QNetworkReply::readyRead, p_Context, [l_Reply, l_Exchange] {
            l_Exchange->Body.append(l_Reply->readAll());
            if (l_Exchange->Body.size() <= MaxContentBytes)
                return;
            l_Exchange->CutFor = QNetworkReply::UnknownContentError;
            l_Reply->abort();
        });
        QObject::connect(l_Reply, &QNetworkReply::finished, p_Context, [l_Reply, l_Exchange] {
            if (l_Exchange->CutFor == 0 && l_Reply->isOpen())
                l_Exchange->Body.append(l_Reply->readAll());
            int l_Code = l_Exchange->CutFor != 0 ? l_Exchange->CutFor : FailureCodeOf(l_Reply);
            if (l_Code == 0 && HttpAnswer::IsShorterThanAnnounced(l_Reply, static_cast<quint64>(l_Exchange->Body.size())))
                l_Code = QNetworkReply::RemoteHostClosedError;
            if (l_Code == 0 && l_Exchange->Body.size() > MaxContentBytes)
                l_Code = QNetworkReply::UnknownContentError;
            Outcome l_Outcome = Failed(l_Code);
            l_Outcome.Ok = l_Code == 0;
            if (l_Outcome.Ok)
                l_Outcome.Body = std::move(l_Exchange->Body);
            l_Exchange->End.Finish(std::move(l_Outcome));
        });
    }

    void ProbeSize(QNetworkAccessManager* p_Manager, QString const& p_Url, QObject* p_Context, Handler p_OnEnd)
    {
        auto const l_Exchange = std::make_shared<Exchange>(std::move(p_OnEnd));
        QNetworkReply* const l_Reply = Send(p_Manager, p_Url, l_Exchange);
        QObject::connect(l_Reply, &QNetworkReply::metaDataChanged, p_Context, [l_Reply, l_Exchange] {
            int const l_Status = HttpAnswer::StatusOf(l_Reply);
            if (l_Status == 0 || l_Exchange->End.IsFinished())
                return;
            Outcome l_Outcome = Failed(HttpAnswer::IsContentStatus(l_Status, false) ? 0 : l_Status);
            l_Outcome.Ok = l_Outcome.Code == 0;
            l_Outcome.Size = HttpAnswer::ContentLengthOf(l_Reply);
            l_Exchange->End.Finish(std::move(l_Outcome));
            l_Reply->abort(); // the body is not wanted
        });
        QObject::connect(l_Reply, &QNetworkReply::finished, p_Context, [l_Reply, l_Exchange] {
            int const l_Code = l_Exchange->CutFor != 0 ? l_Exchange->CutFor : FailureCodeOf(l_Reply);
            l_Exchange->End.Finish(Failed(l_Code != 0 ? l_Code : QNetworkReply::UnknownContentError));
        });
    }
}
