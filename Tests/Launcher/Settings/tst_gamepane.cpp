/*
 * Drives the settings window's game pane for one installed edition through clicks and checks what
 * reaches the edition and the settings file. MovableEdition stands in for the edition: it records
 * each operation it is asked for in Calls and keeps its keys in Global::Config as an edition
 * would. init builds a fresh home, installs the edition in "Games/Legion/" with frFR as its
 * language, and stores a second edition's folder "Cata/". It also replaces the folder chooser with
 * a lambda that returns m_Chosen, and opens the window on the Legion group. Questions are answered
 * by clicking the message boxes that are children of the window, and results are read from Calls
 * and from Launcher.ini on disk. cleanup undoes the replacements and deletes the window before the
 * edition and the home go.
 */
#include "ComboPopup.h"
#include "FakeApplication.h"
#include "Settings/FolderActions.h"
#include "Settings/GameFolderMove.h"
#include "Settings/MainGame.h"
#include "Settings/SettingsGroups.h"
#include "SettingsTestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>

#include <memory>
#include <optional>

using namespace Kestavorn::Launcher;
using namespace Kestavorn::HostTests;
using namespace Kestavorn::Launcher::SettingsPanes;

namespace
{
    // Each of the edition's settings is this key plus a suffix such as ".InstallFolder".
    QString const s_Key = QStringLiteral("wow_legion");

    QString Setting(QString const& p_Suffix)
    {
        return s_Key + p_Suffix;
    }

    /// An installed edition that records the operations the pane calls, and keeps its settings
    /// as the editions do: Uninstall forgets every key of the edition, the game language is
    /// the launcher's until one is stored, a language is stored only while installed, and
    /// Install starts its pass in the game language of that moment.
    class MovableEdition : public Kestavorn::TestKit::FakeApplication
    {
    public:
        MovableEdition() : FakeApplication(QStringLiteral("Legion"), s_Key) {}

        bool IsGameRunning() override { return Running; }
        bool IsCASCApp() override { return CASC; }
        void EnableCASC() override { Calls << QStringLiteral("EnableCASC"); }

        // The flag is recorded as 1 or 0, matching rows such as "Install %1 1" in
        // FolderChange_data.
        bool Install(QString const& p_Folder, bool p_FolderHasGame) override
        {
            Calls << QStringLiteral("Install %1 %2").arg(p_Folder).arg(p_FolderHasGame);
            // Records the language in force at that moment; FolderChange expects enUS here even
            // though the launcher language is frFR.
            LanguagesAtInstall << GetAppLocale();
            Global::Config->setValue(Setting(QStringLiteral(".Installed")), true);
            Global::Config->setValue(Setting(QStringLiteral(".InstallFolder")), p_Folder);
            Global::Config->sync();
            m_InstallPath = p_Folder;
            return true;
        }

        bool Uninstall(bool p_DeleteData) override
        {
            Calls << QStringLiteral("Uninstall %1").arg(p_DeleteData);
            for (QString const& l_Key : Global::Config->allKeys())
            {
                // Matches "wow_legion." anywhere in a key, whatever its case, so
                // "wow_legion.InstallFolder" goes but "wow_cata.InstallFolder" stays.
                if (l_Key.contains(s_Key + QLatin1Char('.'), Qt::CaseInsensitive))
                    Global::Config->remove(l_Key);
            }
            Global::Config->sync();
            return true;
        }

        std::vector<ApplicationManifestLocale> GetAvailableLocales() const override { return Locales; }

        QString GetAppLocale() override
        {
            // Until ".InstallLocale" is stored, the launcher's language is returned, so after
            // Uninstall this becomes LauncherLanguage again.
            return Global::Config->value(Setting(QStringLiteral(".InstallLocale")), LauncherLanguage).toString();
        }

        void SetAppLocale(QString p_Tag) override
        {
            Calls << QStringLiteral("SetAppLocale ") + p_Tag;
            // The call is recorded either way, but an edition that is not installed stores
            // nothing.
            if (!Global::Config->value(Setting(QStringLiteral(".Installed")), false).toBool())
                return;
            Global::Config->setValue(Setting(QStringLiteral(".InstallLocale")), p_Tag);
            Global::Config->sync();
        }

        void SetBusy(bool p_Busy)
        {
            // Marks the edition busy through its UI setting, which the pane checks before and
            // after the folder dialog.
            UpdateUISetting([p_Busy](ApplicationUISetting& p_Setting) { p_Setting.Status.IsBusy = p_Busy; });
        }

        bool Running = false;
        bool CASC = false;
        QStringList Calls;
        QStringList LanguagesAtInstall;
        QString LauncherLanguage = QStringLiteral("enUS");
        // Index 0 is Deutsch, 1 English and 2 Français; the tests pick entries by these indexes.
        std::vector<ApplicationManifestLocale> Locales{ { QStringLiteral("deDE"), QStringLiteral("Deutsch") },
                                                        { QStringLiteral("enUS"), QStringLiteral("English") },
                                                        { QStringLiteral("frFR"), QStringLiteral("Français") } };
    };

    // These message texts are compared verbatim with the label of the open box.
    QString const s_FullGameQuestion = QStringLiteral("Le dossier sélectionné contient-t'il un jeu complet ?");
    QString const s_Refused = QStringLiteral("Le dossier sélectionné n'est pas valide car il est déjà utilisé par une "
                                             "autre extension.\nMerci d'en choisir un autre.");
    QString const s_Busy = QStringLiteral("Une opération est déjà en cours exécution pour ce jeu.");
    QString const s_Running = QStringLiteral("Jeu en cours d'éxécution...");
}

/// The game pane of an installed edition inside a settings window; the folder dialog and the
/// file manager are the test's.
class GamePaneTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_Home.emplace();
        m_Edition.emplace();
        // Ends with "/", the same form the pane stores, so FolderRefused can compare the stored
        // folder with it directly.
        m_OldFolder = m_Home->FilePath(QStringLiteral("Games/Legion/"));
        QVERIFY(QDir().mkpath(m_OldFolder));
        QFile l_Game(m_OldFolder + QStringLiteral("Wow.exe"));
        QVERIFY(l_Game.open(QIODevice::WriteOnly));
        // Installing first lets the SetAppLocale call that follows store frFR, since SetAppLocale
        // stores nothing for an edition that is not installed.
        m_Edition->Install(m_OldFolder, true);
        m_Edition->SetAppLocale(QStringLiteral("frFR"));
        // The folder of another edition; the row "inside another edition's, other case" chooses
        // "cata/Data" under it and expects a refusal.
        Global::Config->setValue(QStringLiteral("wow_cata.InstallFolder"), m_Home->FilePath(QStringLiteral("Cata/")));
        // Cleared so that each test sees only the calls its own clicks cause.
        m_Edition->Calls.clear();
        m_ChooserCalls = 0;
        // Counts the calls and records the parent and caption, then runs m_WhileChoosing so a test
        // can change the edition's state as if during the dialog; it returns m_Chosen, where an
        // empty string means cancelled.
        ReplaceFolderChooser([this](QWidget* p_Parent, QString const& p_Caption) {
            ++m_ChooserCalls;
            m_ChooserParent = p_Parent;
            m_ChooserCaption = p_Caption;
            if (m_WhileChoosing)
                m_WhileChoosing();
            return m_Chosen;
        });
        // Cleared because FolderRefused's lambda captures that test's locals by reference, and
        // they no longer exist after it ends.
        m_WhileChoosing = nullptr;

        m_Window = new SettingsWindow();
        m_Window->Show(LauncherSettingsGroups({ &*m_Edition }));
        // Fails the test if no group button has the title "Legion".
        QVERIFY(SelectGroup(QStringLiteral("Legion")));
    }

    void cleanup()
    {
        ReplaceFolderChooser(nullptr);
        ReplaceFolderOpener(nullptr);
        // m_Window is a QPointer, so this is a harmless delete of null if the window is already
        // gone.
        delete m_Window.data();
        // Flushes deferred deletions of panes before the edition and the home are reset.
        RunDeferredDeletes();
        m_Edition.reset();
        m_Home.reset();
    }

    void InstallFolderFromChoice_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("expected");
        // An empty choice and "/" both give "". A choice of the launcher's own folder gets the
        // edition's name appended; otherwise only a trailing slash is added. The comparison is
        // case-sensitive, so "/opt/Kestavorn" counts as a different folder.
        QTest::newRow("cancelled") << ""
                                   << "";
        QTest::newRow("root") << "/"
                              << "";
        QTest::newRow("slash added") << "/games/wow"
                                     << "/games/wow/";
        QTest::newRow("slash kept") << "/games/wow/"
                                    << "/games/wow/";
        QTest::newRow("launcher folder") << "/opt/kestavorn"
                                         << "/opt/kestavorn/Legion/";
        QTest::newRow("launcher folder, slash") << "/opt/kestavorn/"
                                                << "/opt/kestavorn/Legion/";
        QTest::newRow("other case is another folder") << "/opt/Kestavorn"
                                                      << "/opt/Kestavorn/";
    }

    void InstallFolderFromChoice()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, expected);
        // The third argument is the launcher's own folder, which the two "launcher folder" rows
        // choose.
        QCOMPARE(
            SettingsPanes::InstallFolderFromChoice(chosen, QStringLiteral("Legion"), QStringLiteral("/opt/kestavorn")),
            expected);
    }

    void GameLanguage_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("listChanged");
        QTest::addColumn<QString>("applied");
        // Only the first row may apply anything: picking index 0 there sends deDE. A running game
        // or a changed list must leave the language as it is.
        QTest::newRow("applied") << false << false << "deDE";
        QTest::newRow("game running") << true << false << "";
        QTest::newRow("list changed") << false << true << "";
    }

    /// A picked language reaches the edition by its tag; when nothing is applied the box shows
    /// the language in use again.
    void GameLanguage()
    {
        QFETCH(bool, running);
        QFETCH(bool, listChanged);
        QFETCH(QString, applied);
        QComboBox* l_Box = Pane()->findChild<QComboBox*>(QStringLiteral("GameLanguage"));
        QCOMPARE(l_Box->count(), 3);
        // Shows frFR, the language stored in init.
        QCOMPARE(l_Box->currentText(), QStringLiteral("Français"));

        m_Edition->Running = running;
        if (listChanged)
            m_Edition->Locales.erase(m_Edition->Locales.begin());
        l_Box->setCurrentIndex(0);

        if (applied.isEmpty())
        {
            QCOMPARE(m_Edition->Calls, QStringList());
            QCOMPARE(l_Box->currentText(), QStringLiteral("Français"));
            // A running game explains itself in one box; a changed list is ignored without a
            // message.
            QCOMPARE(OpenBoxes(m_Window).size(), running ? 1 : 0);
            QCOMPARE(StoredInFile(*m_Home, Setting(QStringLiteral(".InstallLocale"))).toString(),
                     QStringLiteral("frFR"));
        }
        else
        {
            QCOMPARE(m_Edition->Calls, QStringList{ QStringLiteral("SetAppLocale ") + applied });
            QCOMPARE(StoredInFile(*m_Home, Setting(QStringLiteral(".InstallLocale"))).toString(), applied);
        }
    }

    /// A language the edition uses but no longer offers: the box shows the first offered one,
    /// also after a change refused while the game runs.
    void UnofferedLanguageShowsTheFirst()
    {
        // koKR is stored because the edition is installed, but it is not among the offered
        // locales.
        m_Edition->SetAppLocale(QStringLiteral("koKR"));
        m_Edition->Calls.clear();
        // Selecting the group again rebuilds the pane, so the box is filled from the new language.
        QVERIFY(SelectGroup(QStringLiteral("Legion")));
        QComboBox* l_Box = Pane()->findChild<QComboBox*>(QStringLiteral("GameLanguage"));
        QCOMPARE(l_Box->currentText(), QStringLiteral("Deutsch"));

        m_Edition->Running = true;
        // Français is picked while the game runs; the refusal must put the box back on Deutsch,
        // not on the language in use.
        l_Box->setCurrentIndex(2);
        QCOMPARE(l_Box->currentText(), QStringLiteral("Deutsch"));
        QCOMPARE(m_Edition->Calls, QStringList());
    }

    /// Every item of the open list starts its text at the same padding, as in the other lists.
    void GameLanguageItemsShareTheirPadding()
    {
        // The x position where each item's text starts in the open list.
        QList<int> l_Starts = Kestavorn::HostTests::ItemTextStarts(Pane()->findChild<QComboBox*>(QStringLiteral("GameLanguage")));
        std::sort(l_Starts.begin(), l_Starts.end());
        QCOMPARE(l_Starts.size(), 3);
        // The texts must start past 10 px, and the spread between the first and last start may be
        // at most 2 px.
        QVERIFY2(l_Starts.first() > 10 && l_Starts.last() - l_Starts.first() <= 2,
                 qPrintable(QStringLiteral("texts start at x = %1 .. %2").arg(l_Starts.first()).arg(l_Starts.last())));
    }

    /// The folder goes to the desktop as a file URL, whatever characters it holds.
    void RevealOpensTheFolderAsFileUrl()
    {
        QList<QUrl> l_Opened;
        ReplaceFolderOpener([&](QUrl const& p_Url) { l_Opened << p_Url; });
        // Quotes, a semicolon, "~" and "$(...)" must reach the opener unchanged inside a file URL.
        QString const l_Odd = QStringLiteral("/tmp/a \"b\"; rm -rf ~/$(x)/");
        m_Edition->m_InstallPath = l_Odd;
        QTest::mouseClick(Pane()->findChild<QPushButton*>(QStringLiteral("BrowseGameLocation")), Qt::LeftButton);
        QCOMPARE(l_Opened.size(), 1);
        QVERIFY(l_Opened.front().isLocalFile());
        QCOMPARE(l_Opened.front().toLocalFile(), l_Odd);
    }

    void FolderChange_data()
    {
        QTest::addColumn<bool>("casc");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<QStringList>("install");
        // The answers are given in order, the first to the full-game question. In "CASC, whole,
        // sure", false (not a full game), true and true lead to EnableCASC before "Install %1 0".
        // Where the last answer is false, the install goes ahead without EnableCASC.
        QTest::newRow("holds the game") << false << QList<bool>{ true } << QStringList{ "Install %1 1" };
        QTest::newRow("to download") << false << QList<bool>{ false } << QStringList{ "Install %1 0" };
        QTest::newRow("CASC, holds the game") << true << QList<bool>{ true } << QStringList{ "Install %1 1" };
        QTest::newRow("CASC, not whole") << true << QList<bool>{ false, false } << QStringList{ "Install %1 0" };
        QTest::newRow("CASC, whole, sure")
            << true << QList<bool>{ false, true, true } << QStringList{ "EnableCASC", "Install %1 0" };
        QTest::newRow("CASC, whole, not sure")
            << true << QList<bool>{ false, true, false } << QStringList{ "Install %1 0" };
    }

    /// Every question comes first, inside the settings window; only the last answer moves the
    /// edition: its setting names the new folder, the old files stay, the game language stays,
    /// already when the install starts, though the launcher speaks another one.
    void FolderChange()
    {
        QFETCH(bool, casc);
        QFETCH(QList<bool>, answers);
        QFETCH(QStringList, install);
        m_Edition->CASC = casc;
        // The edition uses enUS while the launcher speaks frFR. Uninstall erases ".InstallLocale",
        // so GetAppLocale alone would give frFR during Install. The expected enUS, with no
        // SetAppLocale in Calls, means the pane keeps the edition's language across the move by
        // other means.
        m_Edition->LauncherLanguage = QStringLiteral("frFR");
        m_Edition->SetAppLocale(QStringLiteral("enUS"));
        m_Edition->Calls.clear();
        m_Edition->LanguagesAtInstall.clear();
        m_Chosen = m_Home->FilePath(QStringLiteral("NewPlace"));
        // The chooser returns the folder without a slash; the install and the stored setting
        // expect it with a slash added.
        QString const l_New = m_Chosen + QLatin1Char('/');

        ClickChangeFolder();
        QCOMPARE(m_ChooserCalls, 1);
        // The dialog must be parented on the settings window and carry the "Open Directory"
        // caption.
        QCOMPARE(m_ChooserParent, static_cast<QWidget*>(m_Window.data()));
        QCOMPARE(m_ChooserCaption, QStringLiteral("Open Directory"));
        for (int l_I = 0; l_I < answers.size(); ++l_I)
        {
            QList<MessageBox*> const l_Open = OpenBoxes(m_Window);
            QCOMPARE(l_Open.size(), 1);
            QCOMPARE(l_Open.front()->parentWidget(), static_cast<QWidget*>(m_Window.data()));
            if (l_I == 0)
                QCOMPARE(BoxText(l_Open.front()), s_FullGameQuestion);
            // Checked before each answer, so any call made before the last answer fails the test.
            QVERIFY2(m_Edition->Calls.isEmpty(), "nothing changes before the last answer");
            QVERIFY(AnswerOpenBox(m_Window, answers[l_I]));
        }

        QStringList l_Expected{ QStringLiteral("Uninstall 0") };
        for (QString const& l_Call : install)
            l_Expected << l_Call.arg(l_New);
        QCOMPARE(m_Edition->LanguagesAtInstall, QStringList{ QStringLiteral("enUS") });
        QCOMPARE(m_Edition->Calls, l_Expected);
        QCOMPARE(OpenBoxes(m_Window).size(), 0);
        QCOMPARE(StoredInFile(*m_Home, Setting(QStringLiteral(".InstallFolder"))).toString(), l_New);
        QCOMPARE(StoredInFile(*m_Home, Setting(QStringLiteral(".InstallLocale"))).toString(), QStringLiteral("enUS"));
        QVERIFY(QFile::exists(m_OldFolder + QStringLiteral("Wow.exe")));
        QCOMPARE(Pane()->findChild<QLineEdit*>(QStringLiteral("GameInstallFolder"))->text(), l_New);
    }

    void FolderRefused_data()
    {
        QTest::addColumn<QString>("chosen"); // under the working folder; "" cancels
        QTest::addColumn<QString>("before"); // busy or running before the dialog
        QTest::addColumn<QString>("during"); // ... or from the dialog on
        QTest::addColumn<bool>("dialogShown");
        QTest::addColumn<QString>("message");
        QTest::newRow("cancelled") << ""
                                   << ""
                                   << "" << true << "";
        QTest::newRow("inside its own folder") << "Games/Legion/Data"
                                               << ""
                                               << "" << true << s_Refused;
        QTest::newRow("its own folder") << "Games/Legion"
                                        << ""
                                        << "" << true << s_Refused;
        // "Games" holds the edition's own "Games/Legion/", so a folder that contains an install
        // folder is also refused.
        QTest::newRow("holds an install folder") << "Games"
                                                 << ""
                                                 << "" << true << s_Refused;
        QTest::newRow("inside another edition's, other case") << "cata/Data"
                                                              << ""
                                                              << "" << true << s_Refused;
        // Busy or running before the click stops the change before the dialog, so the chooser is
        // never called.
        QTest::newRow("busy before") << "NewPlace"
                                     << "busy"
                                     << "" << false << s_Busy;
        QTest::newRow("running before") << "NewPlace"
                                        << "running"
                                        << "" << false << s_Running;
        QTest::newRow("busy after the dialog") << "NewPlace"
                                               << ""
                                               << "busy" << true << s_Busy;
        QTest::newRow("running after the dialog") << "NewPlace"
                                                  << ""
                                                  << "running" << true << s_Running;
    }

    /// A refused change asks nothing and changes nothing.
    void FolderRefused()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, before);
        QFETCH(QString, during);
        QFETCH(bool, dialogShown);
        QFETCH(QString, message);
        // An empty row stays empty, which the chooser lambda returns as a cancel.
        m_Chosen = chosen.isEmpty() ? QString() : m_Home->FilePath(chosen);
        // Sets both states from one word; an empty word clears both.
        auto const l_Apply = [this](QString const& p_State) {
            m_Edition->SetBusy(p_State == QStringLiteral("busy"));
            m_Edition->Running = p_State == QStringLiteral("running");
        };
        l_Apply(before);
        // Captures l_Apply by reference, so it is valid only inside this test; init clears it
        // before the next one.
        m_WhileChoosing = [&] { l_Apply(during); };

        ClickChangeFolder();
        QCOMPARE(m_ChooserCalls, dialogShown ? 1 : 0);
        QList<MessageBox*> const l_Open = OpenBoxes(m_Window);
        QCOMPARE(l_Open.size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty())
            QCOMPARE(BoxText(l_Open.front()), message);
        QCOMPARE(m_Edition->Calls, QStringList());
        // The stored folder is still the one from init.
        QCOMPARE(StoredInFile(*m_Home, Setting(QStringLiteral(".InstallFolder"))).toString(), m_OldFolder);
    }

    /// A download that starts while the questions are open stops the move at the last answer.
    void BusyAtTheLastAnswerChangesNothing()
    {
        m_Chosen = m_Home->FilePath(QStringLiteral("NewPlace"));
        ClickChangeFolder();
        // The edition becomes busy while the full-game question is open; answering "yes" there is
        // the last answer, so the move must stop with the busy message.
        m_Edition->SetBusy(true);
        QVERIFY(AnswerOpenBox(m_Window, true));
        QCOMPARE(m_Edition->Calls, QStringList());
        QList<MessageBox*> const l_Open = OpenBoxes(m_Window);
        QCOMPARE(l_Open.size(), 1);
        QCOMPARE(BoxText(l_Open.front()), s_Busy);
    }

    /// The pane rebuilt (its group selected again) while the question is open: the answer
    /// still moves the edition and leaves the destroyed pane alone.
    void PaneRebuiltWhileTheQuestionIsOpen()
    {
        m_Chosen = m_Home->FilePath(QStringLiteral("NewPlace"));
        ClickChangeFolder();
        // A QPointer turns null when the pane is destroyed, which the next check relies on.
        QPointer<QWidget> const l_OldPane = Pane();
        QVERIFY(SelectGroup(QStringLiteral("Legion")));
        // SelectGroup flushes deferred deletions, so the old pane is gone by now.
        QVERIFY(!l_OldPane);

        QVERIFY(AnswerOpenBox(m_Window, true));
        // Calls[0] is the Uninstall. value(1) gives an empty string if there is no second call, so
        // the comparison fails instead of reading out of range.
        QCOMPARE(m_Edition->Calls.value(1), QStringLiteral("Install %1/ 1").arg(m_Chosen));
    }

    /// The main window's groups: the general one, then the editions that have a folder.
    void LauncherGroups()
    {
        // A second edition whose Install is never called, renamed so its group could be told
        // apart; only Général and Legion are expected.
        MovableEdition l_NotInstalled;
        l_NotInstalled.m_Name = QStringLiteral("Cataclysm");
        std::vector<SettingsGroup> const l_Groups = LauncherSettingsGroups({ &l_NotInstalled, &*m_Edition });
        QCOMPARE(l_Groups.size(), size_t(2));
        QCOMPARE(l_Groups[0].Title, QStringLiteral("Général"));
        QCOMPARE(l_Groups[1].Title, QStringLiteral("Legion"));
        // The new pane is held by unique_ptr and freed at the end of this test.
        std::unique_ptr<QWidget> const l_Pane(l_Groups[1].CreatePane(nullptr, m_Window));
        QVERIFY(qobject_cast<SettingsPanes::MainGame*>(l_Pane.get()));
    }

private:
    QWidget* Pane() const { return CurrentPane(m_Window); }

    /// Selects a group by its button, which builds its pane anew.
    bool SelectGroup(QString const& p_Title)
    {
        // Buttons are matched by their exact text; false means no group has that title.
        for (QToolButton* l_Button : m_Window->findChildren<QToolButton*>())
        {
            if (l_Button->text() != p_Title)
                continue;
            QTest::mouseClick(l_Button, Qt::LeftButton);
            // Selecting a group removes the old pane with deleteLater; flushing here makes that
            // take effect before the caller looks at panes.
            RunDeferredDeletes();
            return true;
        }
        return false;
    }

    void ClickChangeFolder()
    {
        QTest::mouseClick(Pane()->findChild<QPushButton*>(QStringLiteral("ChangeGameLocation")), Qt::LeftButton);
    }

    // Emplaced in each init and reset in cleanup, so every test works in a fresh home with fresh
    // settings.
    std::optional<LauncherHome> m_Home;
    std::optional<MovableEdition> m_Edition;
    QPointer<SettingsWindow> m_Window;
    QString m_OldFolder;
    // Returned by the replaced chooser; empty means the dialog was cancelled.
    QString m_Chosen;
    // Run inside the chooser while the "dialog" is open, to change the edition's state at that
    // moment.
    std::function<void()> m_WhileChoosing;
    int m_ChooserCalls = 0;
    QWidget* m_ChooserParent = nullptr;
    QString m_ChooserCaption;
};

QTEST_MAIN(GamePaneTest)
#include "tst_gamepane.moc"
