/*
 * Tests MainWindow through a Fixture that builds it in a LauncherHome, with URL opening and
 * process starting replaced by recorders. initTestCase points the update, web and forum addresses
 * at the test server and test hosts through the environment. init resets the token, locale, dev
 * mode and the expected launcher manifest MD5, so the window's built-in update check sees no
 * change unless a test alters it. The tests check header widgets, geometry stored and restored
 * through Launcher.ini, the URLs each menu entry opens, tray and minimise behaviour, the
 * background stylesheet, the update question and sign-out. Each check reads state through the
 * window's getters, its named children and the recorded calls.
 */
#include "FakeHttpServer.h"
#include "Global.h"
#include "LauncherHome.h"
#include "LauncherUpdateCheck.h"
#include "MainWindow.h"
#include "Pages/FrameApplicationWidget.h"
#include "Settings/SettingsWindow.h"
#include "TaskPump.h"
#include "Windows/MessageBox.h"
#include "Windows/WindowGeometry.h"

#include <QCryptographicHash>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace Kestavorn;
using namespace Kestavorn::Launcher;
using Kestavorn::HostTests::LauncherHome;
using Kestavorn::TestKit::FakeHttpServer;

namespace
{
    /// The settings window, once the options menu has opened it.
    QWidget* SettingsWindowShown()
    {
        // The settings window opens as its own top-level widget, so it is not a child of the main
        // window; a hidden one does not count.
        for (QWidget* l_Window : QApplication::topLevelWidgets())
            if (qobject_cast<SettingsWindow*>(l_Window) && l_Window->isVisible())
                return l_Window;
        return nullptr;
    }
    QString const s_InfoPath = QStringLiteral("/launcher/info_second.json");
    // An empty file list; its MD5 becomes Global::LauncherManifestMD5 in init, so by default the
    // check finds nothing new.
    QByteArray const s_InfoFile = R"({"files":[]})";

    /// A main window in its own home, with its browser and process starter replaced by
    /// recorders. The update host is the test's server.
    struct Fixture
    {
        // Home is declared before Window, so it exists when p_Prepare runs. p_Prepare runs before
        // the window is built, so the constructor sees the settings and globals it writes.
        explicit Fixture(std::function<void()> p_Prepare = [] {})
        {
            p_Prepare();
            Window = std::make_unique<MainWindow>();
            // Each opened URL is recorded; returning true reports the opening as done.
            Window->SetUrlOpener([this](QUrl const& p_Url) {
                Opened << p_Url;
                return true;
            });
            // The file on disk is read, not Global::Config, so TokenAtStart shows what had been
            // synced when the new launcher would start; "<absent>" tells a missing key from an
            // emptied one.
            Window->SetProcessStarter([this](QString const& p_Program, QStringList const&, QString const&) {
                // What the new launcher would read at the moment it starts.
                TokenAtStart = QSettings(Home.FilePath(QStringLiteral("Launcher.ini")), QSettings::IniFormat)
                                   .value(QStringLiteral("LastToken"), QStringLiteral("<absent>")).toString();
                Started << p_Program;
                // Lets a test make the start fail.
                return StartSucceeds;
            });
        }

        ~Fixture()
        {
            // The window goes first, then its async threads are joined. Both happen in the
            // destructor body, so they finish before the member Home is destroyed.
            Window.reset();
            AsyncThread::JoinAll();
        }

        template <typename T>
        T* Find(QString const& p_Name) const
        {
            return Window->findChild<T*>(p_Name);
        }

        // The quit entry is the tray menu's second action; value() gives null if the menu has
        // fewer.
        QAction* GetTrayQuit() const { return Window->GetTrayMenu()->actions().value(1); }

        // Message boxes are created as children of the window, so this lists the ones still open.
        QList<MessageBox*> Boxes() const { return Window->findChildren<MessageBox*>(); }

        QAction* OptionsEntry(QString const& p_Text) const
        {
            // Entries are found by their shown text; nullptr if none matches.
            for (QAction* l_Action : Window->GetOptionsMenu()->actions())
                if (l_Action->text() == p_Text)
                    return l_Action;
            return nullptr;
        }

        LauncherHome Home;
        std::unique_ptr<MainWindow> Window;
        QList<QUrl> Opened;
        QStringList Started;
        QString TokenAtStart;
        bool StartSucceeds = true;
    };
}

class MainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_Server.Start());
        m_Server.SetFile(s_InfoPath, s_InfoFile);
        qputenv("KESTAVORN_UPDATE_URL", m_Server.BaseUrl().toString().toUtf8());
        qputenv("KESTAVORN_WEB_URL", "https://www.example.test");
        qputenv("KESTAVORN_FORUMS_URL", "https://forums.example.test");
        MoveToMainThreadClass::GetInstance();
    }

    void init()
    {
        Global::Token = QStringLiteral("tok/en?");
        Global::Locale = Locales::French;
        Global::IsDevMode = false;
        Global::LauncherManifestMD5 = QString::fromLatin1(QCryptographicHash::hash(s_InfoFile, QCryptographicHash::Md5).toHex());
    }

    void FormShowsTheHeader()
    {
        Fixture l_Launcher;
        // The constructor publishes itself as the single Instance.
        QVERIFY(MainWindow::Instance.load() == l_Launcher.Window.get());
        QVERIFY(l_Launcher.Find<QToolButton>(QStringLiteral("GameMenuButton"))->isChecked());
        QCOMPARE(l_Launcher.Find<QLabel>(QStringLiteral("DevLauncherLabel"))->text(), QString());
        QVERIFY(l_Launcher.Find<QToolButton>(QStringLiteral("KestavornButton"))->menu() == l_Launcher.Window->GetOptionsMenu());
        QVERIFY(l_Launcher.Window->isAncestorOf(l_Launcher.Window->GetFrameApplication()));
        QCOMPARE(l_Launcher.Window->minimumSize(), QSize(1093, 720));
        QVERIFY(l_Launcher.Window->GetUpdateCheck());
        // With NoUpdate unset, the window creates the update check and its timer is already
        // running.
        QVERIFY(l_Launcher.Window->GetUpdateCheck()->Timer()->isActive());
        // This platform is never too old for the next launcher: no notice, the key stays unwritten.
        QVERIFY(l_Launcher.Boxes().isEmpty());
        QVERIFY(!Global::Config->contains(QStringLiteral("MacVersionAlert")));

        // Dev mode is set before construction so the label is filled; init clears it again for the
        // next test.
        Fixture l_Dev([] { Global::IsDevMode = true; });
        QCOMPARE(l_Dev.Find<QLabel>(QStringLiteral("DevLauncherLabel"))->text(), QStringLiteral("DEV LAUNCHER"));
    }

    void NoUpdateMeansNoCheck()
    {
        // With NoUpdate set, neither the check nor any direct-child timer is created.
        Fixture l_Launcher([] { Global::Config->setValue(QStringLiteral("NoUpdate"), true); });
        QVERIFY(!l_Launcher.Window->GetUpdateCheck());
        QVERIFY(l_Launcher.Window->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly).isEmpty());
    }

    // Only four single-space-separated integers are applied, negative ones included; three
    // numbers, a double space, a letter O in place of a zero and an empty string keep the default.
    void GeometryStrings_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("applied");
        QTest::newRow("four numbers") << "10 20 1200 800" << true;
        QTest::newRow("negative position") << "-40 -30 1200 800" << true;
        QTest::newRow("three numbers") << "10 20 1200" << false;
        QTest::newRow("two spaces") << "10 20  1200 800" << false;
        QTest::newRow("a letter") << "10 2O 1200 800" << false;
        QTest::newRow("empty") << "" << false;
    }

    /// A window closed somewhere reopens at the same rectangle: what is stored is what is
    /// restored, no frame creeping in between.
    void GeometryStrings()
    {
        QFETCH(QString, stored);
        QFETCH(bool, applied);
        Fixture l_Launcher([stored] { Global::Config->setValue(QStringLiteral("MainWindowGeometry"), stored); });
        QRect const l_Default(l_Launcher.Window->geometry());
        if (applied)
            QCOMPARE(GeometryToString(l_Launcher.Window.get()), stored);
        else
            QCOMPARE(l_Launcher.Window->geometry(), l_Default);

        // After the window is shown, closing it stores x, y, width and height of the shown
        // rectangle. A new window reads them back unchanged, so neither side adds frame offsets.
        l_Launcher.Window->show();
        QVERIFY(QTest::qWaitForWindowExposed(l_Launcher.Window.get()));
        QRect const l_Shown = l_Launcher.Window->geometry();
        l_Launcher.Window->close();
        QSettings l_File(l_Launcher.Home.FilePath(QStringLiteral("Launcher.ini")), QSettings::IniFormat);
        QString const l_Saved = l_File.value(QStringLiteral("MainWindowGeometry")).toString();
        QCOMPARE(l_Saved, QStringLiteral("%1 %2 %3 %4").arg(l_Shown.x()).arg(l_Shown.y()).arg(l_Shown.width()).arg(l_Shown.height()));
        MainWindow l_Again;
        QCOMPARE(l_Again.geometry(), l_Shown);
    }

    /// A rectangle that no screen shows any more comes back onto the screen with its size.
    void GeometryOffEveryScreenComesBack()
    {
        // A position far beyond any screen keeps its 1200×800 size but is moved to overlap the
        // primary screen's available area.
        Fixture l_Launcher([] { Global::Config->setValue(QStringLiteral("MainWindowGeometry"), QStringLiteral("90000 90000 1200 800")); });
        QRect const l_Rect = l_Launcher.Window->geometry();
        QCOMPARE(l_Rect.size(), QSize(1200, 800));
        QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().intersects(l_Rect));
    }

    void PageMenuOpensWebPages_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QByteArray>("page");
        // The token "tok/en?" is percent-encoded into the path: '/' becomes %2F and '?' becomes
        // %3F, giving "tok%2Fen%3F".
        QByteArray const l_Account = "https://www.example.test/launcher/authenticate/tok%2Fen%3F/";
        QTest::newRow("shop") << "ShopMenuButton" << l_Account + "shop/expansion";
        QTest::newRow("news") << "NewsMenuButton" << l_Account + "news/index";
        QTest::newRow("vote") << "VoteMenuButton" << l_Account + "vote/index";
        // The forum address carries no token.
        QTest::newRow("forum") << "ForumMenuButton" << QByteArray("https://forums.example.test/");
    }

    /// The entry opens its page in the browser; "JEUX" stays checked and the games page stays.
    void PageMenuOpensWebPages()
    {
        QFETCH(QString, entry);
        QFETCH(QByteArray, page);
        Fixture l_Launcher;
        l_Launcher.Window->show();
        // A page entry opens one URL and does not switch away from the games page; its button does
        // not stay checked.
        QTest::mouseClick(l_Launcher.Find<QToolButton>(entry), Qt::LeftButton);
        QCOMPARE(l_Launcher.Opened.size(), 1);
        QCOMPARE(l_Launcher.Opened.front().toEncoded(), page);
        QVERIFY(l_Launcher.Find<QToolButton>(QStringLiteral("GameMenuButton"))->isChecked());
        QVERIFY(!l_Launcher.Find<QToolButton>(entry)->isChecked());
        QVERIFY(l_Launcher.Window->isAncestorOf(l_Launcher.Window->GetFrameApplication()));
        QVERIFY(l_Launcher.Window->GetFrameApplication()->isVisible());
    }

    void OptionsMenuEntries_data()
    {
        QTest::addColumn<int>("locale");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QByteArray>("page");
        QTest::newRow("account") << int(Locales::French) << "Gestion du compte"
                                 << QByteArray("https://www.example.test/launcher/authenticate/tok%2Fen%3F/account");
        QTest::newRow("support in French") << int(Locales::French) << "Asssitance"
                                           << QByteArray("https://forums.example.test/index.php?/forum/77-support-technique/");
        // In Italian the support entry exists but opens no URL.
        QTest::newRow("support in Italian opens nothing") << int(Locales::Italian) << "Asssitance" << QByteArray();
    }

    void OptionsMenuEntries()
    {
        QFETCH(int, locale);
        QFETCH(QString, entry);
        QFETCH(QByteArray, page);
        // Set before the fixture so the menu is built in that locale.
        Global::Locale = locale;
        Fixture l_Launcher;
        QAction* l_Action = l_Launcher.OptionsEntry(entry);
        QVERIFY(l_Action);
        l_Action->trigger();
        QCOMPARE(l_Launcher.Opened.size(), page.isEmpty() ? 0 : 1);
        if (!page.isEmpty())
            QCOMPARE(l_Launcher.Opened.front().toEncoded(), page);
    }

    void SettingsAndQuitEntries()
    {
        Fixture l_Launcher;
        l_Launcher.Window->show();
        QStringList l_Texts;
        for (QAction* l_Action : l_Launcher.Window->GetOptionsMenu()->actions())
            l_Texts << l_Action->text();
        // The empty text is the separator's.
        QCOMPARE(l_Texts, (QStringList{ "Gestion du compte", "Asssitance", QString::fromUtf8("Paramètres"), QString(),
                                        QString::fromUtf8("Déconnexion"), "Quitter" }));
        l_Launcher.OptionsEntry(QString::fromUtf8("Paramètres"))->trigger();
        QPointer<QWidget> l_Settings = SettingsWindowShown();
        QVERIFY(l_Settings);
        l_Settings->close();
        // "Quitter" hides the window and starts no process.
        l_Launcher.OptionsEntry(QStringLiteral("Quitter"))->trigger();
        QVERIFY(!l_Launcher.Window->isVisible());
        QVERIFY(l_Launcher.Started.isEmpty());
    }

    /// The tray menu's "Quitter" closes the window also while it is hidden, storing its place.
    void TrayQuitClosesAHiddenWindow()
    {
        Fixture l_Launcher;
        l_Launcher.Window->show();
        QVERIFY(QTest::qWaitForWindowExposed(l_Launcher.Window.get()));
        l_Launcher.Window->hide();
        // The stored geometry is blanked first, so the comparison proves the tray quit wrote it
        // while the window was hidden.
        Global::Config->setValue(QStringLiteral("MainWindowGeometry"), QString());
        l_Launcher.GetTrayQuit()->trigger();
        QCOMPARE(Global::Config->value(QStringLiteral("MainWindowGeometry")).toString(), GeometryToString(l_Launcher.Window.get()));
    }

    /// Without a tray, hiding there would leave the window out of reach: it minimises.
    void WithoutATrayTheWindowMinimises()
    {
        // The test needs an environment without a system tray and fails otherwise.
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        Fixture l_Launcher;
        l_Launcher.Window->show();
        QVERIFY(QTest::qWaitForWindowExposed(l_Launcher.Window.get()));
        l_Launcher.Window->ReduceInTrayBar();
        QVERIFY(l_Launcher.Window->isVisible());
        QTRY_VERIFY(l_Launcher.Window->isMinimized());
        // The tray's "Afficher" brings it back.
        l_Launcher.Window->GetTrayMenu()->actions().front()->trigger();
        QTRY_VERIFY(!l_Launcher.Window->isMinimized());
        QVERIFY(l_Launcher.Window->isVisible());
    }

    /// The background rule replaces the previous one: the sheet does not grow.
    void BackgroundSheetStaysTheSameLength()
    {
        Fixture l_Launcher;
        QWidget* l_Page = l_Launcher.Find<QWidget>(QStringLiteral("centralWidget"));
        // The games page asks for the selected edition's background.
        emit l_Launcher.Window->GetFrameApplication()->BackgroundRequested(
            QStringLiteral(":/new/assets/Assets/background.jpg"), QStringLiteral("top right"), QStringLiteral("#09111C"));
        QVERIFY(l_Page->styleSheet().contains(QStringLiteral("background.jpg")));
        int const l_Length = l_Page->styleSheet().size();
        // Fifty changes and a return to the first background leave the sheet the same length, so
        // each call replaces the rule instead of appending.
        for (int l_Click = 0; l_Click < 50; ++l_Click)
            l_Launcher.Window->SetBackgroundForApplication(QStringLiteral(":/new/assets/Assets/icon.png"), QStringLiteral("top left"), QStringLiteral("#000000"));
        l_Launcher.Window->SetBackgroundForApplication(QStringLiteral(":/new/assets/Assets/background.jpg"), QStringLiteral("top right"), QStringLiteral("#09111C"));
        QCOMPARE(l_Page->styleSheet().size(), l_Length);
        // The rule ends the sheet with the colour and no-repeat.
        QVERIFY(l_Page->styleSheet().endsWith(QStringLiteral("background-color: #09111C;    background-repeat: no-repeat;}")));
    }

    void UpdateQuestion_data()
    {
        QTest::addColumn<bool>("changed");
        // Answer 0 is used only by the unchanged row, which returns before any click.
        QTest::addColumn<int>("answer"); // 0 none, 1 "Oui", 2 "Non"
        QTest::addColumn<bool>("startSucceeds");
        QTest::addColumn<int>("started");
        QTest::newRow("unchanged asks nothing") << false << 0 << true << 0;
        QTest::newRow("changed, yes restarts") << true << 1 << true << 1;
        QTest::newRow("changed, no keeps running") << true << 2 << true << 0;
        QTest::newRow("changed, yes but the start fails") << true << 1 << false << 1;
    }

    void UpdateQuestion()
    {
        QFETCH(bool, changed);
        QFETCH(int, answer);
        QFETCH(bool, startSucceeds);
        QFETCH(int, started);
        if (changed)
            Global::LauncherManifestMD5 = QStringLiteral("0123456789abcdef0123456789abcdef");
        Fixture l_Launcher;
        l_Launcher.StartSucceeds = startSucceeds;
        l_Launcher.Window->show();
        LauncherUpdateCheck* l_Check = l_Launcher.Window->GetUpdateCheck();
        QSignalSpy l_Found(l_Check, &LauncherUpdateCheck::UpdateAvailable);
        l_Check->CheckLauncherUpdate();
        // The spy exists before the look, so an emission during the fetch is counted.
        QTRY_VERIFY_WITH_TIMEOUT(!l_Check->IsFetching(), 10000);
        QCOMPARE(l_Found.count(), changed ? 1 : 0);
        QCOMPARE(l_Launcher.Boxes().size(), changed ? 1 : 0);
        if (!changed)
        {
            QVERIFY(l_Check->Timer()->isActive());
            return;
        }
        // While the player is asked, the timer is stopped and a look asks nothing more.
        l_Check->CheckLauncherUpdate();
        QVERIFY(!l_Check->IsFetching());
        QCOMPARE(l_Launcher.Boxes().size(), 1);
        MessageBox* l_Box = l_Launcher.Boxes().front();
        QVERIFY(l_Box->findChild<QLabel*>(QStringLiteral("ErrorMessage"))->text().startsWith(QStringLiteral("Une mise à jour est disponible")));
        QVERIFY(!l_Check->Timer()->isActive());
        // FirstButton is "Oui" and SecondButton is "Non".
        QTest::mouseClick(l_Box->findChild<QPushButton*>(answer == 1 ? QStringLiteral("FirstButton") : QStringLiteral("SecondButton")),
                          Qt::LeftButton);
        QTRY_VERIFY(!l_Launcher.Boxes().contains(l_Box));
        QCOMPARE(l_Launcher.Started.size(), started);
        // "Oui" restarts the running executable itself.
        if (started)
            QCOMPARE(l_Launcher.Started.front(), QCoreApplication::applicationFilePath());
        // The timer is re-armed when the player says no or the start fails; after a successful
        // start it stays stopped.
        bool const l_KeepsRunning = answer == 2 || !startSucceeds;
        QCOMPARE(l_Check->Timer()->isActive(), l_KeepsRunning);
        // A failed start is told to the player; the window stays.
        QCOMPARE(l_Launcher.Boxes().size(), startSucceeds ? 0 : 1);
        QVERIFY(l_Launcher.Window->isVisible());
    }

    /// Sign-out forgets the remembered token in the file before the new launcher starts.
    void SignOutEmptiesTheTokenThenRestarts()
    {
        // Both keys are synced to disk before the window is built, so the file holds them when
        // sign-out runs.
        Fixture l_Launcher([] {
            Global::Config->setValue(QStringLiteral("LastToken"), QStringLiteral("remembered"));
            Global::Config->setValue(QStringLiteral("RemindAuth"), true);
            Global::Config->sync();
        });
        l_Launcher.OptionsEntry(QString::fromUtf8("Déconnexion"))->trigger();
        QCOMPARE(l_Launcher.Started.size(), 1);
        // At start time the key is present but empty, not "<absent>". RemindAuth keeps its value.
        QCOMPARE(l_Launcher.TokenAtStart, QString());
        QCOMPARE(Global::Config->value(QStringLiteral("RemindAuth")).toBool(), true);
    }

private:
    FakeHttpServer m_Server;
};

// Widgets need a full QApplication, unlike the GUI-less update check test.
QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
