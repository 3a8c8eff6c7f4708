#pragma once

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

// Reading an HTTP answer the same way in the in-memory requests and in the file downloader.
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

    /// Content-Length of the answer, 0 when the server sent none.
    inline quint64 ContentLengthOf(QNetworkReply const* p_Reply)
    {
        return p_Reply->header(QNetworkRequest::ContentLengthHeader).toULongLong();
    }

    /// Whether the answer announced more body than p_Received bytes. Qt may end an answer cut
    /// short by the server without an error once it has silently sent the request again, so a
    /// clean end alone does not prove the body whole.
    inline bool IsShorterThanAnnounced(QNetworkReply const* p_Reply, quint64 p_Received)
    {
        QVariant const l_Length = p_Reply->header(QNetworkRequest::ContentLengthHeader);
        return l_Length.isValid() && p_Received < l_Length.toULongLong();
    }

    /// The URL as it may appear in the log: a user name or password in it is left out.
    inline QString LoggableUrl(QString const& p_Url)
    {
        return QUrl(p_Url).toDisplayString(QUrl::RemoveUserInfo);
    }
}
