/*
 * Tests the launcher's edition views against a fake HTTP service: the install-or-locate view, the
 * slideshow, the news tiles and the network-failure notice. initTestCase points the launcher's
 * web, picture and download addresses at that server and sends every opened http or https link to
 * a LinkRecorder. Before each test, init rebuilds the launcher home, points the Api singleton at
 * /api and sets default answers for the player count and slides. It also swaps the folder chooser
 * for a lambda that counts its calls and returns m_ChooserAnswer. Each test then builds a view or
 * a whole launcher and checks what it shows, asks, installs or opens.
 */
#include "Api.h"
#include "FakeApplication.h"
#include "FakeHttpServer.h"
#include "Global.h"
#include "Helper/RemotePixmap.h"
#include "LauncherHome.h"
#include "LeftoverWindows.h"
#include "Pages/AppInstallOrLocateView.h"
#include "Pages/AppMainView.h"
#include "Pages/ApplicationListWidget.h"
#include "Pages/ApplicationWidget.h"
#include "Pages/FrameApplicationWidget.h"
#include "Pages/MiniNews.h"
#include "Pages/MiniSlider.h"
#include "PluginHost.h"
#include "RunningLauncher.h"
#include "Settings/FolderActions.h"
#include "TaskPump.h"
#include "TestPictures.h"
#include "Windows/BrokenNetwork.h"
#include "Windows/MessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace Kestavorn::Launcher;
using Kestavorn::Api;
using Kestavorn::HostTests::LauncherHome;
using Kestavorn::HostTests::RunningLauncher;
using Kestavorn::TestKit::FakeHttpServer;
using Kestavorn::TestKit::Fault;
using Kestavorn::TestKit::PngOf;

namespace
{
    // An invalid text yields a null document, so the result is an empty object.
    QJsonObject Json(char const* p_Text)
    {
        return QJsonDocument::fromJson(p_Text).object();
    }

    // Takes the label's pixmap by value. The tests compare sizes because each picture served by
    // the fake host is a PNG of a distinct size, so the size tells which picture arrived.
    QSize PixmapSize(QLabel const* p_Label)
    {
        return p_Label->pixmap(Qt::ReturnByValue).size();
    }

    // Compares decoded images rather than pixmaps, so a placeholder loaded separately from the
    // same resource still matches.
    bool ShowsResource(QLabel const* p_Label, QString const& p_Resource)
    {
        return p_Label->pixmap(Qt::ReturnByValue).toImage() == QPixmap(p_Resource).toImage();
    }

    // These match the placeholders the views are expected to keep when a picture download fails or
    // is not a picture.
    QString const s_SlidePlaceholder = QStringLiteral(":/new/assets/Assets/Placeholder.png");
    QString const s_NewsPlaceholder = QStringLiteral(":/new/assets/Assets/Placeholder_mininews.png");

    /// An edition that records what it is asked to install.
    class RecordingEdition : public Kestavorn::TestKit::FakeApplication
    {
    public:
        // p_Casc is returned by IsCASCApp. The tests expect a true value to add a second question
        // after the folder question.
        explicit RecordingEdition(QString const& p_Name = QStringLiteral("Legion"), bool p_Casc = false)
            : FakeApplication(p_Name, QStringLiteral("wow_legion")), m_Casc(p_Casc)
        {
        }

        // Answers "5" only for the slide category. The PlayerCount test expects that value as the
        // second GetSlides parameter.
        QString GetRessource(ApplicationRessource::Type p_Type) override
        {
            return p_Type == ApplicationRessource::SlideCategory ? QStringLiteral("5") : QString();
        }

        // Records each call as "folder|game" or "folder|empty", which is the form
        // FolderChoiceAsksAndInstalls compares against. It always reports success.
        bool Install(QString const& p_Folder, bool p_FolderHasGame) override
        {
            Installs << (p_Folder + (p_FolderHasGame ? QStringLiteral("|game") : QStringLiteral("|empty")));
            return true;
        }

        bool IsCASCApp() override { return m_Casc; }

        // One entry per Install call, in call order.
        QStringList Installs;

    private:
        bool m_Casc;
    };

    /// The views of the page that lack something they asked the service for: an install view
    /// its player count or its first slide, a main view its slideshow or its news.
    int ViewsStillWaiting(FrameApplicationWidget const& p_Page)
    {
        // Counts up to two per edition entry, one for its install view and one for its main view.
        // With five editions, a launcher whose views have received nothing yet scores 10.
        int l_Waiting = 0;
        for (ApplicationWidget* l_Entry : p_Page.GetApplicationList()->GetApplicationWidgets())
        {
            auto const* l_Install = qobject_cast<AppInstallOrLocateView*>(p_Page.GetView(l_Entry, InstallOrLocate));
            // The install view counts as done only when both answers have arrived. The player
            // count comes from the default GetTotalOnlinePlayerCount result (812), and the slide
            // is the 30 x 17 PNG served for it.
            bool const l_InstallDone =
                l_Install->findChild<QLabel*>(QStringLiteral("InfoText"))->text().contains(QStringLiteral("812"))
                && PixmapSize(l_Install->findChild<QLabel*>(QStringLiteral("Image"))) == QSize(30, 17);
            AppMainView const* l_Main = p_Page.GetMainView(l_Entry);
            // A main view counts as done only once it has a slider and exactly one news tile. The
            // single tile comes from the one-item News result set by the slow-service test.
            bool const l_MainDone = l_Main->GetSlider() && l_Main->findChildren<MiniNews*>().size() == 1;
            l_Waiting += (l_InstallDone ? 0 : 1) + (l_MainDone ? 0 : 1);
        }
        return l_Waiting;
    }

    template <typename Window>
    QList<Window*> OpenWindows()
    {
        QList<Window*> l_Open;
        // Only visible windows count, so a box that was closed but not yet deleted is not reported
        // as open.
        for (QWidget* l_Widget : QApplication::topLevelWidgets())
        {
            if (Window* l_Window = qobject_cast<Window*>(l_Widget); l_Window && l_Window->isVisible())
                l_Open << l_Window;
        }
        return l_Open;
    }
}

/// Catches the links the views hand to the browser.
class LinkRecorder : public QObject
{
    Q_OBJECT

public slots:
    // Matches the "Open" method name that QDesktopServices::setUrlHandler is given, so it must
    // stay a slot taking a QUrl.
    void Open(QUrl const& p_Url) { Opened << p_Url.toString(); }

public:
    QStringList Opened;
};

/// The install-or-locate view, the slideshow and the news tiles against a fake service on
/// 127.0.0.1: its web API at /api, the picture host at /pictures, the web site at /web.
class EditionViewsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Every later test depends on the fake server, so the run stops here if it cannot start.
        QVERIFY(m_Server.Start());
        // These variables are set before any view is built, so the views build their web and
        // picture addresses on the fake server.
        qputenv("KESTAVORN_WEB_URL", m_Server.Url(QStringLiteral("/web")).toString().toUtf8());
        qputenv("KESTAVORN_PICTURE_URL", m_Server.Url(QStringLiteral("/pictures")).toString().toUtf8());
        qputenv("KESTAVORN_DOWNLOAD_URL", "https://download.kestavorn.test");
        // Routes opened http and https links to m_Links, so clicks are recorded and no browser
        // starts.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_Links, "Open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_Links, "Open");
        // The tests expect the token to be the first GetSlides parameter.
        Global::Token = QStringLiteral("token-1");
        Global::Locale = 1;
    }

    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        // Passing nullptr hands the folder chooser back to the launcher after the last test.
        SettingsPanes::ReplaceFolderChooser(nullptr);
    }

    void init()
    {
        // A fresh home for each test, so settings stored by one row, such as another edition's
        // install folder, go away with it.
        m_Home = std::make_unique<LauncherHome>();
        // 30000 is the call timeout in milliseconds. SlowServiceIsNoNetworkFailure re-initialises
        // with 5000 and OfflineViewsShowOneNetworkNotice with an empty address.
        QVERIFY(Api::GetSingleton()->Init(30000, m_Server.Url(QStringLiteral("/api")).toString()));
        // Faults and recorded requests are cleared after Init, so WaitForRequests and Requests()
        // only see this test's traffic.
        m_Server.ClearFaults();
        m_Server.ClearRequests();
        m_Server.SetRpcResult(QStringLiteral("GetTotalOnlinePlayerCount"), Json("{\"OnlinePlayers\": 812}"));
        m_Server.SetRpcResult(QStringLiteral("GetSlides"), Json("{\"Slides\": []}"));
        m_Links.Opened.clear();
        m_ChooserCalls = 0;
        m_ChooserAnswer.clear();
        // Each click that opens the folder chooser increments m_ChooserCalls and receives
        // m_ChooserAnswer. An empty answer stands for a cancelled dialog.
        SettingsPanes::ReplaceFolderChooser([this](QWidget*, QString const&) {
            ++m_ChooserCalls;
            return m_ChooserAnswer;
        });
    }

    void cleanup()
    {
        // Leftover message boxes and notices are deleted before the home is released, so none
        // carries into the next test's OpenWindows counts.
        Kestavorn::PageTests::DeleteLeftoverWindows();
        m_Home.reset();
    }

    // ---- Install or locate ------------------------------------------------------------

    void FolderChoiceAsksAndInstalls_data()
    {
        QTest::addColumn<QString>("answer");    // "<home>" is the test's folder, "<launcher>" the working folder
        QTest::addColumn<bool>("casc");
        QTest::addColumn<QString>("stored");    // another edition's install folder, "<home>" replaced
        QTest::addColumn<QString>("clicks");    // y/n per question, in order
        QTest::addColumn<QString>("installed"); // expected Install call, "" for none
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("downloadPage");

        // Tracing the first row: the chooser returns <home>/Games/New, and the "n" answer to the
        // only question installs into that folder with a trailing slash added and "|empty".
        QTest::newRow("empty folder: download everything") << "<home>/Games/New" << false << "" << "n" << "<home>/Games/New/|empty" << false << false;
        QTest::newRow("existing install located") << "<home>/Games/Old/" << false << "" << "y" << "<home>/Games/Old/|game" << false << false;
        // In the storage-edition rows the second answer decides whether the download page opens.
        // The folder is installed as empty either way.
        QTest::newRow("storage edition, full download") << "<home>/Games/New" << true << "" << "ny" << "<home>/Games/New/|empty" << false << true;
        QTest::newRow("storage edition, no full download") << "<home>/Games/New" << true << "" << "nn" << "<home>/Games/New/|empty" << false << false;
        // Choosing the working folder itself is expected to install into an edition-named
        // subfolder, here <launcher>/Legion/.
        QTest::newRow("launcher folder: the edition's subfolder") << "<launcher>" << false << "" << "y" << "<launcher>/Legion/|game" << false << false;
        QTest::newRow("root of the disk does nothing") << "/" << false << "" << "" << "" << false << false;
        QTest::newRow("cancelled dialog does nothing") << "" << false << "" << "" << "" << false << false;
        // Both rows are refused because the chosen folder overlaps another edition's stored
        // folder. In the second row, lowercase "games" still counts as holding
        // "<home>/Games/WoW/", so the expected check ignores case.
        QTest::newRow("inside another edition's folder") << "<home>/Games/WoW/Legion" << false << "<home>/Games/WoW/" << "" << "" << true << false;
        QTest::newRow("holding another edition's folder") << "<home>/games" << false << "<home>/Games/WoW/" << "" << "" << true << false;
        // WoWLegion starts with the same letters as WoW but is not inside it, so this row expects
        // a normal install.
        QTest::newRow("beside another edition's folder") << "<home>/Games/WoWLegion" << false << "<home>/Games/WoW/" << "y" << "<home>/Games/WoWLegion/|game" << false << false;
    }

    void FolderChoiceAsksAndInstalls()
    {
        QFETCH(QString, answer);
        QFETCH(bool, casc);
        QFETCH(QString, stored);
        QFETCH(QString, clicks);
        QFETCH(QString, installed);
        QFETCH(bool, refused);
        QFETCH(bool, downloadPage);
        // The test folders are built under the working folder, so the rows carry markers that
        // l_Place swaps for real paths.
        QString const l_Home = QDir::currentPath() + QStringLiteral("/home");
        // p_Text is taken by value, so the replacements change a copy and the row data stays as
        // fetched.
        auto l_Place = [&](QString p_Text) {
            return p_Text.replace(QStringLiteral("<home>"), l_Home).replace(QStringLiteral("<launcher>"), QDir::currentPath());
        };
        if (!stored.isEmpty())
            Global::Config->setValue(QStringLiteral("wow_wod.InstallFolder"), l_Place(stored));
        m_ChooserAnswer = l_Place(answer);
        RecordingEdition l_Edition(QStringLiteral("Legion"), casc);
        AppInstallOrLocateView l_View(&l_Edition);

        QTest::mouseClick(l_View.findChild<QPushButton*>(QStringLiteral("ActionButton")), Qt::LeftButton);
        QCOMPARE(m_ChooserCalls, 1);
        // Each click must find exactly one open box. This proves the questions come one at a time,
        // and the 'y' answer maps to FirstButton.
        for (QChar l_Click : clicks)
        {
            QCOMPARE(OpenWindows<MessageBox>().size(), 1);
            MessageBox* l_Box = OpenWindows<MessageBox>().front();
            QString const l_Button = l_Click == QLatin1Char('y') ? QStringLiteral("FirstButton") : QStringLiteral("SecondButton");
            QTest::mouseClick(l_Box->findChild<QPushButton*>(l_Button), Qt::LeftButton);
        }
        // A refused folder leaves a single error box with only one button. The test expects it to
        // say the folder is already in use.
        if (refused)
        {
            QCOMPARE(OpenWindows<MessageBox>().size(), 1);
            QVERIFY(OpenWindows<MessageBox>().front()->findChild<QLabel*>(QStringLiteral("ErrorMessage"))->text().contains(QStringLiteral("déjà utilisé")));
            QVERIFY(!OpenWindows<MessageBox>().front()->findChild<QPushButton*>(QStringLiteral("SecondButton"))->isVisible());
        }
        else
            QCOMPARE(OpenWindows<MessageBox>().size(), 0);
        // installed is blank for rows that expect no Install call at all.
        QCOMPARE(l_Edition.Installs, installed.isEmpty() ? QStringList() : QStringList{ l_Place(installed) });
        QCOMPARE(m_Links.Opened, downloadPage ? QStringList{ QStringLiteral("https://download.kestavorn.test/download-623") } : QStringList());
    }

    void ActionIsIgnoredWhileItsQuestionIsOpen()
    {
        // The default edition is not a storage edition, so a single question opens and the y
        // answer ends it.
        m_ChooserAnswer = QDir::currentPath() + QStringLiteral("/Games/New");
        RecordingEdition l_Edition;
        AppInstallOrLocateView l_View(&l_Edition);
        QTest::mouseClick(l_View.findChild<QPushButton*>(QStringLiteral("ActionButton")), Qt::LeftButton);
        QVERIFY(l_View.IsQuestionOpen());
        // While the question is open, neither the action button nor the locate button may open the
        // chooser again, so the count stays at 1.
        QTest::mouseClick(l_View.findChild<QPushButton*>(QStringLiteral("ActionButton")), Qt::LeftButton);
        QTest::mouseClick(l_View.findChild<QToolButton*>(QStringLiteral("LocateGameButton")), Qt::LeftButton);
        QCOMPARE(m_ChooserCalls, 1);
        QCOMPARE(OpenWindows<MessageBox>().size(), 1);

        QTest::mouseClick(OpenWindows<MessageBox>().front()->findChild<QPushButton*>(QStringLiteral("FirstButton")), Qt::LeftButton);
        QCOMPARE(l_Edition.Installs.size(), 1);
        QVERIFY(!l_View.IsQuestionOpen());
        QTest::mouseClick(l_View.findChild<QToolButton*>(QStringLiteral("LocateGameButton")), Qt::LeftButton);
        QCOMPARE(m_ChooserCalls, 2); // answered: the buttons work again
    }

    void PlayerCountAndFirstSlideWithItsLink_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opened");
        // Only the http and https rows expect the link to reach the browser handler. Every other
        // scheme, a bare path and an empty link open nothing.
        QTest::newRow("https") << "https://www.kestavorn.test/event" << true;
        QTest::newRow("http") << "http://www.kestavorn.test/event" << true;
        QTest::newRow("local file") << "file:///etc/passwd" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("program") << "/usr/bin/xterm" << false;
        QTest::newRow("none") << "" << false;
    }

    void PlayerCountAndFirstSlideWithItsLink()
    {
        QFETCH(QString, link);
        QFETCH(bool, opened);
        // Held in a shared_ptr, so the handler copy kept by the server and the test see the same
        // array of received parameters.
        auto l_Params = std::make_shared<QJsonArray>();
        m_Server.SetRpcHandler(QStringLiteral("GetSlides"), [l_Params, link](QJsonArray const& p_Params) {
            *l_Params = p_Params;
            QJsonArray l_Slides;
            l_Slides << QJsonObject{ { QStringLiteral("PictureURL"), QStringLiteral("first.png") }, { QStringLiteral("AssociatedUrl"), link } };
            // The second slide has no picture served. It is there to show that the install view
            // only fetches and shows the first one.
            l_Slides << QJsonObject{ { QStringLiteral("PictureURL"), QStringLiteral("second.png") }, { QStringLiteral("AssociatedUrl"), QStringLiteral("https://x.test") } };
            return QJsonValue(QJsonObject{ { QStringLiteral("Slides"), l_Slides } });
        });
        m_Server.SetFile(QStringLiteral("/pictures/assets/img/slides/first.png"), PngOf(QSize(30, 17)));
        RecordingEdition l_Edition;
        AppInstallOrLocateView l_View(&l_Edition);
        QLabel* l_Image = l_View.findChild<QLabel*>(QStringLiteral("Image"));

        // 812 comes from the default result set in init. The view is expected to show it with the
        // French word for players.
        QTRY_VERIFY(l_View.findChild<QLabel*>(QStringLiteral("InfoText"))->text().contains(QStringLiteral("812 joueurs")));
        QTRY_COMPARE(PixmapSize(l_Image), QSize(30, 17));
        // The parameters begin with the token from initTestCase and the category "5" from
        // RecordingEdition::GetRessource.
        QCOMPARE(*l_Params, (QJsonArray{ QStringLiteral("token-1"), QStringLiteral("5"), 1, 1, 0 }));
        QTest::mouseClick(l_View.findChild<QToolButton*>(QStringLiteral("SlideClickButton")), Qt::LeftButton);
        QCOMPARE(m_Links.Opened, opened ? QStringList{ link } : QStringList());
    }

    void SlidePictureThatIsNoPictureKeepsThePlaceholder()
    {
        m_Server.SetRpcResult(QStringLiteral("GetSlides"), Json("{\"Slides\": [{\"PictureURL\": \"junk.png\", \"AssociatedUrl\": \"\"}]}"));
        // The served bytes are HTML, not an image, so decoding fails.
        m_Server.SetFile(QStringLiteral("/pictures/assets/img/slides/junk.png"), QByteArray("<html>oops</html>"));
        RecordingEdition l_Edition;
        AppInstallOrLocateView l_View(&l_Edition);
        // Three requests: the player count call, the slides call and the junk picture.
        QVERIFY(m_Server.WaitForRequests(3)); // both calls and the picture
        // Waiting for the download queue to drain ensures the failed picture has been handled
        // before the placeholder is checked.
        QTRY_COMPARE(Helper::RemotePixmap::GetSingleton()->PendingCount(), 0);
        QVERIFY(ShowsResource(l_View.findChild<QLabel*>(QStringLiteral("Image")), s_SlidePlaceholder));
    }

    void OfflineViewsShowOneNetworkNotice()
    {
        // No usable service: every call fails, in the order the calls were made.
        QVERIFY(!Api::GetSingleton()->Init(30000, QString()));
        RecordingEdition l_First(QStringLiteral("Legion"));
        RecordingEdition l_Second(QStringLiteral("Cataclysm"));
        // Two views make four calls: each asks for its player count and its slides.
        AppInstallOrLocateView l_FirstView(&l_First);
        AppInstallOrLocateView l_SecondView(&l_Second);
        // A call made after the views' four fails after theirs; its task runs after their notices'.
        bool l_Fenced = false;
        // The Fence callback posts to the main thread instead of setting the flag directly. Once
        // l_Fenced is true, the tasks queued by the earlier failures have run, so their notices
        // exist.
        Api::GetSingleton()->CallAsync(QStringLiteral("Fence"), Kestavorn::CallSettings(), nullptr, nullptr, [&l_Fenced] {
            MoveToMainThreadClass::GetInstance()->Enqueue([&l_Fenced] { l_Fenced = true; });
        });
        QTRY_VERIFY(l_Fenced);
        QVERIFY(BrokenNetwork::OpenNotice() != nullptr);
        // Counts every BrokenNetwork top-level widget, visible or not, so a second notice still
        // waiting for deletion is counted too.
        auto l_Notices = [] {
            QList<QWidget*> const l_Windows = QApplication::topLevelWidgets();
            return std::count_if(l_Windows.begin(), l_Windows.end(), [](QWidget* p_Widget) { return qobject_cast<BrokenNetwork*>(p_Widget) != nullptr; });
        };
        QTRY_COMPARE(l_Notices(), 1); // the refused ones are gone
    }

    // As the main window is built, the views of five editions ask for their slides, news and
    // player counts at once: more calls than the connections Qt opens to one host, so some wait
    // for one. Only a call that the service itself keeps past the launcher's 5 s fails.
    void SlowServiceIsNoNetworkFailure_data()
    {
        // In milliseconds. SetFault applies this delay to the first /api call only, and QueueFault
        // makes every later call wait 2.5 s.
        QTest::addColumn<int>("firstCallMs"); // how long the service holds the first call it gets
        QTest::addColumn<int>("waiting"); // views left without what they asked for
        // 2500 ms stays under the 5000 ms timeout given to Init below, so every view fills. 8000
        // ms exceeds it, so exactly one view is expected to keep waiting.
        QTest::newRow("every call answered after 2.5 s") << 2500 << 0;
        QTest::newRow("one call held for 8 s") << 8000 << 1;
    }

    void SlowServiceIsNoNetworkFailure()
    {
        QFETCH(int, firstCallMs);
        QFETCH(int, waiting);
        // 5000 is the call timeout in milliseconds that the row delays are measured against.
        QVERIFY(Api::GetSingleton()->Init(5000, m_Server.Url(QStringLiteral("/api")).toString()));
        m_Server.SetRpcResult(QStringLiteral("GetSlides"),
                              Json("{\"Slides\": [{\"PictureURL\": \"slow.png\", \"AssociatedUrl\": \"\"}]}"));
        m_Server.SetRpcResult(QStringLiteral("GetLauncherLastNews"), Json("{\"News\": [{\"ID\": 7}]}"));
        m_Server.SetFile(QStringLiteral("/pictures/assets/img/slides/slow.png"), PngOf(QSize(30, 17)));
        m_Server.SetFault(QStringLiteral("/api"), Fault::Delay(firstCallMs), 1);
        m_Server.QueueFault(QStringLiteral("/api"), Fault::Delay(2500), -1);

        // Builds the full main window with the edition plugins, so all views start their calls at
        // once.
        RunningLauncher l_Launcher(EditionPluginNames());
        FrameApplicationWidget const& l_Page = *l_Launcher.Window->GetFrameApplication();
        // Nothing has been answered yet: two missing items for each of the five editions.
        QCOMPARE(ViewsStillWaiting(l_Page), 10);
        // Every answer fills its view, every failure shows the notice: waits until the views
        // have what they will get, or until a notice shows that one of them never will.
        QTRY_VERIFY_WITH_TIMEOUT(ViewsStillWaiting(l_Page) == waiting || (waiting == 0 && BrokenNetwork::OpenNotice()),
                                 40000);
        if (waiting > 0)
            QTRY_VERIFY_WITH_TIMEOUT(BrokenNetwork::OpenNotice(), 40000);
        QCOMPARE(BrokenNetwork::OpenNotice() != nullptr, waiting > 0);
        QCOMPARE(ViewsStillWaiting(l_Page), waiting);
        QTRY_COMPARE(Helper::RemotePixmap::GetSingleton()->PendingCount(), 0);
    }

    void OneNetworkNoticeAtATime()
    {
        // QPointer turns null once a notice deletes itself, which is how the test sees a refused
        // duplicate go away.
        QPointer<BrokenNetwork> l_First = new BrokenNetwork();
        l_First->Show();
        QPointer<BrokenNetwork> l_Second = new BrokenNetwork();
        l_Second->Show();
        QVERIFY(l_First->isVisible());
        // A second Show while the first notice is open is refused, and that notice deletes itself.
        QTRY_VERIFY(l_Second.isNull());
        QCOMPARE(BrokenNetwork::OpenNotice(), l_First.data());

        // Answering the first notice deletes it and frees the slot for the next failure.
        QTest::mouseClick(l_First->findChild<QPushButton*>(QStringLiteral("pushButton")), Qt::LeftButton);
        QTRY_VERIFY(l_First.isNull());
        QPointer<BrokenNetwork> l_Third = new BrokenNetwork();
        l_Third->Show(); // the first one answered: the next failure is shown again
        QVERIFY(l_Third->isVisible());
    }

    void LogoSlidesWithTheViewsHeight()
    {
        RecordingEdition l_Edition;
        AppInstallOrLocateView l_View(&l_Edition);
        QLabel* l_Logo = l_View.findChild<QLabel*>(QStringLiteral("label"));
        // The test expects 505 pixels of height to be too short for the logo and 506 to be tall
        // enough.
        l_View.resize(1065, 505);
        l_View.show();
        QVERIFY(!l_Logo->isVisible());

        l_View.resize(1065, 506);
        // The animation is a named child of the logo that only exists while the logo moves, so
        // finding it proves a slide has started.
        QPropertyAnimation* l_Showing = l_Logo->findChild<QPropertyAnimation*>(QStringLiteral("LogoAnimation"));
        QVERIFY(l_Showing);
        QVERIFY(l_Logo->isVisible());
        QSignalSpy l_Shown(l_Showing, &QPropertyAnimation::finished);
        // If this shrink were acted on mid-slide, the logo would end hidden. The checks after the
        // animation finishes expect it still shown.
        l_View.resize(1065, 400); // ignored while the logo moves
        QVERIFY(l_Shown.wait(5000));
        QVERIFY(l_Logo->isVisible());
        // Expected to be deleted after finishing, so the next resize can start a fresh one.
        QTRY_VERIFY(!l_Logo->findChild<QPropertyAnimation*>(QStringLiteral("LogoAnimation"))); // released once done

        l_View.resize(1065, 505);
        QPropertyAnimation* l_Hiding = l_Logo->findChild<QPropertyAnimation*>(QStringLiteral("LogoAnimation"));
        QVERIFY(l_Hiding);
        QSignalSpy l_Hidden(l_Hiding, &QPropertyAnimation::finished);
        QVERIFY(l_Hidden.wait(5000));
        QVERIFY(!l_Logo->isVisible());
    }

    void SwitcherTriggersAnotherEditionAndSnapsBack()
    {
        RecordingEdition l_Wod(QStringLiteral("Warlords of Draenor"));
        RecordingEdition l_Legion(QStringLiteral("Legion"));
        RecordingEdition l_Cata(QStringLiteral("Cataclysm"));
        // The entry holds three editions in insertion order: Warlords of Draenor at 0, Legion at 1
        // and Cataclysm at 2.
        ApplicationWidget l_Entry(&l_Wod, nullptr, nullptr);
        l_Entry.AddApplication(&l_Legion);
        l_Entry.AddApplication(&l_Cata);
        // Each edition points back to the shared entry, which is how the view reaches the list it
        // fills the switcher from.
        for (RecordingEdition* l_Edition : { &l_Wod, &l_Legion, &l_Cata })
            l_Edition->m_ApplicationWidget = &l_Entry;
        AppInstallOrLocateView l_View(&l_Legion);
        QComboBox* l_Switcher = l_View.findChild<QComboBox*>(QStringLiteral("ApplicationSwitcher"));
        QCOMPARE(l_Switcher->count(), 3);
        QCOMPARE(l_Switcher->itemText(2), QStringLiteral("Cataclysm"));
        // The view belongs to Legion, so the switcher opens on index 1.
        QCOMPARE(l_Switcher->currentIndex(), 1);

        QSignalSpy l_Clicked(&l_Entry, &ApplicationWidget::Clicked);
        // Choosing Cataclysm clicks the entry once and makes index 2 active. The switcher then
        // snaps back to 1, because this view still shows Legion.
        l_Switcher->setCurrentIndex(2);
        QCOMPARE(l_Clicked.count(), 1);
        QCOMPARE(l_Entry.GetActiveApplicationIndex(), 2);
        QCOMPARE(l_Switcher->currentIndex(), 1);

        // An edition with no shared entry has nothing to switch to, so the switcher stays hidden.
        RecordingEdition l_Alone;
        AppInstallOrLocateView l_AloneView(&l_Alone);
        QVERIFY(l_AloneView.findChild<QComboBox*>(QStringLiteral("ApplicationSwitcher"))->isHidden());
    }

    // ---- Slideshow ----------------------------------------------------------------------

    void SlideshowCrossFadesAndOpensTheCurrentLink()
    {
        // Each slide gets a picture one pixel wider than the last, 30, 31 and 32 wide, so a width
        // identifies the slide.
        for (int l_Index = 0; l_Index < 3; ++l_Index)
            m_Server.SetFile(QStringLiteral("/pictures/assets/img/slides/s%1.png").arg(l_Index), PngOf(QSize(30 + l_Index, 10)));
        QJsonArray const l_Slides = QJsonDocument::fromJson("["
"            {\"PictureURL\": \"s0.png\", \"AssociatedUrl\": \"https://www.kestavorn.test/zero\"},"
"            {\"PictureURL\": \"s1.png\", \"AssociatedUrl\": \"https://www.kestavorn.test/one\"},"
"            {\"PictureURL\": \"s2.png\", \"AssociatedUrl\": \"javascript:alert(2)\"}]").array();
        // The short timings let the slideshow go round three slides within the test's waits.
        MiniSlider l_Slider(l_Slides, nullptr, MiniSliderTimings{ 20, 60, 20 });
        l_Slider.SetActive(true);
        QLabel* l_Top = l_Slider.findChild<QLabel*>(QStringLiteral("ImageTop"));
        QLabel* l_Bottom = l_Slider.findChild<QLabel*>(QStringLiteral("ImageBot"));
        QToolButton* l_Click = l_Slider.findChild<QToolButton*>(QStringLiteral("ClickHandler"));
        QTRY_VERIFY(l_Slider.IsStarted());
        // Slide 0 is shown on the top label before any fade.
        QCOMPARE(PixmapSize(l_Top), QSize(30, 10));

        // Each finished SlideFade marks one advance. After the fade, both labels hold the new
        // picture.
        QSignalSpy l_Faded(l_Slider.findChild<QPropertyAnimation*>(QStringLiteral("SlideFade")), &QPropertyAnimation::finished);
        QVERIFY(l_Faded.wait(10000));
        QCOMPARE(l_Slider.CurrentSlide(), 1);
        QCOMPARE(PixmapSize(l_Bottom), QSize(31, 10));
        QCOMPARE(PixmapSize(l_Top), QSize(31, 10));
        QTest::mouseClick(l_Click, Qt::LeftButton);
        QCOMPARE(m_Links.Opened, QStringList{ QStringLiteral("https://www.kestavorn.test/one") });

        // The third slide's link is a javascript: address, so clicking it must not add to
        // m_Links.Opened.
        QVERIFY(l_Faded.wait(10000));
        QCOMPARE(l_Slider.CurrentSlide(), 2);
        QTest::mouseClick(l_Click, Qt::LeftButton); // not a web address: nothing opens
        QVERIFY(l_Faded.wait(10000));
        // After slide 2 the show wraps to slide 0 and shows its 30-pixel picture again.
        QCOMPARE(l_Slider.CurrentSlide(), 0);
        QCOMPARE(PixmapSize(l_Top), QSize(30, 10));
        QCOMPARE(m_Links.Opened.size(), 1);
    }

    void SlideshowStartsWhenAPictureFails()
    {
        m_Server.SetFile(QStringLiteral("/pictures/assets/img/slides/good.png"), PngOf(QSize(25, 10)));
        // missing.png is never served, so one of the two downloads fails.
        QJsonArray const l_Slides = QJsonDocument::fromJson("["
"            {\"PictureURL\": \"good.png\", \"AssociatedUrl\": \"\"}, {\"PictureURL\": \"missing.png\", \"AssociatedUrl\": \"\"}]").array();
        MiniSlider l_Slider(l_Slides, nullptr, MiniSliderTimings{ 20, 60, 20 });
        l_Slider.SetActive(true);
        // The slideshow is expected to start even though one picture failed, and to show the
        // placeholder when it reaches that slide.
        QTRY_VERIFY(l_Slider.IsStarted());
        QSignalSpy l_Faded(l_Slider.findChild<QPropertyAnimation*>(QStringLiteral("SlideFade")), &QPropertyAnimation::finished);
        QVERIFY(l_Faded.wait(10000));
        QCOMPARE(l_Slider.CurrentSlide(), 1);
        QVERIFY(ShowsResource(l_Slider.findChild<QLabel*>(QStringLiteral("ImageTop")), s_SlidePlaceholder));
    }

    void InactiveSlideshowAdvancesWithoutSwitchingPictures()
    {
        m_Server.SetFile(QStringLiteral("/pictures/assets/img/slides/a.png"), PngOf(QSize(20, 10)));
        m_Server.SetFile(QStringLiteral("/pictures/assets/img/slides/b.png"), PngOf(QSize(21, 10)));
        // The slides have no links. The slider is never made active here.
        QJsonArray const l_Slides = QJsonDocument::fromJson("[{\"PictureURL\": \"a.png\"}, {\"PictureURL\": \"b.png\"}]").array();
        MiniSlider l_Slider(l_Slides, nullptr, MiniSliderTimings{ 10, 60, 10 });
        QTRY_VERIFY(l_Slider.IsStarted());
        // The index still runs 0, 1, 0 while inactive, but both labels keep slide 0's 20 x 10
        // picture.
        QTRY_COMPARE(l_Slider.CurrentSlide(), 1);
        QTRY_COMPARE(l_Slider.CurrentSlide(), 0);
        QCOMPARE(PixmapSize(l_Slider.findChild<QLabel*>(QStringLiteral("ImageTop"))), QSize(20, 10));
        QCOMPARE(PixmapSize(l_Slider.findChild<QLabel*>(QStringLiteral("ImageBot"))), QSize(20, 10));
    }

    // ---- News tiles ---------------------------------------------------------------------

    void NewsTileShowsEscapedTitlePictureAndLink_data()
    {
        QTest::addColumn<QString>("news");
        QTest::addColumn<QString>("picturePath"); // the path the picture host is asked for
        QTest::addColumn<QString>("articlePath"); // under the web site
        QTest::addColumn<QString>("shownTitle");

        // The picture is taken from PictureLauncher before Picture. CategoryID 3 links to a post
        // article, and HTML characters in the title are escaped while "%2" stays literal.
        QTest::newRow("launcher picture first, article post")
            << "{\"Title\": {\"1\": {\"Value\": \"Patch <b>7.1</b> & %2\"}}, \"PictureLauncher\": \"l.png\", \"Picture\": \"p.png\", \"CategoryID\": 3, \"ID\": 57}"
            << "/pictures/assets/img/news/l.png" << "/news/post/57" << "Patch &lt;b&gt;7.1&lt;/b&gt; &amp; %2";
        // There is no title under "1" here, so the row expects the "0" title to be shown.
        // CategoryID 2 links to a developer article.
        QTest::newRow("plain picture, developer article")
            << "{\"Title\": {\"0\": {\"Value\": \"English only\"}}, \"Picture\": \"p.png\", \"CategoryID\": 2, \"ID\": 57}"
            << "/pictures/assets/img/news/p.png" << "/news/dev/57" << "English only";
        // A news item with no picture, category or ID falls back to the placeholder and to
        // /news/dev/0.
        QTest::newRow("no picture: the placeholder, no category")
            << "{\"Title\": {\"1\": {\"Value\": \"<img src=x onerror=alert(1)>\"}}}"
            << "/pictures/assets/img/placeholders/news.png" << "/news/dev/0" << "&lt;img src=x onerror=alert(1)&gt;";
    }

    void NewsTileShowsEscapedTitlePictureAndLink()
    {
        QFETCH(QString, news);
        QFETCH(QString, picturePath);
        QFETCH(QString, articlePath);
        QFETCH(QString, shownTitle);
        m_Server.SetFile(picturePath, PngOf(QSize(800, 400)));
        // The placeholder is addressed to the web site; it is fetched from the picture host.
        QString const l_Placeholder = m_Server.Url(QStringLiteral("/web/assets/img/placeholders/news.png")).toString();

        MiniNews l_Tile(QJsonDocument::fromJson(news.toUtf8()).object(), nullptr, l_Placeholder);
        QLabel* l_Content = l_Tile.findChild<QLabel*>(QStringLiteral("NewsContent"));
        QVERIFY2(l_Content->text().contains(QStringLiteral("color:white;\">") + shownTitle + QStringLiteral("</span>")), qPrintable(l_Content->text()));
        QCOMPARE(l_Tile.NewsUrl(), m_Server.Url(QStringLiteral("/web") + articlePath).toString());

        QLabel* l_Image = l_Tile.findChild<QLabel*>(QStringLiteral("NewsImage"));
        // A real picture replaced the placeholder once the label no longer matches it.
        QTRY_VERIFY(!ShowsResource(l_Image, s_NewsPlaceholder));
        // 800 x 400 scaled to fill 220 x 149 becomes 298 x 149, and 220 pixels are cut from that.
        QCOMPARE(PixmapSize(l_Image), QSize(220, 149)); // cut from 298 x 149
        // The first request the server saw must be the row's picture path. This proves which field
        // or fallback the tile chose.
        QCOMPARE(m_Server.Requests().front().Path, picturePath);

        QTest::mouseClick(l_Tile.findChild<QToolButton*>(QStringLiteral("ClickButton")), Qt::LeftButton);
        QCOMPARE(m_Links.Opened, QStringList{ l_Tile.NewsUrl() });
    }

    void NewsPictureThatIsNoPictureKeepsThePlaceholder()
    {
        m_Server.SetFile(QStringLiteral("/pictures/assets/img/news/bad.png"), QByteArray("GIF89a-not-really"));
        // The bytes open like a GIF header but are not a decodable picture. An empty placeholder
        // address is passed so that only bad.png is requested.
        MiniNews l_Tile(Json("{\"PictureLauncher\": \"bad.png\"}"), nullptr, QString());
        QVERIFY(m_Server.WaitForRequests(1));
        QTRY_COMPARE(Helper::RemotePixmap::GetSingleton()->PendingCount(), 0);
        QVERIFY(ShowsResource(l_Tile.findChild<QLabel*>(QStringLiteral("NewsImage")), s_NewsPlaceholder));
    }

    void NewsPictureIsCutToTheTile_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("result");
        QTest::addColumn<QPoint>("cut"); // where the result came from in the scaled picture
        // Wide: 800 x 400 scales to 298 x 149, and centring a 220 cut gives x = (298 - 220) / 2 =
        // 39.
        QTest::newRow("wide") << QSize(800, 400) << QSize(220, 149) << QPoint(39, 0);
        // Tall: 600 x 800 scales to 220 x 293, and centring a 149 cut gives y = (293 - 149) / 2 =
        // 72.
        QTest::newRow("tall") << QSize(600, 800) << QSize(220, 149) << QPoint(0, 72);
        // 440 x 298 is exactly twice 220 x 149, the same aspect ratio, so the test expects it
        // returned at its own size.
        QTest::newRow("close enough: unchanged") << QSize(440, 298) << QSize(440, 298) << QPoint(0, 0);
    }

    void NewsPictureIsCutToTheTile()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, result);
        QFETCH(QPoint, cut);
        // A horizontal ramp tells where the cut began.
        QImage l_Image(picture, QImage::Format_RGB32);
        // Red grows with x and green with y. The fitted picture's top-left pixel therefore shows
        // where in the scaled picture the cut began.
        for (int l_X = 0; l_X < picture.width(); ++l_X)
            for (int l_Y = 0; l_Y < picture.height(); ++l_Y)
                l_Image.setPixel(l_X, l_Y, qRgb(l_X * 255 / picture.width(), l_Y * 255 / picture.height(), 0));
        QPixmap const l_Fitted = MiniNews::FitPicture(QPixmap::fromImage(l_Image), QSize(220, 149));
        QCOMPARE(l_Fitted.size(), result);
        // The comparison only makes sense when the picture was scaled and cut. The unchanged row
        // has no scaled picture to compare against.
        if (result != picture)
        {
            // Rebuilds the expected scaled picture: 298 x 149 for rows cut sideways, 220 x 293 for
            // rows cut vertically.
            QImage const l_Scaled = QPixmap::fromImage(l_Image)
                                        .scaled(cut.x() ? QSize(298, 149) : QSize(220, 293), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
                                        .toImage();
            QCOMPARE(l_Fitted.toImage().pixel(0, 0), l_Scaled.pixel(cut));
        }
    }

private:
    // Serves /api, /pictures and /web for every test, and keeps its per-test answers, faults and
    // requests until init clears them.
    FakeHttpServer m_Server;
    // Collects every http or https link opened while the handlers set in initTestCase are
    // installed.
    LinkRecorder m_Links;
    // Recreated in init and released in cleanup, so each test has a fresh home.
    std::unique_ptr<LauncherHome> m_Home;
    // Incremented by the folder chooser that init installs, and reset before each test.
    int m_ChooserCalls = 0;
    // Returned by the installed folder chooser. It is empty unless a test sets it, which acts as a
    // cancelled dialog.
    QString m_ChooserAnswer;
};

// QTEST_MAIN builds the application object the widgets need. The moc include is needed because
// both Q_OBJECT classes are declared in this source file.
QTEST_MAIN(EditionViewsTest)
#include "tst_editionviews.moc"
