/*
 * Builds, in code, the main view of an installed edition. It has a header with logo and options
 * button, a horizontal news strip, and a status area with the edition switcher, the play button
 * and a download progress group. Redraw turns each status record into that status area. An idle
 * record hides the download widgets and shows the version; a busy one shows the bar and takes each
 * state's look from LookOfState. Both cases mirror the bar onto the list entry's
 * ApplicationWidget. m_LastState keeps the state whose text and bar colour were last applied, so
 * those change only with the state.
 */
#include "AppMainView.h"

#include "Application.h"
#include "ApplicationWidget.h"
#include "EditionViewSupport.h"
#include "MainViewStatus.h"
#include "PageResources.h"
#include "Windows/WindowResources.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QToolButton>

namespace Kestavorn::Launcher
{
    namespace
    {
        /// No state applied yet: the next busy update applies its status text and colour.
        constexpr quint32 s_NoState = 255;
        // The logo shows only above this height, strictly: a 640 px view hides it, and 641 px
        // shows it.
        constexpr int s_LogoMinimumViewHeight = 640;

        /// The rules of the launcher's base sheet that the window theme does not carry and
        /// that act here: the options menu, the edition switcher's list and the scroll bars.
        QString const& MainViewRules()
        {
            // Built once on first use. BuildForm appends it after the window theme, so where both
            // give the same property to the same selector, these later rules win.
            static QString const s_Rules = QStringLiteral(
                "QComboBox { color: white; border: none; border-radius: 4px; background: transparent; height: 40px; font-size: 12px; }\n"
                "QComboBox::drop-down { border: none; }\n"
                "QComboBox::down-arrow { image: url(:/new/Pictos/Assets/pictos/down.png); width: 10px; height: 10px; }\n"
                "QComboBox QAbstractItemView { border-radius: 3px; border: 2px solid rgba(53, 69, 81, 1); background: #233543; color: white; }\n"
                "QComboBox QAbstractItemView::item { height: 30px; padding-left: 15px; padding-right: 15px; border: 1px solid transparent; }\n"
                "QComboBox QAbstractItemView::item:selected, QComboBox QAbstractItemView::item:hover {"
                " background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #233543, stop:1 #2C5396); border: 1px solid #3266CB; }\n"
                "QMenu { border-radius: 5px; border: 2px solid rgba(53, 69, 81, 1); background: #233543; color: white; padding-left: 10px; }\n"
                "QMenu::item { height: 30px; padding-left: 20px; padding-right: 10px; }\n"
                "QMenu::item:selected { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #233543, stop:1 #2C5396); }\n"
                "QMenu::separator { height: 1px; background: #334553; }\n"
                "QScrollBar:vertical { width: 5px; background: #020913; margin: 0px; }\n"
                "QScrollBar::handle:vertical { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #0364FF, stop:1 #023497); border-radius: 20px; }\n"
                "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { width: 0px; height: 0px; background: #020913; }\n");
            return s_Rules;
        }

        QString const& ProgressBarTheme()
        {
            // Base sheet of the progress bar. ApplyStateLook appends a state's chunk rules to a
            // fresh copy of it each time.
            static QString const s_Theme = QStringLiteral(
                "QProgressBar { border: none; background: rgba(23,32,39,1); height: 4px; }\n"
                "QProgressBar::chunk:horizontal { background: rgb(56,112,223); width: 10px; }\n");
            return s_Theme;
        }

        // An empty style leaves the label without a sheet of its own.
        QLabel* AddLabel(QWidget* p_Parent, QString const& p_Name, QString const& p_Style = QString())
        {
            QLabel* l_Label = new QLabel(p_Parent);
            l_Label->setObjectName(p_Name);
            l_Label->setStyleSheet(p_Style);
            return l_Label;
        }

        // A flat icon button with no background or border. The caller sets text and size.
        QToolButton* AddIconButton(QWidget* p_Parent, QString const& p_Name, QString const& p_Icon)
        {
            QToolButton* l_Button = new QToolButton(p_Parent);
            l_Button->setObjectName(p_Name);
            l_Button->setIcon(QIcon(p_Icon));
            l_Button->setStyleSheet(QStringLiteral("background: none; border: none;"));
            return l_Button;
        }

        // A negative spacing keeps the layout's default spacing. For example, AddGrid(name) keeps
        // it and AddGrid(name, 0) removes it.
        QGridLayout* AddGrid(QString const& p_Name, int p_Spacing = -1)
        {
            QGridLayout* l_Grid = new QGridLayout();
            l_Grid->setObjectName(p_Name);
            if (p_Spacing >= 0)
                l_Grid->setSpacing(p_Spacing);
            return l_Grid;
        }
    }

    // m_LastState starts at s_NoState, so the first busy record always applies its status text and
    // bar colour.
    AppMainView::AppMainView(Application* p_Application, QWidget* p_Parent)
        : ApplicationStateView(p_Application, Main, p_Parent), m_LastState(s_NoState)
    {
        LoadPageResources();
        // The list entry's widget, which the progress updates also drive. It stays null without an
        // application, and every use checks for that.
        if (p_Application)
            m_ApplicationWidget = static_cast<ApplicationWidget*>(p_Application->m_ApplicationWidget);

        BuildForm();

        // ApplyLogoRule then decides by height. At construction that is the 709 set in BuildForm,
        // above 640, so the logo starts visible.
        m_Ui.Logo->setVisible(true);
        ApplyLogoRule();
        // Keeps the index SetUpEditionSwitcher returns.
        m_SwitcherIndex = SetUpEditionSwitcher(m_Ui.ApplicationSwitcher, p_Application);

        // Slides are requested only when there is an application.
        if (p_Application)
            RequestSlides();
        ConnectActions();
        BuildOptionsMenu();
    }

    void AppMainView::BuildForm()
    {
        // Sets a dynamic property named "class" to "BlueFrame".
        setProperty("class", QStringLiteral("BlueFrame"));
        resize(1547, 709);
        setMinimumSize(909, 436);
        // Window theme first, then the view's own rules, so the view's rules decide where the two
        // overlap.
        setStyleSheet(WindowThemeStyleSheet() + MainViewRules());

        QGridLayout* l_Outer = AddGrid(QStringLiteral("gridLayout_2"), 0);
        l_Outer->setContentsMargins(0, 0, 0, 0);
        setLayout(l_Outer);
        QGridLayout* l_Grid = AddGrid(QStringLiteral("gridLayout"), 0);
        l_Outer->addLayout(l_Grid, 0, 0);

        // Everything sits in column 1: header in row 2, news strip in row 3, spacers in rows 4 and
        // 5, and status area in row 6.
        l_Grid->addLayout(BuildHeader(), 2, 1);
        // Creates m_Ui.ScrollArea, so it must run before the next line adds that widget to the
        // grid.
        BuildNewsStrip();
        l_Grid->addWidget(m_Ui.ScrollArea, 3, 1);
        l_Grid->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding), 4, 1);
        l_Grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 5, 1);
        l_Grid->addLayout(BuildStatusArea(), 6, 1);
    }

    QLayout* AppMainView::BuildHeader()
    {
        QGridLayout* l_Header = AddGrid(QStringLiteral("gridLayout_9"));
        QLabel* l_Margin = AddLabel(this, QStringLiteral("label"));
        l_Margin->setMinimumSize(44, 20);
        // A 44 px left margin, matching the one in the status area.
        l_Header->addWidget(l_Margin, 0, 0);
        l_Header->addWidget(AddLabel(this, QStringLiteral("label_2")), 0, 1);

        m_Ui.Logo = AddLabel(this, QStringLiteral("Logo"));
        // Never larger than 304 by 134, however big the view gets.
        m_Ui.Logo->setMaximumSize(304, 134);
        m_Ui.Logo->setPixmap(QPixmap(QStringLiteral(":/new/assets/Assets/logo-full.png")));
        l_Header->addWidget(m_Ui.Logo, 1, 1);
        l_Header->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 3);

        m_Ui.OptionButton = AddIconButton(this, QStringLiteral("OptionButton"), QStringLiteral(":/new/Pictos/Assets/pictos/configuration.png"));
        m_Ui.OptionButton->setText(QCoreApplication::translate("AppMainView", "Options"));
        m_Ui.OptionButton->setFixedSize(106, 24);
        // The arrow part opens the button's menu, which BuildOptionsMenu provides. The icon and
        // text part acts as a separate button.
        m_Ui.OptionButton->setPopupMode(QToolButton::MenuButtonPopup);
        m_Ui.OptionButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        m_Ui.OptionButton->setStyleSheet(QStringLiteral(
            "QToolButton { background: none; border: none; font: 25 12px \"Ubuntu Light\"; color: white; }\n"
            "QToolButton::menu-button { border: none; background: none; outline: none; margin-left: -45%; }\n"
            "QToolButton::menu-arrow { image: url(:/new/assets/Assets/pictos/down.png); width: 15px; height: 15px; }\n"
            "QToolButton::menu-arrow:open { image: url(:/new/assets/Assets/pictos/up.png); }"));
        l_Header->addWidget(m_Ui.OptionButton, 2, 1);
        l_Header->addItem(new QSpacerItem(20, 15, QSizePolicy::Minimum, QSizePolicy::Fixed), 3, 2);
        return l_Header;
    }

    QLayout* AppMainView::BuildStatusArea()
    {
        // Row 0 holds the status grid in column 2, after the 44 px margin in column 0.
        QGridLayout* l_Area = AddGrid(QStringLiteral("gridLayout_11"), 0);
        QLabel* l_Margin = AddLabel(this, QStringLiteral("label_3"));
        l_Margin->setMinimumSize(44, 20);
        l_Margin->setMaximumSize(20, 20);
        l_Area->addWidget(l_Margin, 0, 0);

        QGridLayout* l_Status = AddGrid(QStringLiteral("gridLayout_3"), 0);
        l_Area->addLayout(l_Status, 0, 2);

        m_Ui.ApplicationSwitcher = new QComboBox(this);
        m_Ui.ApplicationSwitcher->setObjectName(QStringLiteral("ApplicationSwitcher"));
        m_Ui.ApplicationSwitcher->setFixedHeight(20);
        m_Ui.ApplicationSwitcher->setStyleSheet(QStringLiteral("border: 1px solid grey;"));
        // Switcher above the play button in column 0. Rows 0 and 1 of column 1 are only spacing.
        l_Status->addWidget(m_Ui.ApplicationSwitcher, 0, 0);
        l_Status->addItem(new QSpacerItem(10, 20, QSizePolicy::Minimum, QSizePolicy::Fixed), 0, 1);
        l_Status->addItem(new QSpacerItem(10, 10, QSizePolicy::Minimum, QSizePolicy::Minimum), 1, 1);

        // Enabled, or hidden, by ApplyPlayButtonState only.
        m_Ui.ActionButton = new QPushButton(QCoreApplication::translate("AppMainView", "JOUER"), this);
        m_Ui.ActionButton->setObjectName(QStringLiteral("ActionButton"));
        m_Ui.ActionButton->setProperty("class", QStringLiteral("primary"));
        m_Ui.ActionButton->setFixedSize(250, 80);
        m_Ui.ActionButton->setIconSize(QSize(128, 128));
        m_Ui.ActionButton->setStyleSheet(QStringLiteral("font-size: 26px;\nfont: 75 22pt \"Elan ITC Std Book\";"));
        l_Status->addWidget(m_Ui.ActionButton, 2, 0);

        m_Ui.ErrorMsgLabel = AddLabel(this, QStringLiteral("ErrorMsgLabel"), QStringLiteral("font-size: 12pt; color: rgb(149,174,225);"));
        // Fixed at 10 px wide. Only the locked case in ApplyPlayButtonState widens it, by raising
        // its maximum width.
        m_Ui.ErrorMsgLabel->setFixedSize(10, 75);
        m_Ui.ErrorMsgLabel->setAlignment(Qt::AlignCenter);
        l_Status->addWidget(m_Ui.ErrorMsgLabel, 2, 1);

        QLabel* l_Gap = AddLabel(this, QStringLiteral("label_5"));
        l_Gap->setFixedWidth(20);
        l_Status->addWidget(l_Gap, 2, 2);
        // The progress group fills column 3 between two gap labels.
        l_Status->addLayout(BuildProgressGroup(), 2, 3);
        QLabel* l_RightGap = AddLabel(this, QStringLiteral("label_6"));
        l_RightGap->setMinimumWidth(20);
        l_Status->addWidget(l_RightGap, 2, 4);

        QLabel* l_Notice = AddLabel(this, QStringLiteral("label_4"), QStringLiteral("color: red;"));
        l_Notice->setMinimumHeight(25);
        l_Notice->setMaximumHeight(10);
        l_Notice->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        l_Status->addWidget(l_Notice, 4, 0);
        return l_Area;
    }

    QLayout* AppMainView::BuildProgressGroup()
    {
        // The group stacks three rows: the status and progress texts, then the bar with the pause
        // and options buttons, then the info and version texts.
        QGridLayout* l_Group = AddGrid(QStringLiteral("gridLayout_5"), 0);
        QMargins l_Margins = l_Group->contentsMargins();
        l_Margins.setTop(0);
        l_Group->setContentsMargins(l_Margins);

        QGridLayout* l_Texts = AddGrid(QStringLiteral("gridLayout_7"), 0);
        m_Ui.DownloadText = AddLabel(this, QStringLiteral("DownloadText"), QStringLiteral("color: white;"));
        m_Ui.DownloadText->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
        // ApplyStateLook replaces this text with the state's status text.
        m_Ui.DownloadText->setText(QCoreApplication::translate("AppMainView", "Téléchargement du jeux en cours..."));
        l_Texts->addWidget(m_Ui.DownloadText, 0, 0);
        m_Ui.DownloadProgress = AddLabel(this, QStringLiteral("DownloadProgress"),
                                         QStringLiteral("color: rgb(149,174,225); margin-right: 35px;"));
        m_Ui.DownloadProgress->setAlignment(Qt::AlignRight | Qt::AlignBottom);
        // ShowBusy overwrites this through ProgressText whenever the state's look shows progress
        // text.
        m_Ui.DownloadProgress->setText(QStringLiteral("48% (1851Mo/3856Mo)"));
        l_Texts->addWidget(m_Ui.DownloadProgress, 0, 1);
        l_Group->addLayout(l_Texts, 0, 0);

        QGridLayout* l_Bar = AddGrid(QStringLiteral("gridLayout_6"), 0);
        m_Ui.DownloadProgressBar = new QProgressBar(this);
        m_Ui.DownloadProgressBar->setObjectName(QStringLiteral("DownloadProgressBar"));
        m_Ui.DownloadProgressBar->setMaximumHeight(4);
        // ShowBusy sets the real percent on every busy record.
        m_Ui.DownloadProgressBar->setValue(48);
        m_Ui.DownloadProgressBar->setTextVisible(false);
        m_Ui.DownloadProgressBar->setStyleSheet(ProgressBarTheme());
        l_Bar->addWidget(m_Ui.DownloadProgressBar, 0, 0);
        m_Ui.DownloadResumeSuspendButton = AddIconButton(this, QStringLiteral("DownloadResumeSuspendButton"),
                                                         QStringLiteral(":/new/Pictos/Assets/pictos/pause_icon.png"));
        l_Bar->addWidget(m_Ui.DownloadResumeSuspendButton, 0, 2);
        m_Ui.DownloadOptionButton = AddIconButton(this, QStringLiteral("DownloadOptionButton"),
                                                  QStringLiteral(":/new/Pictos/Assets/pictos/configuration.png"));
        l_Bar->addWidget(m_Ui.DownloadOptionButton, 0, 3);

        QGridLayout* l_Infos = AddGrid(QStringLiteral("gridLayout_8"));
        QString const l_Pale = QStringLiteral("color: rgb(149,174,225);");
        m_Ui.MoreInfos = AddLabel(this, QStringLiteral("MoreInfos"), l_Pale);
        m_Ui.MoreInfos->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // The plug-in's text is shown as it is, never read as markup.
        m_Ui.MoreInfos->setTextFormat(Qt::PlainText);
        l_Infos->addWidget(m_Ui.MoreInfos, 0, 0);
        m_Ui.VersionInfos = AddLabel(this, QStringLiteral("VersionInfos"), l_Pale);
        m_Ui.VersionInfos->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        m_Ui.VersionInfos->setAlignment(Qt::AlignRight | Qt::AlignBottom);
        // The version is rich text, but with external links off the label does not open any link
        // in it by itself.
        m_Ui.VersionInfos->setTextFormat(Qt::RichText);
        m_Ui.VersionInfos->setOpenExternalLinks(false);
        m_Ui.VersionInfos->setText(VersionText(QStringLiteral("%1")));
        l_Infos->addWidget(m_Ui.VersionInfos, 0, 1);
        l_Bar->addLayout(l_Infos, 1, 0);
        l_Group->addLayout(l_Bar, 2, 0);
        return l_Group;
    }

    // The strip is a borderless scroll area, 282 px high, with both scroll bars off. Its only row
    // is m_NewsLayout: a 29 px left margin, whatever is inserted later, and a closing expanding
    // spacer.
    void AppMainView::BuildNewsStrip()
    {
        m_Ui.ScrollArea = new QScrollArea(this);
        m_Ui.ScrollArea->setObjectName(QStringLiteral("ScrollArea"));
        m_Ui.ScrollArea->setFixedHeight(282);
        m_Ui.ScrollArea->setFrameShape(QFrame::NoFrame);
        m_Ui.ScrollArea->setLineWidth(0);
        m_Ui.ScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_Ui.ScrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The contents widget follows the scroll area's size instead of keeping the 1545 by 282
        // set below.
        m_Ui.ScrollArea->setWidgetResizable(true);
        m_Ui.ScrollArea->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_Ui.ScrollArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        m_Ui.ScrollArea->setStyleSheet(QStringLiteral("QScrollArea {background-color:transparent;}"));

        QWidget* l_Contents = new QWidget();
        l_Contents->setObjectName(QStringLiteral("ScrollAreaWidgetContents"));
        l_Contents->setGeometry(0, 0, 1545, 282);
        l_Contents->setStyleSheet(QStringLiteral("background-color:transparent;"));
        QGridLayout* l_ContentsGrid = new QGridLayout(l_Contents);
        l_ContentsGrid->setObjectName(QStringLiteral("gridLayout_4"));
        l_ContentsGrid->setVerticalSpacing(6);
        l_ContentsGrid->setContentsMargins(0, 0, 0, 0);
        // Kept as a member so the slideshow and news tiles can be inserted later, before
        // m_NewsEndSpacer.
        m_NewsLayout = new QHBoxLayout();
        m_NewsLayout->setObjectName(QStringLiteral("horizontalLayout"));
        m_NewsLayout->setSpacing(15);
        l_ContentsGrid->addLayout(m_NewsLayout, 0, 0);
        m_Ui.ScrollArea->setWidget(l_Contents);

        QLabel* l_LeftMargin = new QLabel(this);
        // Fixed at 29 px by equal minimum and maximum widths.
        l_LeftMargin->setMinimumWidth(29);
        l_LeftMargin->setMaximumWidth(29);
        m_NewsLayout->addWidget(l_LeftMargin);
        // Stays last: the slideshow and the news tiles go in before it, so they keep to the left.
        m_NewsEndSpacer = new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum);
        m_NewsLayout->addItem(m_NewsEndSpacer);
    }

    void AppMainView::resizeEvent(QResizeEvent* p_Event)
    {
        // The logo here just shows or hides with the height, without the slide the install view
        // uses.
        ApplicationStateView::resizeEvent(p_Event);
        ApplyLogoRule();
    }

    void AppMainView::ApplyLogoRule()
    {
        m_Ui.Logo->setVisible(height() > s_LogoMinimumViewHeight);
    }

    // While a launch call runs, the play button stays disabled whatever the record says.
    void AppMainView::SetLaunchCallRunning(bool p_Running)
    {
        m_LaunchCallRunning = p_Running;
        ApplyPlayButtonState();
    }

    // Shows the busy or idle look, then the info text, then the play button state, which is judged
    // from LastRecord() rather than from p_Record.
    void AppMainView::Redraw(ApplicationUISetting const& p_Record)
    {
        if (p_Record.Status.IsBusy)
            ShowBusy(p_Record);
        else
            ShowIdle(p_Record);
        // Set in both cases. Because the label is plain text, markup in it is shown as it is.
        m_Ui.MoreInfos->setText(p_Record.Status.InfoText);
        ApplyPlayButtonState();
    }

    void AppMainView::ShowIdle(ApplicationUISetting const& p_Record)
    {
        // All five download widgets are hidden, including the progress bar.
        for (QWidget* l_Widget : { static_cast<QWidget*>(m_Ui.DownloadProgressBar), static_cast<QWidget*>(m_Ui.DownloadProgress),
                                   static_cast<QWidget*>(m_Ui.DownloadResumeSuspendButton),
                                   static_cast<QWidget*>(m_Ui.DownloadOptionButton), static_cast<QWidget*>(m_Ui.DownloadText) })
            l_Widget->hide();
        m_Ui.VersionInfos->setText(VersionText(p_Record.Status.Version));
        // The list entry's bar is hidden with no value and no chunk style.
        if (m_ApplicationWidget)
            m_ApplicationWidget->SetProgressBar(false, 0, QString());
        // The list entry's bar was just hidden: the next busy update must show it and its
        // colour again, even in the state it had before.
        m_LastState = s_NoState;
    }

    void AppMainView::ShowBusy(ApplicationUISetting const& p_Record)
    {
        auto const& l_Status = p_Record.Status;
        // The version text gives way to a single space while busy.
        m_Ui.VersionInfos->setText(QStringLiteral(" "));
        m_Ui.DownloadProgressBar->show();
        m_Ui.DownloadText->show();

        // For a state LookOfState does not know, the progress text, suspend/resume button and
        // options button keep whatever visibility they had. Only the bar and status text are
        // shown.
        if (StateLook const* l_Look = LookOfState(l_Status.State))
        {
            m_Ui.DownloadProgress->setVisible(l_Look->ShowsProgressText);
            m_Ui.DownloadResumeSuspendButton->setVisible(l_Look->ShowsSuspendResume);
            // A look without an icon leaves the button's previous icon.
            if (l_Look->SuspendResumeIcon)
                m_Ui.DownloadResumeSuspendButton->setIcon(QIcon(QLatin1String(l_Look->SuspendResumeIcon)));
            m_Ui.DownloadOptionButton->setVisible(l_Look->ShowsDownloadOptions);
            if (l_Look->ShowsProgressText)
            {
                QString const l_Text = ProgressText(l_Status.State, l_Status.Percent, l_Status.DownloadedBytes,
                                                    l_Status.TotalBytes, l_Status.BytesPerSecond);
                m_Ui.DownloadProgress->setText(l_Text);
                // The log line for a paused download leaves out the percent.
                if (l_Status.State == DownloadPaused)
                    qWarning() << "DownloadProgress" << l_Status.DownloadedBytes << l_Status.TotalBytes;
                else
                    qWarning() << "DownloadProgress" << l_Status.Percent << l_Status.DownloadedBytes << l_Status.TotalBytes;
                qWarning() << l_Text;
            }
        }

        // For example, two records in the same state at 10 % and 11 % apply the state's text and
        // colour once. The bar value below still follows every record.
        if (l_Status.State != m_LastState)
        {
            m_LastState = l_Status.State;
            ApplyStateLook(l_Status.State, l_Status.Percent);
        }
        m_Ui.DownloadProgressBar->setValue(l_Status.Percent);
        // This call passes only the percent, leaving the list entry's style as ApplyStateLook last
        // set it.
        if (m_ApplicationWidget)
            m_ApplicationWidget->SetProgressBar(l_Status.Percent);
        m_Ui.DownloadText->update();
    }

    void AppMainView::ApplyStateLook(quint32 p_State, int p_Percent)
    {
        // With no look, the chunk is empty and the status text is left unchanged. The bar falls
        // back to the base theme and the list entry's bar is shown without a chunk style.
        StateLook const* l_Look = LookOfState(p_State);
        QString const l_Chunk = l_Look ? QLatin1String(l_Look->ChunkStyle) : QString();
        // The look's status text goes through the translation of the "AppMainView" context.
        if (l_Look)
            m_Ui.DownloadText->setText(QCoreApplication::translate("AppMainView", l_Look->StatusText));
        // The sheet is rebuilt from the form's each time, so it never grows.
        m_Ui.DownloadProgressBar->setStyleSheet(ProgressBarTheme() + l_Chunk);
        Repolish(m_Ui.DownloadProgressBar);
        if (m_ApplicationWidget)
            m_ApplicationWidget->SetProgressBar(true, p_Percent, l_Chunk);
    }

    void AppMainView::ApplyPlayButtonState()
    {
        Application* l_Application = GetApplication();
        // Without an application, or with an unlocked one, the button is enabled unless the record
        // disables play or a launch call is running. For example, an enabled record with a running
        // launch call still leaves it disabled.
        if (!l_Application || l_Application->IsApplicationUnlocked())
        {
            m_Ui.ActionButton->setEnabled(!LastRecord().Status.IsPlayDisabled && !m_LaunchCallRunning);
            return;
        }
        // A locked application disables and hides the play button and puts the invitation notice
        // in its place.
        m_Ui.ActionButton->setEnabled(false);
        m_Ui.ActionButton->hide();
        m_Ui.ErrorMsgLabel->setText(QCoreApplication::translate("AppMainView", "Non disponible sur le compte.\nAccès sur invitation seulement."));
        // Lifts the label's 10 px maximum width so the notice can use the row.
        m_Ui.ErrorMsgLabel->setMaximumWidth(16000);
    }
}
