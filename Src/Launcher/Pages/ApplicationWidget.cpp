/*
 * Builds and drives one tile of the edition list. The constructor builds a fixed widget tree on a
 * QFrame: an icon button, a wrapped name label, a hidden progress bar and a transparent click
 * handler on top. It fills these from the first application and, when that application has an
 * animated icon, lays an APNGWidget over the icon. The tile keeps a list of applications, the
 * first being the one it was made for, and an index of the active one, which GetApplication,
 * UpdateBackground and Trigger read. SetToggled draws the selection through the checked button, a
 * name shadow and the frame's class property, which the theme's .checked rules match.
 */
#include "ApplicationWidget.h"

#include "APNGWidget.h"
#include "Application.h"
#include "PageResources.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>

namespace Kestavorn::Launcher
{
    namespace
    {
        // The longest line WrapTitle builds by joining words; a single longer word still gets a
        // line of its own.
        constexpr int s_MaxLineLength = 14;
        constexpr double s_IconSize = 45.0;

        // Built once on the first call and shared by every tile; the .checked selectors match the
        // frame's class property that SetToggled sets.
        QString const& EntryTheme()
        {
            static QString const s_Theme = QStringLiteral(
                "#AppFrame > #AppName {\n\tcolor: #95aee1;\n}\n"
                "#AppFrame > #AppButton {\n\tpadding-top: 15px;\n\tbackground-color: none;\n\tborder: none;\n}\n"
                "#AppFrame:hover {\n\tbackground-image: url(:/new/assets/Assets/application_widget_hover_background.png);\n}\n"
                "#AppFrame.checked {\n\tbackground-image: url(:/new/assets/Assets/application_widget_hover_background.png);\n"
                "\tmargin: 0px 0px 0px 0px;\n}\n"
                "#AppFrame.checked > #AppButton {\n\tmargin: 0px 0px 0px 0px;\n}\n"
                "#AppFrame.checked > #AppName{\n\tcolor: #ffffff;\n}");
            return s_Theme;
        }

        QString const& ProgressTheme()
        {
            static QString const s_Theme = QStringLiteral(
                "QProgressBar:horizontal {\n        border: none;\n        background: rgba(23,32,39,1);\n"
                "        height: 4px;\n}\nQProgressBar {\n        height: 4px;\n}\n"
                "QProgressBar::chunk:horizontal {\n        background: rgb(56,112,223);\n        width: 10px;\n}");
            return s_Theme;
        }

        // The device pixel ratio makes a high-resolution picture count at its logical size; a path
        // that fails to load gives a null pixmap.
        QPixmap PixmapAtRatio(QString const& p_Path, qreal p_Ratio)
        {
            QPixmap l_Pixmap(p_Path);
            l_Pixmap.setDevicePixelRatio(p_Ratio);
            return l_Pixmap;
        }

        // Words are split at single spaces, with empty parts dropped, then packed greedily.
        // "Deluxe Gold Edition" gives "Deluxe Gold" (6+1+4=11, within 14), then "Edition" on a new
        // line because 11+1+7=19 exceeds 14. An empty or all-space title gives an empty string.
        QString WrapTitle(QString const& p_Title)
        {
            QStringList l_Lines;
            QString l_Line;
            for (QString const& l_Word : p_Title.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            {
                if (l_Line.isEmpty())
                    l_Line = l_Word;
                else if (l_Line.size() + 1 + l_Word.size() <= s_MaxLineLength)
                    l_Line += QLatin1Char(' ') + l_Word;
                else
                {
                    l_Lines << l_Line;
                    l_Line = l_Word;
                }
            }
            // Flushes the last line, which the loop only collects once a later word overflows it.
            if (!l_Line.isEmpty())
                l_Lines << l_Line;
            return l_Lines.join(QLatin1Char('\n'));
        }
    }

    ApplicationWidget::ApplicationWidget(Application* p_Application, MainWindow* p_MainWindow, QWidget* p_Parent)
        : QWidget(p_Parent), m_MainWindow(p_MainWindow)
    {
        LoadPageResources();
        BuildForm();
        // Only the click handler is connected: it lies above the icon button and covers it, so the
        // button only shows the checked state.
        connect(m_ClickHandler, &QToolButton::clicked, this, &ApplicationWidget::OnClicked);

        SetTitle(p_Application->m_Name);
        SetIcon(p_Application->GetRessource(ApplicationRessource::Icon),
                p_Application->GetRessource(ApplicationRessource::IconActive));
        m_ProgressBar->hide();
        m_Applications.push_back(p_Application);

        // A framerate of 0 means no animation; any other value creates the APNGWidget over the
        // icon area, 60 x 60 at 30,0 inside the frame.
        int const l_Rate = p_Application->GetCustomIconAnimationFramerate();
        if (l_Rate != 0)
        {
            m_IconAnimation = new APNGWidget(p_Application->GetCustomIconAnimation(), l_Rate, m_Frame);
            m_IconAnimation->setGeometry(30, 0, 60, 60);
        }
        // Keeps taking the clicks, also over the animation.
        m_ClickHandler->raise();
    }

    void ApplicationWidget::BuildForm()
    {
        setObjectName(QStringLiteral("ApplicationWidget"));
        // The frame below is 130 pixels tall inside a 110-pixel tile, so only its top 110 pixels
        // show; the progress bar at y 100 falls within them.
        setFixedSize(120, 110);
        setStyleSheet(EntryTheme());

        m_Frame = new QFrame(this);
        m_Frame->setObjectName(QStringLiteral("AppFrame"));
        m_Frame->setGeometry(0, 0, 120, 130);
        m_Frame->setFixedSize(120, 130);
        m_Frame->setFrameShape(QFrame::NoFrame);
        m_Frame->setFrameShadow(QFrame::Plain);
        m_Frame->setLineWidth(0);

        m_Button = new QToolButton(m_Frame);
        m_Button->setObjectName(QStringLiteral("AppButton"));
        m_Button->setGeometry(0, -10, 120, 101);
        m_Button->setMinimumSize(50, 50);
        // Not auto-exclusive: each button is alone in its tile, and Qt refuses to uncheck the
        // checked button of an exclusive group, so the entry could never be drawn unselected.
        m_Button->setCheckable(true);
        m_Button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        m_Button->setProperty("class", QStringLiteral("ApplicationWidget"));

        m_Name = new QLabel(m_Frame);
        m_Name->setObjectName(QStringLiteral("AppName"));
        m_Name->setGeometry(10, 55, 101, 41);
        m_Name->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        // Edition names come from plug-ins: shown as they are.
        m_Name->setTextFormat(Qt::PlainText);

        m_ProgressBar = new QProgressBar(m_Frame);
        m_ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
        m_ProgressBar->setGeometry(10, 100, 100, 4);
        m_ProgressBar->setMinimumHeight(4);
        m_ProgressBar->setMaximumHeight(4);
        m_ProgressBar->setValue(24);
        m_ProgressBar->setTextVisible(false);
        m_ProgressBar->setStyleSheet(ProgressTheme());

        // Covers the whole tile so that a click anywhere selects the entry.
        m_ClickHandler = new QToolButton(m_Frame);
        m_ClickHandler->setObjectName(QStringLiteral("AppClickHandler"));
        m_ClickHandler->setGeometry(0, 0, 120, 111);
        m_ClickHandler->setStyleSheet(QStringLiteral("\tbackground-color: none;\n\tborder: none;"));
    }

    void ApplicationWidget::AddApplication(Application* p_Application)
    {
        m_Applications.push_back(p_Application);
    }

    // The index is not checked here; an index past the list makes the next GetApplication throw
    // std::out_of_range from vector::at.
    void ApplicationWidget::Trigger(int p_Index)
    {
        if (p_Index != -1)
            m_ActiveApplication = p_Index;
        OnClicked();
    }

    // Reads the active application, so after Trigger(p_Index) the background is that edition's.
    void ApplicationWidget::UpdateBackground()
    {
        Application* l_Application = GetApplication();
        emit BackgroundRequested(l_Application->GetRessource(ApplicationRessource::BackgroundImage),
                                 l_Application->GetRessource(ApplicationRessource::BackgroundPosition),
                                 l_Application->GetRessource(ApplicationRessource::BackgroundColor));
    }

    void ApplicationWidget::SetTitle(QString const& p_Title)
    {
        m_Name->setText(WrapTitle(p_Title));
    }

    void ApplicationWidget::SetIcon(QString const& p_NormalIconPath, QString const& p_ActiveIconPath)
    {
        // Pixmaps and icon size scale with the screen ratio: at 2.0 the side is 90, and at 1.5 it
        // is 67.5 truncated to 67.
        qreal const l_Ratio = qApp->devicePixelRatio();
        QIcon l_Icon;
        // Off is drawn while the button is unchecked, and On while SetToggled has checked it.
        l_Icon.addPixmap(PixmapAtRatio(p_NormalIconPath, l_Ratio), QIcon::Normal, QIcon::Off);
        l_Icon.addPixmap(PixmapAtRatio(p_ActiveIconPath, l_Ratio), QIcon::Normal, QIcon::On);
        int const l_Side = static_cast<int>(l_Ratio * s_IconSize);
        m_Button->setIconSize(QSize(l_Side, l_Side));
        m_Button->setIcon(l_Icon);
    }

    void ApplicationWidget::SetProgressBar(bool p_Visible, int p_Percent, QString const& p_ChunkStyle)
    {
        if (!p_Visible)
        {
            m_ProgressBar->hide();
            return;
        }
        m_ProgressBar->show();
        m_ProgressBar->setValue(p_Percent);
        // The sheet is rebuilt from the theme each time, and p_ChunkStyle comes after it, so a
        // chunk rule in it overrides the theme's chunk background.
        m_ProgressBar->setStyleSheet(ProgressTheme() + p_ChunkStyle);
        m_ProgressBar->update();
    }

    void ApplicationWidget::SetProgressBar(int p_Percent)
    {
        m_ProgressBar->setValue(p_Percent);
        m_ProgressBar->update();
    }

    void ApplicationWidget::SetToggled(bool p_On)
    {
        // setChecked is what switches the icon between its Off and On pixmaps.
        m_Button->setChecked(p_On);
        if (p_On)
        {
            auto* l_Shadow = new QGraphicsDropShadowEffect(m_Name);
            l_Shadow->setBlurRadius(2.0);
            l_Shadow->setOffset(0, 1);
            l_Shadow->setColor(QColor(50, 102, 204, 255));
            m_Name->setGraphicsEffect(l_Shadow); // deletes the one it had
        }
        else
        {
            m_Name->setGraphicsEffect(nullptr);
        }
        // An empty class drops the frame out of the .checked rules. Changing the property alone
        // does not restyle anything, so each widget those rules reach goes through Repolish.
        m_Frame->setProperty("class", p_On ? QStringLiteral("checked") : QString());
        for (QWidget* l_Widget : { static_cast<QWidget*>(m_Frame), static_cast<QWidget*>(m_ClickHandler),
                                   static_cast<QWidget*>(m_Name), static_cast<QWidget*>(m_Button) })
            Repolish(l_Widget);
    }

    bool ApplicationWidget::IsToggled() const
    {
        return m_Button->isChecked();
    }

    void ApplicationWidget::OnClicked()
    {
        // The background request goes out before Clicked, so it precedes the list's selection
        // change and the page switch.
        UpdateBackground();
        emit Clicked();
    }
}
