/*
 * Open keeps at most one settings window alive through a guarded pointer. Show adds one checkable
 * button per group and builds the first group's pane, and each click swaps in a freshly built
 * pane. One expanding spacer always sits below the pane. Geometry is read when the window is
 * shown, recentred on the main window, and saved on close.
 */
#include "SettingsWindow.h"

#include "Global.h"
#include "LauncherSetting.h"
#include "MainWindow.h"
#include "Windows/MessageBox.h"
#include "Windows/WindowGeometry.h"
#include "Windows/WindowResources.h"
#include "ui_SettingsWindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QIcon>
#include <QPointer>
#include <QSpacerItem>
#include <QThread>
#include <QToolButton>

// The check box and arrow pictures are the sign-in window's; they live in a static library,
// so its resource must be registered by whoever uses it first.
static void InitSettingsArt()
{
    // A plain static flag: only the first call registers the resource, and later calls return at
    // once.
    static bool s_Done = false;
    if (s_Done)
        return;
    s_Done = true;
    Q_INIT_RESOURCE(LogonArt);
}

namespace Kestavorn::Launcher
{
    namespace
    {
        // The window shown by Open, while it lives.
        QPointer<SettingsWindow> s_OpenWindow;

        QSpacerItem* NewVerticalSpacer()
        {
            // A 1 x 1 spacer that grows only vertically, taking the space left below the widgets
            // of a column.
            return new QSpacerItem(1, 1, QSizePolicy::Minimum, QSizePolicy::Expanding);
        }
    }

    void ShowSettingsNotice(QWidget* p_Parent, QString const& p_Text)
    {
        (new MessageBox(p_Parent))->Show(p_Text, false);
    }

    bool ComboBoxNoScrollEventFilter::eventFilter(QObject* p_Watched, QEvent* p_Event)
    {
        if (p_Event->type() != QEvent::Wheel)
            return false;
        QComboBox const* l_Box = qobject_cast<QComboBox*>(p_Watched);
        // True only for a combo box without focus, so the wheel is eaten there while a focused box
        // still scrolls its choices; objects that are not combo boxes get every event.
        return l_Box && !l_Box->hasFocus();
    }

    SettingsWindow* SettingsWindow::Open(std::vector<SettingsGroup> p_Groups)
    {
        Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
        // While a window lives, p_Groups is dropped and the open window is brought forward with
        // the groups it was built with.
        if (s_OpenWindow)
        {
            s_OpenWindow->raise();
            s_OpenWindow->activateWindow();
            return s_OpenWindow;
        }
        s_OpenWindow = new SettingsWindow();
        // Closing deletes the window, which clears s_OpenWindow so the next Open builds a new one.
        s_OpenWindow->setAttribute(Qt::WA_DeleteOnClose);
        s_OpenWindow->Show(std::move(p_Groups));
        return s_OpenWindow;
    }

    SettingsWindow::SettingsWindow(QWidget* p_Parent) : QMainWindow(p_Parent), m_Ui(new Ui_SettingsWindow())
    {
        LoadWindowResources();
        InitSettingsArt();
        m_Ui->setupUi(this);
        m_Ui->gridLayout_2->setContentsMargins(0, 0, 0, 0);
        m_Ui->centralWidget->setStyleSheet(m_Ui->centralWidget->styleSheet()
                                           + QStringLiteral("#centralWidget { margin: 0px 0px 0px 0px; }"));
        m_Ui->toolButton_2->hide();
        setStyleSheet(styleSheet() + QStringLiteral("#SettingsWindow { background-color: #09111C;}")
                      + Global::OSXFontCSS);
        m_PaneSpacer = NewVerticalSpacer();
    }

    SettingsWindow::~SettingsWindow()
    {
        // The spacer is owned by the container only while it sits in it.
        if (m_Ui->ScrollAreaContentContainer->indexOf(m_PaneSpacer) < 0)
            delete m_PaneSpacer;
        delete m_Ui;
    }

    void SettingsWindow::Show(std::vector<SettingsGroup> p_Groups)
    {
        bool l_First = true;
        for (SettingsGroup const& l_Group : p_Groups)
        {
            QToolButton* l_Button = new QToolButton(this);
            l_Button->setMinimumSize(0, 0);
            l_Button->setIcon(QIcon(QIcon(l_Group.IconPath).pixmap(15, 15, QIcon::Normal, QIcon::Off)));
            l_Button->setCheckable(true);
            l_Button->setAutoExclusive(true);
            l_Button->setPopupMode(QToolButton::DelayedPopup);
            l_Button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            l_Button->setProperty("class", QStringLiteral("LeftSettingsGroupButton"));
            l_Button->setText(l_Group.Title);
            m_Ui->GroupsList->addWidget(l_Button);

            if (l_First)
            {
                m_CurrentPane = l_Group.CreatePane(m_Ui->ScrollAreaContent, this);
                m_Ui->ScrollAreaContentContainer->addWidget(m_CurrentPane);
                l_Button->setChecked(true);
                l_First = false;
            }
            // The group is copied into the slot, so its factory stays callable for as long as the
            // button lives.
            connect(l_Button, &QToolButton::clicked, this, [this, l_Group] { SwitchToPane(l_Group); });
        }
        // Added after the pane so the spacer is last and the pane keeps to the top.
        m_Ui->ScrollAreaContentContainer->addItem(m_PaneSpacer);
        m_Ui->GroupsList->addItem(NewVerticalSpacer());

        setWindowModality(Qt::ApplicationModal);
        show();
        RestoreGeometryCentred();
    }

    void SettingsWindow::SwitchToPane(SettingsGroup const& p_Group)
    {
        if (m_CurrentPane)
        {
            // The old pane is taken out of the layout, hidden and detached, so it neither shows
            // nor is laid out while it awaits deletion.
            m_Ui->ScrollAreaContentContainer->removeWidget(m_CurrentPane);
            m_CurrentPane->hide();
            m_CurrentPane->setParent(nullptr);
            // Later: the click that got here may come from inside the old pane.
            m_CurrentPane->deleteLater();
        }
        // The spacer comes out and goes back after the new pane, so it stays last.
        m_Ui->ScrollAreaContentContainer->removeItem(m_PaneSpacer);

        m_CurrentPane = p_Group.CreatePane(m_Ui->ScrollAreaContent, this);
        m_Ui->ScrollAreaContentContainer->addWidget(m_CurrentPane);
        m_Ui->ScrollAreaContentContainer->addItem(m_PaneSpacer);
    }

    void SettingsWindow::RestoreGeometryCentred()
    {
        ApplyGeometryString(Global::Config->value(LauncherSetting::SettingsGeometry, QString()).toString(), this);
        // The stored size stays; the position always follows the main window.
        MainWindow const* l_Main = MainWindow::Instance;
        if (!l_Main)
            return;
        // With the main window at x 100 and 800 wide and this window 400 wide, x is 100 + 400 -
        // 200 = 300.
        move(l_Main->x() + l_Main->width() / 2 - width() / 2, l_Main->y() + l_Main->height() / 2 - height() / 2);
    }

    void SettingsWindow::closeEvent(QCloseEvent* p_Event)
    {
        // Written and synced before the close is accepted, since a window opened by Open is
        // deleted right after.
        Global::Config->setValue(LauncherSetting::SettingsGeometry, GeometryToString(this));
        Global::Config->sync();
        p_Event->accept();
    }
}
