/*
 * Drives AppMainView with hand-built ApplicationUISetting records and checks which of its named
 * child widgets are shown, what they say, and how the list entry's progress bar follows along.
 * Each test builds a MainViewFixture, which ties a PageTestApplication to an ApplicationWidget
 * entry before the view is created. Show then feeds a record to the view's Update, the same way
 * the plug-in does. Busy and Idle build the two kinds of record. Widgets are found by object name,
 * so a renamed widget stops the program in Find instead of dereferencing null.
 */
#include "PageTestApplication.h"
#include "Pages/AppMainView.h"
#include "Pages/ApplicationWidget.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace Kestavorn::Launcher;
using Kestavorn::PageTests::PageTestApplication;

namespace
{
    // One mebibyte, used both to build the byte counts and the speeds in the tables below.
    constexpr quint64 s_MiB = 1024 * 1024;
    // The extra 5 bytes show that the display truncates to whole MiB: the label reads "1851 Mo",
    // while the warning line keeps the exact count 1851 × 1048576 + 5 = 1940914181.
    constexpr quint64 s_Downloaded = 1851 * s_MiB + 5;
    constexpr quint64 s_Total = 3856 * s_MiB;

    // A busy record in p_State at 48 percent with the byte counts above; in these tables only the
    // downloading text includes the speed, which defaults to 0.
    ApplicationUISetting Busy(quint32 p_State, quint64 p_BytesPerSecond = 0)
    {
        ApplicationUISetting l_Record;
        l_Record.View = Main;
        l_Record.Status.IsBusy = true;
        l_Record.Status.State = p_State;
        l_Record.Status.Percent = 48;
        l_Record.Status.DownloadedBytes = s_Downloaded;
        l_Record.Status.TotalBytes = s_Total;
        l_Record.Status.BytesPerSecond = p_BytesPerSecond;
        return l_Record;
    }

    // A record that only names a version and leaves the busy flag as the record's default has it.
    ApplicationUISetting Idle(QString const& p_Version = QStringLiteral("7.3.5"))
    {
        ApplicationUISetting l_Record;
        l_Record.View = Main;
        l_Record.Status.Version = p_Version;
        return l_Record;
    }

    /// A main view with its list entry, as the games page builds them.
    struct MainViewFixture
    {
        // The unlock flag and the list entry are in place before the view is made, so the view
        // sees them from its first moment.
        explicit MainViewFixture(bool p_Unlocked = true)
        {
            App.Unlocked = p_Unlocked;
            App.m_ApplicationWidget = &Entry;
            View = std::make_unique<AppMainView>(&App);
        }

        // On a missing widget, qFatal ends the whole test program, so a renamed object name shows
        // up as a named failure rather than a null pointer.
        template <typename Widget>
        Widget* Find(char const* p_Name) const
        {
            Widget* l_Widget = View->findChild<Widget*>(QLatin1String(p_Name));
            if (!l_Widget)
                qFatal("no widget %s", p_Name);
            return l_Widget;
        }

        // Passes the record by address, exactly as the plug-in hands one to AppMainView::Update.
        void Show(ApplicationUISetting const& p_Record) { View->Update(&p_Record); }

        QLabel* Label(char const* p_Name) const { return Find<QLabel>(p_Name); }
        QProgressBar* Bar() const { return Find<QProgressBar>("DownloadProgressBar"); }
        QPushButton* Play() const { return Find<QPushButton>("ActionButton"); }
        // Unlike Find, this lookup searches the list entry rather than the view, and it returns
        // null without stopping the program.
        QProgressBar* EntryBar() const { return Entry.findChild<QProgressBar*>(QStringLiteral("ProgressBar")); }

        // The declaration order matters: Entry takes &App, and View is made in the constructor
        // body. Destruction runs in reverse, so the view goes first, then the entry, then the
        // application.
        PageTestApplication App{ QStringLiteral("Warlords of Draenor") };
        ApplicationWidget Entry{ &App, nullptr, nullptr };
        std::unique_ptr<AppMainView> View;
    };

    // QIcon offers no equality, so icons are compared as their 16×16 renderings.
    QImage IconImage(QToolButton* p_Button)
    {
        return p_Button->icon().pixmap(16, 16).toImage();
    }
}

/// The main view's status display, driven by the plug-in's record.
class AppMainViewTest : public QObject
{
    Q_OBJECT

private slots:
    // One row per busy state. "chunk" is the colour that both progress bars' style sheets must end
    // with. "log" lists the warning lines the view must print for that update.
    void BusyStateSetsTextsButtonsAndColour_data()
    {
        QTest::addColumn<quint32>("state");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("progress"); // empty: DownloadProgress hidden
        QTest::addColumn<QString>("suspendIcon"); // empty: the button is hidden
        QTest::addColumn<bool>("downloadOptions");
        QTest::addColumn<QString>("chunk");
        QTest::addColumn<QStringList>("log");

        // The analysing and repairing rows show raw byte counts, not Mo: "48%
        // (1940914181/4043309056)".
        QString const l_Counted = QStringLiteral("48% (%1/%2)").arg(s_Downloaded).arg(s_Total);
        QString const l_Numbers = QStringLiteral("DownloadProgress 48 %1 %2").arg(s_Downloaded).arg(s_Total);
        // Waiting and game-running share the same red. They hide the progress text, the suspend
        // button and the options button, and they print no listed warnings.
        QTest::newRow("waiting") << quint32(WaitingForOtherUpdate) << QStringLiteral("En attente d'une autre mise à jour...")
                                 << QString() << QString() << false << QStringLiteral("#b01a1a") << QStringList();
        QTest::newRow("game running") << quint32(GameRunning) << QStringLiteral("Jeu en cours d'éxécution...") << QString()
                                      << QString() << false << QStringLiteral("#b01a1a") << QStringList();
        QTest::newRow("fetching") << quint32(FetchingInformation) << QStringLiteral("Récuperation des informations...")
                                  << QString() << QString() << false << QStringLiteral("#809eb3") << QStringList();
        // 2.5 MB/s comes from the 5 × s_MiB / 2 = 2621440 bytes per second passed at the Show call
        // below. The pause icon is offered while downloading.
        QTest::newRow("downloading") << quint32(Downloading) << QStringLiteral("Téléchargement du jeu en cours...")
                                     << QStringLiteral("2.5 MB/s 48% (1851 Mo/3856 Mo)")
                                     << QStringLiteral(":/new/Pictos/Assets/pictos/pause_icon.png") << true
                                     << QStringLiteral("rgb(56,112,223)")
                                     << QStringList{ l_Numbers, QStringLiteral("\"2.5 MB/s 48% (1851 Mo/3856 Mo)\"") };
        // A paused download drops the percent from both its text and its warning, and it offers
        // the resume icon instead.
        QTest::newRow("paused") << quint32(DownloadPaused) << QStringLiteral("Téléchargement du jeu en pause...")
                                << QStringLiteral("En pause... (1851Mo/3856Mo)")
                                << QStringLiteral(":/new/Pictos/Assets/pictos/resume_icon.png") << true << QStringLiteral("#384a58")
                                << QStringList{ QStringLiteral("DownloadProgress %1 %2").arg(s_Downloaded).arg(s_Total),
                                                QStringLiteral("\"En pause... (1851Mo/3856Mo)\"") };
        // Analysing and repairing show the counted text and the options button but no suspend
        // button.
        QTest::newRow("analysing") << quint32(Analysing) << QStringLiteral("Analyse du jeu en cours...") << l_Counted << QString()
                                   << true << QStringLiteral("#fab726")
                                   << QStringList{ l_Numbers, QLatin1Char('"') + l_Counted + QLatin1Char('"') };
        QTest::newRow("repairing") << quint32(Repairing) << QStringLiteral("Réparation du jeu en cours...") << l_Counted << QString()
                                   << true << QStringLiteral("#2ff800")
                                   << QStringList{ l_Numbers, QLatin1Char('"') + l_Counted + QLatin1Char('"') };
    }

    void BusyStateSetsTextsButtonsAndColour()
    {
        QFETCH(quint32, state);
        QFETCH(QString, status);
        QFETCH(QString, progress);
        QFETCH(QString, suspendIcon);
        QFETCH(bool, downloadOptions);
        QFETCH(QString, chunk);
        QFETCH(QStringList, log);
        // Each expected line is registered before the update that prints it; QtTest fails the test
        // if a registered message never arrives.
        MainViewFixture l_Fixture;
        for (QString const& l_Line : log)
            QTest::ignoreMessage(QtWarningMsg, qPrintable(l_Line));

        l_Fixture.Show(Busy(state, 5 * s_MiB / 2));

        QCOMPARE(l_Fixture.Label("DownloadText")->text(), status);
        QVERIFY(!l_Fixture.Label("DownloadText")->isHidden());
        QCOMPARE(l_Fixture.Label("DownloadProgress")->isHidden(), progress.isEmpty());
        if (!progress.isEmpty())
            QCOMPARE(l_Fixture.Label("DownloadProgress")->text(), progress);
        QToolButton* l_Suspend = l_Fixture.Find<QToolButton>("DownloadResumeSuspendButton");
        QCOMPARE(l_Suspend->isHidden(), suspendIcon.isEmpty());
        if (!suspendIcon.isEmpty())
            QCOMPARE(IconImage(l_Suspend), QIcon(suspendIcon).pixmap(16, 16).toImage());
        QCOMPARE(l_Fixture.Find<QToolButton>("DownloadOptionButton")->isHidden(), !downloadOptions);
        // While busy, the version label holds a single space rather than a version.
        QCOMPARE(l_Fixture.Label("VersionInfos")->text(), QStringLiteral(" "));

        QVERIFY(!l_Fixture.Bar()->isHidden());
        QCOMPARE(l_Fixture.Bar()->value(), 48);
        // The view's own bar and the list entry's bar must both carry the row's colour.
        QVERIFY(l_Fixture.Bar()->styleSheet().endsWith(QStringLiteral("background: %1; }").arg(chunk)));
        QVERIFY(!l_Fixture.EntryBar()->isHidden());
        QCOMPARE(l_Fixture.EntryBar()->value(), 48);
        QVERIFY(l_Fixture.EntryBar()->styleSheet().endsWith(QStringLiteral("background: %1; }").arg(chunk)));
    }

    // The second record has state 9, which is none of the states in the busy table. The test
    // expects the status text to stay as the first update set it, while the bar still takes the
    // new record's 48 percent.
    void UnknownStateKeepsTheStatusText()
    {
        MainViewFixture l_Fixture;
        l_Fixture.Show(Busy(FetchingInformation));
        l_Fixture.Show(Busy(9));
        QCOMPARE(l_Fixture.Label("DownloadText")->text(), QStringLiteral("Récuperation des informations..."));
        QCOMPARE(l_Fixture.Bar()->value(), 48);
    }

    // The unit changes only above 1024 of the lower unit: 1024 stays "1024 B/s", while 1025
    // becomes "1 KB/s". Trailing zeros are dropped, so 1025 × 1024 shows as "1 MB/s". 2000000 /
    // 1048576 ≈ 1.907 shows with two decimals as "1.91".
    void SpeedIsWrittenInItsUnit_data()
    {
        QTest::addColumn<quint64>("bytesPerSecond");
        QTest::addColumn<QString>("speed");

        QTest::newRow("nothing") << quint64(0) << QStringLiteral("0 B/s");
        QTest::newRow("1024 bytes") << quint64(1024) << QStringLiteral("1024 B/s");
        QTest::newRow("1025 bytes") << quint64(1025) << QStringLiteral("1 KB/s");
        QTest::newRow("1024 KiB") << quint64(1024 * 1024) << QStringLiteral("1024 KB/s");
        QTest::newRow("1025 KiB") << quint64(1025 * 1024) << QStringLiteral("1 MB/s");
        QTest::newRow("2.5 MiB") << quint64(5 * s_MiB / 2) << QStringLiteral("2.5 MB/s");
        QTest::newRow("two decimals") << quint64(2000000) << QStringLiteral("1.91 MB/s");
    }

    void SpeedIsWrittenInItsUnit()
    {
        QFETCH(quint64, bytesPerSecond);
        QFETCH(QString, speed);
        MainViewFixture l_Fixture;
        ApplicationUISetting l_Record = Busy(Downloading, bytesPerSecond);
        // 1048575 bytes truncate to 0 Mo, which keeps the tail of the expected text the same for
        // every row.
        l_Record.Status.DownloadedBytes = s_MiB - 1; // below one MiB shows as 0
        // The two warnings carry the varying speed, so they are matched by their start only.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^DownloadProgress ")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\"")));
        l_Fixture.Show(l_Record);
        QCOMPARE(l_Fixture.Label("DownloadProgress")->text(), speed + QStringLiteral(" 48% (0 Mo/3856 Mo)"));
    }

    void IdleShowsTheVersionAndHidesTheProgress()
    {
        MainViewFixture l_Fixture;
        // The version carries markup and a "%2". The info text carries markup that must come out
        // untouched.
        ApplicationUISetting l_Record = Idle(QStringLiteral("7.3 <b>%2</b> & co"));
        l_Record.Status.InfoText = QStringLiteral("<i>note</i>");
        l_Fixture.Show(l_Record);

        // QVERIFY2 names the widget that is still visible when the check fails.
        for (char const* l_Name : { "DownloadProgressBar", "DownloadProgress", "DownloadResumeSuspendButton",
                                    "DownloadOptionButton", "DownloadText" })
            QVERIFY2(l_Fixture.Find<QWidget>(l_Name)->isHidden(), l_Name);
        QVERIFY(l_Fixture.EntryBar()->isHidden());

        // The version comes from the update host: escaped, and its "%2" left alone.
        QLabel* l_Version = l_Fixture.Label("VersionInfos");
        QVERIFY(l_Version->text().contains(QStringLiteral("Mis à jour en version 7.3 &lt;b&gt;%2&lt;/b&gt; &amp; co.")));
        QVERIFY(!l_Version->openExternalLinks());
        QCOMPARE(l_Fixture.Label("MoreInfos")->text(), QStringLiteral("<i>note</i>"));
        QCOMPARE(l_Fixture.Label("MoreInfos")->textFormat(), Qt::PlainText);
    }

    // Each ".*" absorbs a warning from the busy update that follows it, whatever its text says.
    void ListEntryBarShowsAgainAfterAnIdleUpdate()
    {
        MainViewFixture l_Fixture;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(".*")));
        l_Fixture.Show(Busy(Downloading));
        QVERIFY(!l_Fixture.EntryBar()->isHidden());
        l_Fixture.Show(Idle());
        QVERIFY(l_Fixture.EntryBar()->isHidden());

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(".*")));
        l_Fixture.Show(Busy(Downloading)); // the same state as before the idle update
        QVERIFY(!l_Fixture.EntryBar()->isHidden());
        QCOMPARE(l_Fixture.Label("DownloadText")->text(), QStringLiteral("Téléchargement du jeu en cours..."));
        // The list entry's bar gets the downloading colour back after the idle update.
        QVERIFY(l_Fixture.EntryBar()->styleSheet().endsWith(QStringLiteral("rgb(56,112,223); }")));
    }

    // Play is enabled only when the record allows it and no launch call is running.
    void PlayFollowsTheRecordUnlessALaunchCallRuns_data()
    {
        QTest::addColumn<bool>("playDisabled");
        QTest::addColumn<bool>("callRunning");
        QTest::addColumn<bool>("enabled");

        QTest::newRow("enabled, no call") << false << false << true;
        QTest::newRow("disabled, no call") << true << false << false;
        QTest::newRow("enabled, call running") << false << true << false;
        QTest::newRow("disabled, call running") << true << true << false;
    }

    void PlayFollowsTheRecordUnlessALaunchCallRuns()
    {
        QFETCH(bool, playDisabled);
        QFETCH(bool, callRunning);
        QFETCH(bool, enabled);
        MainViewFixture l_Fixture;
        // The running flag is set before any update, so every poll below arrives while the call
        // runs.
        l_Fixture.View->SetLaunchCallRunning(callRunning);
        ApplicationUISetting l_Record = Idle();
        l_Record.Status.IsPlayDisabled = playDisabled;

        // Poll updates come in while the call runs; none of them enables Play.
        for (int l_Poll = 0; l_Poll < 3; ++l_Poll)
        {
            l_Fixture.Show(l_Record);
            QCOMPARE(l_Fixture.Play()->isEnabled(), enabled);
        }

        l_Fixture.View->SetLaunchCallRunning(false); // the call has ended: the record decides
        QCOMPARE(l_Fixture.Play()->isEnabled(), !playDisabled);
        QVERIFY(!l_Fixture.Play()->isHidden());
    }

    void LockedEditionHidesPlay()
    {
        // A locked edition: the fixture's application is built with Unlocked set to false.
        MainViewFixture l_Fixture(false);
        l_Fixture.Show(Idle());
        QVERIFY(l_Fixture.Play()->isHidden());
        QVERIFY(!l_Fixture.Play()->isEnabled());
        QLabel* l_Error = l_Fixture.Label("ErrorMsgLabel");
        // Instead of Play, the view shows the fixed invitation-only message.
        QCOMPARE(l_Error->text(), QStringLiteral("Non disponible sur le compte.\nAccès sur invitation seulement."));
        QCOMPARE(l_Error->maximumWidth(), 16000);

        // Clearing the call flag must not bring Play back for a locked edition.
        l_Fixture.View->SetLaunchCallRunning(false);
        QVERIFY(l_Fixture.Play()->isHidden());
        QVERIFY(!l_Fixture.Play()->isEnabled());
    }

    // Each cycle visits four busy states with an idle update between each, and always ends on
    // Analysing. Every cycle therefore ends in the same state, and the combined length of the
    // three style sheets must match the first cycle's over 30 more rounds. A style sheet that
    // appended rules on each update would fail here.
    void StyleSheetsDoNotGrow()
    {
        MainViewFixture l_Fixture;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(".*")));
        auto l_Cycle = [&l_Fixture] {
            for (quint32 l_State : { Downloading, DownloadPaused, Analysing, GameRunning })
            {
                l_Fixture.Show(Busy(l_State));
                l_Fixture.Show(Idle());
            }
            l_Fixture.Show(Busy(Analysing));
            return l_Fixture.Bar()->styleSheet().size() + l_Fixture.EntryBar()->styleSheet().size()
                   + l_Fixture.View->styleSheet().size();
        };
        int const l_First = l_Cycle();
        for (int l_Round = 0; l_Round < 30; ++l_Round)
            QCOMPARE(l_Cycle(), l_First);
    }

    // An edition whose entry holds no other editions hides the switcher.
    void SwitcherListsTheEntrysEditions()
    {
        PageTestApplication l_Single;
        ApplicationWidget l_SingleEntry(&l_Single, nullptr, nullptr);
        l_Single.m_ApplicationWidget = &l_SingleEntry;
        AppMainView l_SingleView(&l_Single);
        QVERIFY(l_SingleView.findChild<QComboBox*>(QStringLiteral("ApplicationSwitcher"))->isHidden());

        PageTestApplication l_First(QStringLiteral("First"));
        PageTestApplication l_Second(QStringLiteral("Second"));
        PageTestApplication l_Third(QStringLiteral("Third"));
        // The entry is built with First, so only Second and Third are added. All three point at
        // the same entry.
        ApplicationWidget l_Entry(&l_First, nullptr, nullptr);
        for (PageTestApplication* l_App : { &l_First, &l_Second, &l_Third })
        {
            if (l_App != &l_First)
                l_Entry.AddApplication(l_App);
            l_App->m_ApplicationWidget = &l_Entry;
        }
        // The view belongs to the second of the three editions, so its switcher must select index
        // 1.
        AppMainView l_View(&l_Second);
        QComboBox* l_Switcher = l_View.findChild<QComboBox*>(QStringLiteral("ApplicationSwitcher"));
        QVERIFY(!l_Switcher->isHidden());
        QStringList l_Names;
        for (int l_Item = 0; l_Item < l_Switcher->count(); ++l_Item)
            l_Names << l_Switcher->itemText(l_Item);
        QCOMPARE(l_Names, QStringList({ QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third") }));
        QCOMPARE(l_Switcher->currentIndex(), 1);
        QCOMPARE(l_View.GetSwitcherIndex(), 1);
    }

    // The logo appears only strictly above 640 pixels; 640 itself keeps it hidden.
    void LogoShowsAbove640Pixels_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("shown");

        QTest::newRow("640") << 640 << false;
        QTest::newRow("641") << 641 << true;
        QTest::newRow("form height") << 709 << true;
    }

    void LogoShowsAbove640Pixels()
    {
        QFETCH(int, height);
        QFETCH(bool, shown);
        MainViewFixture l_Fixture;
        // The window is exposed at height 500 first, so the resize to the row's height is a real
        // change. QTRY waits for that resize to be handled.
        l_Fixture.View->resize(1000, 500);
        l_Fixture.View->show();
        QVERIFY(QTest::qWaitForWindowExposed(l_Fixture.View.get()));
        l_Fixture.View->resize(1000, height);
        QTRY_COMPARE(!l_Fixture.Label("Logo")->isHidden(), shown);
    }

    void ButtonsForTheActionsExist()
    {
        MainViewFixture l_Fixture;
        QCOMPARE(l_Fixture.Play()->text(), QStringLiteral("JOUER"));
        // The "class" property is what style sheets select on.
        QCOMPARE(l_Fixture.Play()->property("class").toString(), QStringLiteral("primary"));
        QToolButton* l_Options = l_Fixture.Find<QToolButton>("OptionButton");
        QCOMPARE(l_Options->menu(), l_Fixture.View->GetOptionsMenu());
        QCOMPARE(l_Options->popupMode(), QToolButton::MenuButtonPopup);
        QVERIFY(l_Fixture.View->GetNewsLayout());
    }
};

QTEST_MAIN(AppMainViewTest)
#include "tst_appmainview.moc"
