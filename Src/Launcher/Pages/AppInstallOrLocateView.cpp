/*
 * Builds, in code, the view for an edition that is not installed, then fills it from two
 * asynchronous web API calls: the online player count and the first slide of the edition's slide
 * category. Each answer is queued to the main thread and dropped if the view is gone by then. The
 * logo slides shut or open through a geometry animation when the view's height crosses 506 px. The
 * download and locate buttons share one folder choice. The folder is checked against other
 * editions, then one or two yes/no questions decide how Install is called, and m_QuestionOpen
 * refuses a new choice until then.
 */
#include "AppInstallOrLocateView.h"

#include "Api.h"
#include "Application.h"
#include "EditionViewSupport.h"
#include "Global.h"
#include "Helper/RemotePixmap.h"
#include "InstallFolderCheck.h"
#include "PageResources.h"
#include "PageSupport.h"
#include "Platform.h"
#include "Settings/FolderActions.h"
#include "Settings/GameFolderMove.h"
#include "TaskPump.h"
#include "Windows/MessageBox.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QResizeEvent>
#include <QSpacerItem>
#include <QToolButton>

namespace Kestavorn::Launcher
{
    namespace
    {
        // Height in pixels below which the logo is hidden. The constructor applies it directly;
        // resizeEvent animates each crossing.
        constexpr int s_LogoHeightThreshold = 506;
        // Duration of one logo slide in milliseconds, either way.
        constexpr int s_LogoAnimationMs = 200;

        // An empty label that only holds a minimum size in a grid cell. The name becomes its
        // object name.
        QLabel* Spacer(QWidget* p_Parent, QString const& p_Name, int p_MinWidth, int p_MinHeight)
        {
            QLabel* l_Label = new QLabel(p_Parent);
            l_Label->setObjectName(p_Name);
            l_Label->setMinimumSize(p_MinWidth, p_MinHeight);
            return l_Label;
        }

        // Sheet shared by the link-like tool buttons: %1 is the font size in px and %2 the size on
        // hover. For example, arg(14).arg(16) gives the locate button 14 px that grows to 16 px
        // under the mouse, while arg(12).arg(12) keeps the help button from growing.
        QString const s_LinkButtonSheet = QStringLiteral(
            "QToolButton { background: transparent; border: none; color: white; font: 25 %1px \"Ubuntu Light\"; }\n"
            "QToolButton:hover { font-size: %2px; }\n"
            "QToolButton:checked { margin: 0; color: #ffffff; }");
    }

    // Page resources are loaded ahead of BuildForm, which takes its pictures from ":/" resource
    // paths.
    AppInstallOrLocateView::AppInstallOrLocateView(Application* p_Application, QWidget* p_Parent)
        : ApplicationStateView(p_Application, InstallOrLocate, p_Parent)
    {
        LoadPageResources();
        BuildForm();
        // Both buttons lead to the same folder choice. Only the wording differs.
        connect(m_ActionButton, &QPushButton::clicked, this, &AppInstallOrLocateView::OnActionButtonPressed);
        connect(m_LocateGameButton, &QToolButton::clicked, this, &AppInstallOrLocateView::OnActionButtonPressed);

        // The first show or hide is immediate, without animation. Unless a parent has already
        // resized the view, its height here is the 504 set in BuildForm, below 506, so the logo
        // starts hidden and the first taller resize slides it in.
        m_Logo->show();
        if (height() < s_LogoHeightThreshold)
            m_Logo->hide();
        // The switcher and the two web requests come after BuildForm, since they fill its widgets.
        BuildSwitcher();
        RequestOnlinePlayerCount();
        RequestFirstSlide();
        // With no slide answered, or one without a link, m_SlideUrl stays empty and a click does
        // nothing.
        connect(m_SlideClickButton, &QToolButton::clicked, this, [this] {
            // The link is the service's: only a web address goes to the browser.
            if (!m_SlideUrl.isEmpty())
                OpenWebLink(m_SlideUrl);
        });
    }

    AppInstallOrLocateView::~AppInstallOrLocateView() = default;

    // Column 0 holds a 44 px left margin, column 1 the logo, help link, slide and switcher, and
    // column 2 the texts and buttons. Expanding spacers in column 3 and row 4 push everything to
    // the top left.
    void AppInstallOrLocateView::BuildForm()
    {
        setObjectName(QStringLiteral("AppInstallOrLocateView"));
        setWindowTitle(QStringLiteral("Form"));
        // This size is what the constructor's logo check reads before any parent layout resizes
        // the view.
        resize(1065, 504);
        setStyleSheet(QStringLiteral("QLabel { color: white; }\n"
                                     "QPushButton.primary { color: white; border: none; border-radius: 3px;"
                                     " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgba(63,127,255,1), stop:1 rgba(51,102,205,1)); }\n"
                                     "QPushButton.primary:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgba(104,154,255,1), stop:1 rgba(75,123,220,1)); }\n"
                                     "QPushButton.primary:pressed { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgba(29,94,223,1), stop:1 rgba(26,73,167,1)); }"));

        // The outer grid has no margins or spacing, so the inner grid's margins alone place the
        // content.
        QGridLayout* l_Top = new QGridLayout(this);
        l_Top->setObjectName(QStringLiteral("gridLayout_2"));
        l_Top->setSpacing(0);
        l_Top->setContentsMargins(0, 0, 0, 0);
        // The view may become lower than its content: the logo then slides out of the way.
        l_Top->setSizeConstraint(QLayout::SetNoConstraint);
        QGridLayout* l_Grid = new QGridLayout();
        l_Grid->setObjectName(QStringLiteral("gridLayout"));
        l_Grid->setSpacing(0);
        // Keeps the default margins on three sides and removes only the right one.
        QMargins l_Margins = l_Grid->contentsMargins();
        l_Margins.setRight(0);
        l_Grid->setContentsMargins(l_Margins);
        l_Top->addLayout(l_Grid, 0, 0);

        l_Grid->addWidget(Spacer(this, QStringLiteral("label_8"), 44, 20), 0, 0);
        m_Logo = new QLabel(this);
        m_Logo->setObjectName(QStringLiteral("label"));
        m_Logo->setMaximumSize(304, 134);
        m_Logo->setPixmap(QPixmap(QStringLiteral(":/new/assets/Assets/logo-full.png")));
        l_Grid->addWidget(m_Logo, 1, 1);

        // Only the text, icon and sheet are set here, and no click is connected in this file.
        QToolButton* l_KnowMore = new QToolButton(this);
        l_KnowMore->setObjectName(QStringLiteral("KnownMoreButton"));
        l_KnowMore->setText(QCoreApplication::translate("AppInstallOrLocateView", "En savoir plus"));
        l_KnowMore->setIcon(QIcon(QStringLiteral(":/new/Pictos/Assets/pictos/help.png")));
        l_KnowMore->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        l_KnowMore->setMinimumHeight(28);
        // Same size on hover, so this link does not grow.
        l_KnowMore->setStyleSheet(s_LinkButtonSheet.arg(12).arg(12));
        l_Grid->addWidget(l_KnowMore, 2, 1);

        // The first slide, with an invisible click area over it.
        QGridLayout* l_SlideGrid = new QGridLayout();
        l_SlideGrid->setObjectName(QStringLiteral("gridLayout_9"));
        l_SlideGrid->setSpacing(0);
        // The slide area has a fixed 422 by 242 size. Both its children are placed by geometry,
        // not by a layout.
        QWidget* l_SlideArea = new QWidget(this);
        l_SlideArea->setObjectName(QStringLiteral("widget"));
        l_SlideArea->setFixedSize(422, 242);
        m_Image = new QLabel(l_SlideArea);
        m_Image->setObjectName(QStringLiteral("Image"));
        m_Image->setGeometry(0, 0, 422, 242);
        m_Image->setFixedSize(422, 242);
        // Whatever size the downloaded picture has, it is stretched to the fixed 422 by 242 area.
        m_Image->setScaledContents(true);
        m_Image->setPixmap(QPixmap(QStringLiteral(":/new/assets/Assets/Placeholder.png")));
        // Created after m_Image with the same geometry, so it sits on top and takes every click on
        // the picture. Its sheet removes background and border, so the picture shows through.
        m_SlideClickButton = new QToolButton(l_SlideArea);
        m_SlideClickButton->setObjectName(QStringLiteral("SlideClickButton"));
        m_SlideClickButton->setGeometry(0, 0, 422, 242);
        m_SlideClickButton->setText(QStringLiteral("..."));
        m_SlideClickButton->setCursor(Qt::PointingHandCursor);
        m_SlideClickButton->setStyleSheet(QStringLiteral("\tbackground-color: none;\n\tborder: none;"));
        l_SlideGrid->addWidget(l_SlideArea, 0, 0);
        // A fixed 15 px gap between the slide and the switcher.
        l_SlideGrid->addItem(new QSpacerItem(20, 15, QSizePolicy::Minimum, QSizePolicy::Fixed), 1, 0);
        m_ApplicationSwitcher = new QComboBox(this);
        m_ApplicationSwitcher->setObjectName(QStringLiteral("ApplicationSwitcher"));
        m_ApplicationSwitcher->setMaximumHeight(20);
        m_ApplicationSwitcher->setStyleSheet(QStringLiteral("border: 1px solid grey;"));
        l_SlideGrid->addWidget(m_ApplicationSwitcher, 2, 0);
        l_SlideGrid->addWidget(Spacer(this, QStringLiteral("label_11"), 0, 0), 3, 0);
        l_Grid->addLayout(l_SlideGrid, 3, 1);

        QGridLayout* l_RightGrid = new QGridLayout();
        l_RightGrid->setObjectName(QStringLiteral("gridLayout_4"));
        l_RightGrid->setSpacing(0);
        QGridLayout* l_TextGrid = new QGridLayout();
        l_TextGrid->setObjectName(QStringLiteral("gridLayout_3"));
        l_TextGrid->setSpacing(0);
        QLabel* l_Title = new QLabel(this);
        l_Title->setObjectName(QStringLiteral("label_3"));
        l_Title->setAlignment(Qt::AlignCenter);
        l_Title->setStyleSheet(QStringLiteral("font: 75 30pt \"Elan ITC Std Book\"; color: white; text-transform: uppercase;"));
        l_Title->setText(QCoreApplication::translate("AppInstallOrLocateView", "<html><head/><body><p>Jouez à Kestavorn<br/>gratuitement !</p></body></html>"));
        l_TextGrid->addWidget(l_Title, 0, 0);
        l_TextGrid->addWidget(Spacer(this, QStringLiteral("label_6"), 0, 28), 1, 0);
        // Minimum width of 500 keeps the two-line text from being squeezed by the columns beside
        // it.
        m_InfoText = new QLabel(this);
        m_InfoText->setObjectName(QStringLiteral("InfoText"));
        m_InfoText->setAlignment(Qt::AlignCenter);
        m_InfoText->setMinimumWidth(500);
        m_InfoText->setStyleSheet(QStringLiteral("font: bold 10pt \"Ubuntu Light\"; color: white; line-height: 1;"));
        // The %1 stays in the text until ShowOnlinePlayerCount replaces it with the number.
        m_InfoText->setText(QCoreApplication::translate("AppInstallOrLocateView", "<html><head/><body><p>La Horde et Alliance ont besoin de vous,<br/>rejoignez nos <span style=\" color:#3366cc;\">%1 joueurs</span> dès maintenant !</p></body></html>"));
        l_TextGrid->addWidget(m_InfoText, 2, 0);
        l_RightGrid->addLayout(l_TextGrid, 0, 0);

        QGridLayout* l_ButtonGrid = new QGridLayout();
        l_ButtonGrid->setObjectName(QStringLiteral("gridLayout_5"));
        l_ButtonGrid->setSpacing(0);
        l_ButtonGrid->addWidget(Spacer(this, QStringLiteral("label_5"), 0, 20), 0, 0);
        m_ActionButton = new QPushButton(this);
        m_ActionButton->setObjectName(QStringLiteral("ActionButton"));
        m_ActionButton->setText(QCoreApplication::translate("AppInstallOrLocateView", "Télécharger"));
        m_ActionButton->setFixedSize(240, 80);
        // A dynamic property named "class", aimed at by the primary button rules in the view's
        // sheet.
        m_ActionButton->setProperty("class", QStringLiteral("primary"));
        m_ActionButton->setStyleSheet(QStringLiteral("text-transform: uppercase; font-size: 26px; font: 75 22pt \"Elan ITC Std Book\";"));
        l_ButtonGrid->addWidget(m_ActionButton, 1, 0, Qt::AlignHCenter);
        QGridLayout* l_LocateGrid = new QGridLayout();
        l_LocateGrid->setObjectName(QStringLiteral("gridLayout_6"));
        m_LocateGameButton = new QToolButton(this);
        m_LocateGameButton->setObjectName(QStringLiteral("LocateGameButton"));
        m_LocateGameButton->setText(QCoreApplication::translate("AppInstallOrLocateView", "Déjà installé ?"));
        m_LocateGameButton->setMinimumWidth(126);
        m_LocateGameButton->setCursor(Qt::PointingHandCursor);
        // 14 px, growing to 16 px on hover.
        m_LocateGameButton->setStyleSheet(s_LinkButtonSheet.arg(14).arg(16));
        l_LocateGrid->addWidget(m_LocateGameButton, 0, 0, Qt::AlignHCenter);
        l_ButtonGrid->addLayout(l_LocateGrid, 3, 0);
        l_ButtonGrid->addWidget(Spacer(this, QStringLiteral("label_7"), 0, 20), 6, 0);
        QLabel* l_Rules = new QLabel(this);
        l_Rules->setObjectName(QStringLiteral("label_2"));
        l_Rules->setAlignment(Qt::AlignCenter);
        // The label opens the rules link itself through Qt, not through OpenWebLink.
        l_Rules->setOpenExternalLinks(true);
        l_Rules->setStyleSheet(QStringLiteral("color:white;"));
        // The link target is the platform web site followed by "/rules".
        l_Rules->setText(QCoreApplication::translate("AppInstallOrLocateView", "<html><head/><body><p>Consulter le <a href=\"%1\"><span style=\" text-decoration: none; color:#3366cc;\">règlement du jeu</span></a>.</p></body></html>")
                             .arg(Platform::WebSite() + QStringLiteral("/rules")));
        l_ButtonGrid->addWidget(l_Rules, 7, 0);
        l_RightGrid->addLayout(l_ButtonGrid, 2, 0);
        l_Grid->addLayout(l_RightGrid, 3, 2);

        // Expanding spacers right of column 2 and below row 3 keep the content at the top left
        // when the view grows.
        l_Grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 3, 3);
        l_Grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), 4, 2);
    }

    void AppInstallOrLocateView::BuildSwitcher()
    {
        // Keeps the index SetUpEditionSwitcher returns.
        m_SwitcherIndex = SetUpEditionSwitcher(m_ApplicationSwitcher, GetApplication());
    }

    void AppInstallOrLocateView::RequestOnlinePlayerCount()
    {
        // The games page may replace its views; a late answer then finds none.
        QPointer<AppInstallOrLocateView> l_View(this);
        // The answer is handed to MoveToMainThreadClass's queue, and only there checked against
        // the view and applied to widgets. A failed call goes to ReportNetworkFailure instead.
        Api::GetSingleton()->CallAsync(
            QStringLiteral("GetTotalOnlinePlayerCount"), CallSettings(Global::Token),
            [l_View](QJsonObject p_Result) {
                MoveToMainThreadClass::GetInstance()->Enqueue([l_View, p_Result] {
                    // A view that was replaced in the meantime makes the answer a no-op.
                    if (l_View)
                        l_View->ShowOnlinePlayerCount(p_Result);
                });
            },
            nullptr, &ReportNetworkFailure);
    }

    void AppInstallOrLocateView::RequestFirstSlide()
    {
        QPointer<AppInstallOrLocateView> l_View(this);
        // The slide category is read here, on the GUI thread, before the call leaves.
        QString const l_Category = GetApplication()->GetRessource(ApplicationRessource::SlideCategory);
        Api::GetSingleton()->CallAsync(
            QStringLiteral("GetSlides"), CallSettings(Global::Token, l_Category, 1, Global::Locale.load(), 0),
            [l_View](QJsonObject p_Result) {
                MoveToMainThreadClass::GetInstance()->Enqueue([l_View, p_Result] {
                    if (l_View)
                        l_View->ShowFirstSlide(p_Result);
                });
            },
            nullptr, &ReportNetworkFailure);
    }

    void AppInstallOrLocateView::ShowOnlinePlayerCount(QJsonObject const& p_Result)
    {
        // A missing or non-numeric "OnlinePlayers" reads as 0.
        int const l_Players = p_Result.value(QStringLiteral("OnlinePlayers")).toInt();
        // Fills the %1 of the current text. If a second answer arrived, no %1 would remain and
        // QString::arg would leave the text unchanged.
        m_InfoText->setText(m_InfoText->text().arg(l_Players));
    }

    void AppInstallOrLocateView::ShowFirstSlide(QJsonObject const& p_Result)
    {
        // A missing or empty "Slides" leaves the placeholder picture and the empty link as they
        // are.
        QJsonArray const l_Slides = p_Result.value(QStringLiteral("Slides")).toArray();
        if (l_Slides.isEmpty())
            return;
        QJsonObject const l_Slide = l_Slides.first().toObject();
        // Stored before the picture is fetched, so the click area works even if the picture never
        // arrives.
        m_SlideUrl = l_Slide.value(QStringLiteral("AssociatedUrl")).toString();
        // For example, a PictureURL of "a.png" gives PictureHost() followed by
        // "/assets/img/slides/a.png".
        QString const l_Picture = Platform::PictureHost() + QStringLiteral("/assets/img/slides/")
                                  + l_Slide.value(QStringLiteral("PictureURL")).toString();
        // The view is passed along with the request, and the result goes into m_Image through
        // ShowPictureOrKeepPlaceholder.
        Helper::RemotePixmap::GetSingleton()->GetPixmap(
            l_Picture, this, [this](QPixmap* p_Picture) { ShowPictureOrKeepPlaceholder(m_Image, p_Picture); });
    }

    // Ignores every resize while a slide runs. The next resize after it ends checks the height
    // again, so one that crosses back during a slide has effect only when another resize follows.
    void AppInstallOrLocateView::resizeEvent(QResizeEvent* p_Event)
    {
        ApplicationStateView::resizeEvent(p_Event);
        if (m_LogoAnimating)
            return;
        // At exactly 506 px the view counts as tall.
        bool const l_Tall = height() >= s_LogoHeightThreshold;
        // A collapsing logo stays visible until its slide ends. Without the m_LogoAnimating check,
        // each resize during that slide would start another collapse.
        if (!l_Tall && m_Logo->isVisible())
            StartLogoAnimation(false);
        else if (l_Tall && !m_Logo->isVisible())
            StartLogoAnimation(true);
    }

    void AppInstallOrLocateView::StartLogoAnimation(bool p_Show)
    {
        QPoint const l_TopLeft = m_Logo->pos();
        // The rectangles use the picture's size, not the label's. Full and collapsed share the
        // same top left and width, so only the height moves between the picture height and 0.
        QSize const l_PictureSize = m_Logo->pixmap(Qt::ReturnByValue).size();
        QRect const l_Full(l_TopLeft, l_PictureSize);
        QRect const l_Collapsed(l_TopLeft, QSize(l_PictureSize.width(), 0));
        // Shown before growing, so the slide is seen. When hiding, the logo stays shown until
        // OnLogoAnimationComplete.
        if (p_Show)
            m_Logo->show();

        // Parented to the logo so it goes with it. DeleteWhenStopped frees it once it ends.
        QPropertyAnimation* l_Animation = new QPropertyAnimation(m_Logo, "geometry", m_Logo);
        l_Animation->setObjectName(QStringLiteral("LogoAnimation"));
        l_Animation->setDuration(s_LogoAnimationMs);
        // The curve also records the direction: InSine for showing, OutSine for hiding, which
        // OnLogoAnimationComplete reads back.
        m_LogoAnimationCurve = p_Show ? QEasingCurve::InSine : QEasingCurve::OutSine;
        l_Animation->setEasingCurve(static_cast<QEasingCurve::Type>(m_LogoAnimationCurve));
        l_Animation->setStartValue(p_Show ? l_Collapsed : l_Full);
        l_Animation->setEndValue(p_Show ? l_Full : l_Collapsed);
        connect(l_Animation, &QPropertyAnimation::finished, this, &AppInstallOrLocateView::OnLogoAnimationComplete);
        // Set before start, so resizes during the slide are ignored from its first frame.
        m_LogoAnimating = true;
        l_Animation->start(QAbstractAnimation::DeleteWhenStopped);
    }

    void AppInstallOrLocateView::OnLogoAnimationComplete()
    {
        // Only a collapse ends by hiding the label. After growing, it simply stays shown at full
        // size.
        if (m_LogoAnimationCurve == QEasingCurve::OutSine)
            m_Logo->hide();
        m_LogoAnimating = false;
    }

    void AppInstallOrLocateView::OnActionButtonPressed()
    {
        // A second press while a question of the first choice waits is dropped, so one folder
        // choice leads to at most one Install.
        if (m_QuestionOpen)
            return;
        QString const l_Answer =
            SettingsPanes::ChooseFolder(this, QCoreApplication::translate("AppInstallOrLocateView", "Open Directory"));
        // Turns the answer into the install folder from the edition's name and the current
        // directory. An empty result ends the choice with nothing changed.
        QString const l_Folder =
            SettingsPanes::InstallFolderFromChoice(l_Answer, GetApplication()->m_Name, QDir::currentPath());
        if (l_Folder.isEmpty())
            return;

        // Without a loaded config the clash check is skipped. A non-empty result from
        // FindInstallFolderClash means another extension already uses the folder.
        if (Global::Config && !FindInstallFolderClash(*Global::Config, l_Folder).isEmpty())
        {
            NewMainWindowMessageBox()->Show(QCoreApplication::translate("AppInstallOrLocateView", "Le dossier sélectionné n'est pas valide car il est déjà utilisé par une autre extension.\nMerci d'en choisir un autre."),
                                  false);
            // m_QuestionOpen is still false here, so the player can pick another folder at once.
            return;
        }
        AskWhetherFolderHoldsGame(l_Folder);
    }

    void AppInstallOrLocateView::AskWhetherFolderHoldsGame(QString const& p_Folder)
    {
        // Set before the box is shown. It is cleared only in Install, which every answered path
        // reaches while the view still exists.
        m_QuestionOpen = true;
        QPointer<AppInstallOrLocateView> l_View(this);
        // The callback holds the view through a QPointer and the folder by value, so an answer
        // after the view is gone does nothing.
        NewMainWindowMessageBox()->Show(QCoreApplication::translate("AppInstallOrLocateView", "Le dossier sélectionné contient-t'il un jeu complet ?"), true, [l_View, p_Folder](bool p_HasGame) {
            if (!l_View)
                return;
            // "Yes" installs with the folder marked as holding the game. "No" installs it as
            // empty, except for a CASC edition, which is asked first whether to download the full
            // game.
            if (p_HasGame || !l_View->GetApplication()->IsCASCApp())
                l_View->Install(p_Folder, p_HasGame);
            else
                l_View->AskForFullDownload(p_Folder);
        });
    }

    void AppInstallOrLocateView::AskForFullDownload(QString const& p_Folder)
    {
        QPointer<AppInstallOrLocateView> l_View(this);
        NewMainWindowMessageBox()->Show(QCoreApplication::translate("AppInstallOrLocateView", "Voulez-vous télécharger complétement le jeu ?"), true, [l_View, p_Folder](bool p_Full) {
            if (!l_View)
                return;
            // Either answer installs with the folder marked as empty. "Yes" also opens the
            // download page in the browser.
            if (p_Full)
                OpenWebLink(Platform::DownloadSite() + QStringLiteral("/download-623"));
            l_View->Install(p_Folder, false);
        });
    }

    void AppInstallOrLocateView::Install(QString const& p_Folder, bool p_FolderHasGame)
    {
        // Cleared before the hand-over to the application, which ends the pending choice.
        m_QuestionOpen = false;
        GetApplication()->Install(p_Folder, p_FolderHasGame);
    }
}
