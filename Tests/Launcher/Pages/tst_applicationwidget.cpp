/*
 * Checks ApplicationWidget, one tile of the edition list, built on PageTestApplication objects
 * whose resources, lock and animation frames the test sets. The tests reach the tile's parts
 * through child object names such as AppName, AppButton, AppFrame, ProgressBar and
 * AppClickHandler, so those names must stay as they are. They cover how the name is wrapped, which
 * picture each icon state uses, the selected look, how the progress bar's style sheet is composed,
 * the signals from Trigger and UpdateBackground, and where the icon animation sits.
 */
#include "PageTestApplication.h"
#include "Pages/APNGWidget.h"
#include "Pages/ApplicationWidget.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

using namespace Kestavorn::Launcher;
using Kestavorn::PageTests::CentreColour;
using Kestavorn::PageTests::ColourPictures;
using Kestavorn::PageTests::PageTestApplication;

namespace
{
    // Two chunk sheets taken in turn, to show that each change replaces the previous chunk.
    char const s_Blue[] = "QProgressBar::chunk:horizontal { background: rgb(56,112,223); }";
    char const s_Amber[] = "QProgressBar::chunk:horizontal { background: #fab726; }";
}

/// One tile of the edition list: name, icons, selected look, progress bar, background request.
class ApplicationWidgetTest : public QObject
{
    Q_OBJECT

private slots:
    void NameLinesHoldFourteenCharacters_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shown");

        // Words join a line while it stays within 14 characters: "Warlords of" is 11, and adding "
        // Draenor" would make 19, so the next line starts there. Likewise "Wrath of the" is 12,
        // and adding " Lich" would make 17.
        QTest::newRow("three words") << QStringLiteral("Warlords of Draenor") << QStringLiteral("Warlords of\nDraenor");
        QTest::newRow("five words") << QStringLiteral("Wrath of the Lich King") << QStringLiteral("Wrath of the\nLich King");
        QTest::newRow("one short word") << QStringLiteral("Cataclysm") << QStringLiteral("Cataclysm");
        // Exactly 14 characters fit on one line; one more letter moves the last word to a second
        // line.
        QTest::newRow("line of 14 characters") << QStringLiteral("Shadows of Ash") << QStringLiteral("Shadows of Ash");
        QTest::newRow("line of 15 characters")
            << QStringLiteral("Shadows of Ashe") << QStringLiteral("Shadows of\nAshe");
        QTest::newRow("13 characters") << QStringLiteral("Thirteenchars") << QStringLiteral("Thirteenchars");
        // A first word of 14 characters fills its line alone.
        QTest::newRow("14-character first word") << QStringLiteral("Fourteenchars! of") << QStringLiteral("Fourteenchars!\nof");
        // Repeated spaces give no empty words; the lines are joined with single spaces.
        QTest::newRow("double space") << QStringLiteral("Mists  of Pandaria") << QStringLiteral("Mists of\nPandaria");
        // A title of only spaces shows nothing.
        QTest::newRow("no word") << QStringLiteral("  ") << QString();
        // With plain-text format the tags are shown literally, not rendered.
        QTest::newRow("markup stays text") << QStringLiteral("<b>Bold</b>") << QStringLiteral("<b>Bold</b>");
    }

    void NameLinesHoldFourteenCharacters()
    {
        QFETCH(QString, title);
        QFETCH(QString, shown);
        // The title given to the application is the name the tile shows.
        PageTestApplication l_App(title);
        ApplicationWidget l_Entry(&l_App, nullptr, nullptr);
        QLabel* l_Name = l_Entry.findChild<QLabel*>(QStringLiteral("AppName"));
        QCOMPARE(l_Name->text(), shown);
        QCOMPARE(l_Name->textFormat(), Qt::PlainText);
    }

    void IconAndSelectedIconComeFromTheApplication()
    {
        ColourPictures l_Pictures;
        PageTestApplication l_App;
        l_App.Resources[ApplicationRessource::Icon] = l_Pictures.Add(Qt::red, QSize(45, 45));
        l_App.Resources[ApplicationRessource::IconActive] = l_Pictures.Add(Qt::blue, QSize(45, 45));
        ApplicationWidget l_Entry(&l_App, nullptr, nullptr);
        QToolButton* l_Button = l_Entry.findChild<QToolButton*>(QStringLiteral("AppButton"));

        // The icon size follows the 45×45 picture.
        QCOMPARE(l_Button->iconSize(), QSize(45, 45)); // device pixel ratio 1
        // The Off state uses the Icon resource and the On state uses IconActive.
        QCOMPARE(CentreColour(l_Button->icon().pixmap(45, QIcon::Normal, QIcon::Off)), QColor(Qt::red));
        QCOMPARE(CentreColour(l_Button->icon().pixmap(45, QIcon::Normal, QIcon::On)), QColor(Qt::blue));
    }

    void SelectedLookFollowsSetToggled()
    {
        PageTestApplication l_App;
        ApplicationWidget l_Entry(&l_App, nullptr, nullptr);
        QFrame* l_Frame = l_Entry.findChild<QFrame*>(QStringLiteral("AppFrame"));
        QLabel* l_Name = l_Entry.findChild<QLabel*>(QStringLiteral("AppName"));

        for (int l_Round = 0; l_Round < 2; ++l_Round) // twice: the shadow is replaced, not stacked
        {
            l_Entry.SetToggled(true);
            QVERIFY(l_Entry.IsToggled());
            QCOMPARE(l_Frame->property("class").toString(), QStringLiteral("checked"));
            auto* l_Shadow = qobject_cast<QGraphicsDropShadowEffect*>(l_Name->graphicsEffect());
            QVERIFY(l_Shadow);
            // The selected name's shadow is this opaque blue.
            QCOMPARE(l_Shadow->color(), QColor(50, 102, 204, 255));
            // Only one effect child is left after the second round, so the earlier shadow was
            // deleted when it was replaced.
            QCOMPARE(l_Name->findChildren<QGraphicsDropShadowEffect*>().size(), 1);
        }
        // Grabbed while selected, to compare with the plain tile below.
        QImage const l_Selected = l_Entry.grab().toImage();

        l_Entry.SetToggled(false);
        QVERIFY(!l_Entry.IsToggled());
        // Deselecting clears the class property to an empty string and removes the shadow.
        QCOMPARE(l_Frame->property("class").toString(), QString());
        QCOMPARE(l_Name->graphicsEffect(), nullptr);
        // The selected tile has its own background picture; the plain one has none.
        QImage const l_Plain = l_Entry.grab().toImage();
        // A single pixel near the left edge, at x 1 and y 100, tells the two backgrounds apart.
        QVERIFY(l_Selected.pixelColor(1, 100) != l_Plain.pixelColor(1, 100));
    }

    void ProgressBarSheetIsThemePlusCurrentChunk()
    {
        PageTestApplication l_App;
        ApplicationWidget l_Entry(&l_App, nullptr, nullptr);
        QProgressBar* l_Bar = l_Entry.findChild<QProgressBar*>(QStringLiteral("ProgressBar"));
        // The bar stays hidden until the three-argument SetProgressBar shows it.
        QVERIFY(l_Bar->isHidden());
        // The sheet set when the tile was built is the theme that each chunk is appended to.
        QString const l_Theme = l_Bar->styleSheet();

        for (int l_Change = 0; l_Change < 50; ++l_Change)
        {
            QString const l_Chunk = QLatin1String(l_Change % 2 ? s_Amber : s_Blue);
            l_Entry.SetProgressBar(true, l_Change, l_Chunk);
            QVERIFY(!l_Bar->isHidden());
            QCOMPARE(l_Bar->value(), l_Change);
            // After 50 alternating changes the sheet is still the theme plus only the current
            // chunk; no earlier chunks pile up.
            QCOMPARE(l_Bar->styleSheet(), l_Theme + l_Chunk);
        }
        // The one-argument overload sets only the value.
        l_Entry.SetProgressBar(77);
        QCOMPARE(l_Bar->value(), 77);
        l_Entry.SetProgressBar(false, 0, QString());
        QVERIFY(l_Bar->isHidden());
        l_Entry.SetProgressBar(80); // the value alone leaves it hidden
        QVERIFY(l_Bar->isHidden());
    }

    void TriggerAppliesTheActiveApplicationsBackground_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("active");
        QTest::addColumn<QString>("image");

        // Index -1 keeps the first application active, so the first one's background is asked for.
        QTest::newRow("-1 keeps the first") << -1 << 0 << QStringLiteral(":/first.jpg");
        QTest::newRow("the second") << 1 << 1 << QStringLiteral(":/second.jpg");
    }

    void TriggerAppliesTheActiveApplicationsBackground()
    {
        QFETCH(int, index);
        QFETCH(int, active);
        QFETCH(QString, image);
        PageTestApplication l_First(QStringLiteral("First"));
        PageTestApplication l_Second(QStringLiteral("Second"));
        for (PageTestApplication* l_App : { &l_First, &l_Second })
        {
            QString const l_Tag = l_App == &l_First ? QStringLiteral("first") : QStringLiteral("second");
            // Each application names its own image, so the signal shows whose background was asked
            // for.
            l_App->Resources[ApplicationRessource::BackgroundImage] = QStringLiteral(":/%1.jpg").arg(l_Tag);
            l_App->Resources[ApplicationRessource::BackgroundPosition] = QStringLiteral("top right");
            l_App->Resources[ApplicationRessource::BackgroundColor] = QStringLiteral("#09111C");
        }
        ApplicationWidget l_Entry(&l_First, nullptr, nullptr);
        // The added application becomes index 1.
        l_Entry.AddApplication(&l_Second);
        QSignalSpy l_Background(&l_Entry, &ApplicationWidget::BackgroundRequested);
        QSignalSpy l_Clicked(&l_Entry, &ApplicationWidget::Clicked);

        // One Trigger emits Clicked once and BackgroundRequested once, carrying the active
        // application's image, position and colour.
        l_Entry.Trigger(index);
        QCOMPARE(l_Entry.GetActiveApplicationIndex(), active);
        QCOMPARE(l_Clicked.count(), 1);
        QCOMPARE(l_Background.count(), 1);
        QCOMPARE(l_Background.first(), QVariantList({ image, QStringLiteral("top right"), QStringLiteral("#09111C") }));

        l_Entry.UpdateBackground(); // the background alone, no click
        QCOMPARE(l_Background.count(), 2);
        QCOMPARE(l_Clicked.count(), 1);
    }

    void IconAnimationLiesUnderTheClickHandler()
    {
        ColourPictures l_Pictures;
        PageTestApplication l_App;
        l_App.AnimationFrames = { l_Pictures.Add(Qt::red), l_Pictures.Add(Qt::green) };
        // At rate 10 the timer interval is 100 ms.
        l_App.AnimationRate = 10;
        ApplicationWidget l_Entry(&l_App, nullptr, nullptr);
        APNGWidget* l_Animation = l_Entry.findChild<APNGWidget*>();
        QVERIFY(l_Animation);
        // The 60×60 animation sits at x 30 in the tile.
        QCOMPARE(l_Animation->geometry(), QRect(30, 0, 60, 60));
        QCOMPARE(l_Animation->Timer().interval(), 100);
        // The point 45,30 lies inside the animation, yet the widget found there is the click
        // handler, so the handler lies above the animation and takes the clicks.
        QWidget* l_Top = l_Entry.findChild<QFrame*>(QStringLiteral("AppFrame"))->childAt(45, 30);
        QCOMPARE(l_Top->objectName(), QStringLiteral("AppClickHandler"));

        PageTestApplication l_Still;
        ApplicationWidget l_StillEntry(&l_Still, nullptr, nullptr);
        // An application with no animation frames gets no APNGWidget.
        QCOMPARE(l_StillEntry.findChild<APNGWidget*>(), nullptr);
    }
};

QTEST_MAIN(ApplicationWidgetTest)
#include "tst_applicationwidget.moc"
