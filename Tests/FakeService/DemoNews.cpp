/*
 * Serves the demo slides and news. Each slide and news item gets a small web page and a JSON
 * entry, and the lists are set as fixed RPC answers on the server. Numbers count from 1 in the
 * order of s_SlideTitles and s_News. They name both the pages and the pictures "demo-slide-N.jpg"
 * and "demo-news-N.jpg", which ServePictures serves from the pictures compiled in.
 */
#include "DemoNews.h"

#include "DemoSite.h"
#include "FakeHttpServer.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

namespace Kestavorn::TestKit
{
    namespace
    {
        struct DemoNewsItem
        {
            char const* Title;
            int HoursAgo;
        };

        // Its order gives each slide its number N, used in "/web/slides/N" and "demo-slide-N.jpg".
        // The picture generator draws numbers 1 to 3.
        constexpr char const* s_SlideTitles[] = {
            "Welcome to the Kestavorn demo",
            "Install an edition and watch it download",
            "Pause, resume, play",
        };

        // HoursAgo is taken from the time of the call, e.g. 26 hours sets the date 93600 seconds
        // earlier. The news item's number is its place in this list, from 1, and the picture
        // generator draws numbers 1 to 4.
        constexpr DemoNewsItem s_News[] = {
            { "A new realm opens its gates this weekend", 2 },
            { "Double experience until Sunday night", 26 },
            { "The winter festival comes to every capital", 72 },
            { "Realm maintenance on Tuesday morning", 240 },
        };

        /// A title as the web API gives texts: per language number, English (0) only.
        QJsonObject LocalizedText(QString const& p_Text)
        {
            return QJsonObject{ { QStringLiteral("0"), QJsonObject{ { QStringLiteral("Value"), p_Text } } } };
        }

        /// A page of the demo web site that says what was clicked.
        void ServePage(FakeHttpServer& p_Server, QString const& p_Path, QString const& p_Title)
        {
            p_Server.SetFile(p_Path, DemoPage(p_Title), "text/html; charset=utf-8");
        }

        QJsonArray DemoSlides(FakeHttpServer& p_Server, QString const& p_Web)
        {
            QJsonArray l_Slides;
            int l_Number = 0;
            for (char const* l_Title : s_SlideTitles)
            {
                // Incremented before use, so the pages run from "/web/slides/1" to
                // "/web/slides/3".
                QString const l_Page = QStringLiteral("/web/slides/%1").arg(++l_Number);
                ServePage(p_Server, l_Page, QString::fromLatin1(l_Title));
                // The picture is a bare file name, while the link is absolute: p_Web plus the page
                // path.
                l_Slides.append(QJsonObject{ { QStringLiteral("PictureURL"), QStringLiteral("demo-slide-%1.jpg").arg(l_Number) },
                                             { QStringLiteral("AssociatedUrl"), p_Web + l_Page } });
            }
            return l_Slides;
        }

        /// Category 1 news, whose links the launcher makes "<web site>/news/post/<ID>".
        QJsonArray DemoNewsItems(FakeHttpServer& p_Server)
        {
            QJsonArray l_News;
            qint64 const l_Now = QDateTime::currentSecsSinceEpoch();
            int l_Id = 0;
            for (DemoNewsItem const& l_Item : s_News)
            {
                ++l_Id;
                QString const l_Title = QString::fromLatin1(l_Item.Title);
                ServePage(p_Server, QStringLiteral("/web/news/post/%1").arg(l_Id), l_Title);
                l_News.append(QJsonObject{ { QStringLiteral("ID"), l_Id },
                                           { QStringLiteral("CategoryID"), 1 },
                                           { QStringLiteral("SubCategoryID"), 0 },
                                           { QStringLiteral("Title"), LocalizedText(l_Title) },
                                           { QStringLiteral("Picture"), QStringLiteral("demo-news-%1.jpg").arg(l_Id) },
                                           { QStringLiteral("Date"), static_cast<double>(l_Now - l_Item.HoursAgo * 3600) } });
            }
            return l_News;
        }

        /// Every picture compiled in under ":/pictures", at the launcher's picture folders.
        void ServePictures(FakeHttpServer& p_Server)
        {
            QString const l_Root = QStringLiteral(":/pictures/");
            for (QDirIterator l_It(l_Root, QDir::Files, QDirIterator::Subdirectories); l_It.hasNext();)
            {
                QFile l_Picture(l_It.next());
                if (l_Picture.open(QIODevice::ReadOnly))
                    p_Server.SetFile(QStringLiteral("/pictures/assets/img/") + l_Picture.fileName().mid(l_Root.size()),
                                     l_Picture.readAll());
            }
        }
    }

    void ServeDemoSlidesAndNews(FakeHttpServer& p_Server, quint16 p_Port)
    {
        ServePictures(p_Server);
        QString const l_Web = QStringLiteral("http://127.0.0.1:%1").arg(p_Port);
        p_Server.SetRpcResult(QStringLiteral("GetSlides"), QJsonObject{ { QStringLiteral("Slides"), DemoSlides(p_Server, l_Web) } });
        // One object answers both news methods, so they always return the same items.
        QJsonObject const l_News{ { QStringLiteral("News"), DemoNewsItems(p_Server) } };
        p_Server.SetRpcResult(QStringLiteral("GetLauncherLastNews"), l_News);
        p_Server.SetRpcResult(QStringLiteral("GetLastNews"), l_News);
    }
}
