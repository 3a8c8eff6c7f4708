#pragma once

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

#include <optional>

// Reading an HTTP answer's headers; the transfer core (HttpTransfer) applies them.
namespace Kestavorn::Launcher::HttpAnswer
{
    /// The answer's status code; 0 while no header has arrived (or none ever will).
    inline int StatusOf(QNetworkReply const* p_Reply)
    {
        return p_Reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }

    /// Only these answers carry the bytes that were asked for: an error page, a redirect or
    /// an empty answer is never taken for the file.
    inline bool IsContentStatus(int p_Status, bool p_Ranged)
    {
        return p_Status == 200 || (p_Ranged && p_Status == 206);
    }

    /// The code Qt gives an error status (400 or more) when the body has ended, as
    /// QNetworkReply::NetworkError; for any other status, the status itself.
    inline int QtErrorOfStatus(int p_Status)
    {
        switch (p_Status)
        {
        case 400:
        case 418:
            return QNetworkReply::ProtocolInvalidOperationError;
        case 401:
            return QNetworkReply::AuthenticationRequiredError;
        case 403:
            return QNetworkReply::ContentAccessDenied;
        case 404:
            return QNetworkReply::ContentNotFoundError;
        case 405:
            return QNetworkReply::ContentOperationNotPermittedError;
        case 407:
            return QNetworkReply::ProxyAuthenticationRequiredError;
        case 409:
            return QNetworkReply::ContentConflictError;
        case 410:
            return QNetworkReply::ContentGoneError;
        case 500:
            return QNetworkReply::InternalServerError;
        case 501:
            return QNetworkReply::OperationNotImplementedError;
        case 503:
            return QNetworkReply::ServiceUnavailableError;
        default:
            break;
        }
        if (p_Status > 500)
            return QNetworkReply::UnknownServerError;
        if (p_Status >= 400)
            return QNetworkReply::UnknownContentError;
        return p_Status;
    }

    /// Content-Length of the answer; none when the server sent none (chunked, or ended by the close).
    inline std::optional<quint64> AnnouncedLengthOf(QNetworkReply const* p_Reply)
    {
        QVariant const l_Length = p_Reply->header(QNetworkRequest::ContentLengthHeader);
        if (!l_Length.isValid())
            return std::nullopt;
        return l_Length.toULongLong();
    }

    /// The bytes a 206 answer carries, from its Content-Range "bytes FIRST-LAST/TOTAL" (TOTAL
    /// may be "*").
    struct ContentRange
    {
        quint64 First = 0;
        quint64 Last = 0;
        std::optional<quint64> Total;
    };

    /// The answer's Content-Range; none when it is missing or malformed. A 206 is not proof
    /// that the body starts where it was asked to: only this says where it starts.
    inline std::optional<ContentRange> ContentRangeOf(QNetworkReply const* p_Reply)
    {
        QByteArray const l_Header = p_Reply->rawHeader("Content-Range").trimmed();
        if (!l_Header.startsWith("bytes "))
            return std::nullopt;
        QList<QByteArray> const l_SpanAndTotal = l_Header.mid(6).split('/');
        QList<QByteArray> const l_Span = l_SpanAndTotal.value(0).split('-');
        if (l_SpanAndTotal.size() != 2 || l_Span.size() != 2)
            return std::nullopt;
        ContentRange l_Range;
        bool l_FirstOk = false;
        bool l_LastOk = false;
        l_Range.First = l_Span.at(0).toULongLong(&l_FirstOk);
        l_Range.Last = l_Span.at(1).toULongLong(&l_LastOk);
        if (!l_FirstOk || !l_LastOk || l_Range.Last < l_Range.First)
            return std::nullopt;
        if (l_SpanAndTotal.at(1) != "*")
        {
            bool l_TotalOk = false;
            l_Range.Total = l_SpanAndTotal.at(1).toULongLong(&l_TotalOk);
            if (!l_TotalOk || *l_Range.Total <= l_Range.Last)
                return std::nullopt;
        }
        return l_Range;
    }

    /// The URL as it may appear in the log: a user name or password in it is left out.
    inline QString LoggableUrl(QString const& p_Url)
    {
        return QUrl(p_Url).toDisplayString(QUrl::RemoveUserInfo);
    }
}
