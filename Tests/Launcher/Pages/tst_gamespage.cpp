/*
 * Tests the launcher's games page, a FrameApplicationWidget that lists one entry per edition,
 * keeps a Loading, InstallOrLocate and Main state view for each entry, and shows the selected
 * entry's view. init builds a fresh RunningLauncher for each test and stops the page's poll timer.
 * Tests then write an application's UI record through UpdateUISetting and call OnTimerComplete to
 * run exactly one poll. The helpers in the anonymous namespace change the record, find widgets by
 * object name, or drain the event loop. Applications added during a test are owned by Keep and
 * must outlive the launcher, which both cleanup and the member order ensure.
 */
#include "FakeApplication.h"
#include "PageTestApplication.h"
#include "Pages/AppInstallOrLocateView.h"
#include "Pages/AppLoadingView.h"
#include "Pages/AppMainView.h"
#include "Pages/ApplicationListWidget.h"
#include "Pages/ApplicationStateView.h"
#include "Pages/ApplicationWidget.h"
#include "Pages/FrameApplicationWidget.h"
#include "PluginHost.h"
#include "RunningLauncher.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

using namespace Kestavorn::Launcher;
using Kestavorn::HostTests::RunningLauncher;
using Kestavorn::PageTests::PageTestApplication;
using Kestavorn::TestKit::FakeApplication;

namespace
{
    /// An application that names a group, as an edition sharing another's entry would.
    class GroupedApplication : public Kestavorn::TestKit::FakeApplication
    {
    public:
        // The name goes to FakeApplication; the group is kept only to answer GetRessource.
        GroupedApplication(QString const& p_Name, QString const& p_Group) : FakeApplication(p_Name), m_Group(p_Group) {}

        // Only GroupName gets an answer; every other resource type returns an empty QString. A
        // null group, as in the "no group name" row, reaches the list as a null string.
        QString GetRessource(ApplicationRessource::Type p_Type) override
        {
            return p_Type == ApplicationRessource::GroupName ? m_Group : QString();
        }

    private:
        QString m_Group;
    };

    // Each helper changes the record through UpdateUISetting, so the change waits there until the
    // next OnTimerComplete picks it up.
    void SetPercent(Application* p_App, int p_Percent)
    {
        p_App->UpdateUISetting([p_Percent](ApplicationUISetting& p_Record) { p_Record.Status.Percent = p_Percent; });
    }

    void SetView(Application* p_App, quint32 p_View)
    {
        p_App->UpdateUISetting([p_View](ApplicationUISetting& p_Record) { p_Record.View = p_View; });
    }

    // Besides the busy flag and state, it always writes 30 as the percent and mirrors the busy
    // flag into IsPlayDisabled. That is why a busy entry's bar reads 30 and its Play button is
    // disabled.
    void SetBusy(Application* p_App, bool p_Busy, quint32 p_State = Downloading)
    {
        p_App->UpdateUISetting([p_Busy, p_State](ApplicationUISetting& p_Record) {
            p_Record.Status.IsBusy = p_Busy;
            p_Record.Status.State = p_State;
            p_Record.Status.Percent = 30;
            p_Record.Status.IsPlayDisabled = p_Busy;
        });
    }

    QProgressBar* EntryBar(ApplicationWidget* p_Entry)
    {
        // Looked up by object name, so the bar must keep the name "ProgressBar" for these tests to
        // find it.
        return p_Entry->findChild<QProgressBar*>(QStringLiteral("ProgressBar"));
    }

    /// Every style sheet of the widget and its descendants, added up.
    int StyleSheetLength(QWidget* p_Root)
    {
        // Counts the root's own sheet and then all descendants found recursively by findChildren.
        // A sheet that gains text on each restyle therefore makes the total grow.
        int l_Length = p_Root->styleSheet().size();
        for (QWidget* l_Widget : p_Root->findChildren<QWidget*>())
            l_Length += l_Widget->styleSheet().size();
        return l_Length;
    }

    /// Lets the event loop run what was queued so far, such as the deferred show a layout posts
    /// for a widget placed in it: posted events are delivered in the order they were posted.
    bool RunQueuedWork()
    {
        // The flag is shared so the queued lambda and the waiting predicate see the same bool.
        // Once it is set, every event posted before it has been delivered; false means 30000 ms
        // passed first.
        auto const l_Reached = std::make_shared<bool>(false);
        QMetaObject::invokeMethod(
            qApp, [l_Reached] { *l_Reached = true; }, Qt::QueuedConnection);
        return QTest::qWaitFor([l_Reached] { return *l_Reached; }, 30000);
    }

    /// The classes of the windows on screen, in one line.
    QString VisibleWindows()
    {
        QStringList l_Visible;
        // Only visible top-level widgets count. With just the main window on screen, the result is
        // its bare class name with no separator.
        for (QWidget* l_Widget : QApplication::topLevelWidgets())
        {
            if (l_Widget->isVisible())
                l_Visible << QString::fromLatin1(l_Widget->metaObject()->className());
        }
        return l_Visible.join(QStringLiteral(", "));
    }

    /// One step within one turn of the event loop: an edition's record turning to another kind
    /// of view, with a poll that sees it where the name says so, or a click on an entry.
    enum class Step
    {
        // Sets the shown edition's view to InstallOrLocate and polls right away.
        ShownPolledAsInstallOrLocate,
        ShownTurnsToMain,
        // Same as the first step, but for the second entry.
        OtherPolledAsInstallOrLocate,
        ClickShown,
        ClickOther
    };
}

// Lets QTest::addColumn and QFETCH carry a step list as a QVariant.
Q_DECLARE_METATYPE(QList<Step>)

/// The five editions on the page: the first is shown, the others are not. The tests tick the poll
/// by hand.
class GamesPageTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Done once for the whole run, before any launcher exists.
        MoveToMainThreadClass::GetInstance()->StopTimer();
        // QSignalSpy stores signal arguments as QVariants, so FrameNewsCategory must be registered
        // before NewsCategoryAdded can be recorded and read back with value<FrameNewsCategory>().
        qRegisterMetaType<FrameNewsCategory>();
    }

    void init()
    {
        // A new launcher per test, so no selection, record or view state leaks between tests.
        m_Launcher = std::make_unique<RunningLauncher>(EditionPluginNames());
        m_Page = m_Launcher->Window->GetFrameApplication();
        // With the timer stopped, only explicit OnTimerComplete calls poll. This makes the
        // UpdateCount values the tests compare predictable.
        m_Page->findChild<QTimer*>(QStringLiteral("StatePollTimer"))->stop();
        auto const& l_Entries = m_Page->GetApplicationList()->GetApplicationWidgets();
        // A failing QCOMPARE in init ends the test before the entry pointers below are read.
        QCOMPARE(l_Entries.size(), std::size_t(5));
        m_Shown = l_Entries.front();
        // The second entry in list order; m_Shown is the first.
        m_Other = *std::next(l_Entries.begin());
    }

    void cleanup()
    {
        m_Launcher.reset();
        m_Kept.clear(); // after the page, whose entries and views point at them
    }

    void EditionsAreListedInTheFixedOrderAndTheFirstIsShown()
    {
        QStringList l_Names;
        for (ApplicationWidget* l_Entry : m_Page->GetApplicationList()->GetApplicationWidgets())
        {
            // The label texts keep their line breaks, so names are compared with "\n" where the
            // label wraps.
            l_Names << l_Entry->findChild<QLabel*>(QStringLiteral("AppName"))->text();
            QCOMPARE(l_Entry->IsToggled(), l_Entry == m_Shown);
        }
        QCOMPARE(l_Names, QStringList({ QStringLiteral("Wrath of the\nLich King"), QStringLiteral("Cataclysm"),
                                        QStringLiteral("Mists of\nPandaria"), QStringLiteral("Warlords of\nDraenor"),
                                        QStringLiteral("Legion") }));
        QCOMPARE(m_Page->GetCurrentApplicationWidget(), m_Shown);
        QVERIFY(qobject_cast<AppLoadingView*>(m_Page->GetCurrentView()));
        // Views of every kind already exist for an entry before its record asks for them.
        QVERIFY(qobject_cast<AppInstallOrLocateView*>(m_Page->GetView(m_Shown, InstallOrLocate)));
        QVERIFY(m_Page->GetMainView(m_Shown));
    }

    void AClickSelectsTheEntryAndAsksForItsBackground()
    {
        QSignalSpy l_Background(m_Page, &FrameApplicationWidget::BackgroundRequested);
        QImage const l_Before = m_Other->grab().toImage();

        // The click goes through the real tool button rather than Trigger, so the mouse path is
        // covered too.
        QTest::mouseClick(m_Other->findChild<QToolButton*>(QStringLiteral("AppClickHandler")), Qt::LeftButton);

        QCOMPARE(m_Page->GetCurrentApplicationWidget(), m_Other);
        for (ApplicationWidget* l_Entry : m_Page->GetApplicationList()->GetApplicationWidgets())
            QCOMPARE(l_Entry->IsToggled(), l_Entry == m_Other);
        QCOMPARE(m_Other->findChild<QFrame*>(QStringLiteral("AppFrame"))->property("class").toString(), QStringLiteral("checked"));
        // Comparing grabbed images shows the "checked" class really changes the drawing, not only
        // the property.
        QVERIFY2(m_Other->grab().toImage() != l_Before, "the selected entry is drawn differently");
        QCOMPARE(l_Background.count(), 1);

        m_Page->UpdateBackground(); // the main window asks again after a page change
        QCOMPARE(l_Background.count(), 2);
    }

    void StyleSheetsKeepTheirLengthOverManyClicks()
    {
        auto l_ClickBoth = [this] {
            // Trigger(-1) selects an entry as a click would. Selecting the other entry and then
            // the first again ends every round in the same state.
            m_Other->Trigger(-1);
            m_Shown->Trigger(-1);
            return StyleSheetLength(m_Page) + StyleSheetLength(m_Page->GetCurrentView());
        };
        // The first round's total is the baseline. Forty more rounds must match it exactly, so
        // restyling replaces sheet text instead of appending to it.
        int const l_First = l_ClickBoth();
        for (int l_Round = 0; l_Round < 40; ++l_Round)
            QCOMPARE(l_ClickBoth(), l_First);
    }

    void PollDrivesTheMainViewAndTheListEntry()
    {
        Application* l_App = m_Shown->GetApplication();
        SetView(l_App, InstallOrLocate);
        m_Page->OnTimerComplete();
        QCOMPARE(m_Page->GetCurrentView(), m_Page->GetView(m_Shown, InstallOrLocate));

        SetView(l_App, Main);
        // FetchingInformation selects the "Récuperation des informations..." text checked below.
        // SetBusy also disables Play and puts 30 on the bar.
        SetBusy(l_App, true, FetchingInformation);
        m_Page->OnTimerComplete();
        AppMainView* l_Main = m_Page->GetMainView(m_Shown);
        QCOMPARE(m_Page->GetCurrentView(), l_Main);
        QCOMPARE(l_Main->findChild<QLabel*>(QStringLiteral("DownloadText"))->text(),
                 QStringLiteral("Récuperation des informations..."));
        QVERIFY(!l_Main->findChild<QPushButton*>(QStringLiteral("ActionButton"))->isEnabled());
        QVERIFY(!EntryBar(m_Shown)->isHidden());
        QCOMPARE(EntryBar(m_Shown)->value(), 30);

        // The default state Downloading is written too. Only the busy flag matters for the checks
        // that follow.
        SetBusy(l_App, false);
        m_Page->OnTimerComplete();
        QVERIFY(EntryBar(m_Shown)->isHidden());
        QVERIFY(l_Main->findChild<QPushButton*>(QStringLiteral("ActionButton"))->isEnabled());

        // The bar of an entry that is not shown follows its own edition too.
        SetView(m_Other->GetApplication(), Main);
        SetBusy(m_Other->GetApplication(), true, FetchingInformation);
        m_Page->OnTimerComplete();
        QVERIFY(!EntryBar(m_Other)->isHidden());
        QCOMPARE(m_Page->GetCurrentView(), l_Main);
    }

    void PlayStaysDisabledWhileTheLaunchCallRunsWhateverThePollSays()
    {
        Application* l_App = m_Shown->GetApplication();
        SetView(l_App, Main);
        m_Page->OnTimerComplete();
        AppMainView* l_Main = m_Page->GetMainView(m_Shown);
        QPushButton* l_Play = l_Main->findChild<QPushButton*>(QStringLiteral("ActionButton"));
        QVERIFY(l_Play->isEnabled());

        l_Main->SetLaunchCallRunning(true);
        QVERIFY(!l_Play->isEnabled());
        SetBusy(l_App, false); // the record says Play may be clicked
        m_Page->OnTimerComplete();
        m_Other->Trigger(-1);
        // Showing the entry again redraws from the record, which still must not re-enable Play
        // while the call runs.
        m_Shown->Trigger(-1); // shown again: drawn from the record once more
        QVERIFY(!l_Play->isEnabled());

        l_Main->SetLaunchCallRunning(false);
        QVERIFY(l_Play->isEnabled());
    }

    void PollTimerStartsAt50ThenRunsEvery100()
    {
        QTimer* l_Timer = m_Page->findChild<QTimer*>(QStringLiteral("StatePollTimer"));
        QVERIFY(l_Timer->isSingleShot());
        QCOMPARE(l_Timer->interval(), 50);
        // After one run the timer is active again, now repeating at 100 ms instead of 50.
        m_Page->OnTimerComplete();
        QVERIFY(l_Timer->isActive());
        QCOMPARE(l_Timer->interval(), 100); // counted from the end of each run
    }

    void PollRedrawsOnlyChangedApplicationsOncePerTick()
    {
        ApplicationStateView* l_ShownView = m_Page->GetView(m_Shown, Loading);
        ApplicationStateView* l_OtherView = m_Page->GetView(m_Other, Loading);
        // The counts start from whatever drawing came before. The checks therefore compare
        // differences, not absolute counts.
        int l_ShownBefore = l_ShownView->UpdateCount(); // showing the entry drew it once
        int l_OtherBefore = l_OtherView->UpdateCount();

        SetPercent(m_Shown->GetApplication(), 10);
        // Two changes before one poll give a single update: the count rises by 1 and the view sees
        // only the last percent, 20.
        SetPercent(m_Shown->GetApplication(), 20);
        m_Page->OnTimerComplete();
        QCOMPARE(l_ShownView->UpdateCount(), l_ShownBefore + 1);
        QCOMPARE(l_ShownView->LastRecord().Status.Percent, 20);
        QCOMPARE(l_OtherView->UpdateCount(), l_OtherBefore);
        // The poll clears the application's changed flag. That is why the next poll with no new
        // change leaves the count unchanged.
        QVERIFY(!m_Shown->GetApplication()->m_UISettingChanged);

        m_Page->OnTimerComplete();
        QCOMPARE(l_ShownView->UpdateCount(), l_ShownBefore + 1);

        SetPercent(m_Other->GetApplication(), 55); // entries are polled whether shown or not
        m_Page->OnTimerComplete();
        QCOMPARE(l_OtherView->UpdateCount(), l_OtherBefore + 1);
        QCOMPARE(l_OtherView->LastRecord().Status.Percent, 55);
        QCOMPARE(l_ShownView->UpdateCount(), l_ShownBefore + 1);
    }

    void PollSwapsTheShownViewWhenItsKindChanges()
    {
        QCOMPARE(m_Page->GetCurrentView(), m_Page->GetView(m_Shown, Loading));

        SetView(m_Shown->GetApplication(), Main);
        SetView(m_Other->GetApplication(), InstallOrLocate);
        // One poll handles both entries: the shown one's view is swapped, and the other's
        // InstallOrLocate view is drawn while staying off screen.
        m_Page->OnTimerComplete();
        ApplicationStateView* l_Main = m_Page->GetView(m_Shown, Main);
        QCOMPARE(m_Page->GetCurrentView(), l_Main);
        QCOMPARE(l_Main->parentWidget() != nullptr, true);
        QCOMPARE(l_Main->UpdateCount(), 1);
        QVERIFY2(l_Main->IsActive(), "the main view on screen runs its slideshow, also without a click");
        // The view taken out loses its parent, so it is no longer inside the page.
        QCOMPARE(m_Page->GetView(m_Shown, Loading)->parentWidget(), nullptr);
        QCOMPARE(m_Page->GetView(m_Other, InstallOrLocate)->UpdateCount(), 1); // drawn off screen

        SetView(m_Shown->GetApplication(), InstallOrLocate); // an uninstall takes the main view out
        m_Page->OnTimerComplete();
        QCOMPARE(m_Page->GetCurrentView(), m_Page->GetView(m_Shown, InstallOrLocate));
        QVERIFY(!l_Main->IsActive());
        SetView(m_Shown->GetApplication(), Main);
        m_Page->OnTimerComplete();
        // Coming back to Main redraws it, which makes its UpdateCount 2. The unknown kind 7 below
        // must keep it at 2.
        QVERIFY(l_Main->IsActive());

        SetView(m_Shown->GetApplication(), 7); // unknown kind: the shown view stays, nothing drawn
        m_Page->OnTimerComplete();
        QCOMPARE(m_Page->GetCurrentView(), l_Main);
        QCOMPARE(l_Main->UpdateCount(), 2);
        QVERIFY(l_Main->IsActive());

        m_Other->Trigger(-1);
        QVERIFY(!l_Main->IsActive());
        QCOMPARE(m_Page->GetCurrentApplicationWidget(), m_Other);
        QCOMPARE(m_Page->GetCurrentView(), m_Page->GetView(m_Other, InstallOrLocate));
        QVERIFY(m_Other->IsToggled());
        QVERIFY(!m_Shown->IsToggled());
    }

    void ViewsTakenOutNeverBecomeWindows_data()
    {
        // Each row is a sequence of steps run with no event loop turn between them.
        QTest::addColumn<QList<Step>>("steps");
        using S = Step;
        QTest::newRow("a poll's swap, then a click on another entry")
            << QList<Step>{ S::ShownPolledAsInstallOrLocate, S::ClickOther };
        QTest::newRow("a poll's swap, then a click on the entry, whose kind changed again")
            << QList<Step>{ S::ShownPolledAsInstallOrLocate, S::ShownTurnsToMain, S::ClickShown };
        QTest::newRow("a click, then a poll's swap") << QList<Step>{ S::ClickOther, S::OtherPolledAsInstallOrLocate };
        QTest::newRow("two clicks") << QList<Step>{ S::ClickOther, S::ClickShown };
        QTest::newRow("a poll's swap, then a click on the entry: the same view back")
            << QList<Step>{ S::ShownPolledAsInstallOrLocate, S::ClickShown };
    }

    /// Views placed and taken out within one turn of the event loop, as a click that comes
    /// with a poll's swap does: the view on screen is shown inside the page, and no other view
    /// is shown anywhere, as a window of its own least of all.
    void ViewsTakenOutNeverBecomeWindows()
    {
        QFETCH(QList<Step>, steps);
        MainWindow* l_Window = m_Launcher->Window.get();
        // The window is shown and exposed, and earlier posted work is drained, so any deferred
        // show that follows comes only from the steps.
        l_Window->show();
        QVERIFY(QTest::qWaitForWindowExposed(l_Window));
        QVERIFY(RunQueuedWork());

        for (Step l_Step : steps)
        {
            switch (l_Step)
            {
                case Step::ShownPolledAsInstallOrLocate:
                    SetView(m_Shown->GetApplication(), InstallOrLocate);
                    m_Page->OnTimerComplete();
                    break;
                case Step::ShownTurnsToMain:
                    // No poll: only a click sees it.
                    SetView(m_Shown->GetApplication(), Main);
                    break;
                case Step::OtherPolledAsInstallOrLocate:
                    SetView(m_Other->GetApplication(), InstallOrLocate);
                    m_Page->OnTimerComplete();
                    break;
                case Step::ClickShown:
                    m_Shown->Trigger(-1);
                    break;
                case Step::ClickOther:
                    m_Other->Trigger(-1);
                    break;
            }
        }
        // Delivers the shows and hides the steps posted, which is where a detached view could end
        // up as its own window.
        QVERIFY(RunQueuedWork());

        QCOMPARE(VisibleWindows(), QString::fromLatin1(MainWindow::staticMetaObject.className()));
        ApplicationStateView* l_Current = m_Page->GetCurrentView();
        QVERIFY(l_Current->isVisible());
        // window() is the main window only while the view is still parented inside the page.
        QCOMPARE(l_Current->window(), l_Window);
        for (ApplicationWidget* l_Entry : m_Page->GetApplicationList()->GetApplicationWidgets())
        {
            // Five entries times three kinds gives fifteen views. All of them except the current
            // one must be hidden.
            for (quint32 l_Kind : { Loading, InstallOrLocate, Main })
            {
                ApplicationStateView* l_View = m_Page->GetView(l_Entry, l_Kind);
                QVERIFY2(l_View == l_Current || !l_View->isVisible(), qPrintable(l_View->metaObject()->className()));
            }
        }
    }

    void PollVisitsEntriesInListOrder()
    {
        // Three more entries, registered from the highest address down: an order by address
        // would differ from the order of registration, which is the list's.
        std::vector<ApplicationWidget*> l_Extra;
        for (int l_Index = 0; l_Index < 3; ++l_Index)
        {
            Application* l_App = Keep(std::make_unique<FakeApplication>(QStringLiteral("Extra %1").arg(l_Index)));
            // The widgets are made with the window and the page, but only RegisterApplication
            // below adds them to the poll.
            l_Extra.push_back(new ApplicationWidget(l_App, m_Launcher->Window.get(), m_Page));
        }
        // Sorting by pointer, highest first, makes an order by address run opposite to the order
        // of registration.
        std::sort(l_Extra.begin(), l_Extra.end(), std::greater<ApplicationWidget*>());
        for (ApplicationWidget* l_Entry : l_Extra)
            m_Page->RegisterApplication(l_Entry);

        auto const& l_Listed = m_Page->GetApplicationList()->GetApplicationWidgets();
        // The expected order is the list's entries followed by the extras in the order they were
        // registered.
        std::vector<ApplicationWidget*> l_Entries(l_Listed.begin(), l_Listed.end());
        l_Entries.insert(l_Entries.end(), l_Extra.begin(), l_Extra.end());
        QStringList l_Expected;
        QStringList l_Polled;
        for (ApplicationWidget* l_Entry : l_Entries)
        {
            QString l_Name = l_Entry->GetApplication()->GetName();
            l_Expected << l_Name;
            // Each Updated signal appends the entry's name, so l_Polled records the order in which
            // the poll drew the views.
            connect(m_Page->GetView(l_Entry, Loading), &ApplicationStateView::Updated, this,
                    [&l_Polled, l_Name] { l_Polled << l_Name; });
            // A changed percent on every entry makes the single poll draw each one exactly once.
            SetPercent(l_Entry->GetApplication(), 1);
        }

        m_Page->OnTimerComplete();
        QCOMPARE(l_Polled, l_Expected);
    }

    void EveryApplicationIsListedEntryOrNot_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<bool>("ownEntry");
        QTest::addColumn<bool>("joinsTheFirstEntry");

        QTest::newRow("no group name") << QString() << true << false;
        // The name has no line break: grouping matches the edition's name, not the text of its
        // label.
        QTest::newRow("the first edition's name") << QStringLiteral("Wrath of the Lich King") << false << true;
        QTest::newRow("a name no entry has") << QStringLiteral("No such edition") << false << false;
        // Naming itself joins no entry either, since the application has no entry yet when its
        // group is looked up.
        QTest::newRow("its own name") << QStringLiteral("Newcomer") << false << false;
    }

    void EveryApplicationIsListedEntryOrNot()
    {
        QFETCH(QString, group);
        QFETCH(bool, ownEntry);
        QFETCH(bool, joinsTheFirstEntry);
        ApplicationListWidget* l_List = m_Page->GetApplicationList();
        Application* l_App = Keep(std::make_unique<GroupedApplication>(QStringLiteral("Newcomer"), group));
        QSignalSpy l_ApplicationAdded(l_List, &ApplicationListWidget::ApplicationAdded);
        QSignalSpy l_NewsCategory(m_Page, &FrameApplicationWidget::NewsCategoryAdded);

        // The group name decides the outcome: none gives the application its own entry, a listed
        // name joins that entry, and any other name leaves it without an entry.
        l_List->AddAplication(l_App);

        QCOMPARE(l_List->GetApplicationWidgets().size(), std::size_t(ownEntry ? 6 : 5));
        // ApplicationAdded fires once in every row, and the window's list gains the application as
        // its sixth in every row, with or without an entry.
        QCOMPARE(l_ApplicationAdded.count(), 1);
        QCOMPARE(l_NewsCategory.count(), ownEntry ? 1 : 0);
        std::vector<Application*> const& l_Listed = m_Launcher->Window->GetApplications();
        QCOMPARE(l_Listed.size(), std::size_t(6));
        QCOMPARE(l_Listed.back(), l_App);

        QCOMPARE(m_Shown->GetApplications().size(), std::size_t(joinsTheFirstEntry ? 2 : 1));
        QCOMPARE(m_Shown->GetApplications().back() == l_App, joinsTheFirstEntry);
        // null is expected when the group names no existing entry. Both sides are compared as
        // plain pointers.
        void* l_ExpectedEntry = nullptr;
        if (ownEntry)
            l_ExpectedEntry = l_List->GetApplicationWidgets().back();
        else if (joinsTheFirstEntry)
            l_ExpectedEntry = m_Shown;
        QCOMPARE(l_App->m_ApplicationWidget, l_ExpectedEntry);
    }

    void NewsCategoryIsTakenFromTheApplication_data()
    {
        QTest::addColumn<QString>("slide");
        QTest::addColumn<quint32>("slideId");

        // The slide category is parsed as a number; "five" and a null string both give 0.
        QTest::newRow("a number") << QStringLiteral("5") << 5u;
        QTest::newRow("not a number") << QStringLiteral("five") << 0u;
        QTest::newRow("none") << QString() << 0u;
    }

    void NewsCategoryIsTakenFromTheApplication()
    {
        QFETCH(QString, slide);
        QFETCH(quint32, slideId);
        auto l_Owned = std::make_unique<PageTestApplication>(QStringLiteral("Newcomer"));
        // Each resource feeds one field of the emitted category. The name comes from the
        // application itself, not from a resource.
        l_Owned->Resources = { { ApplicationRessource::BackgroundImage, QStringLiteral(":/bg.jpg") },
                               { ApplicationRessource::BackgroundColor, QStringLiteral("#09111C") },
                               { ApplicationRessource::BackgroundPosition, QStringLiteral("top right") },
                               { ApplicationRessource::NewsCategoryIds, QStringLiteral("4,10,15") },
                               { ApplicationRessource::SlideCategory, slide },
                               { ApplicationRessource::NewsPlaceholder, QStringLiteral("https://example.test/p.png") } };
        Application* l_App = Keep(std::move(l_Owned));
        QSignalSpy l_NewsCategory(m_Page, &FrameApplicationWidget::NewsCategoryAdded);

        m_Page->GetApplicationList()->AddAplication(l_App);

        QCOMPARE(l_NewsCategory.count(), 1);
        // first() is the first emission's argument list, and its first element is the category.
        auto const l_Category = l_NewsCategory.first().first().value<FrameNewsCategory>();
        QCOMPARE(l_Category.Name, QStringLiteral("Newcomer"));
        QCOMPARE(l_Category.NewsCategoryIds, QStringLiteral("4,10,15"));
        QCOMPARE(l_Category.NewsPlaceholderPicture, QStringLiteral("https://example.test/p.png"));
        QCOMPARE(l_Category.SlideCategoryId, slideId);
        QCOMPARE(l_Category.BackgroundImage, QStringLiteral(":/bg.jpg"));
        QCOMPARE(l_Category.BackgroundPosition, QStringLiteral("top right"));
        QCOMPARE(l_Category.BackgroundColor, QStringLiteral("#09111C"));
    }

private:
    // Keeps the application alive for the rest of the test and returns a raw pointer. Moving the
    // unique_ptr into the vector leaves the object where it is, so the pointer stays valid.
    Application* Keep(std::unique_ptr<Application> p_App)
    {
        m_Kept.push_back(std::move(p_App));
        return m_Kept.back().get();
    }

    // Declared before m_Launcher, so on destruction the launcher goes first even without cleanup;
    // members are destroyed in reverse order of declaration.
    std::vector<std::unique_ptr<Application>> m_Kept;
    std::unique_ptr<RunningLauncher> m_Launcher;
    // These three belong to the launcher's window and are set again in each init. They must not be
    // used after cleanup.
    FrameApplicationWidget* m_Page = nullptr;
    ApplicationWidget* m_Shown = nullptr;
    ApplicationWidget* m_Other = nullptr;
};

QTEST_MAIN(GamesPageTest)
#include "tst_gamespage.moc"
