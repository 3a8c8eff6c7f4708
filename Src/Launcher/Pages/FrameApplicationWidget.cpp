#include "FrameApplicationWidget.h"

#include "Application.h"
#include "ApplicationListWidget.h"
#include "AppInstallOrLocateView.h"
#include "AppLoadingView.h"
#include "AppMainView.h"
#include "ApplicationWidget.h"

#include <QGridLayout>
#include <QSpacerItem>
#include <QTimer>

#include <utility>

namespace Kestavorn::Launcher
{
    namespace
    {
        constexpr int s_FirstPollMs = 50;
        constexpr int s_PollMs = 100;

        template <typename View>
        ApplicationStateView* At(std::vector<View*> const& p_Views, std::size_t p_Index)
        {
            return p_Index < p_Views.size() ? p_Views[p_Index] : nullptr;
        }

        /// The view of the given kind of application p_Index, or null for a kind the page does
        /// not know.
        ApplicationStateView* ViewAt(ApplicationViews const& p_Views, quint32 p_Kind, std::size_t p_Index)
        {
            switch (p_Kind)
            {
                case Loading:
                    return At(p_Views.LoadingViews, p_Index);
                case InstallOrLocate:
                    return At(p_Views.InstallOrLocateViews, p_Index);
                case Main:
                    return At(p_Views.MainViews, p_Index);
                default:
                    return nullptr;
            }
        }

        void DeleteViews(ApplicationViews const& p_Views)
        {
            qDeleteAll(p_Views.LoadingViews);
            qDeleteAll(p_Views.InstallOrLocateViews);
            qDeleteAll(p_Views.MainViews);
        }

        /// The record of p_Entry in a list of registered entries, or null.
        template <typename Registered>
        auto FindRegistered(Registered& p_Views, ApplicationWidget* p_Entry) -> decltype(p_Views.data())
        {
            for (auto& l_Registered : p_Views)
            {
                if (l_Registered.Entry == p_Entry)
                    return &l_Registered;
            }
            return nullptr;
        }

        QGridLayout* AddArea(QGridLayout* p_Parent, int p_Column, QString const& p_WidgetName, QString const& p_LayoutName)
        {
            QWidget* l_Area = new QWidget();
            l_Area->setObjectName(p_WidgetName);
            QGridLayout* l_AreaGrid = new QGridLayout(l_Area);
            l_AreaGrid->setSpacing(0);
            l_AreaGrid->setContentsMargins(0, 0, 0, 0);
            QGridLayout* l_Inner = new QGridLayout();
            l_Inner->setObjectName(p_LayoutName);
            l_Inner->setSpacing(0);
            l_AreaGrid->addLayout(l_Inner, 0, 0);
            p_Parent->addWidget(l_Area, 0, p_Column);
            return l_Inner;
        }

        /// Only a main view has a slideshow to start or stop; other kinds are left alone.
        void SetMainViewActive(ApplicationStateView* p_View, bool p_Active)
        {
            if (p_View && p_View->Kind() == Main)
                p_View->SetActive(p_Active);
        }
    }

    FrameApplicationWidget::FrameApplicationWidget(MainWindow* p_MainWindow, QWidget* p_Parent)
        : Frame(p_MainWindow, p_Parent)
    {
        setObjectName(QStringLiteral("FrameApplicationWidget"));
        BuildLayout();

        m_ApplicationList = new ApplicationListWidget(this);
        connect(m_ApplicationList, &ApplicationListWidget::ApplicationAdded, this,
                &FrameApplicationWidget::ApplicationAdded);
        connect(m_ApplicationList, &ApplicationListWidget::NewsCategoryAdded, this, &FrameApplicationWidget::NewsCategoryAdded);
        connect(m_ApplicationList, &ApplicationListWidget::BackgroundRequested, this,
                &FrameApplicationWidget::BackgroundRequested);
        m_ApplicationListArea->addWidget(m_ApplicationList, 0, 0);

        m_Timer = new QTimer(this);
        m_Timer->setObjectName(QStringLiteral("StatePollTimer"));
        m_Timer->setSingleShot(true);
        connect(m_Timer, &QTimer::timeout, this, &FrameApplicationWidget::OnTimerComplete);
        m_Timer->start(s_FirstPollMs);
    }

    FrameApplicationWidget::~FrameApplicationWidget()
    {
        // The views have no parent but the one on screen; they all end with the page.
        for (RegisteredEntry const& l_Registered : m_Views)
            DeleteViews(l_Registered.Views);
    }

    void FrameApplicationWidget::LoadApplications()
    {
        m_ApplicationList->LoadApplications();
    }

    void FrameApplicationWidget::BuildLayout()
    {
        QGridLayout* l_Outer = new QGridLayout(this);
        l_Outer->setSpacing(0);
        l_Outer->setContentsMargins(0, 0, 0, 0);
        QGridLayout* l_Columns = new QGridLayout();
        l_Columns->setSpacing(0);
        l_Outer->addLayout(l_Columns, 0, 0);

        m_ApplicationListArea = AddArea(l_Columns, 0, QStringLiteral("widget"), QStringLiteral("ApplicationList"));
        m_ApplicationListArea->parentWidget()->setMinimumSize(120, 100);
        m_ApplicationListArea->parentWidget()->setMaximumWidth(120);
        m_ApplicationContent = AddArea(l_Columns, 1, QStringLiteral("widget2"), QStringLiteral("ApplicationContent"));
        l_Columns->addItem(new QSpacerItem(1, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 1);
    }

    ApplicationStateView* FrameApplicationWidget::GetView(ApplicationWidget* p_Entry, quint32 p_Kind) const
    {
        auto const* l_Registered = FindRegistered(m_Views, p_Entry);
        if (!l_Registered)
            return nullptr;
        return ViewAt(l_Registered->Views, p_Kind, static_cast<std::size_t>(p_Entry->GetActiveApplicationIndex()));
    }

    AppMainView* FrameApplicationWidget::GetMainView(ApplicationWidget* p_Entry) const
    {
        return static_cast<AppMainView*>(GetView(p_Entry, Main));
    }

    void FrameApplicationWidget::UpdateBackground()
    {
        if (m_CurrentApplicationWidget)
            m_CurrentApplicationWidget->UpdateBackground();
    }

    void FrameApplicationWidget::OnTimerComplete()
    {
        for (RegisteredEntry const& l_Registered : m_Views)
        {
            ApplicationWidget* l_Entry = l_Registered.Entry;
            ApplicationUISetting l_Record;
            if (!l_Entry->GetApplication()->TakeChangedUISetting(l_Record))
                continue;

            if (l_Entry == m_CurrentApplicationWidget && l_Record.View != m_CurrentViewType)
                ShowPolledViewOfKind(l_Entry, l_Record.View);
            if (ApplicationStateView* l_View = GetView(l_Entry, l_Record.View))
                l_View->Update(&l_Record);
        }
        m_Timer->start(s_PollMs);
    }

    void FrameApplicationWidget::OnApplicationToggled(ApplicationWidget* p_Entry)
    {
        SetMainViewActive(m_CurrentView, false);

        // Read without taking the changed flag: the next poll still sees the change.
        ApplicationUISetting l_Record = p_Entry->GetApplication()->UISettingSnapshot();
        m_CurrentApplicationWidget = p_Entry;
        ShowViewOfKind(p_Entry, l_Record.View);
        if (ApplicationStateView* l_View = GetView(p_Entry, l_Record.View))
        {
            l_View->Update(&l_Record);
            if (l_Record.View == Main)
                l_View->SetActive(true);
        }
    }

    void FrameApplicationWidget::ShowViewOfKind(ApplicationWidget* p_Entry, quint32 p_Kind)
    {
        TakeOutCurrentView();
        // A kind the page does not know leaves the view that was shown.
        if (ApplicationStateView* l_View = GetView(p_Entry, p_Kind))
            m_CurrentView = l_View;
        m_CurrentViewType = p_Kind;
        PlaceCurrentView();
    }

    void FrameApplicationWidget::ShowPolledViewOfKind(ApplicationWidget* p_Entry, quint32 p_Kind)
    {
        // A main view runs its slideshow exactly while it is on screen, also when the poll
        // rather than a click put it there: the edition shown at start turns from its loading
        // view to its main view this way.
        ApplicationStateView* l_Leaving = m_CurrentView;
        ShowViewOfKind(p_Entry, p_Kind);
        if (m_CurrentView == l_Leaving)
            return;
        SetMainViewActive(l_Leaving, false);
        SetMainViewActive(m_CurrentView, true);
    }

    void FrameApplicationWidget::TakeOutCurrentView()
    {
        if (!m_CurrentView)
            return;
        m_ApplicationContent->removeWidget(m_CurrentView);
        // Hidden by hand before it loses its parent: the layout shows a widget it is given
        // only later, at the next turn of the event loop, and that deferred show still runs
        // after the view was taken out again. A view shown without a parent would become a
        // window of its own; one hidden by hand is left alone.
        m_CurrentView->hide();
        m_CurrentView->setParent(nullptr);
    }

    void FrameApplicationWidget::PlaceCurrentView()
    {
        if (!m_CurrentView)
            return;
        m_ApplicationContent->addWidget(m_CurrentView, 0, 0);
        // The layout never shows a widget hidden by hand, as every view taken out was.
        m_CurrentView->show();
    }

    void FrameApplicationWidget::RegisterApplication(ApplicationWidget* p_Entry)
    {
        ApplicationViews l_Views;
        for (Application* l_Application : p_Entry->GetApplications())
        {
            l_Views.LoadingViews.push_back(new AppLoadingView());
            l_Views.InstallOrLocateViews.push_back(new AppInstallOrLocateView(l_Application));
            l_Views.MainViews.push_back(new AppMainView(l_Application));
        }

        RegisteredEntry* l_Found = FindRegistered(m_Views, p_Entry);
        if (!l_Found)
        {
            m_Views.push_back({ p_Entry, l_Views });
            return;
        }

        // Registered again: new views in the same place of the poll order. The shown view may
        // be one of the old ones, so it is replaced before they go.
        ApplicationViews l_Old = std::exchange(l_Found->Views, l_Views);
        if (p_Entry == m_CurrentApplicationWidget)
        {
            TakeOutCurrentView();
            m_CurrentView = nullptr;
            ShowViewOfKind(p_Entry, m_CurrentViewType);
        }
        DeleteViews(l_Old);
    }
}
