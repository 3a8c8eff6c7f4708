/*
 * Tests the launcher's news page, its rows and its static helpers against a local fake HTTP
 * service, plus a check of the shop page. The helpers in the anonymous namespace build JSON
 * answers in the service's shape and read back rows, labels and the list layout. initTestCase
 * starts the server once, points the web and picture addresses at it, stops the task pump's timer
 * and builds one home and one main window for all tests. Each test then resets the API client and
 * default answers in init, ticks the pump by hand to watch rows arrive one at a time, and leaves
 * cleanup to wait until no call or download is left.
 */
#include "Api.h"
#include "FakeHttpServer.h"
#include "Global.h"
#include "Helper/RemotePixmap.h"
#include "LauncherHome.h"
#include "LeftoverWindows.h"
#include "MainWindow.h"
#include "Pages/APNGWidget.h"
#include "Pages/FrameApplicationWidget.h"
#include "Pages/FrameNewsWidget.h"
#include "Pages/FrameShopWidget.h"
#include "Pages/NewsListWidget.h"
#include "RpcRequests.h"
#include "TaskPump.h"
#include "TestPictures.h"
#include "Windows/BrokenNetwork.h"
#include "Windows/MessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSignalSpy>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <ctime>
#include <memory>

using namespace Kestavorn::Launcher;
using Kestavorn::Api;
using Kestavorn::HostTests::LauncherHome;
using Kestavorn::TestKit::Fault;
using Kestavorn::TestKit::FakeHttpServer;
using Kestavorn::TestKit::PngOf;

namespace
{
    // Keys the text under "1", the locale initTestCase sets in Global::Locale, so the page finds
    // this value as the text to show.
    QJsonObject Texts(QString const& p_French)
    {
        return QJsonObject{ { QStringLiteral("1"), QJsonObject{ { QStringLiteral("Value"), p_French } } } };
    }

    // The defaults give a news item with no picture, category 0 and date 0; the date is written as
    // a JSON number.
    QJsonObject NewsItem(QString const& p_Title, QString const& p_Picture = QString(), int p_Category = 0, qint64 p_Date = 0)
    {
        return QJsonObject{ { QStringLiteral("Title"), Texts(p_Title) },
                            { QStringLiteral("Picture"), p_Picture },
                            { QStringLiteral("CategoryID"), p_Category },
                            { QStringLiteral("Date"), static_cast<double>(p_Date) } };
    }

    QJsonObject NewsAnswer(QJsonArray const& p_Items)
    {
        return QJsonObject{ { QStringLiteral("News"), p_Items } };
    }

    // A service-level error with an HTML message; ServiceErrorsAndNetworkFailures expects the page
    // to show its own notice text rather than this message.
    QJsonObject ErrorAnswer()
    {
        return QJsonObject{ { QStringLiteral("ErrorID"), 3 }, { QStringLiteral("ErrorMsg"), QStringLiteral("<b>no</b>") } };
    }

    // Runs one tick of the main-thread task pump. Because initTestCase stops the pump's timer,
    // queued tasks run only when a test ticks.
    void Tick()
    {
        MoveToMainThreadClass::GetInstance()->RunTick();
    }

    /// Runs every task queued so far.
    void Drain()
    {
        // Queues a marker task and ticks until it has run, so every task queued before the marker
        // has run too. Tasks those tasks queue after the marker may still be waiting.
        bool l_Reached = false;
        MoveToMainThreadClass::GetInstance()->Enqueue([&l_Reached] { l_Reached = true; });
        while (!l_Reached)
            Tick();
    }

    /// No web API call and no picture download of the test is still on its way. The API
    /// client keeps one time-out timer per call under way.
    bool NothingOnTheWay()
    {
        // Both checks are needed: picture downloads go through RemotePixmap, not through the API
        // client, so its timers alone do not cover them.
        return Api::GetSingleton()->findChildren<QTimer*>().isEmpty() && Kestavorn::Launcher::Helper::RemotePixmap::GetSingleton()->PendingCount() == 0;
    }

    // Rows without a NewsTitle label show as "<not a row>", so a stray widget in the list makes a
    // title comparison fail instead of being skipped.
    QStringList Titles(FrameNewsWidget const& p_Page)
    {
        QStringList l_Titles;
        for (QWidget* l_Row : p_Page.GetRows())
        {
            QLabel const* l_Title = l_Row->findChild<QLabel*>(QStringLiteral("NewsTitle"));
            l_Titles << (l_Title ? l_Title->text() : QStringLiteral("<not a row>"));
        }
        return l_Titles;
    }

    QLabel* Label(QWidget* p_Row, char const* p_Name)
    {
        return p_Row->findChild<QLabel*>(QString::fromLatin1(p_Name));
    }

    /// The list layout holds its fixed first spacer, the rows, then the page's spacer once.
    bool SpacerOnceAndLast(FrameNewsWidget const& p_Page)
    {
        // Counts how often the page's spacer appears in the scroll layout; it must appear exactly
        // once.
        QVBoxLayout* l_List = p_Page.findChild<QVBoxLayout*>(QStringLiteral("ScrollAreaContentLayout"));
        int l_Found = 0;
        for (int l_Index = 0; l_Index < l_List->count(); ++l_Index)
            l_Found += l_List->itemAt(l_Index) == p_Page.GetSpacer() ? 1 : 0;
        // The count check means the fixed first spacer, every row and the page spacer, and nothing
        // else. Example: 2 rows give 4 items. While rows are still arriving the spacer is not yet
        // last, so this is false.
        return l_Found == 1 && l_List->itemAt(l_List->count() - 1) == p_Page.GetSpacer()
               && l_List->count() == static_cast<int>(p_Page.GetRows().size()) + 2;
    }

    // Counts the application's top-level widgets of the given window type; used to count open
    // network notices.
    template <typename Window>
    int LiveTopLevels()
    {
        int l_Count = 0;
        for (QWidget* l_Widget : QApplication::topLevelWidgets())
            l_Count += qobject_cast<Window*>(l_Widget) ? 1 : 0;
        return l_Count;
    }

    // Every category gets the same placeholder picture, centred position and colour #123456, which
    // WindowPassesCategoriesToItsNewsPage then finds in the window's stylesheet.
    FrameNewsCategory Category(QString const& p_Name, QString const& p_Ids, QString const& p_Image)
    {
        FrameNewsCategory l_Category;
        l_Category.Name = p_Name;
        l_Category.NewsCategoryIds = p_Ids;
        l_Category.NewsPlaceholderPicture = QStringLiteral("https://launcher.kestavorn.test/ph.png");
        l_Category.BackgroundImage = p_Image;
        l_Category.BackgroundPosition = QStringLiteral("center");
        l_Category.BackgroundColor = QStringLiteral("#123456");
        return l_Category;
    }
}

/// The news page and its rows against a fake service on 127.0.0.1: the web API at /api, the
/// picture host at /pictures, the web site at /web. The tests drive the GUI task pump tick by
/// tick.
class NewsPageTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Dates in AgeText are shown as day and month, and near midnight the day depends on the
        // zone; fixing TZ and calling tzset makes the C library use UTC.
        qputenv("TZ", "UTC");
        tzset();
        QVERIFY(m_Server.Start());
        // Set before any page is built, so the page's web and picture addresses lead to the fake
        // server.
        qputenv("KESTAVORN_WEB_URL", m_Server.Url(QStringLiteral("/web")).toString().toUtf8());
        qputenv("KESTAVORN_PICTURE_URL", m_Server.Url(QStringLiteral("/pictures")).toString().toUtf8());
        Global::Token = QStringLiteral("token-1");
        Global::Locale = 1;
        // With the timer stopped, queued GUI tasks run only through Tick and Drain, which lets the
        // tests count rows added per tick.
        MoveToMainThreadClass::GetInstance()->StopTimer();
        // Needed so QSignalSpy can record QNetworkAccessManager::finished, whose argument is a
        // QNetworkReply pointer.
        qRegisterMetaType<QNetworkReply*>();
        m_Home = std::make_unique<LauncherHome>();
        Global::Config->setValue(QStringLiteral("NoUpdate"), true);
        m_Window = std::make_unique<MainWindow>();
        // The page must reach its own window, never the process's.
        MainWindow::Instance = nullptr;
    }

    void cleanupTestCase()
    {
        m_Window.reset();
        m_Home.reset();
    }

    void init()
    {
        // Re-initialised before every test with a 30000 ms time-out and the fake /api address.
        QVERIFY(Api::GetSingleton()->Init(30000, m_Server.Url(QStringLiteral("/api")).toString()));
        m_Server.ClearFaults();
        m_Server.ClearRequests();
        // Default answers: no news, and every category named "Annonces";
        // RowsLeavingTheListAreFreedBeforeTheirLateAnswers relies on that name.
        m_Server.SetRpcResult(QStringLiteral("GetLastNews"), NewsAnswer({}));
        m_Server.SetRpcResult(QStringLiteral("GetNewsCategory"), QJsonObject{ { QStringLiteral("CategoryNames"), Texts(QStringLiteral("Annonces")) } });
    }

    void cleanup()
    {
        // Late answers of this test must not reach the next one.
        QTRY_VERIFY_WITH_TIMEOUT((Tick(), NothingOnTheWay()), 30000);
        // Once no call is left, the answers may still have queued tasks; Drain runs them before
        // leftover windows such as network notices are deleted.
        Drain();
        Kestavorn::PageTests::DeleteLeftoverWindows();
    }

    // Builds the page with the shared window and checks the first request, the loading animation
    // and the all-games background.
    void AllGamesAtConstructionOnItsOwnWindow()
    {
        FrameNewsWidget l_Page(m_Window.get(), nullptr);
        // Right after construction the list holds one entry while the loading animation shows; the
        // empty answer later leaves no rows.
        QCOMPARE(l_Page.GetRows().size(), std::size_t(1));
        QVERIFY(l_Page.GetLoadingAnimation());
        QCOMPARE(l_Page.GetLoadingAnimation()->FrameCount(), 25);
        QVERIFY(m_Window->centralWidget()->styleSheet().endsWith(
            QStringLiteral("#centralWidget {    background-image: url(:/new/assets/Assets/newsview/background.jpg);"
                           "    background-position: top right;    background-color: #0A121D;    background-repeat: no-repeat;}")));
        // The first request is GetLastNews with the token set in initTestCase and fixed paging
        // values.
        QVERIFY(m_Server.WaitForRequests(1));
        QCOMPARE(Params(QStringLiteral("GetLastNews")),
                 (QList<QJsonArray>{ QJsonArray{ QStringLiteral("token-1"), 25, -1, 1, 0, 0 } }));

        // An empty answer leaves the spacer alone.
        QTRY_VERIFY(!l_Page.GetLoadingAnimation());
        Drain();
        QVERIFY(l_Page.GetRows().empty());
        QVERIFY(SpacerOnceAndLast(l_Page));
    }

    void WindowPassesCategoriesToItsNewsPage()
    {
        // "4,10,15" shows a category may cover several ids as one comma-separated string; it is
        // sent as given.
        FrameNewsCategory const l_Legion = Category(QStringLiteral("Legion"), QStringLiteral("4,10,15"), QStringLiteral(":/new/assets/Assets/newsview/background.jpg"));
        FrameNewsCategory const l_Cata = Category(QStringLiteral("Cataclysm"), QStringLiteral("7"), QStringLiteral(":/new/assets/Assets/Placeholder.png"));
        QSignalSpy l_Replies(Api::GetSingleton()->findChild<QNetworkAccessManager*>(), &QNetworkAccessManager::finished);
        emit m_Window->GetFrameApplication()->NewsCategoryAdded(l_Legion); // no page yet: nothing
        FrameNewsWidget l_Page(m_Window.get(), m_Window.get());
        // Until the window knows its news page, NewsCategoryAdded has nowhere to go, as the emit
        // before the page shows.
        m_Window->SetFrameNews(&l_Page);
        emit m_Window->GetFrameApplication()->NewsCategoryAdded(l_Legion);
        emit m_Window->GetFrameApplication()->NewsCategoryAdded(l_Cata);
        Drain();
        QComboBox* l_Filter = l_Page.findChild<QComboBox*>(QStringLiteral("NewsFilterComboBox"));
        // Three entries: the all-games entry first, then one per category added after the page was
        // set.
        QCOMPARE(l_Filter->count(), 3);
        QCOMPARE(l_Filter->itemText(0), QStringLiteral("Tous les jeux Kestavorn"));
        QCOMPARE(l_Filter->itemText(2), QStringLiteral("Cataclysm"));
        QCOMPARE(l_Filter->currentIndex(), 0);
        QVERIFY(m_Server.WaitForRequests(1));
        // The single request is the page's initial all-games news call; adding categories sends
        // nothing.
        QCOMPARE(m_Server.Requests().size(), 1); // adding sends nothing

        m_Server.SetRpcResult(QStringLiteral("GetLauncherLastNews"), NewsAnswer({}));
        // Choosing Cataclysm sends GetLauncherLastNews with its id string "7" and switches the
        // background to that category's image, position and colour.
        l_Filter->setCurrentIndex(2);
        QVERIFY(m_Server.WaitForRequests(2));
        // Two replies: the initial news answer and the one for the new filter.
        QTRY_COMPARE(l_Replies.count(), 2);
        QCOMPARE(Params(QStringLiteral("GetLauncherLastNews")), (QList<QJsonArray>{ QJsonArray{ QStringLiteral("token-1"), 25, 1, QStringLiteral("7") } }));
        QVERIFY(m_Window->centralWidget()->styleSheet().endsWith(
            QStringLiteral("background-image: url(:/new/assets/Assets/Placeholder.png);    background-position: center;    background-color: #123456;    background-repeat: no-repeat;}")));
        // Cleared before l_Page is destroyed at the end of the scope, so the window keeps no
        // pointer to it.
        m_Window->SetFrameNews(nullptr);
    }

    // 25 items, each with its own picture, category id equal to its index and a date 3 h 30 min
    // ago.
    void LoadsOneRowPerTickWithPicturesNamesAndAges()
    {
        qint64 const l_Now = QDateTime::currentSecsSinceEpoch();
        QJsonArray l_Items;
        for (int l_Index = 0; l_Index < 25; ++l_Index)
        {
            l_Items << NewsItem(QStringLiteral("Patch <b>%1</b>").arg(l_Index), QStringLiteral("p%1.png").arg(l_Index), l_Index,
                                l_Now - 3 * 3600 - 1800);
            m_Server.SetFile(QStringLiteral("/pictures/assets/img/news/p%1.png").arg(l_Index), PngOf(QSize(160, 90)));
        }
        m_Server.SetRpcResult(QStringLiteral("GetLastNews"), NewsAnswer(l_Items));
        // The category answer echoes the requested id, so each row's name shows which request
        // reached it.
        m_Server.SetRpcHandler(QStringLiteral("GetNewsCategory"), [](QJsonArray const& p_Params) {
            return QJsonValue(QJsonObject{ { QStringLiteral("CategoryNames"), Texts(QStringLiteral("<i>Catégorie %1</i>").arg(p_Params.at(1).toInt())) } });
        });

        FrameNewsWidget l_Page(nullptr, nullptr);
        QTRY_VERIFY(!l_Page.GetLoadingAnimation());
        int l_Ticks = 0;
        // Checks that at most one row is added per tick and that the spacer is not placed until
        // loading ends; the 1000-tick cap stops a hang.
        while (l_Page.GetRows().size() < 25 && l_Ticks < 1000)
        {
            std::size_t const l_Before = l_Page.GetRows().size();
            Tick();
            ++l_Ticks;
            QVERIFY(l_Page.GetRows().size() - l_Before <= 1);
            QVERIFY(!SpacerOnceAndLast(l_Page));
        }
        // 25 rows at one per tick need at least 25 ticks.
        QVERIFY(l_Ticks >= 25);
        // The spacer goes in on a later tick, after the last row.
        QTRY_VERIFY((Tick(), SpacerOnceAndLast(l_Page)));

        QCOMPARE(Titles(l_Page).front(), QStringLiteral("Patch <b>0</b>"));
        QCOMPARE(Titles(l_Page).back(), QStringLiteral("Patch <b>24</b>"));
        for (std::size_t l_Index = 0; l_Index < 25; ++l_Index)
        {
            QWidget* l_Row = l_Page.GetRows()[l_Index];
            QString const l_Name = QStringLiteral("<i>Catégorie %1</i>").arg(l_Index);
            // Drain inside the retry lets the category answers' tasks run before the label is
            // read.
            QTRY_COMPARE((Drain(), Label(l_Row, "NewsCategory")->text()), l_Name);
            // A 160 x 90 picture scaled to height 63 is 160 * 63 / 90 = 112 wide, then cut to 93.
            QTRY_COMPARE(Label(l_Row, "NewsImage")->pixmap(Qt::ReturnByValue).size(), QSize(93, 63)); // cut from 112 x 63
            // 12600 seconds old gives 3 whole hours, shown as "3H.".
            QCOMPARE(Label(l_Row, "NewsDate")->text(), QStringLiteral("3H."));
            // Plain text keeps the HTML in titles and names literal, as the raw "Patch <b>0</b>"
            // comparison shows.
            for (char const* l_Text : { "NewsCategory", "NewsTitle", "NewsDate" })
                QCOMPARE(Label(l_Row, l_Text)->textFormat(), Qt::PlainText);
        }
        QVERIFY(Params(QStringLiteral("GetNewsCategory")).contains(QJsonArray{ QStringLiteral("token-1"), 7 }));
    }

    void LateAnswerOfAnEarlierFilterIsDropped()
    {
        // The all-games answer has three rows and the Legion answer two, so the final titles show
        // which answer won.
        m_Server.SetRpcResult(QStringLiteral("GetLastNews"), NewsAnswer({ NewsItem(QStringLiteral("A1")), NewsItem(QStringLiteral("A2")), NewsItem(QStringLiteral("A3")) }));
        m_Server.SetRpcResult(QStringLiteral("GetLauncherLastNews"), NewsAnswer({ NewsItem(QStringLiteral("B1")), NewsItem(QStringLiteral("B2")) }));
        // Only the next /api request, the all-games one, is held back 1000 ms; the filter request
        // that follows answers first.
        m_Server.QueueFault(QStringLiteral("/api"), Fault::Delay(1000));
        QSignalSpy l_Replies(Api::GetSingleton()->findChild<QNetworkAccessManager*>(), &QNetworkAccessManager::finished);

        FrameNewsWidget l_Page(nullptr, nullptr);
        l_Page.AddCategory(Category(QStringLiteral("Legion"), QStringLiteral("4"), QString()));
        Drain();
        QVERIFY(m_Server.WaitForRequests(1)); // the all-games request met the delay
        QPointer<APNGWidget> l_FirstAnimation = l_Page.GetLoadingAnimation();
        l_Page.findChild<QComboBox*>(QStringLiteral("NewsFilterComboBox"))->setCurrentIndex(1);
        // Switching the filter deletes the first loading animation, which the QPointer sees as
        // null.
        QVERIFY(l_FirstAnimation.isNull());

        // Both news answers and the two rows' names, in whatever order they come.
        QTRY_VERIFY_WITH_TIMEOUT((Tick(), l_Replies.count() == 4), 30000);
        Drain();
        QCOMPARE(Titles(l_Page), (QStringList{ QStringLiteral("B1"), QStringLiteral("B2") }));
        QVERIFY(SpacerOnceAndLast(l_Page));
    }

    void RowsLeavingTheListAreFreedBeforeTheirLateAnswers()
    {
        // Two rows with pictures; the first news answer is not delayed, because the faults are set
        // after it arrives.
        m_Server.SetRpcResult(QStringLiteral("GetLastNews"), NewsAnswer({ NewsItem(QStringLiteral("A1"), QStringLiteral("a1.png")), NewsItem(QStringLiteral("A2"), QStringLiteral("a2.png")) }));
        m_Server.SetFile(QStringLiteral("/pictures/assets/img/news/a1.png"), PngOf(QSize(93, 63)));
        m_Server.SetFile(QStringLiteral("/pictures/assets/img/news/a2.png"), PngOf(QSize(93, 63)));
        QSignalSpy l_Replies(Api::GetSingleton()->findChild<QNetworkAccessManager*>(), &QNetworkAccessManager::finished);
        FrameNewsWidget l_Page(nullptr, nullptr);
        QTRY_VERIFY(!l_Page.GetLoadingAnimation());

        // The rows' names and pictures come after the rows are gone.
        m_Server.SetFault(QStringLiteral("/api"), Fault::Delay(300));
        m_Server.SetFault(QStringLiteral("/pictures/assets/img/news/a1.png"), Fault::Delay(300));
        m_Server.SetFault(QStringLiteral("/pictures/assets/img/news/a2.png"), Fault::Delay(300));
        Drain();
        // QPointer copies let the test see the rows being deleted by the filter change.
        std::vector<QPointer<QWidget>> l_Rows(l_Page.GetRows().begin(), l_Page.GetRows().end());
        QCOMPARE(l_Rows.size(), std::size_t(2));
        // Re-choosing the all-games filter must delete the old rows at once, while their answers
        // are still delayed.
        l_Page.OnFilterChanged(0);
        for (QPointer<QWidget> const& l_Row : l_Rows)
            QVERIFY(l_Row.isNull());

        // Four replies: the first news, the two old rows' names and the new news; all picture
        // downloads must have ended too.
        QTRY_VERIFY_WITH_TIMEOUT((Tick(), l_Replies.count() == 4 && Helper::RemotePixmap::GetSingleton()->PendingCount() == 0), 30000);
        Drain();
        QCOMPARE(Titles(l_Page), (QStringList{ QStringLiteral("A1"), QStringLiteral("A2") }));
        // Only the new rows' own answers reach them.
        QTRY_VERIFY_WITH_TIMEOUT((Tick(), l_Replies.count() == 6 && Label(l_Page.GetRows().back(), "NewsCategory")->text() == QStringLiteral("Annonces")), 30000);
    }

    void ServiceErrorsAndNetworkFailures_data()
    {
        QTest::addColumn<bool>("newsFail");     // the news request fails, else its rows' name requests
        QTest::addColumn<bool>("network");      // a network failure, else a service error
        QTest::addColumn<QString>("message");   // the notice shown on the page, "" for none

        QTest::newRow("news: service error") << true << false << QStringLiteral("Impossible de récupérer les news");
        QTest::newRow("news: network failure") << true << true << QString();
        QTest::newRow("names: service error") << false << false << QStringLiteral("Impossible de récupérer le nom de la categorie de la news");
        QTest::newRow("names: network failure") << false << true << QString();
    }

    // Either the news call or every category-name call fails, by HTTP 502 or by a service error
    // answer.
    void ServiceErrorsAndNetworkFailures()
    {
        QFETCH(bool, newsFail);
        QFETCH(bool, network);
        QFETCH(QString, message);
        QString const l_Failing = newsFail ? QStringLiteral("GetLastNews") : QStringLiteral("GetNewsCategory");
        if (network)
            m_Server.SetRpcRawReply(l_Failing, "down", 502);
        else
            m_Server.SetRpcResult(l_Failing, ErrorAnswer());
        // When names fail, three news rows give three failing name requests.
        if (!newsFail)
            m_Server.SetRpcResult(QStringLiteral("GetLastNews"), NewsAnswer({ NewsItem(QStringLiteral("A1")), NewsItem(QStringLiteral("A2")), NewsItem(QStringLiteral("A3")) }));
        QSignalSpy l_Replies(Api::GetSingleton()->findChild<QNetworkAccessManager*>(), &QNetworkAccessManager::finished);

        FrameNewsWidget l_Page(nullptr, nullptr);
        // One reply when the news call fails; otherwise the news plus three names make 4.
        QTRY_VERIFY_WITH_TIMEOUT((Tick(), l_Replies.count() == (newsFail ? 1 : 4)), 30000);
        Drain();
        if (newsFail)
            QVERIFY(l_Page.GetLoadingAnimation()); // stays after an error
        else
        {
            QCOMPARE(l_Page.GetRows().size(), std::size_t(3));
            for (QWidget* l_Row : l_Page.GetRows())
            {
                // A row whose name could not be fetched shows "KESTAVORN GLOBAL" and gets no
                // message box of its own.
                QCOMPARE(Label(l_Row, "NewsCategory")->text(), QStringLiteral("KESTAVORN GLOBAL"));
                QVERIFY(l_Row->findChildren<MessageBox*>().isEmpty());
            }
        }

        QList<MessageBox*> const l_Boxes = l_Page.findChildren<MessageBox*>();
        // A service error gives one message box on the page, even when all three name requests
        // fail; network failures give none.
        QCOMPARE(l_Boxes.size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty())
            QCOMPARE(l_Boxes.front()->findChild<QLabel*>(QStringLiteral("ErrorMessage"))->text(), message);
        // A network failure opens a BrokenNetwork notice instead.
        QCOMPARE(BrokenNetwork::OpenNotice() != nullptr, network);
        QTRY_COMPARE(LiveTopLevels<BrokenNetwork>(), network ? 1 : 0); // one notice for every failing row

        if (newsFail)
        {
            // Choosing a filter again asks again and clears the list.
            m_Server.SetRpcResult(l_Failing, NewsAnswer({ NewsItem(QStringLiteral("A1")) }));
            // The news call now answers one item, so the list refills and the loading animation
            // goes.
            l_Page.OnFilterChanged(0);
            QTRY_VERIFY((Tick(), l_Page.GetRows().size() == 1 && !l_Page.GetLoadingAnimation()));
        }
    }

    // Thresholds: under 60 s in seconds, under 3600 s in minutes, under 86400 s in hours, under
    // 604800 s in days, from then the day and month; each rounds down, so 3599 s is "59m.".
    void AgeText_data()
    {
        QTest::addColumn<qint64>("date");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<QString>("text");

        qint64 const l_Base = 1700000000;
        QTest::newRow("59 s") << l_Base << l_Base + 59 << "59s.";
        QTest::newRow("60 s") << l_Base << l_Base + 60 << "1m.";
        QTest::newRow("3599 s") << l_Base << l_Base + 3599 << "59m.";
        QTest::newRow("3600 s") << l_Base << l_Base + 3600 << "1H.";
        QTest::newRow("86399 s") << l_Base << l_Base + 86399 << "23H.";
        QTest::newRow("86400 s") << l_Base << l_Base + 86400 << "1d.";
        QTest::newRow("604799 s") << l_Base << l_Base + 604799 << "6d.";
        QTest::newRow("604800 s: the date") << l_Base << l_Base + 604800 << "14 nov.";
        // A date 5 s after now gives a negative age, "-5s.".
        QTest::newRow("in the future") << l_Base + 5 << l_Base << "-5s.";
        QTest::newRow("no date") << qint64(0) << l_Base << "1 janv.";
        // Dates beyond the 32-bit range must still give ages and dates.
        QTest::newRow("after 2038") << qint64(2214518400) << qint64(2214518400) + 3 * 3600 + 1800 << "3H.";
        QTest::newRow("after 2038: the date") << qint64(2214518400) << qint64(2214518400) + 30 * 86400 << "5 mars";
        // The two times are more than 2^32 s apart, which must still give a date, not a wrapped
        // age.
        QTest::newRow("over 2^32 s apart") << qint64(-2214518400) << qint64(2214518400) << "29 oct.";
    }

    void AgeText()
    {
        QFETCH(qint64, date);
        QFETCH(qint64, now);
        QFETCH(QString, text);
        QCOMPARE(NewsListWidget::AgeText(date, now), text);
    }

    // Only an integral JSON number is taken as the date, read into 64 bits; text, a fraction or a
    // value beyond any date gives 0.
    void NewsDateIsReadIn64Bits_data()
    {
        QTest::addColumn<QString>("news");
        QTest::addColumn<qint64>("date");
        QTest::newRow("before 2038") << "{\"Date\": 1700000000}" << qint64(1700000000);
        // 4102444800 is above the signed 32-bit maximum of 2147483647.
        QTest::newRow("after 2038") << "{\"Date\": 4102444800}" << qint64(4102444800);
        QTest::newRow("absent") << "{}" << qint64(0);
        QTest::newRow("text") << "{\"Date\": \"1700000000\"}" << qint64(0);
        QTest::newRow("fraction") << "{\"Date\": 1.5}" << qint64(0);
        QTest::newRow("beyond any date") << "{\"Date\": 1e300}" << qint64(0);
    }

    void NewsDateIsReadIn64Bits()
    {
        QFETCH(QString, news);
        QFETCH(qint64, date);
        QCOMPARE(NewsListWidget::NewsDate(QJsonDocument::fromJson(news.toUtf8()).object()), date);
    }

    // An own picture comes from the picture host; an empty picture with SubCategoryID 4 takes an
    // edition placeholder from the web site; otherwise the category's placeholder, which may be
    // empty.
    void PictureAddress_data()
    {
        QTest::addColumn<QString>("news");
        QTest::addColumn<QString>("placeholder");
        QTest::addColumn<QString>("address"); // "<pictures>" and "<web>" replaced
        QTest::newRow("own picture") << "{\"Picture\": \"p.png\", \"SubCategoryID\": 4}" << "x" << "<pictures>/assets/img/news/p.png";
        QTest::newRow("edition placeholder") << "{\"Picture\": \"\", \"SubCategoryID\": 4}" << "x" << "<web>/assets/img/placeholders/news_dev_mop.png";
        QTest::newRow("no edition: the category's") << "{\"SubCategoryID\": 1}" << "x" << "x";
        QTest::newRow("nothing") << "{\"SubCategoryID\": 1}" << "" << "";
    }

    void PictureAddress()
    {
        QFETCH(QString, news);
        QFETCH(QString, placeholder);
        QFETCH(QString, address);
        // The markers are replaced with the fake service's addresses, which initTestCase also gave
        // the page.
        address.replace(QStringLiteral("<pictures>"), m_Server.Url(QStringLiteral("/pictures")).toString());
        address.replace(QStringLiteral("<web>"), m_Server.Url(QStringLiteral("/web")).toString());
        QCOMPARE(NewsListWidget::PictureAddress(QJsonDocument::fromJson(news.toUtf8()).object(), placeholder), address);
    }

    // The shop page is built with the shared window and must have no children, size 400 x 300, and
    // keep the window it was given.
    void ShopPageIsEmpty()
    {
        FrameShopWidget l_Shop(m_Window.get(), nullptr);
        QCOMPARE(l_Shop.objectName(), QStringLiteral("FrameShopWidget"));
        QCOMPARE(l_Shop.size(), QSize(400, 300));
        QCOMPARE(l_Shop.GetMainWindow(), m_Window.get());
        QVERIFY(l_Shop.children().isEmpty());
    }

private:
    /// The parameters of every call of the method, in arrival order.
    QList<QJsonArray> Params(QString const& p_Method) const
    {
        return Kestavorn::TestKit::RpcParams(m_Server, p_Method);
    }

    FakeHttpServer m_Server;
    // Built before the window in initTestCase and reset after it in cleanupTestCase.
    std::unique_ptr<LauncherHome> m_Home;
    std::unique_ptr<MainWindow> m_Window;
};

QTEST_MAIN(NewsPageTest)
#include "tst_newspage.moc"
