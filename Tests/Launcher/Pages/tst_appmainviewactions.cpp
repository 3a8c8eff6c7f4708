/*
 * Exercises what a player can trigger from an edition's main view: Play, pausing and resuming, the
 * options menu, its maintenance questions, the edition switcher, and the slideshow and news strip.
 * init points the Api singleton at the fake server, installs default answers for the slides, news
 * and credentials calls, and builds a MainWindow whose URL opener records pages into m_Opened.
 * Each test then makes an ActionEdition, which logs every plug-in call into Calls, and an
 * AppMainView over it. cleanup restarts the task pump, deletes leftover message boxes, network
 * notices and settings windows, and joins the worker threads before the next test.
 */
#include "Api.h"
#include "FakeHttpServer.h"
#include "Global.h"
#include "Helper/RemotePixmap.h"
#include "LauncherHome.h"
#include "MainWindow.h"
#include "PageTestApplication.h"
#include "Pages/AppMainView.h"
#include "Pages/ApplicationWidget.h"
#include "Pages/MiniNews.h"
#include "Pages/MiniSlider.h"
#include "RpcRequests.h"
#include "Settings/MainGame.h"
#include "Settings/SettingsWindow.h"
#include "TaskPump.h"
#include "TestPictures.h"
#include "Windows/BrokenNetwork.h"
#include "Windows/MessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

using namespace Kestavorn::Launcher;
using Kestavorn::Api;
namespace Locales = Kestavorn::Locales;
using Kestavorn::HostTests::LauncherHome;
using Kestavorn::PageTests::PageTestApplication;
using Kestavorn::TestKit::Fault;
using Kestavorn::TestKit::FakeHttpServer;
using Kestavorn::TestKit::PngOf;

namespace
{
    // An invalid text gives an empty object, as QJsonDocument::fromJson returns a null document on
    // a parse error.
    QJsonObject Json(char const* p_Text)
    {
        return QJsonDocument::fromJson(p_Text).object();
    }

    /// An edition that records what the main view asks of it.
    class ActionEdition : public PageTestApplication
    {
    public:
        // The slide category "5" and the news ids "4,10,15" set here come back as parameters of
        // the GetSlides and GetLauncherLastNews calls checked in the strip test.
        explicit ActionEdition(QString const& p_Name = QStringLiteral("Warlords of Draenor"), bool p_Casc = false)
            : PageTestApplication(p_Name, QStringLiteral("wow_wod")), Casc(p_Casc)
        {
            Resources = { { ApplicationRessource::SlideCategory, QStringLiteral("5") },
                          { ApplicationRessource::NewsCategoryIds, QStringLiteral("4,10,15") },
                          { ApplicationRessource::IconActive, QStringLiteral(":/new/Pictos/Assets/pictos/configuration.png") } };
        }

        // Records the credentials as "Start(login|password)" before running OnStart, so a test can
        // inspect the view while Start is still in progress. StartAnswers lets a test make the
        // start fail.
        bool Start(QString p_Login, QString p_Password) override
        {
            Calls << QStringLiteral("Start(%1|%2)").arg(p_Login, p_Password);
            if (OnStart)
                OnStart();
            return StartAnswers;
        }
        void SuspendDownload() override { Calls << QStringLiteral("SuspendDownload"); }
        void ResumeDownload() override { Calls << QStringLiteral("ResumeDownload"); }
        void Repair() override { Calls << QStringLiteral("Repair"); }
        void AbortRepair() override { Calls << QStringLiteral("AbortRepair"); }
        // The flag picks between "Uninstall(data)" and "Uninstall(keep)", so the log shows which
        // answer reached the plug-in.
        bool Uninstall(bool p_DeleteData) override
        {
            Calls << (p_DeleteData ? QStringLiteral("Uninstall(data)") : QStringLiteral("Uninstall(keep)"));
            return true;
        }
        bool IsCASCApp() override { return Casc; }
        void EnableCASC() override { Calls << QStringLiteral("EnableCASC"); }
        bool IsGameRunning() override { return GameRunning; }

        /// The plug-in's own record, which the maintenance entries read.
        void SetBusy(bool p_Busy)
        {
            UpdateUISetting([p_Busy](ApplicationUISetting& p_Setting) { p_Setting.Status.IsBusy = p_Busy; });
        }

        // The plug-in calls in order, for example {"Repair"} after a yes to the verify question.
        QStringList Calls;
        std::function<void()> OnStart;
        bool StartAnswers = true;
        bool Casc;
        bool GameRunning = false;
    };

    // Unlike the busy records in the status tests, this one carries no progress numbers, only the
    // state.
    ApplicationUISetting Busy(quint32 p_State)
    {
        ApplicationUISetting l_Record;
        l_Record.View = Main;
        l_Record.Status.IsBusy = true;
        l_Record.Status.State = p_State;
        return l_Record;
    }

    QImage IconImage(QIcon const& p_Icon)
    {
        return p_Icon.pixmap(16, 16).toImage();
    }

    /// The strip as a list: "margin", "slider:N" (N slides), "news:ID", "end", "spacer".
    QString Strip(AppMainView const& p_View)
    {
        QStringList l_Parts;
        QHBoxLayout* l_Layout = p_View.GetNewsLayout();
        for (int l_Index = 0; l_Index < l_Layout->count(); ++l_Index)
        {
            QLayoutItem* l_Item = l_Layout->itemAt(l_Index);
            QWidget* l_Widget = l_Item->widget();
            if (l_Item == p_View.GetNewsEndSpacer())
                l_Parts << QStringLiteral("spacer");
            else if (MiniSlider* l_Slider = qobject_cast<MiniSlider*>(l_Widget))
                l_Parts << QStringLiteral("slider:%1").arg(l_Slider->SlideCount());
            else if (MiniNews* l_News = qobject_cast<MiniNews*>(l_Widget))
                l_Parts << QStringLiteral("news:") + l_News->NewsUrl().section(QLatin1Char('/'), -1);
            else if (l_Widget && l_Widget->minimumWidth() == 500)
                l_Parts << QStringLiteral("end");
            else if (l_Widget && l_Widget->maximumWidth() == 29)
                l_Parts << QStringLiteral("margin");
            else
                l_Parts << QStringLiteral("?");
        }
        return l_Parts.join(QLatin1Char(','));
    }

    /// The message boxes shown inside p_Owner, oldest first.
    QList<MessageBox*> Boxes(QWidget* p_Owner)
    {
        QList<MessageBox*> l_Shown;
        // Hidden boxes are skipped, so a box that was answered and hidden no longer counts.
        for (MessageBox* l_Box : p_Owner->findChildren<MessageBox*>())
        {
            if (!l_Box->isHidden())
                l_Shown << l_Box;
        }
        return l_Shown;
    }

    QString BoxText(MessageBox* p_Box)
    {
        return p_Box->findChild<QLabel*>(QStringLiteral("ErrorMessage"))->text();
    }

    bool IsQuestion(MessageBox* p_Box)
    {
        // A notice shows only its first button; a question also shows the second one.
        return !p_Box->findChild<QPushButton*>(QStringLiteral("SecondButton"))->isHidden();
    }

    void Answer(MessageBox* p_Box, bool p_Yes)
    {
        // FirstButton means yes. The maintenance table's -1 maps to yes, which clicks the only
        // button a notice has.
        QTest::mouseClick(p_Box->findChild<QPushButton*>(p_Yes ? QStringLiteral("FirstButton") : QStringLiteral("SecondButton")),
                          Qt::LeftButton);
    }

    template <typename Window>
    QList<Window*> TopLevels()
    {
        QList<Window*> l_Windows;
        for (QWidget* l_Widget : QApplication::topLevelWidgets())
        {
            if (Window* l_Window = qobject_cast<Window*>(l_Widget))
                l_Windows << l_Window;
        }
        return l_Windows;
    }
}

/// What the player does from an edition's main view, against a fake service on 127.0.0.1: its
/// web API at /api, the picture host at /pictures, the web site at /web. The main window's
/// browser is a recorder.
class AppMainViewActionsTest : public QObject
{
    Q_OBJECT

private slots:
    // Everything here runs once, before any view exists, so the environment variables are in place
    // before any code reads them.
    void initTestCase()
    {
        QVERIFY(m_Server.Start());
        qputenv("KESTAVORN_WEB_URL", m_Server.Url(QStringLiteral("/web")).toString().toUtf8());
        qputenv("KESTAVORN_PICTURE_URL", m_Server.Url(QStringLiteral("/pictures")).toString().toUtf8());
        qputenv("KESTAVORN_DOWNLOAD_URL", "https://download.kestavorn.test");
        qputenv("KESTAVORN_FORUMS_URL", "https://forums.kestavorn.test");
        // The slideshow's and news tiles' own links go to the system's browser: never a real one.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "RecordLink");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "RecordLink");
        // A window closed by "WhenGameStarted" must not end the test program.
        QApplication::setQuitOnLastWindowClosed(false);
        // The pump singleton is kept so tests can stop it, tick it by hand, and restart it.
        m_Pump = MoveToMainThreadClass::GetInstance();
    }

    void cleanupTestCase()
    {
        // The handlers point at this object, so they are removed before it is destroyed.
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }

    void init()
    {
        // The token contains '/' and '?'. RPC parameters must carry it raw ("tok/en?"), while web
        // page links must carry it percent-encoded as "tok%2Fen%3F".
        Global::Token = QStringLiteral("tok/en?");
        Global::Locale = Locales::French;
        m_Home = std::make_unique<LauncherHome>();
        Global::Config->setValue(QStringLiteral("NoUpdate"), true);
        QVERIFY(Api::GetSingleton()->Init(30000, m_Server.Url(QStringLiteral("/api")).toString()));
        m_Server.ClearFaults();
        m_Server.ClearRequests();
        // By default, slides and news answer with empty lists and the credentials with
        // player/s3cret, so a view that loads quietly needs no set-up, and Play starts with
        // "Start(player|s3cret)".
        m_Server.SetRpcResult(QStringLiteral("GetSlides"), Json("{\"Slides\": []}"));
        m_Server.SetRpcResult(QStringLiteral("GetLauncherLastNews"), Json("{\"News\": []}"));
        m_Server.SetRpcResult(QStringLiteral("GetSingleAuthCredentials"), Json("{\"UserName\": \"player\", \"Password\": \"s3cret\"}"));
        m_Opened.clear();
        m_Links.clear();

        // The opener stores each URL in its encoded form and reports success, so no real browser
        // opens.
        m_Window = std::make_unique<MainWindow>();
        m_Window->SetUrlOpener([this](QUrl const& p_Url) {
            m_Opened << QString::fromUtf8(p_Url.toEncoded());
            return true;
        });
        m_Window->show();
    }

    void cleanup()
    {
        // Whatever a failed test left stopped, the pump runs again.
        m_Pump->OnTimerComplete();
        // Windows are collected as QPointers first, because deleting one can delete another, and a
        // destroyed window leaves a null pointer that delete ignores.
        QList<QPointer<QWidget>> l_Windows;
        for (QWidget* l_Widget : QApplication::topLevelWidgets())
        {
            if (qobject_cast<MessageBox*>(l_Widget) || qobject_cast<BrokenNetwork*>(l_Widget) || qobject_cast<SettingsWindow*>(l_Widget))
                l_Windows << l_Widget;
        }
        for (QPointer<QWidget> const& l_Window : l_Windows)
            delete l_Window.data();
        // Worker threads are joined after the window is gone and before the home is released.
        m_Window.reset();
        AsyncThread::JoinAll();
        m_Home.reset();
    }

    // ---- Play ---------------------------------------------------------------------------------

    void PlayStartsTheGameThenTheWindowFollowsTheSetting_data()
    {
        // "result" keeps init's credentials answer. The other values replace it with an empty
        // result, a service error, a JSON-RPC error or an HTTP 500 page.
        QTest::addColumn<QString>("answer");           // how the credentials call ends
        QTest::addColumn<QVariant>("whenGameStarted"); // invalid: no such setting
        QTest::addColumn<bool>("startAnswers");
        QTest::addColumn<QString>("start");            // the edition's Start call
        QTest::addColumn<QString>("window");           // "minimised", "shown" or "closed"
        QTest::addColumn<bool>("networkNotice");

        QString const l_Credentials = QStringLiteral("Start(player|s3cret)");
        QString const l_None = QStringLiteral("Start(|)");
        // Only the failed start keeps the window untouched even with setting 3. An empty result or
        // a service error starts without credentials and shows no notice, while a JSON-RPC error
        // or an HTTP 500 page also raises the network notice.
        QTest::newRow("no setting: minimised") << "result" << QVariant() << true << l_Credentials << "minimised" << false;
        QTest::newRow("0: minimised") << "result" << QVariant(0) << true << l_Credentials << "minimised" << false;
        QTest::newRow("1: to the tray, minimised where there is none") << "result" << QVariant(1) << true << l_Credentials << "minimised" << false;
        QTest::newRow("2: nothing") << "result" << QVariant(2) << true << l_Credentials << "shown" << false;
        QTest::newRow("3: closed") << "result" << QVariant(3) << true << l_Credentials << "closed" << false;
        QTest::newRow("4: nothing") << "result" << QVariant(4) << true << l_Credentials << "shown" << false;
        QTest::newRow("failed start: window untouched") << "result" << QVariant(3) << false << l_Credentials << "shown" << false;
        QTest::newRow("answer without credentials") << "empty result" << QVariant(0) << true << l_None << "minimised" << false;
        QTest::newRow("service error: started without credentials") << "service error" << QVariant(0) << true << l_None << "minimised" << false;
        QTest::newRow("JSON-RPC error: network notice, started") << "rpc error" << QVariant(0) << true << l_None << "minimised" << true;
        QTest::newRow("server error page: network notice, started") << "http 500" << QVariant(0) << true << l_None << "minimised" << true;
    }

    void PlayStartsTheGameThenTheWindowFollowsTheSetting()
    {
        QFETCH(QString, answer);
        QFETCH(QVariant, whenGameStarted);
        QFETCH(bool, startAnswers);
        QFETCH(QString, start);
        QFETCH(QString, window);
        QFETCH(bool, networkNotice);
        QString const l_Method = QStringLiteral("GetSingleAuthCredentials");
        if (answer == QLatin1String("empty result"))
            m_Server.SetRpcResult(l_Method, QJsonObject());
        else if (answer == QLatin1String("service error"))
            m_Server.SetRpcResult(l_Method, Json("{\"ErrorID\": 12, \"ErrorMsg\": \"<b>no</b>\"}"));
        else if (answer == QLatin1String("rpc error"))
            m_Server.SetRpcError(l_Method, -32000, QStringLiteral("down"));
        else if (answer == QLatin1String("http 500"))
            m_Server.SetRpcRawReply(l_Method, "<html>oops</html>", 500);
        if (whenGameStarted.isValid())
            Global::Config->setValue(QStringLiteral("WhenGameStarted"), whenGameStarted);
        ActionEdition l_Edition;
        l_Edition.StartAnswers = startAnswers;
        AppMainView l_View(&l_Edition);
        QPushButton* l_Play = l_View.findChild<QPushButton*>(QStringLiteral("ActionButton"));
        // This starts as true, so the check after the click passes only if OnStart ran and saw
        // Play disabled.
        bool l_EnabledDuringStart = true;
        l_Edition.OnStart = [&] { l_EnabledDuringStart = l_Play->isEnabled(); };

        QTest::mouseClick(l_Play, Qt::LeftButton);
        // Play is disabled as soon as it is pressed, before the credentials call answers.
        QVERIFY(!l_Play->isEnabled());
        l_View.OnActionButtonPressed(); // a second click while the call runs
        // QTRY waits for the asynchronous credentials call. Exactly one Start must follow, despite
        // the second press.
        QTRY_COMPARE(l_Edition.Calls, QStringList{ start });
        QVERIFY2(!l_EnabledDuringStart, "Play stays disabled until Start has answered");
        QVERIFY(l_Play->isEnabled());
        // Two presses make only one credentials request, and its only parameter is the raw token.
        QCOMPARE(RequestsOf(l_Method).size(), 1);
        QCOMPARE(RequestsOf(l_Method).front(), QJsonArray{ QStringLiteral("tok/en?") });

        // Minimising may take effect after the event loop runs, so it is polled; closing is
        // checked at once.
        if (window == QLatin1String("minimised"))
            QTRY_VERIFY(m_Window->isMinimized());
        else if (window == QLatin1String("closed"))
            QVERIFY(!m_Window->isVisible());
        else
            QVERIFY(m_Window->isVisible() && !m_Window->isMinimized());
        QCOMPARE(BrokenNetwork::OpenNotice() != nullptr, networkNotice);
    }

    void OfflineViewsAndPlayShowOneNetworkNotice()
    {
        // With no base URL the Api refuses to initialise, so each view's strip load and the Play
        // call fail as if offline.
        QVERIFY(!Api::GetSingleton()->Init(30000, QString()));
        ActionEdition l_First;
        ActionEdition l_Second(QStringLiteral("Legion"));
        AppMainView l_FirstView(&l_First);
        AppMainView l_SecondView(&l_Second);
        QTest::mouseClick(l_FirstView.findChild<QPushButton*>(QStringLiteral("ActionButton")), Qt::LeftButton);
        QTRY_COMPARE(l_First.Calls, QStringList{ QStringLiteral("Start(|)") });
        // A call made after the others fails after them; its task runs after their notices'.
        bool l_Fenced = false;
        Api::GetSingleton()->CallAsync(QStringLiteral("Fence"), Kestavorn::CallSettings(), nullptr, nullptr,
                                       [&l_Fenced] { MoveToMainThreadClass::GetInstance()->Enqueue([&l_Fenced] { l_Fenced = true; }); });
        QTRY_VERIFY(l_Fenced);
        QVERIFY(BrokenNetwork::OpenNotice() != nullptr);
        // Two views and one Play fail, yet only one BrokenNetwork window may remain.
        QTRY_COMPARE(TopLevels<BrokenNetwork>().size(), 1); // the refused ones are gone
    }

    void ViewGoneBeforeTheCredentialsStartsNothing()
    {
        // Delaying every /api answer by 300 ms lets the view be destroyed while the credentials
        // call is still pending.
        m_Server.SetFault(QStringLiteral("/api"), Fault::Delay(300));
        ActionEdition l_Edition;
        auto l_View = std::make_unique<AppMainView>(&l_Edition);
        QTest::mouseClick(l_View->findChild<QPushButton*>(QStringLiteral("ActionButton")), Qt::LeftButton);
        l_View.reset();
        QVERIFY(m_Server.WaitForRequests(2)); // the slides and the credentials
        bool l_Fenced = false;
        // The fence is set whichever of its callbacks runs: the success one through the pump, the
        // last one directly. The long timeout covers the delayed answers.
        Api::GetSingleton()->CallAsync(QStringLiteral("Fence"), Kestavorn::CallSettings(), [&l_Fenced](QJsonObject) {
            MoveToMainThreadClass::GetInstance()->Enqueue([&l_Fenced] { l_Fenced = true; });
        }, nullptr, [&l_Fenced] { l_Fenced = true; });
        QTRY_VERIFY_WITH_TIMEOUT(l_Fenced, 15000);
        // No Start may reach the edition once its view is gone.
        QCOMPARE(l_Edition.Calls, QStringList());
    }

    // ---- Download ---------------------------------------------------------------------------

    void PauseAndResumeFollowTheLastState_data()
    {
        QTest::addColumn<quint32>("state");
        QTest::addColumn<QString>("call");  // empty: nothing
        QTest::addColumn<QString>("icon");  // after the click
        QString const l_Pause = QStringLiteral(":/new/Pictos/Assets/pictos/pause_icon.png");
        QString const l_Resume = QStringLiteral(":/new/Pictos/Assets/pictos/resume_icon.png");
        // The action follows the state of the last record given to Update. Pausing flips the icon
        // to resume, and resuming flips it to pause. Analysing and repairing call nothing and keep
        // the pause icon.
        QTest::newRow("downloading: pause") << quint32(Downloading) << "SuspendDownload" << l_Resume;
        QTest::newRow("paused: resume") << quint32(DownloadPaused) << "ResumeDownload" << l_Pause;
        QTest::newRow("analysing: nothing") << quint32(Analysing) << "" << l_Pause;
        QTest::newRow("repairing: nothing") << quint32(Repairing) << "" << l_Pause;
    }

    void PauseAndResumeFollowTheLastState()
    {
        QFETCH(quint32, state);
        QFETCH(QString, call);
        QFETCH(QString, icon);
        ActionEdition l_Edition;
        AppMainView l_View(&l_Edition);
        ApplicationUISetting const l_Record = Busy(state);
        // The state has to reach the view through Update before the click, since the button reads
        // the last record.
        l_View.Update(&l_Record);
        QToolButton* l_Button = l_View.findChild<QToolButton*>(QStringLiteral("DownloadResumeSuspendButton"));

        l_Button->click();
        QCOMPARE(l_Edition.Calls, call.isEmpty() ? QStringList() : QStringList{ call });
        QCOMPARE(IconImage(l_Button->icon()), IconImage(QIcon(icon)));
    }

    // ---- Options menu -----------------------------------------------------------------------

    void OptionsMenuEntries_data()
    {
        QTest::addColumn<bool>("casc");
        QTest::addColumn<QStringList>("entries"); // "" for a separator
        // An empty string stands for a separator, whose text is empty.
        QStringList const l_Head{ "Notes de mise à jour", "", "Guide du jeu", "Gestion du compte", "Assistance", "",
                                  "Paramètres du jeu", "Créer un raccourci", "Vérifier et réparer" };
        QStringList const l_Tail{ "Annuler la verification du jeu", "", "Désinstaller le jeu" };
        // The storage edition adds the full-download entry right after "Vérifier et réparer".
        QTest::newRow("plain edition: nine entries") << false << l_Head + l_Tail;
        QTest::newRow("storage edition: the full download too")
            << true << l_Head + QStringList{ "Télécharger completement le jeu" } + l_Tail;
    }

    void OptionsMenuEntries()
    {
        QFETCH(bool, casc);
        QFETCH(QStringList, entries);
        ActionEdition l_Edition(QStringLiteral("Warlords of Draenor"), casc);
        AppMainView l_View(&l_Edition);
        QStringList l_Texts;
        for (QAction* l_Action : l_View.GetOptionsMenu()->actions())
        {
            l_Texts << l_Action->text();
            QVERIFY(l_Action->isEnabled());
        }
        QCOMPARE(l_Texts, entries);
        QCOMPARE(l_View.findChild<QToolButton*>(QStringLiteral("OptionButton"))->menu(), l_View.GetOptionsMenu());

        // This entry opens no page and shows no box.
        Entry(l_View, "Guide du jeu")->trigger(); // no page of its own yet
        QCOMPARE(m_Opened, QStringList());
        QCOMPARE(Boxes(m_Window.get()).size(), 0);
    }

    void WebPagesOfTheMenu_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("locale");
        QTest::addColumn<QString>("page"); // empty: nothing opens
        // The account pages go through the web site's authenticate path, with the token
        // percent-encoded: "tok/en?" becomes "tok%2Fen%3F".
        QString const l_Account = m_Server.Url(QStringLiteral("/web")).toString() + QStringLiteral("/launcher/authenticate/tok%2Fen%3F/");
        QTest::newRow("update notes") << "Notes de mise à jour" << int(Locales::French) << l_Account + QStringLiteral("news/dev");
        QTest::newRow("account") << "Gestion du compte" << int(Locales::French) << l_Account + QStringLiteral("account");
        // The support forum depends on the locale, and Italian has none, so nothing opens.
        QTest::newRow("support in English") << "Assistance" << int(Locales::English)
                                            << "https://forums.kestavorn.test/index.php?/forum/129-technical-support/";
        QTest::newRow("support in French") << "Assistance" << int(Locales::French)
                                           << "https://forums.kestavorn.test/index.php?/forum/77-support-technique/";
        QTest::newRow("support in Spanish") << "Assistance" << int(Locales::Spanish)
                                            << "https://forums.kestavorn.test/index.php?/forum/57-soporte-t%C3%A9cnico/";
        QTest::newRow("support in Italian: none") << "Assistance" << int(Locales::Italian) << "";
    }

    void WebPagesOfTheMenu()
    {
        QFETCH(QString, entry);
        QFETCH(int, locale);
        QFETCH(QString, page);
        ActionEdition l_Edition;
        AppMainView l_View(&l_Edition);
        Global::Locale = locale; // the language at the moment of the click
        Entry(l_View, entry)->trigger();
        QCOMPARE(m_Opened, page.isEmpty() ? QStringList() : QStringList{ page });
        // Pages open only through the main window's opener, never through QDesktopServices.
        QCOMPARE(m_Links, QStringList()); // only through the main window's browser
    }

    void MaintenanceEntries_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("fixture"); // "busy", "running" or ""
        QTest::addColumn<QString>("box");     // the text shown
        // -1 means a notice with one button, which Answer then clicks as yes.
        QTest::addColumn<int>("answer");      // -1: a notice, 0 no, 1 yes
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("pages");

        QString const l_Verify = QStringLiteral("Vérifier et réparer");
        QString const l_VerifyQuestion = QStringLiteral("Souhaitez-vous lancer une analyse complète du jeu ?");
        QString const l_Full = QStringLiteral("Télécharger completement le jeu");
        QString const l_FullQuestion = QStringLiteral("Êtes-vous sûr ? Cette procédure va télécharger le jeu dans son intégralité,\n"
                                                      "et pourrait supprimer tout ou partie de vos données.");
        QString const l_Abort = QStringLiteral("Annuler la verification du jeu");
        QString const l_AbortQuestion = QStringLiteral("Êtes-vous certain de vouloir annuler la réparation du jeu ?");
        QString const l_Uninstall = QStringLiteral("Désinstaller le jeu");
        QString const l_UninstallQuestion = QStringLiteral("Voulez-vous également supprimer toutes les données du jeu ?");
        QString const l_Busy = QStringLiteral("Une opération est déjà en cours exécution pour ce jeu.");
        QString const l_Running = QStringLiteral("Jeu en cours d'éxécution...");
        QStringList const l_DownloadPage{ QStringLiteral("https://download.kestavorn.test/download-623") };

        // Verify and full download refuse with a notice while busy. Verify and uninstall refuse
        // while the game runs. Cancelling a verification still asks while busy. Uninstalling goes
        // ahead on either answer, and only "yes" deletes the data. A yes to the full download also
        // opens the download page.
        QTest::newRow("verify: yes") << l_Verify << "" << l_VerifyQuestion << 1 << QStringList{ "Repair" } << QStringList();
        QTest::newRow("verify: no") << l_Verify << "" << l_VerifyQuestion << 0 << QStringList() << QStringList();
        QTest::newRow("verify while busy") << l_Verify << "busy" << l_Busy << -1 << QStringList() << QStringList();
        QTest::newRow("verify while the game runs") << l_Verify << "running" << l_Running << -1 << QStringList() << QStringList();
        QTest::newRow("full download: yes") << l_Full << "" << l_FullQuestion << 1 << QStringList{ "EnableCASC" } << l_DownloadPage;
        QTest::newRow("full download: no") << l_Full << "" << l_FullQuestion << 0 << QStringList() << QStringList();
        QTest::newRow("full download while busy") << l_Full << "busy" << l_Busy << -1 << QStringList() << QStringList();
        QTest::newRow("cancel verification: yes, busy or not") << l_Abort << "busy" << l_AbortQuestion << 1 << QStringList{ "AbortRepair" } << QStringList();
        QTest::newRow("cancel verification: no") << l_Abort << "" << l_AbortQuestion << 0 << QStringList() << QStringList();
        QTest::newRow("uninstall: yes deletes the data") << l_Uninstall << "" << l_UninstallQuestion << 1 << QStringList{ "Uninstall(data)" } << QStringList();
        QTest::newRow("uninstall: no keeps it") << l_Uninstall << "" << l_UninstallQuestion << 0 << QStringList{ "Uninstall(keep)" } << QStringList();
        QTest::newRow("uninstall while the game runs") << l_Uninstall << "running" << l_Running << -1 << QStringList() << QStringList();
        QTest::newRow("shortcut: not yet") << "Créer un raccourci" << "" << "Non disponible pour le moment" << -1 << QStringList() << QStringList();
    }

    void MaintenanceEntries()
    {
        QFETCH(QString, entry);
        QFETCH(QString, fixture);
        QFETCH(QString, box);
        QFETCH(int, answer);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, pages);
        // The edition is built with storage on, so the full-download entry exists.
        ActionEdition l_Edition(QStringLiteral("Warlords of Draenor"), true);
        AppMainView l_View(&l_Edition);
        // The busy flag goes through the plug-in's own record, not through the view's Update.
        l_Edition.SetBusy(fixture == QLatin1String("busy"));
        l_Edition.GameRunning = fixture == QLatin1String("running");

        Entry(l_View, entry)->trigger();
        QCOMPARE(Boxes(m_Window.get()).size(), 1);
        MessageBox* l_Box = Boxes(m_Window.get()).front();
        QCOMPARE(BoxText(l_Box), box);
        QCOMPARE(IsQuestion(l_Box), answer >= 0);
        // IsQuestionOpen must be true exactly while a yes/no box waits, and false once it is
        // answered.
        QCOMPARE(l_View.IsQuestionOpen(), answer >= 0);
        Answer(l_Box, answer != 0);
        QCOMPARE(l_Edition.Calls, calls);
        QCOMPARE(m_Opened, pages);
        QVERIFY(!l_View.IsQuestionOpen());
    }

    // While one question is open, the other entries and Play must do nothing: no second box, and
    // no launch call.
    void ActionsWaitWhileAQuestionIsOpen()
    {
        ActionEdition l_Edition(QStringLiteral("Warlords of Draenor"), true);
        AppMainView l_View(&l_Edition);
        Entry(l_View, "Vérifier et réparer")->trigger();
        for (char const* l_Other : { "Vérifier et réparer", "Télécharger completement le jeu", "Annuler la verification du jeu", "Désinstaller le jeu" })
            Entry(l_View, l_Other)->trigger();
        l_View.OnActionButtonPressed();
        QCOMPARE(Boxes(m_Window.get()).size(), 1);
        QVERIFY(!l_View.IsLaunchCallRunning());

        Answer(Boxes(m_Window.get()).front(), true);
        QCOMPARE(l_Edition.Calls, QStringList{ QStringLiteral("Repair") });
        // After the answer, a new entry opens a box again. The count stays at one because the
        // answered box is hidden.
        Entry(l_View, "Désinstaller le jeu")->trigger(); // answered: the entries work again
        QCOMPARE(Boxes(m_Window.get()).size(), 1);
    }

    void GameSettingsWindowWithTheEditionsGroup_data()
    {
        QTest::addColumn<bool>("fromMenu");
        QTest::newRow("menu entry") << true;
        QTest::newRow("button beside the progress") << false;
    }

    // Both paths must open a single visible settings window. Its left column lists only this
    // edition's group and includes the main game pane.
    void GameSettingsWindowWithTheEditionsGroup()
    {
        QFETCH(bool, fromMenu);
        ActionEdition l_Edition(QStringLiteral("Legion"));
        AppMainView l_View(&l_Edition);
        if (fromMenu)
            Entry(l_View, "Paramètres du jeu")->trigger();
        else
            l_View.findChild<QToolButton*>(QStringLiteral("DownloadOptionButton"))->click();

        QList<SettingsWindow*> const l_Windows = TopLevels<SettingsWindow>();
        QCOMPARE(l_Windows.size(), 1);
        QVERIFY(l_Windows.front()->isVisible());
        QStringList l_Groups;
        for (QToolButton* l_Button : l_Windows.front()->findChildren<QToolButton*>())
        {
            if (l_Button->property("class").toString() == QLatin1String("LeftSettingsGroupButton"))
                l_Groups << l_Button->text();
        }
        QCOMPARE(l_Groups, QStringList{ QStringLiteral("Legion") });
        QVERIFY(l_Windows.front()->findChild<SettingsPanes::MainGame*>());
    }

    void SwitcherShowsAnotherEditionAndNamesItsOwnAgain()
    {
        ActionEdition l_Wod;
        ActionEdition l_Legion(QStringLiteral("Legion"));
        ActionEdition l_Cata(QStringLiteral("Cataclysm"));
        ApplicationWidget l_Entry(&l_Wod, nullptr, nullptr);
        l_Entry.AddApplication(&l_Legion);
        l_Entry.AddApplication(&l_Cata);
        for (ActionEdition* l_Edition : { &l_Wod, &l_Legion, &l_Cata })
            l_Edition->m_ApplicationWidget = &l_Entry;
        AppMainView l_View(&l_Legion);
        QComboBox* l_Switcher = l_View.findChild<QComboBox*>(QStringLiteral("ApplicationSwitcher"));
        // Clicked is spied on the shared entry, the signal the switcher uses to hand the choice
        // on.
        QSignalSpy l_Clicked(&l_Entry, &ApplicationWidget::Clicked);

        // Choosing the third edition passes the choice to the entry once and makes it active. The
        // view's own combo snaps back to its own edition, index 1.
        l_Switcher->setCurrentIndex(2);
        QCOMPARE(l_Clicked.count(), 1);
        QCOMPARE(l_Entry.GetActiveApplicationIndex(), 2);
        QCOMPARE(l_Switcher->currentIndex(), 1);
        QCOMPARE(l_Switcher->currentText(), QStringLiteral("Legion"));
    }

    // ---- Slideshow and news strip -------------------------------------------------------------

    void StripFillsOneWidgetPerTickSlideshowFirst()
    {
        // The handlers keep the received parameters in shared storage that outlives the server's
        // copies of the lambdas.
        auto l_SlideParams = std::make_shared<QJsonArray>();
        auto l_NewsParams = std::make_shared<QJsonArray>();
        m_Server.SetRpcHandler(QStringLiteral("GetSlides"), [l_SlideParams](QJsonArray const& p_Params) {
            *l_SlideParams = p_Params;
            return QJsonValue(Json("{\"Slides\": [{\"PictureURL\": \"a.png\", \"AssociatedUrl\": \"https://x.test/a\"},"
                                   " {\"PictureURL\": \"b.png\", \"AssociatedUrl\": \"\"}]}"));
        });
        m_Server.SetRpcHandler(QStringLiteral("GetLauncherLastNews"), [l_NewsParams](QJsonArray const& p_Params) {
            *l_NewsParams = p_Params;
            // Three tiles with ids 31, 7 and 12, in that order, which the strip must keep.
            return QJsonValue(Json("{\"News\": [{\"ID\": 31, \"Title\": {\"1\": {\"Value\": \"Un\"}}},"
                                   " {\"ID\": 7, \"CategoryID\": 1}, {\"ID\": 12}]}"));
        });
        m_Server.SetFile(QStringLiteral("/pictures/assets/img/slides/a.png"), Kestavorn::TestKit::PngOf(QSize(30, 10)));
        m_Server.SetFile(QStringLiteral("/pictures/assets/img/slides/b.png"), Kestavorn::TestKit::PngOf(QSize(31, 10)));
        ActionEdition l_Edition;
        // With the timer stopped, the strip grows only on RunTick, so each stage can be seen.
        m_Pump->StopTimer();
        AppMainView l_View(&l_Edition);
        l_View.SetActive(true);

        // Each tick of the pump adds at most one widget.
        QStringList l_Stages{ Strip(l_View) };
        QString const l_Full = QStringLiteral("margin,slider:2,news:31,news:7,news:12,end,spacer");
        // A stage is recorded only when the strip changes, so the list shows one added widget per
        // change: the slider first, then each news tile, then the end tile.
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
            m_Pump->RunTick();
            if (Strip(l_View) != l_Stages.last())
                l_Stages << Strip(l_View);
            return l_Stages.last() == l_Full;
        }()), 20000);
        // The pump's timer runs again for the rest of the test and for cleanup.
        m_Pump->OnTimerComplete();
        QCOMPARE(l_Stages, (QStringList{ "margin,spacer", "margin,slider:2,spacer", "margin,slider:2,news:31,spacer",
                                         "margin,slider:2,news:31,news:7,spacer", "margin,slider:2,news:31,news:7,news:12,spacer",
                                         l_Full }));
        // The category "5" from the edition's resources is sent as a string, while the other
        // parameters are numbers. The news call carries the edition's ids "4,10,15".
        QCOMPARE(*l_SlideParams, (QJsonArray{ QStringLiteral("tok/en?"), QStringLiteral("5"), 5, 1, 0 }));
        QCOMPARE(*l_NewsParams, (QJsonArray{ QStringLiteral("tok/en?"), 5, 1, QStringLiteral("4,10,15") }));
        // News links are the web site's, whatever the service said.
        QCOMPARE(l_View.findChildren<MiniNews*>().value(1)->NewsUrl(), m_Server.Url(QStringLiteral("/web/news/post/7")).toString());

        // The view's state reaches the slideshow, which started inactive or not as the view is.
        QVERIFY(l_View.GetSlider()->IsActive());
        l_View.SetActive(false);
        QVERIFY(!l_View.GetSlider()->IsActive());
    }

    void StripFailures_data()
    {
        QTest::addColumn<QString>("slides"); // "ok", "service error" or "failure"
        QTest::addColumn<QString>("news");   // "ok", "no array", "service error" or "failure"
        QTest::addColumn<QString>("strip");
        QTest::addColumn<QString>("box");    // message shown inside the view, "" for none
        QTest::addColumn<bool>("notice");
        QTest::addColumn<int>("newsCalls");

        // A failed slides call means news is never requested. A service error shows a fixed
        // message box inside the view, while a JSON-RPC failure raises the network notice instead.
        // News that answers with no array still gets the end tile. "slider:0" comes from init's
        // empty slides.
        QTest::newRow("slides: service error, no news asked")
            << "service error" << "ok" << "margin,spacer" << "Impossible de récupérer le slider" << false << 0;
        QTest::newRow("slides: failure, no news asked") << "failure" << "ok" << "margin,spacer" << "" << true << 0;
        QTest::newRow("news: service error") << "ok" << "service error" << "margin,slider:0,spacer" << "Impossible de récupérer les news" << false << 1;
        QTest::newRow("news: failure") << "ok" << "failure" << "margin,slider:0,spacer" << "" << true << 1;
        QTest::newRow("news: no array") << "ok" << "no array" << "margin,slider:0,end,spacer" << "" << false << 1;
    }

    void StripFailures()
    {
        QFETCH(QString, slides);
        QFETCH(QString, news);
        QFETCH(QString, strip);
        QFETCH(QString, box);
        QFETCH(bool, notice);
        QFETCH(int, newsCalls);
        // "ok" sets nothing, which leaves init's empty answers in place.
        auto l_Answer = [this](QString const& p_Method, QString const& p_How) {
            if (p_How == QLatin1String("service error"))
                m_Server.SetRpcResult(p_Method, Json("{\"ErrorID\": 4, \"ErrorMsg\": \"<i>busy</i>\"}"));
            else if (p_How == QLatin1String("failure"))
                m_Server.SetRpcError(p_Method, -32603, QStringLiteral("internal"));
            else if (p_How == QLatin1String("no array"))
                m_Server.SetRpcResult(p_Method, QJsonObject());
        };
        l_Answer(QStringLiteral("GetSlides"), slides);
        l_Answer(QStringLiteral("GetLauncherLastNews"), news);
        ActionEdition l_Edition;
        AppMainView l_View(&l_Edition);

        // The test waits for whichever outcome the row expects, then checks all of them together.
        if (!box.isEmpty())
            QTRY_COMPARE(Boxes(&l_View).size(), 1);
        else if (notice)
            QTRY_VERIFY(BrokenNetwork::OpenNotice() != nullptr);
        else
            QTRY_COMPARE(Strip(l_View), strip);
        QCOMPARE(Strip(l_View), strip);
        QCOMPARE(Boxes(&l_View).size(), box.isEmpty() ? 0 : 1);
        if (!box.isEmpty())
            QCOMPARE(BoxText(Boxes(&l_View).front()), box); // the service's own words are not shown
        QCOMPARE(BrokenNetwork::OpenNotice() != nullptr, notice);
        QCOMPARE(RequestsOf(QStringLiteral("GetLauncherLastNews")).size(), newsCalls);
    }

    void TileGoneBeforeItsPictureIsNotTouched()
    {
        m_Server.SetRpcResult(QStringLiteral("GetLauncherLastNews"), Json("{\"News\": [{\"ID\": 3, \"PictureLauncher\": \"slow.png\"}]}"));
        m_Server.SetFile(QStringLiteral("/pictures/assets/img/news/slow.png"), PngOf(QSize(220, 149)));
        // The picture is delayed by 3 seconds, so the tile exists while its download is still
        // pending.
        m_Server.SetFault(QStringLiteral("/pictures/assets/img/news/slow.png"), Fault::Delay(3000));
        ActionEdition l_Edition;
        auto l_View = std::make_unique<AppMainView>(&l_Edition);
        QTRY_VERIFY(l_View->findChild<MiniNews*>());
        QVERIFY(Helper::RemotePixmap::GetSingleton()->PendingCount() > 0);
        // The view and its tile are destroyed while the picture is pending. The pending count must
        // still drain to zero.
        l_View.reset();
        QTRY_COMPARE_WITH_TIMEOUT(Helper::RemotePixmap::GetSingleton()->PendingCount(), 0, 20000);
    }

public slots:
    // Receives every http and https link sent to QDesktopServices while the test case runs.
    void RecordLink(QUrl const& p_Url) { m_Links << p_Url.toString(); }

private:
    // Finds a menu entry by its visible text. qFatal never returns, which is why no return follows
    // it.
    QAction* Entry(AppMainView const& p_View, QString const& p_Text)
    {
        for (QAction* l_Action : p_View.GetOptionsMenu()->actions())
        {
            if (l_Action->text() == p_Text)
                return l_Action;
        }
        qFatal("no menu entry %s", qPrintable(p_Text));
    }

    // Reads the literal as UTF-8, so entries with accents match.
    QAction* Entry(AppMainView const& p_View, char const* p_Text) { return Entry(p_View, QString::fromUtf8(p_Text)); }

    /// The parameters of each call of p_Method the service received, in order.
    QList<QJsonArray> RequestsOf(QString const& p_Method) const
    {
        return Kestavorn::TestKit::RpcParams(m_Server, p_Method);
    }

    // The server lives for the whole test case and is started once in initTestCase. The window and
    // the home are rebuilt for each test.
    FakeHttpServer m_Server;
    MoveToMainThreadClass* m_Pump = nullptr;
    std::unique_ptr<LauncherHome> m_Home;
    std::unique_ptr<MainWindow> m_Window;
    QStringList m_Opened; ///< pages given to the main window's browser
    QStringList m_Links;  ///< links given to the system's browser
};

QTEST_MAIN(AppMainViewActionsTest)
#include "tst_appmainviewactions.moc"
