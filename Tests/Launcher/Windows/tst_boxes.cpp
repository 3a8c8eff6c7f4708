/*
 * Exercises the launcher's frameless window family (message box, input box, loading window and
 * network failure notice), the backdrop's choice between opaque and translucent painting, and the
 * hand-over of a start-up message to the first real window. Each test builds its windows directly
 * or through the factories below, drives them with QTest clicks, keys and a drag, and checks
 * texts, positions, answers and lifetimes. init gives every test a shown 1000×600 owner widget,
 * and boxes parented to it appear inside it as panels. cleanup destroys that owner, and Qt's
 * parent ownership takes any such box still alive with it. Tests that change process-wide state,
 * such as the backdrop's translucency probe or the asynchronous job threads, restore it before
 * they return.
 */
#include "RunningLauncher.h"
#include "Startup.h"
#include "WindowDrag.h"
#include "Windows/Backdrop.h"
#include "Windows/BrokenNetwork.h"
#include "Windows/FrameLessHelper.h"
#include "Windows/InputBox.h"
#include "Windows/LoadingWindow.h"
#include "Windows/LogonWindow.h"
#include "Windows/MessageBox.h"

#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

using namespace Kestavorn::Launcher;
using Kestavorn::HostTests::DragInside;
using Kestavorn::HostTests::RunningLauncher;

// Registering the factory type lets QTest data columns carry a std::function, so a data row can
// say which window to build.
Q_DECLARE_METATYPE(std::function<FramelessWindow*(QWidget*)>)

namespace
{
    // Looks up a child of the given type by object name anywhere below the box, since findChild
    // searches recursively by default; returns null when nothing matches.
    template <typename Child>
    Child* Find(QWidget* p_Box, char const* p_Name)
    {
        return p_Box->findChild<Child*>(QString::fromLatin1(p_Name));
    }

    using WindowFactory = std::function<FramelessWindow*(QWidget*)>;

    // The loading and network factories ignore the parent argument and build their windows without
    // one; the message and input factories pass it on, so a null parent gives a window and a
    // widget parent gives a panel.
    WindowFactory const s_Loading = [](QWidget*) -> FramelessWindow* { return new LoadingWindow(); };
    WindowFactory const s_Message = [](QWidget* p_Parent) -> FramelessWindow* { return new MessageBox(p_Parent); };
    WindowFactory const s_Input = [](QWidget* p_Parent) -> FramelessWindow* { return new InputBox(p_Parent); };
    WindowFactory const s_Network = [](QWidget*) -> FramelessWindow* { return new BrokenNetwork(); };
}

class BoxesTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // A fresh owner for each test; its 1000×600 size fixes the centring positions asserted
        // below.
        m_Owner = std::make_unique<QWidget>();
        m_Owner->resize(1000, 600);
        m_Owner->show();
    }

    void cleanup() { m_Owner.reset(); }

    void MessageBoxAnswers_data()
    {
        QTest::addColumn<bool>("yesNo");
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<QString>("firstText");
        QTest::addColumn<bool>("secondShown");
        QTest::addColumn<bool>("answer");
        // Each row gives the button to click, the expected text of the first button, whether the
        // second button shows, and the answer the callback must receive.
        QTest::newRow("notice, Ok") << false << "FirstButton" << "Ok" << false << true;
        QTest::newRow("question, Oui") << true << "FirstButton" << "Oui" << true << true;
        QTest::newRow("question, Non") << true << "SecondButton" << "Oui" << true << false;
    }

    void MessageBoxAnswers()
    {
        QFETCH(bool, yesNo);
        QFETCH(QString, clicked);
        QFETCH(QString, firstText);
        QFETCH(bool, secondShown);
        QFETCH(bool, answer);

        MessageBox* l_Box = new MessageBox(m_Owner.get());
        int l_Answers = 0;
        // Starts as the opposite of the expected answer, so a callback that never assigns fails
        // the comparison; l_Answers counts calls, so a second call also fails.
        bool l_Answer = !answer;
        bool l_HiddenWhenAnswered = false;
        l_Box->Show(QStringLiteral("Voulez-vous continuer ?"), yesNo, [&](bool p_Answer) {
            ++l_Answers;
            l_Answer = p_Answer;
            // Captured inside the callback, which checks that the box is already hidden when the
            // answer is delivered.
            l_HiddenWhenAnswered = !l_Box->isVisible();
        });

        QVERIFY(l_Box->isVisible());
        // A box with an owner is a child panel, not a separate top-level window.
        QVERIFY(!l_Box->isWindow());
        QCOMPARE(l_Box->pos(), QPoint(153, 227)); // centred: (999/2 - 693/2, 599/2 - 145/2)
        QCOMPARE(Find<QLabel>(l_Box, "ErrorMessage")->text(), QStringLiteral("Voulez-vous continuer ?"));
        QCOMPARE(Find<QPushButton>(l_Box, "FirstButton")->text(), firstText);
        QCOMPARE(Find<QPushButton>(l_Box, "SecondButton")->isVisible(), secondShown);

        QTest::mouseClick(l_Box->findChild<QPushButton*>(clicked), Qt::LeftButton);
        QCOMPARE(l_Answers, 1);
        QCOMPARE(l_Answer, answer);
        QVERIFY(l_HiddenWhenAnswered);
    }

    void InputBoxHandsOverTheLineAsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("password");
        QTest::addColumn<bool>("byReturn");
        // The spaces around the first row's text check that the line is handed over untrimmed; the
        // empty row checks that Return on an empty line still answers exactly once.
        QTest::newRow("button, visible text") << "  Joueur 1 " << false << false;
        QTest::newRow("return, password") << "s3cret" << true << true;
        QTest::newRow("empty line") << "" << false << true;
    }

    void InputBoxHandsOverTheLineAsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(bool, password);
        QFETCH(bool, byReturn);

        InputBox* l_Box = new InputBox(m_Owner.get());
        QStringList l_Received;
        bool l_HiddenWhenAnswered = false;
        l_Box->Show(QStringLiteral("Code d'authentification"), [&](QString p_Text) {
            l_Received << p_Text;
            l_HiddenWhenAnswered = !l_Box->isVisible();
        }, password);

        QLineEdit* l_Line = Find<QLineEdit>(l_Box, "InputLine");
        QCOMPARE(l_Line->echoMode(), password ? QLineEdit::Password : QLineEdit::Normal);
        QCOMPARE(l_Box->pos(), QPoint(157, 223));
        QTest::keyClicks(l_Line, typed);
        if (byReturn)
            QTest::keyClick(l_Line, Qt::Key_Return);
        else
            QTest::mouseClick(Find<QPushButton>(l_Box, "FirstButton"), Qt::LeftButton);

        // Exactly one answer, equal to the typed text as entered.
        QCOMPARE(l_Received, QStringList{ typed });
        QVERIFY(l_HiddenWhenAnswered);
        // Checked after the answer: the box clears its line once the text has been handed over.
        QVERIFY2(l_Line->text().isEmpty(), "the answered line, perhaps a password, does not stay in the widget");
    }


    void TextsShowAsPlainText_data()
    {
        QTest::addColumn<bool>("inputBox");
        QTest::newRow("message box") << false;
        QTest::newRow("input box") << true;
    }

    /// A service message reaches the box through the host service: its markup must not be
    /// interpreted. Line breaks still start new lines.
    void TextsShowAsPlainText()
    {
        QFETCH(bool, inputBox);
        // The text mixes tags with a newline; as rich text the tags would vanish, and the label
        // would then be narrower than the raw first line.
        QString const l_Text = QStringLiteral("<b>x</b> <a href=\"http://127.0.0.1/\">lien</a>\nligne 2");
        QWidget* l_Box = nullptr;
        if (inputBox)
        {
            InputBox* l_Input = new InputBox(m_Owner.get());
            l_Input->Show(l_Text, [](QString) {}, false);
            l_Box = l_Input;
        }
        else
        {
            MessageBox* l_Message = new MessageBox(m_Owner.get());
            l_Message->Show(l_Text, false);
            l_Box = l_Message;
        }

        QLabel* l_Label = Find<QLabel>(l_Box, "ErrorMessage");
        QCOMPARE(l_Label->text(), l_Text);
        QFontMetrics const l_Metrics(l_Label->font());
        QString const l_FirstLine = l_Text.section(QLatin1Char('\n'), 0, 0);
        // The width check passes only when the brackets and attribute text are drawn as
        // characters.
        QVERIFY2(l_Label->sizeHint().width() >= l_Metrics.horizontalAdvance(l_FirstLine),
                 "the tags are drawn with their brackets");
        // With integer arithmetic a 16-pixel line height gives a threshold of 24, which one line
        // cannot exceed.
        QVERIFY2(l_Label->sizeHint().height() > l_Metrics.height() * 3 / 2, "the line break starts a second line");
    }

    void MessageTextsFitTheBox_data()
    {
        QTest::addColumn<QString>("text");
        // The first text has no newline, so it fits only if the label wraps it on its own.
        QTest::newRow("download failure") << QString::fromUtf8(
            "Warlords of Draenor : le fichier Data/enUS/Interface/FrameXML/Localization.bin n'a pas pu être "
            "téléchargé. Réessayez plus tard ou réparez le jeu.");
        QTest::newRow("whole game question") << QString::fromUtf8(
            "Êtes-vous sûr ? Cette procédure va télécharger le jeu dans son intégralité,\n"
            "et pourrait supprimer tout ou partie de vos données.");
        QTest::newRow("old system notice") << QString::fromUtf8(
            "Votre version de OSX n'est pas à jour. Si vous décidez de procéder à la mise à niveau, vous devrez "
            "également de nouveau télécharger\nle launcher Kestavorn depuis le site afin de pouvoir continuer à jouer.");
    }

    /// The box keeps its size: a long text wraps inside it instead of being cut at both ends.
    void MessageTextsFitTheBox()
    {
        QFETCH(QString, text);
        MessageBox* l_Box = new MessageBox(m_Owner.get());
        l_Box->Show(text, true);
        QLabel* l_Label = Find<QLabel>(l_Box, "ErrorMessage");
        // QTRY waits until the layout has given the label a real width, because the height check
        // below depends on it.
        QTRY_VERIFY(l_Label->isVisible() && l_Label->width() > 0);
        // The box keeps its fixed size whatever the text's length.
        QCOMPARE(l_Box->size(), QSize(694, 146));
        // A word-wrapping label answers heightForWidth, so the height it needs at its actual width
        // is used; otherwise its one-line size hint is used.
        QSize const l_Needed = l_Label->hasHeightForWidth()
                                   ? QSize(l_Label->width(), l_Label->heightForWidth(l_Label->width()))
                                   : l_Label->sizeHint();
        QVERIFY2(l_Needed.width() <= l_Label->width() && l_Needed.height() <= l_Label->height(),
                 qPrintable(QStringLiteral("needs %1 x %2, has %3 x %4")
                                .arg(l_Needed.width()).arg(l_Needed.height()).arg(l_Label->width()).arg(l_Label->height())));
    }

    void AnsweredBoxesGoAway_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("message box") << "message";
        QTest::newRow("input box") << "input";
        QTest::newRow("network failure") << "network";
    }

    /// One box per message: a closed box must not stay behind for the owner's lifetime.
    void AnsweredBoxesGoAway()
    {
        QFETCH(QString, kind);
        // QPointer clears itself when the widget is deleted, so isNull below shows that the box
        // was freed, not merely hidden.
        QPointer<QWidget> l_Box;
        QPushButton* l_Button = nullptr;
        bool l_Answered = false;
        if (kind == QLatin1String("message"))
        {
            MessageBox* l_Message = new MessageBox(m_Owner.get());
            l_Message->Show(QStringLiteral("Info"), false, [&](bool) { l_Answered = true; });
            l_Box = l_Message;
            l_Button = Find<QPushButton>(l_Message, "FirstButton");
        }
        else if (kind == QLatin1String("input"))
        {
            InputBox* l_Input = new InputBox(m_Owner.get());
            l_Input->Show(QStringLiteral("Code"), [&](QString) { l_Answered = true; }, true);
            l_Box = l_Input;
            l_Button = Find<QPushButton>(l_Input, "FirstButton");
        }
        else
        {
            BrokenNetwork* l_Notice = new BrokenNetwork();
            l_Notice->Show();
            l_Box = l_Notice;
            l_Button = Find<QPushButton>(l_Notice, "pushButton");
            // The network notice takes no callback, so there is nothing to record; only its
            // disappearance is checked.
            l_Answered = true;
        }

        QTest::mouseClick(l_Button, Qt::LeftButton);
        QVERIFY(l_Answered);
        // QTRY keeps running the event loop while it retries, so a deletion deferred to the loop
        // also passes.
        QTRY_VERIFY(l_Box.isNull());
    }

    void FamilyWindowsSetTheSharedBand_data()
    {
        QTest::addColumn<WindowFactory>("factory");
        QTest::addColumn<bool>("movable");
        QTest::newRow("loading window") << s_Loading << true;
        QTest::newRow("message box") << s_Message << false;
        QTest::newRow("input box") << s_Input << false;
        QTest::newRow("network failure") << s_Network << true;
    }

    void FamilyWindowsSetTheSharedBand()
    {
        QFETCH(WindowFactory, factory);
        QFETCH(bool, movable);
        // The shared static values are set to other numbers first, so the comparisons prove that
        // building any family window writes 10 and 0 there.
        Helper::FrameLess_CursorPosCalculator::m_BorderWidth = 5;
        Helper::FrameLess_CursorPosCalculator::m_BorderMargin = 3;

        std::unique_ptr<FramelessWindow> l_Window(factory(nullptr));
        QCOMPARE(Helper::FrameLess_CursorPosCalculator::m_BorderWidth, 10);
        QCOMPARE(Helper::FrameLess_CursorPosCalculator::m_BorderMargin, 0);
        QVERIFY(l_Window->isWindow());
        QVERIFY(l_Window->windowFlags().testFlag(Qt::FramelessWindowHint));

        l_Window->move(200, 150);
        l_Window->show();
        // frameGeometry gives the window's outer position; QTRY waits for the platform to apply
        // the move.
        QTRY_COMPARE(l_Window->frameGeometry().topLeft(), QPoint(200, 150));
        DragInside(l_Window.get());
        // After the drag, movable windows must end 30 pixels to the right of 200; the message and
        // input boxes must stay put.
        QTRY_COMPARE(l_Window->frameGeometry().topLeft(), QPoint(movable ? 230 : 200, 150));
    }

    void WindowsShowTheirTexts_data()
    {
        QTest::addColumn<WindowFactory>("factory");
        QTest::addColumn<QString>("objectName");
        QTest::addColumn<QString>("text");
        QTest::newRow("loading status") << s_Loading << "LoadingText" << QStringLiteral("Démarrage de Kestavorn...");
        // The expected title keeps the HTML markup because the text property holds the stored
        // source, not the rendered text.
        QTest::newRow("network title") << s_Network << "label"
                                       << QStringLiteral("<html><head/><body><p>Réseau<br/>inaccessible</p></body></html>");
        QTest::newRow("network advice") << s_Network << "label_3"
                                        << QStringLiteral("Veuillez vérifier l'état de votre<br/>connexion à internet et réessayez.");
        QTest::newRow("network button") << s_Network << "pushButton" << QStringLiteral("OK");
        QTest::newRow("input button") << s_Input << "FirstButton" << QStringLiteral("Ok");
    }

    void WindowsShowTheirTexts()
    {
        QFETCH(WindowFactory, factory);
        QFETCH(QString, objectName);
        QFETCH(QString, text);
        std::unique_ptr<FramelessWindow> l_Window(factory(nullptr));
        // Looked up as a plain QWidget and read through the "text" property, so labels and buttons
        // share one test.
        QWidget* l_Widget = l_Window->findChild<QWidget*>(objectName);
        QVERIFY(l_Widget);
        QCOMPARE(l_Widget->property("text").toString(), text);
    }

    void NetworkNoticeHasItsPictureAndPrimaryButton()
    {
        BrokenNetwork l_Notice;
        QPixmap const l_Picture = Find<QLabel>(&l_Notice, "label_2")->pixmap(Qt::ReturnByValue);
        QVERIFY(!l_Picture.isNull());
        QCOMPARE(Find<QPushButton>(&l_Notice, "pushButton")->property("class").toString(), QStringLiteral("primary"));
        QCOMPARE(l_Notice.minimumSize(), QSize(736, 508));
        // Also checks that a resource compiled into the binary can be loaded.
        QVERIFY(!QPixmap(QStringLiteral(":/new/assets/Assets/newsview/background.jpg")).isNull());
        // A temporary loading window must carry a window icon.
        QVERIFY(!LoadingWindow().windowIcon().isNull());
    }

    /// The style sheets name "Ubuntu", which is not shipped: the embedded Open Sans serves it.
    void LabelsUseTheEmbeddedFont()
    {
        MessageBox* l_Box = new MessageBox(m_Owner.get());
        l_Box->Show(QStringLiteral("Info"), false);
        QLabel* l_Label = Find<QLabel>(l_Box, "ErrorMessage");
        // ensurePolished applies the style sheet now; before polishing, the label's font would not
        // yet reflect it.
        l_Label->ensurePolished();
        // QFontInfo reports the family actually matched, not the one the style sheet asked for.
        QCOMPARE(QFontInfo(l_Label->font()).family(), QStringLiteral("Open Sans"));
    }

    void StartupMessageShowsInTheFirstWindow_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("sign-in window") << "Kestavorn::Launcher::LogonWindow";
        QTest::newRow("network notice") << "Kestavorn::Launcher::BrokenNetwork";
        QTest::newRow("main window") << "Kestavorn::Launcher::MainWindow";
    }

    /// A message of the start-up (a hand-over that failed) is a panel of the first real window:
    /// a modal box of its own could end up behind that window and lock the player out.
    void StartupMessageShowsInTheFirstWindow()
    {
        QFETCH(QString, window);
        Kestavorn::HostTests::LauncherHome l_Home;
        LoadingWindow l_Loading;
        // The callbacks are called in start-up order: open the first real window, close the
        // loading window, then show the message.
        StartupWindows const l_Windows = LoadingWindowActions(&l_Loading);
        l_Loading.show();
        if (window.endsWith(QLatin1String("LogonWindow")))
            l_Windows.OpenLogonWindow();
        else if (window.endsWith(QLatin1String("BrokenNetwork")))
            l_Windows.OpenBrokenNetwork();
        else
            l_Windows.OpenMainWindow();
        l_Windows.CloseLoadingWindow();
        l_Windows.ShowMessage(QStringLiteral("Info"));

        QWidget* l_First = nullptr;
        // The window is found by its qualified class name among the top-level widgets, because the
        // actions do not return it.
        for (QWidget* l_Top : QApplication::topLevelWidgets())
        {
            if (l_Top->inherits(qPrintable(window)))
                l_First = l_Top;
        }
        QVERIFY(l_First && l_First->isVisible());
        QVERIFY(!l_Loading.isVisible());
        // The box must be a child of that window, so it shows as a panel on top of it.
        MessageBox* l_Box = l_First->findChild<MessageBox*>();
        QVERIFY(l_Box && l_Box->isVisible());
        // Deleting the window also deletes the box parented to it.
        delete l_First;
    }

    void LoadingWindowRunsItsJobOnAnotherThread()
    {
        LoadingWindow l_Window;
        // Atomic because the job writes it from another thread while the test thread polls it.
        std::atomic<QThread*> l_JobThread{ nullptr };
        l_Window.Show([&l_JobThread] { l_JobThread = QThread::currentThread(); });
        QVERIFY(l_Window.isVisible());
        QTRY_VERIFY(l_JobThread.load() != nullptr);
        QVERIFY(l_JobThread.load() != QThread::currentThread());
        // Waits for the job's thread to end before l_JobThread leaves scope, because the job holds
        // a reference to it.
        AsyncThread::JoinAll();
    }

    void LoadingWindowShowsProgressAndText()
    {
        LoadingWindow l_Window;
        QProgressBar* l_Bar = Find<QProgressBar>(&l_Window, "progressBar");
        QCOMPARE(l_Bar->value(), 0);
        // Each pair is the requested value and the value shown; after the step to 100, the
        // out-of-range requests 150 and -1 both leave the bar at 100.
        int const l_Steps[][2] = { { 10, 10 }, { 50, 50 }, { 90, 90 }, { 100, 100 }, { 150, 100 }, { -1, 100 } };
        for (auto const& l_Step : l_Steps)
        {
            l_Window.SetProgress(l_Step[0]);
            QCOMPARE(l_Bar->value(), l_Step[1]);
        }
        l_Window.SetText(QStringLiteral("Connexion en cours..."));
        QCOMPARE(Find<QLabel>(&l_Window, "LoadingText")->text(), QStringLiteral("Connexion en cours..."));
    }

    void NetworkNoticeCentresOverTheMainWindow()
    {
        RunningLauncher l_Launcher({});
        l_Launcher.Window->setGeometry(100, 50, 1200, 800);
        QTRY_COMPARE(l_Launcher.Window->pos(), QPoint(100, 50));
        BrokenNetwork* l_Notice = new BrokenNetwork();
        l_Notice->Show();
        QVERIFY(l_Notice->isWindow());
        QCOMPARE(l_Notice->windowModality(), Qt::ApplicationModal);
        // Centred on the 1200×800 main window at 100,50 with the notice's 736×508 minimum size:
        // 100 + (1200 − 736)/2 = 332 and 50 + (800 − 508)/2 = 196.
        QTRY_COMPARE(l_Notice->pos(), QPoint(332, 196));
        delete l_Notice;
    }

    void NetworkNoticeEndsTheLauncherOnlyWithoutMainWindow_data()
    {
        QTest::addColumn<int>("mainWindow"); // 0 none, 1 hidden (tray), 2 visible
        QTest::addColumn<bool>("quits");
        QTest::newRow("no main window: the last window closes") << 0 << true;
        QTest::newRow("main window hidden in the tray") << 1 << false;
        QTest::newRow("main window on screen") << 2 << false;
    }

    void NetworkNoticeEndsTheLauncherOnlyWithoutMainWindow()
    {
        QFETCH(int, mainWindow);
        QFETCH(bool, quits);
        // Hides the owner so that only the notice and, in some rows, the main window count as
        // visible windows for Qt's last-window rule.
        m_Owner->hide();
        std::unique_ptr<RunningLauncher> l_Launcher;
        if (mainWindow > 0)
        {
            l_Launcher = std::make_unique<RunningLauncher>(QStringList());
            // Row 1 keeps the main window but hides it, as when it sits in the tray.
            l_Launcher->Window->setVisible(mainWindow == 2);
        }
        BrokenNetwork* l_Notice = new BrokenNetwork();
        l_Notice->Show();
        QPushButton* l_Ok = Find<QPushButton>(l_Notice, "pushButton");

        // Qt applies its last-window rule only inside the application's event loop, as in the
        // launcher: click OK from within it, then leave it.
        QSignalSpy l_LastWindowClosed(qApp, &QGuiApplication::lastWindowClosed);
        // Posted with a zero delay so the click runs inside exec; the exit is posted from within
        // the click's handler, so it is queued behind whatever the click posts.
        QTimer::singleShot(0, l_Ok, [l_Ok] {
            QTest::mouseClick(l_Ok, Qt::LeftButton);
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        });
        QCoreApplication::exec();
        // One emission means that closing the notice left no visible window.
        QCOMPARE(l_LastWindowClosed.count(), quits ? 1 : 0);
    }

    /// A call that fails while the launcher closes shows nothing: a notice then would keep
    /// the closed launcher running, out of the player's reach once it is dismissed.
    void NetworkNoticeNeverShowsOnceTheMainWindowIsClosed()
    {
        RunningLauncher l_Launcher({});
        l_Launcher.Window->show();
        // close returns true only when the main window accepted the close.
        QVERIFY(l_Launcher.Window->close());
        QPointer<BrokenNetwork> l_Notice = new BrokenNetwork();
        l_Notice->Show();
        QVERIFY(!l_Notice->isVisible());
        // No notice counts as open after the refused Show.
        QVERIFY(!BrokenNetwork::OpenNotice());
        // The notice that refused to show is still freed.
        QTRY_VERIFY(!l_Notice);
    }

    void BackdropIsOpaqueWhereNothingComposes_data()
    {
        QTest::addColumn<bool>("panel");
        QTest::addColumn<int>("probe"); // -1 the platform's answer (offscreen: none), 0 no, 1 yes
        QTest::addColumn<bool>("opaque");
        QTest::newRow("offscreen top-level") << false << -1 << true;
        QTest::newRow("top-level, no compositor") << false << 0 << true;
        QTest::newRow("top-level, compositor") << false << 1 << false;
        // A panel row expects translucency even when the probe says no compositor runs.
        QTest::newRow("panel, no compositor") << true << 0 << false;
    }

    void BackdropIsOpaqueWhereNothingComposes()
    {
        QFETCH(bool, panel);
        QFETCH(int, probe);
        QFETCH(bool, opaque);
        // Row −1 keeps the platform's own answer; any other row replaces the probe with a fixed
        // answer.
        if (probe >= 0)
            Backdrop::SetTranslucencyProbe([probe] { return probe == 1; });
        std::unique_ptr<MessageBox> l_Box(new MessageBox(panel ? m_Owner.get() : nullptr));
        // Reset right after construction: the box's opaque state is decided when it is built, and
        // the override must not reach other tests.
        Backdrop::SetTranslucencyProbe({});
        l_Box->Show(QStringLiteral("Info"), false);

        QCOMPARE(l_Box->IsOpaqueBackdrop(), opaque);
        QCOMPARE(l_Box->testAttribute(Qt::WA_TranslucentBackground), !opaque);
        if (opaque)
        {
            // Samples two opposite corners just inside the edge pixels; an opaque backdrop must
            // fill both with the dark colour.
            QImage const l_Shot = l_Box->grab().toImage();
            QCOMPARE(QColor(l_Shot.pixel(1, 1)), QColor(29, 39, 46));
            QCOMPARE(QColor(l_Shot.pixel(l_Shot.width() - 2, l_Shot.height() - 2)), QColor(29, 39, 46));
        }
    }

    void PlatformsThatCompose_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("x11Compositor");
        QTest::addColumn<bool>("composes");
        QTest::newRow("X11 with a compositing manager") << "xcb" << true << true;
        QTest::newRow("plain X11 (Xvfb)") << "xcb" << false << false;
        QTest::newRow("offscreen") << "offscreen" << true << false;
        QTest::newRow("minimal") << "minimal" << true << false;
        QTest::newRow("Wayland") << "wayland-egl" << false << true;
        QTest::newRow("macOS") << "cocoa" << false << true;
    }

    void PlatformsThatCompose()
    {
        QFETCH(QString, platform);
        QFETCH(bool, x11Compositor);
        QFETCH(bool, composes);
        // The compositor probe is passed to every row, but the rows show its answer counts only on
        // xcb: offscreen and minimal give false even with true, while Wayland and macOS give true
        // even with false.
        QCOMPARE(Backdrop::PlatformComposes(platform, [x11Compositor] { return x11Compositor; }), composes);
    }

private:
    std::unique_ptr<QWidget> m_Owner;
};

QTEST_MAIN(BoxesTest)
#include "tst_boxes.moc"
