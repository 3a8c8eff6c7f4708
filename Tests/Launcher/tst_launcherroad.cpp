// The whole road of a player, on the real launcher: this program is the launcher (its main
// runs the launcher's own RunLauncher, with every shipped edition plug-in of the stage's Apps/
// and its Locales/) against the demo service program on 127.0.0.1. A start-up function of the
// application object starts, from the running event loop, the QtTest steps that drive the
// real windows by their widgets, as a player would: the loading window, a refused password,
// the demo account, the main window, an install of the Warlords of Draenor edition with its
// progress, pause and resume, Play, a repair, and sign-out.
//
// Sign-out starts a new launcher process, detached, and ends this one. The starter that the
// main window uses starts this same program, as the real one would, with the same working
// folder and instance key: the new process is a launcher from its own main, whose steps check
// that its first real window is the sign-in window. Running it for real, rather than building
// the sign-in window here, also proves that the old launcher, ending meanwhile, let go of the
// single-instance guard and of the token. Its steps' report is read once it has ended; the
// demo service, a plain child of main, serves both launchers.

#include "Global.h"
#include "Log.h"
#include "MainWindow.h"
#include "Pages/AppInstallOrLocateView.h"
#include "Pages/AppMainView.h"
#include "Pages/ApplicationListWidget.h"
#include "Pages/ApplicationWidget.h"
#include "Pages/FrameApplicationWidget.h"
#include "Settings/FolderActions.h"
#include "Startup.h"
#include "Windows/LoadingWindow.h"
#include "Windows/LogonWindow.h"
#include "Windows/MessageBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <optional>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Kestavorn::Launcher;

namespace
{
    /// Set in the environment of the launcher that sign-out starts.
    char const* const s_AfterSignOut = "KESTAVORN_ROAD_AFTER_SIGN_OUT";
    QString const s_Edition = QStringLiteral("Warlords of Draenor");
    /// The demo edition's large streamed file and a file only a full verification reads.
    QString const s_LargeFile = QStringLiteral("Data/streamed-large.dat");
    QString const s_DamagedFile = QStringLiteral("Data/checked-in-full.dat");
    /// Generous bounds for a loaded two-core machine under the sanitizers; the demo edition's
    /// download alone takes some 12 s.
    constexpr int s_StepMs = 60000;
    constexpr int s_DownloadMs = 180000;

    bool IsAfterSignOut()
    {
        return qEnvironmentVariableIsSet(s_AfterSignOut);
    }

    struct DemoAccount
    {
        QString Email;
        QString Password;
    };

    /// What main and the steps share.
    struct RoadState
    {
        DemoAccount Account; ///< the demo account without an authenticator
        /// What the new launcher was started as: program, working folder, then the arguments.
        std::optional<QStringList> Restart;
        qint64 NextLauncher = 0; ///< its process id, once started
    };

    RoadState s_Road;
    int s_StepsResult = -1; ///< QtTest's result; -1 while the steps have not run

    QString Home()
    {
        return qEnvironmentVariable("KESTAVORN_HOME");
    }

    QString HomePath(QString const& p_Name)
    {
        return QDir(Home()).filePath(p_Name);
    }

    QString GamesFolder()
    {
        return HomePath(QStringLiteral("Games"));
    }

    QVariant StoredSetting(QString const& p_Key)
    {
        return QSettings(HomePath(QStringLiteral("Launcher.ini")), QSettings::IniFormat).value(p_Key);
    }

    template <typename Window>
    Window* VisibleTopLevel()
    {
        for (QWidget* l_Widget : QApplication::topLevelWidgets())
        {
            Window* l_Window = qobject_cast<Window*>(l_Widget);
            if (l_Window && l_Window->isVisible())
                return l_Window;
        }
        return nullptr;
    }

    template <typename Child>
    Child* Find(QWidget* p_Parent, char const* p_Name)
    {
        // A widget the road relies on has gone or was renamed: nothing after this can run.
        Child* l_Child = p_Parent ? p_Parent->findChild<Child*>(QString::fromLatin1(p_Name)) : nullptr;
        if (!l_Child)
        {
            std::fprintf(stderr, "the road's widget \"%s\" was not found\n", p_Name);
            std::abort();
        }
        return l_Child;
    }

    /// The message box shown inside p_Owner, or null.
    MessageBox* ShownBox(QWidget* p_Owner)
    {
        for (MessageBox* l_Box : p_Owner->findChildren<MessageBox*>())
        {
            if (l_Box->isVisible())
                return l_Box;
        }
        return nullptr;
    }

    QString BoxText(MessageBox* p_Box)
    {
        return p_Box ? Find<QLabel>(p_Box, "ErrorMessage")->text() : QString();
    }

    void Answer(MessageBox* p_Box, bool p_Yes)
    {
        QTest::mouseClick(Find<QPushButton>(p_Box, p_Yes ? "FirstButton" : "SecondButton"), Qt::LeftButton);
    }

    QAction* MenuEntry(QMenu* p_Menu, QString const& p_Text)
    {
        for (QAction* l_Action : p_Menu->actions())
        {
            if (l_Action->text() == p_Text)
                return l_Action;
        }
        return nullptr;
    }

    QByteArray FileContent(QString const& p_Path)
    {
        QFile l_File(p_Path);
        return l_File.open(QIODevice::ReadOnly) ? l_File.readAll() : QByteArray();
    }

    /// The processes whose command line mentions p_Text, by id. Read from the kernel's process
    /// table; a process that ended meanwhile is skipped.
    QList<pid_t> ProcessesMentioning(QString const& p_Text)
    {
        QList<pid_t> l_Found;
        QDirIterator l_Proc(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
        while (l_Proc.hasNext())
        {
            l_Proc.next();
            bool l_IsNumber = false;
            pid_t const l_Pid = static_cast<pid_t>(l_Proc.fileName().toInt(&l_IsNumber));
            if (!l_IsNumber)
                continue;
            QByteArray l_Line = FileContent(l_Proc.filePath() + QStringLiteral("/cmdline"));
            l_Line.replace('\0', ' ');
            if (QString::fromUtf8(l_Line).contains(p_Text))
                l_Found << l_Pid;
        }
        return l_Found;
    }

    /// Ends the demo games started from the road's install folder.
    void EndDemoGames()
    {
        for (pid_t l_Pid : ProcessesMentioning(GamesFolder()))
            ::kill(l_Pid, SIGTERM);
    }

    /// The launcher's own log, kept as the real program keeps it while the steps run, so that
    /// what the launcher logs can be checked, and shown when a step fails.
    class LauncherLog
    {
    public:
        void Keep() { m_TestHandler = qInstallMessageHandler(QtCustomMessageHandler); }
        void GiveBack() { qInstallMessageHandler(m_TestHandler); }

        static QString Text() { return QString::fromUtf8(FileContent(HomePath(QStringLiteral("Launcher.log")))); }

        static void PrintTail()
        {
            QStringList const l_Lines = Text().split(QLatin1Char('\n'));
            QString const l_Tail = l_Lines.mid(l_Lines.size() - 40).join(QLatin1Char('\n'));
            std::fprintf(stderr, "--- end of Launcher.log:\n%s\n---\n", qUtf8Printable(l_Tail));
        }

    private:
        QtMessageHandler m_TestHandler = nullptr;
    };

    /// The games page's view of the edition p_Name, when it is the one shown.
    ApplicationStateView* ShownViewOf(QString const& p_Name)
    {
        MainWindow* l_Window = MainWindow::Instance;
        if (!l_Window)
            return nullptr;
        ApplicationStateView* l_View = l_Window->GetFrameApplication()->GetCurrentView();
        return l_View && l_View->GetApplication() && l_View->GetApplication()->m_Name == p_Name ? l_View : nullptr;
    }

    template <typename View>
    View* ShownView()
    {
        return qobject_cast<View*>(ShownViewOf(s_Edition));
    }

    /// Every record that a view drew, from now on.
    class DrawnRecords : public QObject
    {
    public:
        explicit DrawnRecords(ApplicationStateView* p_View)
        {
            connect(p_View, &ApplicationStateView::Updated, this, [this, p_View] { Records << p_View->LastRecord().Status; });
        }

        bool Saw(quint32 p_State) const
        {
            return std::any_of(Records.begin(), Records.end(), [p_State](auto const& p_Status) { return p_Status.State == p_State; });
        }

        QList<decltype(ApplicationUISetting::Status)> Records;
    };
}

/// The road of a new player, one step per test function, each from where the one before left
/// the launcher. A step does not start once one before it failed.
class LauncherRoadTest : public QObject
{
    Q_OBJECT

public slots:
    void RecordLink(QUrl const& p_Url) { m_Links << p_Url; }

private slots:
    void initTestCase()
    {
        m_Log.Keep();
        // Nothing of the road may leave for a real browser, file manager or folder dialog.
        for (char const* l_Scheme : { "http", "https", "file" })
            QDesktopServices::setUrlHandler(QString::fromLatin1(l_Scheme), this, "RecordLink");
        QVERIFY(QDir().mkpath(GamesFolder()));
        SettingsPanes::ReplaceFolderChooser([](QWidget*, QString const&) { return GamesFolder(); });
        m_Account = s_Road.Account;
        QVERIFY(!m_Account.Email.isEmpty());
    }

    void init()
    {
        if (m_Broken)
            QSKIP("an earlier step of the road failed");
    }

    void cleanup()
    {
        if (!QTest::currentTestFailed())
            return;
        m_Broken = true;
        LauncherLog::PrintTail();
    }

    void cleanupTestCase()
    {
        SettingsPanes::ReplaceFolderChooser(nullptr);
        m_Log.GiveBack();
    }

    /// The loading window checks for a launcher update (there is none), then gives way to the
    /// sign-in window: no token is remembered yet.
    void LoadingWindowGivesWayToSignIn()
    {
        LoadingWindow* l_Loading = VisibleTopLevel<LoadingWindow>();
        QVERIFY(l_Loading);
        QVERIFY(VisibleTopLevel<LogonWindow>() == nullptr);
        QProgressBar* l_Bar = Find<QProgressBar>(l_Loading, "progressBar");

        QTRY_VERIFY_WITH_TIMEOUT(VisibleTopLevel<LogonWindow>() != nullptr, s_StepMs);
        QVERIFY(!l_Loading->isVisible());
        QCOMPARE(Find<QLabel>(l_Loading, "LoadingText")->text(), QStringLiteral("Connecting..."));
        QVERIFY2(l_Bar->value() >= 90, qPrintable(QString::number(l_Bar->value())));
        QVERIFY(MainWindow::Instance.load() == nullptr);
    }

    void WrongPasswordIsRefused()
    {
        LogonWindow* l_Logon = VisibleTopLevel<LogonWindow>();
        QVERIFY(l_Logon);
        SignIn(l_Logon, m_Account.Email, m_Account.Password + QStringLiteral("-wrong"));

        QTRY_VERIFY_WITH_TIMEOUT(ShownBox(l_Logon) != nullptr, s_StepMs);
        QCOMPARE(BoxText(ShownBox(l_Logon)), QStringLiteral("Invalid credentials..."));
        QVERIFY(Find<QLineEdit>(l_Logon, "EmailEdit")->isEnabled());
        QCOMPARE(Find<QLineEdit>(l_Logon, "PasswordEdit")->text(), QString());
        QVERIFY(MainWindow::Instance.load() == nullptr);
        QVERIFY(Global::Token.isEmpty());
        Answer(ShownBox(l_Logon), true);
        QTRY_VERIFY(ShownBox(l_Logon) == nullptr);
    }

    /// Signed in with "Stay signed in": the main window replaces the sign-in window and lists
    /// the editions, the token is remembered.
    void DemoAccountOpensTheMainWindow()
    {
        LogonWindow* l_Logon = VisibleTopLevel<LogonWindow>();
        QVERIFY(l_Logon);
        QCheckBox* l_Remind = Find<QCheckBox>(l_Logon, "RemindCheckBox");
        if (!l_Remind->isChecked())
            QTest::mouseClick(l_Remind, Qt::LeftButton, Qt::NoModifier, QPoint(9, l_Remind->height() / 2)); // on the tick box
        QVERIFY(l_Remind->isChecked());
        SignIn(l_Logon, m_Account.Email, m_Account.Password);

        QTRY_VERIFY_WITH_TIMEOUT(MainWindow::Instance.load() && MainWindow::Instance.load()->isVisible(), s_StepMs);
        QVERIFY(!l_Logon->isVisible());
        QVERIFY(!Global::Token.isEmpty());
        QCOMPARE(StoredSetting(QStringLiteral("LastToken")).toString(), Global::Token);
        MainWindow* l_Window = MainWindow::Instance;
        l_Window->SetUrlOpener([this](QUrl const& p_Url) {
            RecordLink(p_Url);
            return true;
        });
        l_Window->SetProcessStarter(&StartNextLauncher);
        QCOMPARE(EntryNames(), (QStringList{ "Wrath of the\nLich King", "Cataclysm", "Mists of\nPandaria",
                                             "Warlords of\nDraenor", "Legion" }));
    }

    /// The edition is installed into a folder of the player's choice; its download shows its
    /// progress, pauses, and goes on from where it stopped.
    void InstallShowsProgressPausesAndResumes()
    {
        QTest::mouseClick(Find<QToolButton>(EntryOf(s_Edition), "AppClickHandler"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(ShownView<AppInstallOrLocateView>() != nullptr, s_StepMs);
        QTest::mouseClick(Find<QPushButton>(ShownView<AppInstallOrLocateView>(), "ActionButton"), Qt::LeftButton);
        AnswerQuestion(QStringLiteral("Does the selected folder contain a complete game?"), false);
        if (QTest::currentTestFailed())
            return;
        AnswerQuestion(QStringLiteral("Do you want to download the whole game?"), false);
        if (QTest::currentTestFailed())
            return;

        QTRY_VERIFY_WITH_TIMEOUT(ShownView<AppMainView>() != nullptr, s_StepMs);
        AppMainView* l_View = ShownView<AppMainView>();
        QTRY_VERIFY_WITH_TIMEOUT(l_View->LastRecord().Status.State == Downloading
                                     && l_View->LastRecord().Status.DownloadedBytes >= 2 * 1024 * 1024,
                                 s_DownloadMs);
        QCOMPARE(Find<QLabel>(l_View, "DownloadText")->text(), QStringLiteral("Downloading the game..."));
        QVERIFY(Find<QLabel>(l_View, "DownloadProgress")->text().contains(QLatin1Char('%')));
        QCOMPARE(Find<QProgressBar>(l_View, "DownloadProgressBar")->value(), l_View->LastRecord().Status.Percent);

        QToolButton* l_PauseResume = Find<QToolButton>(l_View, "DownloadResumeSuspendButton");
        QVERIFY(l_PauseResume->isVisible());
        QTest::mouseClick(l_PauseResume, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(l_View->LastRecord().Status.State, quint32(DownloadPaused), s_StepMs);
        QCOMPARE(Find<QLabel>(l_View, "DownloadText")->text(), QStringLiteral("Game download paused..."));
        quint64 const l_PausedAt = l_View->LastRecord().Status.DownloadedBytes;
        QVERIFY(QFileInfo::exists(GamesFolder() + QLatin1Char('/') + s_LargeFile + QStringLiteral(".part")));

        DrawnRecords l_AfterResume(l_View);
        QTest::mouseClick(l_PauseResume, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(l_AfterResume.Saw(Downloading), s_StepMs);
        QTRY_VERIFY_WITH_TIMEOUT(!l_View->LastRecord().Status.IsBusy, s_DownloadMs);
        for (auto const& l_Status : l_AfterResume.Records)
        {
            if (l_Status.State == Downloading)
                QVERIFY2(l_Status.DownloadedBytes >= l_PausedAt, "the progress fell back after the resume");
        }
        QVERIFY(Find<QPushButton>(l_View, "ActionButton")->isEnabled());
        QCOMPARE(QFileInfo(GamesFolder() + QLatin1Char('/') + s_LargeFile).size(), qint64(48 * 1024 * 1024));
        QVERIFY(!QFileInfo::exists(GamesFolder() + QLatin1Char('/') + s_LargeFile + QStringLiteral(".part")));
    }

    /// Play starts the edition's game program (the demo's shell script). At the edition's first
    /// start a notice says that the game is still incomplete, and the launcher stays in front.
    /// Neither the password nor the token reaches the launcher's log.
    void PlayStartsTheDemoGame()
    {
        AppMainView* l_View = ShownView<AppMainView>();
        QVERIFY(l_View);
        QTest::mouseClick(Find<QPushButton>(l_View, "ActionButton"), Qt::LeftButton);

        QString const l_Program = GamesFolder() + QStringLiteral("/World of Warcraft.app/Contents/MacOS/World of Warcraft");
        QTRY_VERIFY_WITH_TIMEOUT(!ProcessesMentioning(l_Program + QStringLiteral(" -noautolaunch64bit")).isEmpty(), s_StepMs);
        MainWindow* l_Window = MainWindow::Instance;
        QTRY_COMPARE_WITH_TIMEOUT(BoxText(ShownBox(l_Window)),
                                  QStringLiteral("Downloading game initial content,\n you might experience lags until the "
                                                 "complete download of the game."),
                                  s_StepMs);
        Answer(ShownBox(l_Window), true);
        QTRY_VERIFY(ShownBox(l_Window) == nullptr);
        QVERIFY(l_Window->isVisible() && !l_Window->isMinimized());
        QTRY_VERIFY_WITH_TIMEOUT(LauncherLog::Text().contains(QStringLiteral("Start ") + l_Program), s_StepMs);
        QString const l_Log = LauncherLog::Text();
        QVERIFY(!l_Log.contains(m_Account.Password));
        QVERIFY(!l_Log.contains(Global::Token));

        // The player quits the game.
        EndDemoGames();
        QTRY_VERIFY_WITH_TIMEOUT(ProcessesMentioning(l_Program).isEmpty(), s_StepMs);
    }

    /// A damaged file is found by "Verify and repair" and downloaded again.
    void RepairMendsADamagedFile()
    {
        AppMainView* l_View = ShownView<AppMainView>();
        QVERIFY(l_View);
        QString const l_Path = GamesFolder() + QLatin1Char('/') + s_DamagedFile;
        QByteArray const l_Intact = FileContent(l_Path);
        QVERIFY(l_Intact.size() > 100);
        {
            QFile l_File(l_Path);
            QVERIFY(l_File.open(QIODevice::ReadWrite));
            QVERIFY(l_File.seek(50));
            QCOMPARE(l_File.write("damaged"), qint64(7));
        }
        QVERIFY(FileContent(l_Path) != l_Intact);

        DrawnRecords l_Repair(l_View);
        // The options button's menu would run a loop of its own: its entry is triggered as a
        // click on it would.
        QAction* l_Entry = MenuEntry(l_View->GetOptionsMenu(), QStringLiteral("Verify and repair"));
        QVERIFY(l_Entry);
        l_Entry->trigger();
        AnswerQuestion(QStringLiteral("Do you want to run a full scan of the game?"), true);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(l_Repair.Saw(Analysing), s_StepMs);
        QTRY_VERIFY_WITH_TIMEOUT(!l_View->LastRecord().Status.IsBusy, s_DownloadMs);
        QCOMPARE(FileContent(l_Path), l_Intact);
        QVERIFY(Find<QPushButton>(l_View, "ActionButton")->isEnabled());
        QVERIFY(ShownBox(MainWindow::Instance) == nullptr);
    }

    /// Sign-out forgets the token and starts a new launcher in place of this one. What the new
    /// one shows is checked once both have ended (main, below).
    void SignOutStartsANewLauncher()
    {
        MainWindow* l_Window = MainWindow::Instance;
        QAction* l_SignOut = MenuEntry(l_Window->GetOptionsMenu(), QStringLiteral("Sign out"));
        QVERIFY(l_SignOut);
        l_SignOut->trigger();

        QVERIFY(s_Road.Restart.has_value());
        QStringList const l_Restart = *s_Road.Restart;
        QCOMPARE(l_Restart.at(0), QCoreApplication::applicationFilePath());
        QCOMPARE(QDir(l_Restart.at(1)).canonicalPath(), QDir(Home()).canonicalPath());
        QCOMPARE(l_Restart.mid(2), QCoreApplication::arguments());
        QVERIFY(s_Road.NextLauncher > 0);
        QCOMPARE(StoredSetting(QStringLiteral("LastToken")).toString(), QString());
        QCOMPARE(StoredSetting(QStringLiteral("RemindAuth")).toBool(), true);
        // Nothing on the way opened a web page the player did not ask for.
        QCOMPARE(m_Links, QList<QUrl>());
    }

private:
    /// The real starter's way, detached, with the mark that makes the new process run the
    /// steps of a launcher after sign-out.
    static bool StartNextLauncher(QString const& p_Program, QStringList const& p_Arguments, QString const& p_Folder)
    {
        s_Road.Restart = QStringList{ p_Program, p_Folder } + p_Arguments;
        qputenv(s_AfterSignOut, "1");
        bool const l_Started = QProcess::startDetached(p_Program, p_Arguments, p_Folder, &s_Road.NextLauncher);
        qunsetenv(s_AfterSignOut);
        return l_Started;
    }

    static void SignIn(LogonWindow* p_Window, QString const& p_Email, QString const& p_Password)
    {
        QLineEdit* l_Email = Find<QLineEdit>(p_Window, "EmailEdit");
        l_Email->clear();
        QTest::keyClicks(l_Email, p_Email);
        QLineEdit* l_Password = Find<QLineEdit>(p_Window, "PasswordEdit");
        l_Password->clear();
        QTest::keyClicks(l_Password, p_Password);
        QTest::keyClick(l_Password, Qt::Key_Return);
    }

    static QStringList EntryNames()
    {
        QStringList l_Names;
        for (ApplicationWidget* l_Entry : MainWindow::Instance.load()->GetFrameApplication()->GetApplicationList()->GetApplicationWidgets())
            l_Names << Find<QLabel>(l_Entry, "AppName")->text();
        return l_Names;
    }

    static ApplicationWidget* EntryOf(QString const& p_Name)
    {
        for (ApplicationWidget* l_Entry : MainWindow::Instance.load()->GetFrameApplication()->GetApplicationList()->GetApplicationWidgets())
        {
            if (l_Entry->GetApplication()->m_Name == p_Name)
                return l_Entry;
        }
        return nullptr;
    }

    /// Waits for the main window's question p_Text and answers it. A failure here is the
    /// caller's: it checks QTest::currentTestFailed().
    static void AnswerQuestion(QString const& p_Text, bool p_Yes)
    {
        MainWindow* l_Window = MainWindow::Instance;
        QTRY_COMPARE_WITH_TIMEOUT(BoxText(ShownBox(l_Window)), p_Text, s_StepMs);
        Answer(ShownBox(l_Window), p_Yes);
        QTRY_VERIFY(BoxText(ShownBox(l_Window)) != p_Text);
    }

    LauncherLog m_Log;
    DemoAccount m_Account;
    QList<QUrl> m_Links;
    bool m_Broken = false;
};

/// The steps of the launcher that sign-out started.
class AfterSignOutTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_Log.Keep(); }
    void cleanupTestCase() { m_Log.GiveBack(); }

    /// Its loading window finds no valid token and gives way to the sign-in window, which
    /// remembers the e-mail and the "Stay signed in" choice but no password.
    void SignInWindowOpens()
    {
        QVERIFY(VisibleTopLevel<LoadingWindow>() != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(VisibleTopLevel<LogonWindow>() != nullptr, s_StepMs);
        LogonWindow* l_Logon = VisibleTopLevel<LogonWindow>();
        QVERIFY(VisibleTopLevel<LoadingWindow>() == nullptr);
        QVERIFY(MainWindow::Instance.load() == nullptr);
        QVERIFY(Global::Token.isEmpty());
        QVERIFY(!Find<QLineEdit>(l_Logon, "EmailEdit")->text().isEmpty());
        QCOMPARE(Find<QLineEdit>(l_Logon, "PasswordEdit")->text(), QString());
        QVERIFY(Find<QCheckBox>(l_Logon, "RemindCheckBox")->isChecked());
    }

private:
    LauncherLog m_Log;
};

namespace
{
    QString NextLauncherReport()
    {
        return HomePath(QStringLiteral("NextLauncher.txt"));
    }

    /// Runs the steps from the launcher's event loop, then ends the launcher with their result.
    void RunSteps()
    {
        if (IsAfterSignOut())
        {
            AfterSignOutTest l_Steps;
            s_StepsResult = QTest::qExec(&l_Steps, { QCoreApplication::applicationFilePath(), QStringLiteral("-o"),
                                                     NextLauncherReport() + QStringLiteral(",txt") });
        }
        else
        {
            LauncherRoadTest l_Steps;
            s_StepsResult = QTest::qExec(&l_Steps, QCoreApplication::arguments());
        }
        QCoreApplication::exit(s_StepsResult);
    }

    /// Called while the launcher builds its application object.
    void StartRoad()
    {
        QTimer::singleShot(0, &RunSteps);
    }
}
Q_COREAPP_STARTUP_FUNCTION(StartRoad)

namespace
{
    /// Waits at most p_TimeoutMs for p_Ready, looking every few milliseconds. For main, where
    /// no event loop runs.
    template <typename Condition>
    bool WaitFor(Condition p_Ready, int p_TimeoutMs)
    {
        QDeadlineTimer const l_Deadline(p_TimeoutMs);
        while (!p_Ready())
        {
            if (l_Deadline.hasExpired())
                return false;
            QThread::msleep(20);
        }
        return true;
    }

    /// The demo service program, a child of main from before the first launcher to after the
    /// second. It ends with this process, even when that one dies.
    class DemoService
    {
    public:
        ~DemoService()
        {
            if (m_Pid <= 0)
                return;
            ::kill(m_Pid, SIGTERM);
            ::waitpid(m_Pid, nullptr, 0);
        }

        /// Starts it with its output in p_Output; answers once it has said its port.
        bool Start(QString const& p_Output)
        {
            QByteArray const l_Output = QFile::encodeName(p_Output);
            QByteArray l_Program(KESTAVORN_FAKE_SERVICE);
            QByteArray l_Root(KESTAVORN_DEMO_ROOT);
            char l_Port[] = "--port", l_Any[] = "0", l_RootOption[] = "--root";
            char* const l_Arguments[] = { l_Program.data(), l_Port, l_Any, l_RootOption, l_Root.data(), nullptr };
            int const l_File = ::open(l_Output.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (l_File < 0)
                return false;
            pid_t const l_Parent = ::getpid();
            m_Pid = ::fork();
            if (m_Pid == 0)
            {
                ::prctl(PR_SET_PDEATHSIG, SIGTERM);
                if (::getppid() != l_Parent)
                    ::_exit(1);
                ::dup2(l_File, STDOUT_FILENO);
                ::execv(l_Program.constData(), l_Arguments);
                ::_exit(127);
            }
            ::close(l_File);
            QRegularExpression const l_PortLine(QStringLiteral("^PORT (\\d+)$"), QRegularExpression::MultilineOption);
            bool const l_Said = m_Pid > 0 && WaitFor([&] {
                m_Said = QString::fromUtf8(FileContent(p_Output));
                return l_PortLine.match(m_Said).hasMatch() || ::waitpid(m_Pid, nullptr, WNOHANG) != 0;
            }, 30000);
            return l_Said && l_PortLine.match(m_Said).hasMatch();
        }

        QString Url(QString const& p_Path) const
        {
            QRegularExpression const l_PortLine(QStringLiteral("^PORT (\\d+)$"), QRegularExpression::MultilineOption);
            return QStringLiteral("http://127.0.0.1:") + l_PortLine.match(m_Said).captured(1) + p_Path;
        }

        /// The first account it announces that needs no authenticator code.
        DemoAccount PlainAccount() const
        {
            QRegularExpression const l_Line(QStringLiteral("^ACCOUNT (\\S+) (\\S+)$"), QRegularExpression::MultilineOption);
            QRegularExpressionMatch const l_Match = l_Line.match(m_Said);
            return { l_Match.captured(1), l_Match.captured(2) };
        }

    private:
        pid_t m_Pid = 0;
        QString m_Said;
    };

    /// Points every address of the launcher at the demo service, as the run command does.
    void UseDemoService(DemoService const& p_Service)
    {
        struct Address
        {
            char const* Name;
            char const* Path;
        };
        for (Address const& l_Address : { Address{ "KESTAVORN_API_URL", "/api" }, Address{ "KESTAVORN_UPDATE_URL", "/update" },
                                           Address{ "KESTAVORN_WEB_URL", "/web" }, Address{ "KESTAVORN_FORUMS_URL", "/forums" },
                                           Address{ "KESTAVORN_PICTURE_URL", "/pictures" },
                                           Address{ "KESTAVORN_DOWNLOAD_URL", "/download" } })
            qputenv(l_Address.Name, p_Service.Url(QString::fromLatin1(l_Address.Path)).toUtf8());
    }

    bool HasEnded(qint64 p_Pid)
    {
        // Detached, it is not this process's child: once ended it is gone, or a zombie until
        // whoever adopted it reaps it.
        QByteArray const l_Stat = FileContent(QStringLiteral("/proc/%1/stat").arg(p_Pid));
        return l_Stat.isEmpty() || l_Stat.mid(l_Stat.lastIndexOf(')') + 2, 1) == "Z";
    }

    /// After both launchers: the new one's steps passed, and neither brought the token back.
    bool NextLauncherShowedSignIn()
    {
        if (s_Road.NextLauncher <= 0)
            return false;
        if (!WaitFor([] { return HasEnded(s_Road.NextLauncher); }, 3 * s_StepMs))
        {
            std::fprintf(stderr, "FAIL: the launcher that sign-out started did not end\n");
            ::kill(static_cast<pid_t>(s_Road.NextLauncher), SIGKILL);
            return false;
        }
        QString const l_Report = QString::fromUtf8(FileContent(NextLauncherReport()));
        std::printf("The launcher that sign-out started:\n%s", qUtf8Printable(l_Report));
        bool const l_Passed = l_Report.contains(QStringLiteral("PASS   : AfterSignOutTest::SignInWindowOpens()"))
                              && l_Report.contains(QStringLiteral(" 0 failed,"));
        if (!l_Passed)
            std::printf("FAIL: the launcher that sign-out started did not show the sign-in window "
                        "(its report, if it made one, is above)\n");
        bool const l_TokenForgotten = StoredSetting(QStringLiteral("LastToken")).toString().isEmpty();
        if (!l_TokenForgotten)
            std::printf("FAIL: the remembered token came back after sign-out\n");
        return l_Passed && l_TokenForgotten;
    }

    int RunFirstLauncher(int p_Argc, char** p_Argv)
    {
        // The working folder and the single-instance key are read before the application
        // object exists. The launcher that sign-out starts inherits both.
        QTemporaryDir l_Home;
        QString const l_Stage = qEnvironmentVariable("KESTAVORN_STAGE_DIR");
        QDir const l_Folder(l_Home.path());
        if (l_Stage.isEmpty() || !QFile::link(l_Stage + QStringLiteral("/Apps"), l_Folder.filePath(QStringLiteral("Apps")))
            || !QFile::link(l_Stage + QStringLiteral("/Locales"), l_Folder.filePath(QStringLiteral("Locales"))))
        {
            std::fprintf(stderr, "run by ctest: KESTAVORN_STAGE_DIR names the staged launcher\n");
            return 1;
        }
        qputenv("KESTAVORN_HOME", l_Home.path().toUtf8());
        qputenv("KESTAVORN_MODULE_CACHE", l_Folder.filePath(QStringLiteral("ModuleCache")).toUtf8());
        qputenv("KESTAVORN_INSTANCE_KEY", QStringLiteral("KestavornRoadTest-%1").arg(::getpid()).toUtf8());

        DemoService l_Service;
        if (!l_Service.Start(l_Folder.filePath(QStringLiteral("DemoService.txt"))))
        {
            std::fprintf(stderr, "the demo service did not start\n");
            return 1;
        }
        UseDemoService(l_Service);
        s_Road.Account = l_Service.PlainAccount();

        int const l_Launcher = RunLauncher(p_Argc, p_Argv);
        // A new launcher of a failed road would only wait for windows that never come.
        if (s_StepsResult != 0 && s_Road.NextLauncher > 0)
            ::kill(static_cast<pid_t>(s_Road.NextLauncher), SIGKILL);
        bool const l_NextShowedSignIn = s_StepsResult == 0 && NextLauncherShowedSignIn();
        EndDemoGames();
        if (s_StepsResult == -1)
            std::fprintf(stderr, "the launcher ended (code %d) before the road's steps ran\n", l_Launcher);
        if (s_StepsResult != 0)
            return 1;
        return l_NextShowedSignIn && l_Launcher == 0 ? 0 : 1;
    }
}

int main(int p_Argc, char** p_Argv)
{
    if (!IsAfterSignOut())
        return RunFirstLauncher(p_Argc, p_Argv);
    int const l_Launcher = RunLauncher(p_Argc, p_Argv);
    return s_StepsResult != 0 ? 1 : l_Launcher;
}

#include "tst_launcherroad.moc"
