/*
 * Builds the main window in code: a header with a logo button that carries an options menu,
 * page-menu entries and hidden window controls, above a page area that only ever holds the games
 * page. The constructor publishes the instance, builds the form, starts an optional update check,
 * creates the games page and wires its signals, then adds the options menu and tray icon and
 * restores the saved geometry. The page entries other than the games entry open web pages through
 * m_UrlOpener. Accepting an update and signing out both end in RestartLauncher.
 */
#include "MainWindow.h"

#include "Application.h"
#include "Global.h"
#include "LauncherRestart.h"
#include "LauncherSetting.h"
#include "LauncherUpdateCheck.h"
#include "Pages/FrameApplicationWidget.h"
#include "Pages/FrameNewsWidget.h"
#include "Pages/PageResources.h"
#include "Platform.h"
#include "Settings/SettingsGroups.h"
#include "Settings/SettingsWindow.h"
#include "WebAddress.h"
#include "Windows/MessageBox.h"
#include "Windows/WindowGeometry.h"
#include "Windows/WindowResources.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include <initializer_list>

// Q_INIT_RESOURCE must be used outside any namespace. The main window shows pictograms of the
// sign-in window's set too.
static void InitMainWindowArt()
{
    // Registers the compiled-in resource sets so that the ":/" paths used below resolve; this must
    // happen before any picture from them loads.
    Q_INIT_RESOURCE(MainWindowArt);
    Q_INIT_RESOURCE(LogonArt);
}

namespace Kestavorn::Launcher
{
    namespace
    {
        // Prefix for every pictogram path; file names are appended directly, so it ends with a
        // slash.
        QString const s_Pictos = QStringLiteral(":/new/Pictos/Assets/pictos/");
        // Ten seconds, in the milliseconds that QSystemTrayIcon::showMessage takes.
        int const s_TrayMessageMs = 10000;

        // Chooses the notice text by the current locale; any locale without a case of its own gets
        // the English text. The Spanish text inserts only the host part of the web site address.
        QString OldSystemNotice()
        {
            // The locale is read once through load(), so the chosen text matches a single value.
            switch (Global::Locale.load())
            {
            case Locales::French:
                return QString::fromUtf8(
                    "Votre version de OSX n'est pas à jour. Si vous décidez de procéder à la mise à niveau, vous "
                    "devrez également de nouveau télécharger\nle launcher Kestavorn depuis le site afin de pouvoir "
                    "continuer à jouer.");
            case Locales::Spanish:
                return QString::fromUtf8("Tu versión de OS X está desactualizada. Para actualizar el launcher,\ndebes "
                                         "descargarlo desde la página web (")
                       + QUrl(Platform::WebSite()).host() + QStringLiteral("/W")
                       + QStringLiteral(") para poder seguir jugando.");
            default:
                return QStringLiteral("Your version of OS X is not up-to-date. If you decide to upgrade, you will\nneed "
                                      "to download the new Kestavorn launcher from our website in order to continue "
                                      "playing.");
            }
        }
    }

    /// The widgets of the form that the window talks to after building it.
    struct MainWindow::Form
    {
        // All pointers are null until BuildForm runs; the widgets and layouts they point to are
        // owned by their Qt parents, not by Form.
        QWidget* CentralWidget = nullptr;
        QGridLayout* CentralLayout = nullptr;
        QGridLayout* MainFrame = nullptr;
        QFrame* HeaderFrame = nullptr;
        QToolButton* KestavornButton = nullptr;
        QPushButton* PushButton2 = nullptr;
        QPushButton* PushButton3 = nullptr;
        QToolButton* ExitButton = nullptr;
        QToolButton* MinizeButton = nullptr;
        QToolButton* MaximizeButton = nullptr;
        QLabel* VersionLabel = nullptr;
        QToolButton* GameMenuButton = nullptr;
        QToolButton* ShopMenuButton = nullptr;
        QToolButton* NewsMenuButton = nullptr;
        QToolButton* ForumMenuButton = nullptr;
        QToolButton* VoteMenuButton = nullptr;
        QToolButton* BugTracker = nullptr;
        QLabel* DevLauncherLabel = nullptr;
    };

    namespace
    {
        // Creates an unparented grid; it belongs to whichever widget or layout it is later set on
        // or added to.
        QGridLayout* Grid(QString const& p_Name, int p_Spacing)
        {
            QGridLayout* l_Grid = new QGridLayout();
            l_Grid->setObjectName(p_Name);
            l_Grid->setSpacing(p_Spacing);
            return l_Grid;
        }

        // Builds a header control button with a 10x10 icon; the "class" property lets style sheets
        // select it as WindowControlButton.
        QToolButton* WindowButton(QWidget* p_Parent, QString const& p_Name, QString const& p_Sheet, QString const& p_Icon)
        {
            QToolButton* l_Button = new QToolButton(p_Parent);
            l_Button->setObjectName(p_Name);
            l_Button->setStyleSheet(p_Sheet);
            l_Button->setIcon(QIcon(s_Pictos + p_Icon));
            l_Button->setIconSize(QSize(10, 10));
            l_Button->setProperty("class", QStringLiteral("WindowControlButton"));
            return l_Button;
        }

        // Checkable, auto-exclusive buttons with the same parent act as one radio group: checking
        // one unchecks the others.
        QToolButton* PageMenuEntry(QWidget* p_Parent, QString const& p_Name, QString const& p_Text)
        {
            QToolButton* l_Button = new QToolButton(p_Parent);
            l_Button->setObjectName(p_Name);
            l_Button->setCheckable(true);
            l_Button->setAutoExclusive(true);
            l_Button->setText(p_Text);
            l_Button->setProperty("class", QStringLiteral("MenuButton"));
            return l_Button;
        }
    }

    // Atomic so that other threads can read the current window pointer; it is null while no window
    // exists.
    std::atomic<MainWindow*> MainWindow::Instance{ nullptr };

    MainWindow::MainWindow(QWidget* p_Parent) : QMainWindow(p_Parent), m_Ui(std::make_unique<Form>())
    {
        // First of all: the plug-ins loaded below test it from their first moment on.
        Instance = this;
        // Resources are registered before BuildForm, whose icons and sheets come from ":/" paths.
        LoadWindowResources();
        InitMainWindowArt();
        // Every page the window opens goes through m_UrlOpener; QDesktopServices::openUrl returns
        // false when nothing opened the URL.
        m_UrlOpener = [](QUrl const& p_Page) { return QDesktopServices::openUrl(p_Page); };

        BuildForm();
        // Outside dev mode the label stays in the layout but shows no text.
        if (!Global::IsDevMode)
            m_Ui->DevLauncherLabel->setText(QString());
        // These header controls are created but never shown; the exit button is still connected
        // below.
        for (QWidget* l_Hidden : std::initializer_list<QWidget*>{ m_Ui->PushButton2, m_Ui->PushButton3, m_Ui->MinizeButton,
                                                                 m_Ui->MaximizeButton, m_Ui->ExitButton })
            l_Hidden->hide();
        // Overrides the 5-pixel margins set in BuildForm, so the page area reaches the window
        // edges; OnMaximizeButtonClicked later switches between 0 and 5.
        m_Ui->CentralLayout->setContentsMargins(0, 0, 0, 0);

        // When the NoUpdate setting is true no checker is created, so no update signal ever
        // arrives.
        StartUpdateCheck();
        ConnectHeader();

        m_FrameApplication = new FrameApplicationWidget(this, nullptr);
        // All three signals are connected before LoadApplications, so applications, news
        // categories and background requests raised while loading are not lost.
        connect(m_FrameApplication, &FrameApplicationWidget::ApplicationAdded, this, &MainWindow::RegisterApplication);
        connect(m_FrameApplication, &FrameApplicationWidget::NewsCategoryAdded, this, &MainWindow::AddFrameNewsCategory);
        connect(m_FrameApplication, &FrameApplicationWidget::BackgroundRequested, this,
                &MainWindow::SetBackgroundForApplication);
        // The games page is placed in the page area before its applications load.
        PlaceGamesPage();
        // Each ApplicationAdded emitted while loading lands in m_Applications through
        // RegisterApplication.
        m_FrameApplication->LoadApplications();

        // The bug-tracker entry stays hidden; its handler opens no page in any case.
        m_Ui->BugTracker->hide();
        connect(m_Ui->ExitButton, &QToolButton::clicked, this, &MainWindow::OnExitButtonClicked);
        BuildOptionsMenu();
        BuildTray();
        // Restores the geometry that closeEvent saved; an empty string is passed when none was
        // saved.
        ApplyGeometryString(Global::Config->value(LauncherSetting::MainWindowGeometry, QString()).toString(), this);
        // Runs last, so the notice box gets the fully built window as parent.
        ShowOldSystemNotice();
    }

    MainWindow::~MainWindow()
    {
        // Clears Instance only if it still points at this window, so a newer window's pointer is
        // left in place.
        MainWindow* l_Self = this;
        Instance.compare_exchange_strong(l_Self, nullptr);
        // The games page is not a child while it is out of the page area.
        if (m_FrameApplication && m_FrameApplication->parent() != m_Ui->CentralWidget)
            delete m_FrameApplication;
    }

    // Builds the widget tree by hand: CentralWidget holds CentralLayout, which holds an outer grid
    // with the header frame in row 1 and MainFrame, the page area, in row 2.
    void MainWindow::BuildForm()
    {
        setObjectName(QStringLiteral("MainWindow"));
        // The 1239x720 start size is above the 1093x720 minimum, so the width can shrink but the
        // height cannot go below 720.
        resize(1239, 720);
        setMinimumSize(1093, 720);
        setWindowIcon(QIcon(QStringLiteral(":/new/assets/Assets/icon.png")));
        setAutoFillBackground(false);
        // Each sheet is set once, complete: every setStyleSheet parses it and restyles anew.
        setStyleSheet(WindowThemeStyleSheet() + ResourceText(QStringLiteral(":/kestavorn/mainwindow/MainWindow.qss"))
                      + QStringLiteral("#MainWindow { background-color: #09111C;}") + Global::OSXFontCSS);
        setWindowTitle(QCoreApplication::translate("MainWindow", "Kestavorn"));

        Form& l_Ui = *m_Ui;
        l_Ui.CentralWidget = new QWidget(this);
        l_Ui.CentralWidget->setObjectName(QStringLiteral("centralWidget"));
        // Kept in a member because SetBackgroundForApplication rebuilds the full sheet from it
        // plus one background rule.
        m_PageAreaSheet = ResourceText(QStringLiteral(":/kestavorn/mainwindow/PageArea.qss"))
                          + QStringLiteral("#centralWidget { margin: 0px 0px 0px 0px; }");
        l_Ui.CentralWidget->setStyleSheet(m_PageAreaSheet);
        l_Ui.CentralLayout = Grid(QStringLiteral("gridLayout_2"), 0);
        l_Ui.CentralWidget->setLayout(l_Ui.CentralLayout);
        l_Ui.CentralLayout->setContentsMargins(5, 5, 5, 5);
        QGridLayout* l_Outer = Grid(QStringLiteral("gridLayout"), 0);
        l_Ui.CentralLayout->addLayout(l_Outer, 0, 0);
        l_Ui.MainFrame = Grid(QStringLiteral("MainFrame"), 0);
        l_Outer->addLayout(l_Ui.MainFrame, 2, 0);

        l_Ui.HeaderFrame = new QFrame(l_Ui.CentralWidget);
        l_Ui.HeaderFrame->setObjectName(QStringLiteral("HeaderFrame"));
        l_Ui.HeaderFrame->setMinimumSize(0, 90);
        // 16777215 is Qt's largest widget size, so only the height is fixed, at 90 pixels.
        l_Ui.HeaderFrame->setMaximumSize(16777215, 90);
        l_Ui.HeaderFrame->setFrameShape(QFrame::StyledPanel);
        l_Ui.HeaderFrame->setFrameShadow(QFrame::Raised);
        l_Ui.HeaderFrame->setLineWidth(0);
        l_Outer->addWidget(l_Ui.HeaderFrame, 1, 0);
        QGridLayout* l_Header = Grid(QStringLiteral("gridLayout_3"), 0);
        l_Header->setContentsMargins(0, 0, 0, 0);
        l_Ui.HeaderFrame->setLayout(l_Header);
        // Every header widget below is parented to the header frame.
        QWidget* l_In = l_Ui.HeaderFrame;

        l_Ui.KestavornButton = new QToolButton(l_In);
        l_Ui.KestavornButton->setObjectName(QStringLiteral("KestavornButton"));
        l_Ui.KestavornButton->setMinimumWidth(115);
        l_Ui.KestavornButton->setMaximumWidth(120);
        l_Ui.KestavornButton->setIcon(QIcon(s_Pictos + QStringLiteral("logo_kestavorn_small.png")));
        l_Ui.KestavornButton->setIconSize(QSize(22, 40));
        // MenuButtonPopup splits the button: the arrow part opens the menu set in
        // BuildOptionsMenu, while a click on the main part emits clicked, which ConnectHeader
        // routes to OnOptionsButtonPressed.
        l_Ui.KestavornButton->setPopupMode(QToolButton::MenuButtonPopup);
        l_Ui.KestavornButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
        l_Ui.KestavornButton->setArrowType(Qt::NoArrow);
        l_Ui.KestavornButton->setText(QStringLiteral("..."));
        l_Ui.KestavornButton->setProperty("class", QStringLiteral("WindowControlButton"));
        l_Header->addWidget(l_Ui.KestavornButton, 0, 0);

        // The window buttons of a frameless header, kept hidden: the native frame serves.
        QGridLayout* l_Right = Grid(QStringLiteral("gridLayout_7"), 6);
        // The header grid holds the logo in column 0, the page entries in column 7 and these
        // controls in column 8.
        l_Header->addLayout(l_Right, 0, 8);
        QGridLayout* l_Spare2 = Grid(QStringLiteral("gridLayout_8"), 6);
        l_Right->addLayout(l_Spare2, 2, 1);
        l_Ui.PushButton2 = new QPushButton(QStringLiteral("PushButton"), l_In);
        l_Ui.PushButton2->setObjectName(QStringLiteral("pushButton_2"));
        l_Spare2->addWidget(l_Ui.PushButton2, 0, 0);
        QGridLayout* l_Spare3 = Grid(QStringLiteral("gridLayout_9"), 6);
        l_Right->addLayout(l_Spare3, 2, 2);
        l_Ui.PushButton3 = new QPushButton(QStringLiteral("PushButton"), l_In);
        l_Ui.PushButton3->setObjectName(QStringLiteral("pushButton_3"));
        l_Spare3->addWidget(l_Ui.PushButton3, 0, 0);
        l_Right->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 3);
        QGridLayout* l_Controls = Grid(QStringLiteral("gridLayout_6"), 6);
        l_Right->addLayout(l_Controls, 0, 2);
        l_Ui.ExitButton = WindowButton(l_In, QStringLiteral("ExitButton"), QStringLiteral("margin-top:4px; margin-right:3px;"),
                                       QStringLiteral("close.png"));
        l_Controls->addWidget(l_Ui.ExitButton, 0, 4);
        l_Ui.MinizeButton = WindowButton(l_In, QStringLiteral("MinizeButton"), QStringLiteral("margin-top:4px;"),
                                         QStringLiteral("minimize-window.png"));
        l_Controls->addWidget(l_Ui.MinizeButton, 0, 2);
        l_Ui.MaximizeButton =
            WindowButton(l_In, QStringLiteral("MaximizeButton"), QStringLiteral("margin-top:4px;margin-left:6px;margin-right:6px;"),
                         QStringLiteral("Kestavorn_pictos-Launcher_A1_Full_screen.png"));
        l_Controls->addWidget(l_Ui.MaximizeButton, 0, 3);
        QLabel* l_Rule = new QLabel(l_In);
        l_Rule->setObjectName(QStringLiteral("label_2"));
        l_Rule->setMaximumHeight(1);
        l_Controls->addWidget(l_Rule, 0, 0);
        l_Ui.VersionLabel = new QLabel(QStringLiteral("v2.0"), l_In);
        l_Ui.VersionLabel->setObjectName(QStringLiteral("label"));
        l_Ui.VersionLabel->setStyleSheet(QStringLiteral("font-size: 10px;"));
        l_Ui.VersionLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l_Controls->addWidget(l_Ui.VersionLabel, 0, 1);

        QGridLayout* l_Pages = Grid(QStringLiteral("gridLayout_10"), 6);
        l_Header->addLayout(l_Pages, 0, 7);
        l_Ui.BugTracker = PageMenuEntry(l_In, QStringLiteral("BugTracker"), QCoreApplication::translate("MainWindow", "Bug tracker"));
        l_Pages->addWidget(l_Ui.BugTracker, 0, 5);
        l_Ui.ShopMenuButton = PageMenuEntry(l_In, QStringLiteral("ShopMenuButton"), QCoreApplication::translate("MainWindow", "BOUTIQUE"));
        QFont l_Light(QStringLiteral("Ubuntu Light"));
        l_Light.setBold(false);
        l_Light.setItalic(false);
        l_Light.setWeight(3);
        l_Ui.ShopMenuButton->setFont(l_Light);
        l_Pages->addWidget(l_Ui.ShopMenuButton, 0, 1);
        l_Ui.NewsMenuButton = PageMenuEntry(l_In, QStringLiteral("NewsMenuButton"), QCoreApplication::translate("MainWindow", "Actualités"));
        l_Pages->addWidget(l_Ui.NewsMenuButton, 0, 2);
        l_Ui.GameMenuButton = PageMenuEntry(l_In, QStringLiteral("GameMenuButton"), QCoreApplication::translate("MainWindow", "JEUX"));
        // Starts checked, matching the games page the constructor places.
        l_Ui.GameMenuButton->setChecked(true);
        l_Pages->addWidget(l_Ui.GameMenuButton, 0, 0);
        l_Pages->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 6);
        l_Ui.VoteMenuButton = PageMenuEntry(l_In, QStringLiteral("VoteMenuButton"), QCoreApplication::translate("MainWindow", "VOTER"));
        l_Ui.VoteMenuButton->setAutoRaise(false);
        l_Pages->addWidget(l_Ui.VoteMenuButton, 0, 4);
        l_Ui.ForumMenuButton = PageMenuEntry(l_In, QStringLiteral("ForumMenuButton"), QCoreApplication::translate("MainWindow", "FORUM"));
        l_Pages->addWidget(l_Ui.ForumMenuButton, 0, 3);
        // The spacers in columns 6 and 8 surround DevLauncherLabel in column 7; the entries take
        // columns 0 to 5 in the order games, shop, news, forum, vote, bug tracker.
        l_Pages->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 8);
        l_Ui.DevLauncherLabel = new QLabel(QCoreApplication::translate("MainWindow", "DEV LAUNCHER"), l_In);
        l_Ui.DevLauncherLabel->setObjectName(QStringLiteral("DevLauncherLabel"));
        l_Ui.DevLauncherLabel->setStyleSheet(QStringLiteral("color:white"));
        l_Ui.DevLauncherLabel->setAlignment(Qt::AlignCenter);
        l_Pages->addWidget(l_Ui.DevLauncherLabel, 0, 7);

        // setCentralWidget makes the window the owner of CentralWidget and everything below it.
        setCentralWidget(l_Ui.CentralWidget);
    }

    void MainWindow::StartUpdateCheck()
    {
        if (Global::Config->value(LauncherSetting::NoUpdate, false).toBool())
            return;
        // The checker is given the info file URL and the manifest checksum and is parented to the
        // window.
        m_UpdateCheck = new LauncherUpdateCheck(LauncherInfoFileUrl(), Global::LauncherManifestMD5, this);
        connect(m_UpdateCheck, &LauncherUpdateCheck::UpdateAvailable, this, &MainWindow::OnLauncherUpdateAvailable);
        m_UpdateCheck->Start();
    }

    void MainWindow::ConnectHeader()
    {
        Form& l_Ui = *m_Ui;
        connect(l_Ui.MinizeButton, &QToolButton::clicked, this, &MainWindow::OnMinimizeButtonClicked);
        connect(l_Ui.MaximizeButton, &QToolButton::clicked, this, &MainWindow::OnMaximizeButtonClicked);
        connect(l_Ui.GameMenuButton, &QToolButton::clicked, this, &MainWindow::GameMenuButton);
        connect(l_Ui.ShopMenuButton, &QToolButton::clicked, this, &MainWindow::ShopMenuButton);
        connect(l_Ui.NewsMenuButton, &QToolButton::clicked, this, &MainWindow::NewsMenuButton);
        connect(l_Ui.ForumMenuButton, &QToolButton::clicked, this, &MainWindow::ForumMenuButton);
        connect(l_Ui.VoteMenuButton, &QToolButton::clicked, this, &MainWindow::VoteMenuButton);
        connect(l_Ui.BugTracker, &QToolButton::clicked, this, &MainWindow::BugTracker);
        // A click on the logo button's main part shows the same menu as its arrow.
        connect(l_Ui.KestavornButton, &QToolButton::clicked, this, &MainWindow::OnOptionsButtonPressed);
    }

    void MainWindow::BuildOptionsMenu()
    {
        m_OptionsMenu = new QMenu(this);
        m_OptionsMenu->setObjectName(QStringLiteral("OptionsMenu"));
        // Adds one entry and connects its triggered signal with the window as context object, so
        // the connection ends when the window is destroyed.
        auto l_Add = [this](QString const& p_Icon, QString const& p_Text, auto p_Handler) {
            QAction* l_Action = m_OptionsMenu->addAction(QIcon(s_Pictos + p_Icon), p_Text);
            connect(l_Action, &QAction::triggered, this, p_Handler);
        };
        l_Add(QStringLiteral("account.png"), QCoreApplication::translate("AppMainView", "Gestion du compte"), [this] {
            OpenWebPage(WebAddress::AccountPage(Global::Token, QStringLiteral("account")));
        });
        l_Add(QStringLiteral("support.png"), QCoreApplication::translate("AppMainView", "Asssitance"), [this] {
            // A language without a support board of its own opens nothing.
            QUrl const l_Page = WebAddress::SupportPage(Global::Locale);
            if (l_Page.isValid())
                OpenWebPage(l_Page);
        });
        l_Add(QStringLiteral("configuration.png"), QCoreApplication::translate("MainWindow", "Paramètres"), [this] { OpenSettingsWindow(); });
        m_OptionsMenu->addSeparator();
        l_Add(QStringLiteral("logout.png"), QCoreApplication::translate("MainWindow", "Déconnexion"), [this] { SignOut(); });
        // Quitting goes through close(), so closeEvent still saves the geometry.
        l_Add(QStringLiteral("exit.png"), QCoreApplication::translate("MainWindow", "Quitter"), [this] { close(); });
        m_Ui->KestavornButton->setMenu(m_OptionsMenu);
    }

    void MainWindow::BuildTray()
    {
        m_TrayMenu = new QMenu(this);
        m_TrayMenu->setObjectName(QStringLiteral("TrayMenu"));
        connect(m_TrayMenu->addAction(QIcon(s_Pictos + QStringLiteral("Kestavorn_pictos-Launcher_A1_Full_screen.png")),
                                      QCoreApplication::translate("MainWindow", "Afficher")),
                &QAction::triggered, this, &MainWindow::ShowFromTray);
        // The tray's quit entry also goes through close(), just as the options menu does.
        connect(m_TrayMenu->addAction(QIcon(s_Pictos + QStringLiteral("exit.png")), QCoreApplication::translate("MainWindow", "Quitter")), &QAction::triggered,
                this, [this] { close(); });
        m_TrayIcon = new QSystemTrayIcon(QIcon(QStringLiteral(":/new/assets/Assets/tray_icon.png")), this);
        m_TrayIcon->setContextMenu(m_TrayMenu);
        // Without a tray the icon would be an empty promise; the window minimises instead.
        m_TrayIcon->setVisible(QSystemTrayIcon::isSystemTrayAvailable());
        connect(m_TrayIcon, &QSystemTrayIcon::activated, this, &MainWindow::OnTrayActivated);
        // Hides the icon as soon as the event loop is about to quit.
        connect(qApp, &QCoreApplication::aboutToQuit, m_TrayIcon, &QSystemTrayIcon::hide);
    }

    void MainWindow::ShowOldSystemNotice()
    {
        // The notice is shown at most once, because the flag is stored right after the first
        // showing; nothing is shown on a system that is not too old.
        if (Global::Config->value(LauncherSetting::MacVersionAlert, false).toBool() || !Platform::IsSystemTooOld())
            return;
        (new MessageBox(this))->Show(OldSystemNotice(), false);
        Global::Config->setValue(LauncherSetting::MacVersionAlert, true);
    }

    void MainWindow::RegisterApplication(Application* p_Application)
    {
        m_Applications.push_back(p_Application);
    }

    void MainWindow::AddFrameNewsCategory(FrameNewsCategory const& p_Category)
    {
        // Categories that arrive before SetFrameNews has been called are dropped.
        if (m_FrameNews)
            m_FrameNews->AddCategory(p_Category);
    }

    void MainWindow::SetFrameNews(FrameNewsWidget* p_Page)
    {
        m_FrameNews = p_Page;
    }

    // Geometry is saved and synced before the base handler runs, so it is written even if the
    // close is refused; m_Closed records whether the event was accepted after the base handler.
    void MainWindow::closeEvent(QCloseEvent* p_Event)
    {
        Global::Config->setValue(LauncherSetting::MainWindowGeometry, GeometryToString(this));
        Global::Config->sync();
        QMainWindow::closeEvent(p_Event);
        m_Closed = p_Event->isAccepted();
    }

    // Makes the games page the content of the page area, detaching any other current page first.
    void MainWindow::PlaceGamesPage()
    {
        // Taking the page out and putting it back would only hide it until the next pass of
        // the event loop.
        if (m_CurrentFrame == m_FrameApplication)
            return;
        if (m_CurrentFrame)
        {
            m_Ui->MainFrame->removeWidget(m_CurrentFrame);
            // A detached page has no parent; this is why the destructor deletes the games page
            // itself while it is out of the area.
            m_CurrentFrame->setParent(nullptr);
            m_CurrentFrame = nullptr;
        }
        m_CurrentFrame = m_FrameApplication;
        m_Ui->MainFrame->addWidget(m_FrameApplication);
        // The page's background is reapplied each time the page is placed.
        m_FrameApplication->UpdateBackground();
    }

    // Replaces the central widget's sheet with the saved page-area sheet plus one background rule,
    // so backgrounds never pile up from earlier applications.
    void MainWindow::SetBackgroundForApplication(QString const& p_Image, QString const& p_Position, QString const& p_Colour)
    {
        // One substitution pass: a value holding "%2" stays as it is.
        QString const l_Rule = QStringLiteral("#centralWidget {    background-image: url(%1);    background-position: %2;"
                                              "    background-color: %3;    background-repeat: no-repeat;}")
                                   .arg(p_Image, p_Position, p_Colour);
        // For example, image ":/bg.png", position "top left" and colour "#000" give
        // "background-image: url(:/bg.png); background-position: top left; background-color:
        // #000;" inside the #centralWidget rule.
        m_Ui->CentralWidget->setStyleSheet(m_PageAreaSheet + l_Rule);
        Repolish(m_Ui->CentralWidget);
    }

    void MainWindow::GameMenuButton()
    {
        PlaceGamesPage();
    }

    // Re-checks the games entry, since clicking an auto-exclusive entry has just checked the
    // clicked one. An invalid URL, such as the one BugTracker passes, opens nothing.
    void MainWindow::OpenFromPageMenu(QUrl const& p_Page)
    {
        // The games page is the only page shown here: the menu entry opens the browser and
        // "JEUX" stays the checked entry.
        m_Ui->GameMenuButton->setChecked(true);
        PlaceGamesPage();
        if (p_Page.isValid())
            OpenWebPage(p_Page);
    }

    void MainWindow::ShopMenuButton()
    {
        OpenFromPageMenu(WebAddress::AccountPage(Global::Token, QStringLiteral("shop"), QStringLiteral("expansion")));
    }

    void MainWindow::NewsMenuButton()
    {
        OpenFromPageMenu(WebAddress::AccountPage(Global::Token, QStringLiteral("news"), QStringLiteral("index")));
    }

    void MainWindow::ForumMenuButton()
    {
        OpenFromPageMenu(WebAddress::ForumHome());
    }

    void MainWindow::VoteMenuButton()
    {
        OpenFromPageMenu(WebAddress::AccountPage(Global::Token, QStringLiteral("vote"), QStringLiteral("index")));
    }

    void MainWindow::BugTracker()
    {
        OpenFromPageMenu(QUrl());
    }

    void MainWindow::OpenWebPage(QUrl const& p_Page)
    {
        if (!m_UrlOpener(p_Page))
            qWarning().noquote() << QStringLiteral("No browser opened the page %1").arg(p_Page.toString(QUrl::RemovePath | QUrl::RemoveQuery));
    }

    void MainWindow::OnOptionsButtonPressed()
    {
        // Opens the options menu set in BuildOptionsMenu below the button.
        m_Ui->KestavornButton->showMenu();
    }

    void MainWindow::OpenSettingsWindow()
    {
        // The settings groups are built from the applications registered so far.
        SettingsWindow::Open(LauncherSettingsGroups(m_Applications));
    }

    void MainWindow::OnMinimizeButtonClicked()
    {
        showMinimized();
    }

    // The state is read before toggling. From maximised, the margins go back to 5 pixels and the
    // "class" property is cleared; from normal, the margins drop to 0 and the property becomes
    // "Maximized". QMargins() + 5 gives 5 on all four sides.
    void MainWindow::OnMaximizeButtonClicked()
    {
        bool const l_WasMaximized = isMaximized();
        m_Ui->CentralLayout->setContentsMargins(QMargins() + (l_WasMaximized ? 5 : 0));
        m_Ui->CentralWidget->setProperty("class", l_WasMaximized ? QString() : QStringLiteral("Maximized"));
        Repolish(m_Ui->CentralWidget);
        if (l_WasMaximized)
            showNormal();
        else
            showMaximized();
    }

    void MainWindow::OnExitButtonClicked()
    {
        // 0 closes and 1 sends the window to the tray; any other value makes the exit button do
        // nothing. An unset value counts as 0.
        int const l_Choice = Global::Config->value(LauncherSetting::WhenCloseTriggered, 0).toInt();
        if (l_Choice == 0)
            close();
        else if (l_Choice == 1)
            ReduceInTrayBar();
    }

    void MainWindow::Minimize()
    {
        showMinimized();
    }

    void MainWindow::ReduceInTrayBar()
    {
        // Falls back to minimising when there is no tray or the icon is hidden, so the window is
        // never hidden with no icon to bring it back.
        if (!QSystemTrayIcon::isSystemTrayAvailable() || !m_TrayIcon->isVisible())
        {
            showMinimized();
            return;
        }
        hide();
        ShowTrayMessage(QCoreApplication::translate("MainWindow", "Le launcher Kestavorn est toujours en cours d'exécution"));
    }

    void MainWindow::ShowTrayMessage(QString const& p_Text)
    {
        // Without a system tray the message is dropped.
        if (QSystemTrayIcon::isSystemTrayAvailable())
            m_TrayIcon->showMessage(QString(), p_Text, QSystemTrayIcon::Information, s_TrayMessageMs);
    }

    void MainWindow::OnTrayActivated(QSystemTrayIcon::ActivationReason p_Reason)
    {
        // Only a plain click restores the window; double clicks and context clicks do not.
        if (p_Reason == QSystemTrayIcon::Trigger)
            ShowFromTray();
    }

    void MainWindow::ShowFromTray()
    {
        // A minimised window is restored first; raise and activateWindow then bring it to the
        // front.
        if (isMinimized())
            showNormal();
        show();
        activateWindow();
        raise();
    }

    void MainWindow::OnLauncherUpdateAvailable()
    {
        ShowTrayMessage(QCoreApplication::translate("MainWindow", "Une mise à jour est disponible pour le launcher !"));
        // QPointer guards the answer callback: if the window is destroyed while the box is open,
        // the callback returns without touching it.
        QPointer<MainWindow> l_Self(this);
        (new MessageBox(this))
            ->Show(QCoreApplication::translate("MainWindow", "Une mise à jour est disponible voulez-vous l'installer maintenant ?"), true, [l_Self](bool p_Yes) {
                if (!l_Self)
                    return;
                // A restart that did not start leaves this launcher running: it looks again later.
                if (!p_Yes || !l_Self->RestartLauncher())
                    l_Self->m_UpdateCheck->Resume();
            });
    }

    bool MainWindow::RestartLauncher()
    {
        // On failure the launcher keeps running and says so; on success QCoreApplication::quit
        // ends the event loop once control returns to it, and true is returned first.
        if (!LauncherRestart::StartNewLauncher(m_ProcessStarter))
        {
            (new MessageBox(this))->Show(QCoreApplication::translate("MainWindow", "Le launcher n'a pas pu redémarrer. Veuillez le relancer vous-même."), false);
            return false;
        }
        QCoreApplication::quit();
        return true;
    }

    void MainWindow::SignOut()
    {
        // The token is cleared and synced to disk before the restart, so the new launcher finds no
        // saved session; if the restart fails, the token stays cleared and this window keeps
        // running.
        Global::Config->setValue(LauncherSetting::LastToken, QString());
        Global::Config->sync();
        RestartLauncher();
    }
}
