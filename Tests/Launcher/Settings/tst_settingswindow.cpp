#include "MainWindow.h"
#include "Settings/MainGlobal.h"
#include "Settings/MainNetwork.h"
#include "Settings/SettingsGroups.h"
#include "SettingsTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPointer>
#include <QToolButton>
#include <QWheelEvent>

#include <memory>
#include <optional>

using namespace Kestavorn::Launcher;
using namespace Kestavorn::HostTests;

namespace
{
    SettingsGroup NetworkGroup()
    {
        return { QStringLiteral("Réseau"), QString(), [](QWidget* p_Parent, QMainWindow* p_Window) -> QWidget* {
                    return new SettingsPanes::MainNetwork(p_Parent, p_Window);
                } };
    }
}

/// The settings window, its general pane and its network pane, in a throw-away working folder.
/// Texts are the French sources unless a test switches the language.
class SettingsWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_Home.emplace();
        Global::Locale = Kestavorn::Locales::French;
    }

    void cleanup()
    {
        delete m_Window.data();
        RunDeferredDeletes();
        m_Home.reset();
    }

    /// Selecting a group, the one shown included, builds its pane anew from the stored values;
    /// one pane at a time sits on top of the pane area, each column keeps one trailing spacer.
    /// The general pane's notices open on the settings window, whole, not inside the pane,
    /// which scrolls and would cut them off.
    void PaneNoticesOpenOnTheWindow()
    {
        Open({ GeneralSettingsGroup() });
        QWidget* const l_Pane = CurrentPane(m_Window);
        l_Pane->findChild<QCheckBox*>(QStringLiteral("AllowMultipleLauncherInstance"))->setChecked(true);
        QList<MessageBox*> const l_Open = OpenBoxes(m_Window);
        QCOMPARE(l_Open.size(), 1);
        QCOMPARE(l_Open.front()->parentWidget(), static_cast<QWidget*>(m_Window.data()));
        QVERIFY(AnswerOpenBox(m_Window, true));
    }

    void GroupsSwitchAndRebuildPanes()
    {
        Open({ GeneralSettingsGroup(), NetworkGroup() });
        QList<QToolButton*> const l_Buttons = m_Window->findChildren<QToolButton*>();
        QList<QToolButton*> l_Groups;
        for (QToolButton* l_Button : l_Buttons)
        {
            if (l_Button->property("class").toString() == QStringLiteral("LeftSettingsGroupButton"))
                l_Groups << l_Button;
        }
        QCOMPARE(l_Groups.size(), 2);
        QCOMPARE(l_Groups[0]->text(), QStringLiteral("Général"));
        QVERIFY(l_Groups[0]->isChecked());
        QVERIFY(qobject_cast<SettingsPanes::MainGlobal*>(CurrentPane(m_Window)));
        QVERIFY(qobject_cast<SettingsPane*>(CurrentPane(m_Window)));

        QPointer<QWidget> const l_FirstPane = CurrentPane(m_Window);
        l_FirstPane->findChild<QComboBox*>(QStringLiteral("WhenGameStarted"))->setCurrentIndex(2);
        Global::Config->setValue(QStringLiteral("WhenGameStarted"), 3); // changed behind the pane's back

        QTest::mouseClick(l_Groups[1], Qt::LeftButton);
        QVERIFY(l_Groups[1]->isChecked());
        QVERIFY(qobject_cast<SettingsPanes::MainNetwork*>(CurrentPane(m_Window)));
        QTest::mouseClick(l_Groups[0], Qt::LeftButton);
        RunDeferredDeletes();
        QVERIFY(!l_FirstPane);
        QCOMPARE(CurrentPane(m_Window)->findChild<QComboBox*>(QStringLiteral("WhenGameStarted"))->currentIndex(), 3);

        QWidget* const l_Shown = CurrentPane(m_Window);
        QTest::mouseClick(l_Groups[0], Qt::LeftButton);
        QVERIFY(CurrentPane(m_Window) != l_Shown);

        QLayout* l_Container = m_Window->findChild<QLayout*>(QStringLiteral("ScrollAreaContentContainer"));
        QCOMPARE(l_Container->count(), 2);
        QVERIFY(l_Container->itemAt(1)->spacerItem());
        QLayout* l_Column = m_Window->findChild<QLayout*>(QStringLiteral("GroupsList"));
        QCOMPARE(l_Column->count(), 3);
        QVERIFY(l_Column->itemAt(2)->spacerItem());
    }

    void GeometryIsStoredAndRestored_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QSize>("size");
        QTest::newRow("stored") << QVariant(QStringLiteral("100 100 900 500")) << QSize(900, 500);
        QTest::newRow("none") << QVariant() << QSize(869, 465);
        QTest::newRow("three numbers") << QVariant(QStringLiteral("100 100 900")) << QSize(869, 465);
        QTest::newRow("double blank") << QVariant(QStringLiteral("100  100 900 500")) << QSize(869, 465);
        QTest::newRow("letter") << QVariant(QStringLiteral("100 x 900 500")) << QSize(869, 465);
    }

    /// Closing writes the geometry to the file at once; the next window takes its size back.
    void GeometryIsStoredAndRestored()
    {
        QFETCH(QVariant, stored);
        QFETCH(QSize, size);
        if (stored.isValid())
            Global::Config->setValue(QStringLiteral("SettingsGeometry"), stored);

        Open({ GeneralSettingsGroup() });
        QCOMPARE(m_Window->size(), size);
        m_Window->resize(950, 520);
        QVERIFY(m_Window->close());

        QString const l_Saved = StoredInFile(*m_Home, QStringLiteral("SettingsGeometry")).toString();
        QCOMPARE(l_Saved, QStringLiteral("%1 %2 950 520").arg(m_Window->geometry().x()).arg(m_Window->geometry().y()));
        delete m_Window.data();
        Open({ GeneralSettingsGroup() });
        QCOMPARE(m_Window->size(), QSize(950, 520));
    }

    /// The stored size stays, the stored position gives way to the main window's centre.
    void CentredOnTheMainWindow()
    {
        Global::Config->setValue(QStringLiteral("SettingsGeometry"), QStringLiteral("100 100 900 500"));
        std::unique_ptr<MainWindow> const l_Main = std::make_unique<MainWindow>();
        l_Main->setGeometry(40, 60, 1239, 721);
        l_Main->show();

        Open({ GeneralSettingsGroup() });
        QCOMPARE(m_Window->size(), QSize(900, 500));
        QCOMPARE(m_Window->pos(), QPoint(l_Main->x() + 1239 / 2 - 450, l_Main->y() + 721 / 2 - 250));
    }

    /// The launcher's entry point shows one window; a second call raises it; the closed window
    /// is freed.
    void OpenShowsOneWindow()
    {
        QPointer<SettingsWindow> const l_First = SettingsWindow::Open({ GeneralSettingsGroup() });
        QVERIFY(l_First && l_First->isVisible());
        QCOMPARE(l_First->windowModality(), Qt::ApplicationModal);
        QCOMPARE(SettingsWindow::Open({ NetworkGroup() }), l_First.data());
        QVERIFY(qobject_cast<SettingsPanes::MainGlobal*>(CurrentPane(l_First)));

        l_First->close();
        RunDeferredDeletes();
        QVERIFY(!l_First);
        m_Window = SettingsWindow::Open({ NetworkGroup() });
        QVERIFY(qobject_cast<SettingsPanes::MainNetwork*>(CurrentPane(m_Window)));
    }

    void StoringControls_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("value"); // a combo box index, or 0/1 for a check box
        QTest::addColumn<bool>("syncedByPane");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("expected");
        QTest::addColumn<QString>("clearedKey");
        QTest::newRow("close action") << "WhenCloseTriggered" << 1 << false << "WhenCloseTriggered" << QVariant(1)
                                      << "";
        QTest::newRow("start action") << "WhenGameStarted" << 3 << false << "WhenGameStarted" << QVariant(3) << "";
        QTest::newRow("forget e-mail") << "RemindEmail" << 0 << true << "RemindEmail" << QVariant(false) << "LastEmail";
        QTest::newRow("forget sign-in") << "StayAuthed" << 0 << true << "RemindAuth" << QVariant(false) << "LastToken";
        QTest::newRow("stay signed in") << "StayAuthed" << 1 << true << "RemindAuth" << QVariant(true) << "";
    }

    /// Each storing control writes its key; the check boxes sync at once, the two action keys
    /// reach the file at the settings object's next write.
    void StoringControls()
    {
        QFETCH(QString, control);
        QFETCH(int, value);
        QFETCH(bool, syncedByPane);
        QFETCH(QString, key);
        QFETCH(QVariant, expected);
        QFETCH(QString, clearedKey);
        Global::Config->setValue(QStringLiteral("RemindEmail"), true);
        Global::Config->setValue(QStringLiteral("RemindAuth"), value == 0);
        Global::Config->setValue(QStringLiteral("LastEmail"), QStringLiteral("joueur@example.test"));
        Global::Config->setValue(QStringLiteral("LastToken"), QStringLiteral("0123456789abcdef"));
        Global::Config->sync();
        SettingsPanes::MainGlobal l_Pane(nullptr);

        if (QComboBox* l_Box = l_Pane.findChild<QComboBox*>(control))
            l_Box->setCurrentIndex(value);
        else
            l_Pane.findChild<QCheckBox*>(control)->setChecked(value != 0);
        if (!syncedByPane)
            Global::Config->sync();

        QCOMPARE(StoredInFile(*m_Home, key).toString(), expected.toString());
        if (!clearedKey.isEmpty())
            QCOMPARE(StoredInFile(*m_Home, clearedKey).toString(), QString());
        else
            QCOMPARE(StoredInFile(*m_Home, QStringLiteral("LastToken")).toString(), QStringLiteral("0123456789abcdef"));
    }

    /// An action choice, stored without a save, reaches the file at a later turn of the event
    /// loop by the launcher's own save: a link at the file's name is replaced by the file, and
    /// what it leads to is left as it was.
    void UnsavedChoiceNeverWrittenThroughALink()
    {
        QTemporaryDir l_Elsewhere;
        QString const l_Target = l_Elsewhere.filePath(QStringLiteral("other.ini"));
        QByteArray const l_Other = "[General]\nWhenCloseTriggered=0\n";
        QFile l_Outside(l_Target);
        QVERIFY(l_Outside.open(QIODevice::WriteOnly) && l_Outside.write(l_Other) == l_Other.size());
        l_Outside.close();
        QString const l_Path = m_Home->FilePath(QStringLiteral("Launcher.ini"));
        QFile::remove(l_Path);
        QVERIFY(QFile::link(l_Target, l_Path));
        SettingsPanes::MainGlobal l_Pane(nullptr);

        l_Pane.findChild<QComboBox*>(QStringLiteral("WhenCloseTriggered"))->setCurrentIndex(1);

        QTRY_VERIFY(!QFileInfo(l_Path).isSymLink());
        QCOMPARE(StoredInFile(*m_Home, QStringLiteral("WhenCloseTriggered")).toInt(), 1);
        QVERIFY(l_Outside.open(QIODevice::ReadOnly));
        QCOMPARE(l_Outside.readAll(), l_Other);
    }

    /// Nothing stored: the e-mail is remembered (as the sign-in window assumes), the actions are
    /// the first items, and building the pane writes nothing. The three inert boxes only answer
    /// that the feature is not available, and the network pane stores nothing either.
    void DefaultsAndInertControls()
    {
        SettingsPanes::MainGlobal l_Pane(nullptr);
        l_Pane.resize(1190, 585);
        l_Pane.show();
        QVERIFY(l_Pane.findChild<QCheckBox*>(QStringLiteral("RemindEmail"))->isChecked());
        QVERIFY(l_Pane.findChild<QCheckBox*>(QStringLiteral("StayAuthed"))->isEnabled());
        QVERIFY(!l_Pane.findChild<QCheckBox*>(QStringLiteral("StayAuthed"))->isChecked());
        QCOMPARE(l_Pane.findChild<QComboBox*>(QStringLiteral("WhenCloseTriggered"))->currentIndex(), 0);
        QCOMPARE(l_Pane.findChild<QComboBox*>(QStringLiteral("LauncherLanguage"))->currentText(),
                 QStringLiteral("Français"));

        for (char const* l_Name : { "StartKestavornAtComputerStart", "AllowMultipleLauncherInstance" })
        {
            l_Pane.findChild<QCheckBox*>(QString::fromLatin1(l_Name))->setChecked(true);
            QList<MessageBox*> const l_Open = OpenBoxes(&l_Pane);
            QCOMPARE(l_Open.size(), 1);
            QCOMPARE(BoxText(l_Open.front()), QStringLiteral("Non disponible pour le moment"));
            QVERIFY(AnswerOpenBox(&l_Pane, true));
        }
        QVERIFY(l_Pane.findChild<QCheckBox*>(QStringLiteral("StartLauncherInTrayBar"))->isEnabled());

        SettingsPanes::MainNetwork l_Network(nullptr, nullptr);
        l_Network.findChild<QCheckBox*>(QStringLiteral("EnableCASCDownload"))->setChecked(true);
        Global::Config->sync();
        QCOMPARE(KeysInFile(*m_Home), QStringList());
    }

    /// A new language retranslates the pane at once and keeps the player's other settings.
    void LanguageSwitchKeepsTheOtherSettings()
    {
        QString const l_Stage = qEnvironmentVariable("KESTAVORN_STAGE_DIR");
        QVERIFY2(QFileInfo(l_Stage + QStringLiteral("/Locales/locale_enUS.qm")).isFile(),
                 "run by ctest: KESTAVORN_STAGE_DIR");
        QVERIFY(QFile::link(l_Stage + QStringLiteral("/Locales"), m_Home->FilePath(QStringLiteral("Locales"))));
        Global::Config->setValue(QStringLiteral("WhenCloseTriggered"), 1);
        Global::Config->setValue(QStringLiteral("WhenGameStarted"), 2);
        Global::Config->sync();
        SettingsPanes::MainGlobal l_Pane(nullptr);
        l_Pane.show();

        QComboBox* l_Languages = l_Pane.findChild<QComboBox*>(QStringLiteral("LauncherLanguage"));
        l_Languages->setCurrentIndex(l_Languages->findText(QStringLiteral("English")));
        QCOMPARE(Global::Locale.load(), int(Kestavorn::Locales::English));
        QCOMPARE(StoredInFile(*m_Home, QStringLiteral("Locale")).toInt(), int(Kestavorn::Locales::English));
        QCOMPARE(l_Pane.findChild<QLabel*>(QStringLiteral("label_2"))->text(), QStringLiteral("Launcher language"));
        QComboBox* l_Close = l_Pane.findChild<QComboBox*>(QStringLiteral("WhenCloseTriggered"));
        QCOMPARE(l_Close->currentIndex(), 1);
        QCOMPARE(l_Close->currentText(), QStringLiteral("Minimise the Kestavorn launcher to the system tray"));
        QCOMPARE(l_Pane.findChild<QComboBox*>(QStringLiteral("WhenGameStarted"))->currentIndex(), 2);
        QList<MessageBox*> const l_Open = OpenBoxes(&l_Pane);
        QCOMPARE(l_Open.size(), 1);
        QCOMPARE(BoxText(l_Open.front()),
                 QStringLiteral("You must restart the launcher for the language change to take effect."));

        Global::Config->sync();
        QCOMPARE(StoredInFile(*m_Home, QStringLiteral("WhenCloseTriggered")).toInt(), 1);
        QCOMPARE(StoredInFile(*m_Home, QStringLiteral("WhenGameStarted")).toInt(), 2);
        ApplyLauncherLocale(g_Locales[Kestavorn::Locales::French]);
    }

    /// A wheel over a combo box without the keyboard focus changes nothing.
    void WheelOverUnfocusedComboBoxIsSwallowed()
    {
        SettingsPanes::MainGlobal l_Pane(nullptr);
        QComboBox* l_Box = l_Pane.findChild<QComboBox*>(QStringLiteral("WhenGameStarted"));
        QWheelEvent l_Wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                            Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(l_Box, &l_Wheel);
        QCOMPARE(l_Box->currentIndex(), 0);
        QVERIFY(!l_Box->hasFocus());
    }

private:
    void Open(std::vector<SettingsGroup> p_Groups)
    {
        m_Window = new SettingsWindow();
        m_Window->Show(std::move(p_Groups));
    }

    std::optional<LauncherHome> m_Home;
    QPointer<SettingsWindow> m_Window;
};

QTEST_MAIN(SettingsWindowTest)
#include "tst_settingswindow.moc"
