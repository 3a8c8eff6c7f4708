#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace Kestavorn::Launcher::WebAddress
{
    /// Every web address the launcher opens or asks for is built here. Values that come from
    /// outside the fixed paths (the account token, a page or edition name, a query value) are
    /// put in percent-encoded, each as one path segment or one query value, so that a "/", "?",
    /// "#" or "%" in them can never change which page is opened. Any thread.

    /// p_Base (a full address; a trailing "/" is dropped) followed by "/" and each segment,
    /// percent-encoded; then, when p_Query has pairs, "?" and the pairs, name and value each
    /// percent-encoded. An empty segment stays empty ("a//b").
    QUrl Join(QString const& p_Base, QStringList const& p_Segments,
              QList<QPair<QString, QString>> const& p_Query = QList<QPair<QString, QString>>());

    /// An account page of the web site: "/launcher/authenticate/", the token, "/", the page
    /// and, when p_SubPage is not empty, "/" and the sub-page.
    QUrl AccountPage(QString const& p_Token, QString const& p_Page, QString const& p_SubPage = QString());

    /// The technical-support board of the forum for a launcher language (Locales::Type); an
    /// empty address for a language that has none.
    QUrl SupportPage(int p_Locale);

    /// The forum's home page.
    QUrl ForumHome();
}
