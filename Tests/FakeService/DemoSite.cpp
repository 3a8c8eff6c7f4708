/*
 * Serves the demo web site's HTML pages. Fixed pages go through SetFile, and two address families
 * go through SetPages, whose page function builds its answer from the requested path. Every page
 * is a DemoPage whose title names what was opened.
 */
#include "DemoSite.h"

#include "FakeHttpServer.h"

namespace Kestavorn::TestKit
{
    namespace
    {
        QByteArray const s_Html = "text/html; charset=utf-8";

        /// The account pages carry the player's token: the page names the section, never the token.
        QByteArray AccountPage(QString const& p_Path)
        {
            // "/web/launcher/authenticate/<token>/<page>[/<sub-page>]"
            QStringList const l_Segments = p_Path.split(QLatin1Char('/'), Qt::SkipEmptyParts).mid(4);
            // mid(4) drops "web", "launcher", "authenticate" and the token, so
            // "/web/launcher/authenticate/abc/shop/item" gives "shop/item". A path that is too
            // short gives an empty section and the fallback page.
            QString const l_Section = l_Segments.join(QLatin1Char('/'));
            // Checked before the "news" prefix, which "news/dev" also matches.
            if (l_Section == QLatin1String("news/dev"))
                return DemoPage(QStringLiteral("Patch notes"));
            if (l_Section.startsWith(QLatin1String("shop")))
                return DemoPage(QStringLiteral("Shop"));
            if (l_Section.startsWith(QLatin1String("news")))
                return DemoPage(QStringLiteral("News"));
            if (l_Section.startsWith(QLatin1String("vote")))
                return DemoPage(QStringLiteral("Vote for the service"));
            if (l_Section.startsWith(QLatin1String("account")))
                return DemoPage(QStringLiteral("Your account"));
            return DemoPage(QStringLiteral("Account pages"));
        }
    }

    QByteArray DemoPage(QString const& p_Title)
    {
        // Escaped once, then used for both the title and the heading.
        QString const l_Title = p_Title.toHtmlEscaped();
        return QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>"
                              "</head>\n<body><h1>%1</h1><p>A page of the Kestavorn demo service.</p>"
                              "</body></html>\n")
            .arg(l_Title)
            .toUtf8();
    }

    void ServeDemoSite(FakeHttpServer& p_Server)
    {
        p_Server.SetPages(QStringLiteral("/web/launcher/authenticate/"), AccountPage);
        // Every path below "/web/news/" gets the same "News" page.
        p_Server.SetPages(QStringLiteral("/web/news/"), [](QString const&) { return DemoPage(QStringLiteral("News")); });
        p_Server.SetFile(QStringLiteral("/web/rules"), DemoPage(QStringLiteral("Rules of the game")), s_Html);
        // The support boards' addresses differ by their query only, which the server leaves out.
        p_Server.SetFile(QStringLiteral("/forums/index.php"), DemoPage(QStringLiteral("Support forum")), s_Html);
        p_Server.SetFile(QStringLiteral("/forums/"), DemoPage(QStringLiteral("Forums")), s_Html);
        p_Server.SetFile(QStringLiteral("/download/download-623"), DemoPage(QStringLiteral("Download the whole game")), s_Html);
    }
}
