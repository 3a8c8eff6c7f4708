#include "ApplicationListWidget.h"

#include "Application.h"
#include "ApplicationWidget.h"
#include "FrameApplicationWidget.h"
#include "HostWindowServices.h"
#include "PluginHost.h"

#include <QGridLayout>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace Kestavorn::Launcher
{
    ApplicationListWidget::ApplicationListWidget(FrameApplicationWidget* p_Owner) : QWidget(p_Owner), m_Owner(p_Owner)
    {
        setObjectName(QStringLiteral("ApplicationListWidget"));
        setMinimumSize(120, 100);
        setMaximumWidth(120);

        QGridLayout* l_Outer = new QGridLayout(this);
        l_Outer->setSpacing(0);
        l_Outer->setContentsMargins(0, 0, 0, 0);
        QWidget* l_Background = new QWidget(this);
        l_Background->setObjectName(QStringLiteral("ApplicationListWidgetBackground"));
        l_Outer->addWidget(l_Background, 0, 0);
        m_Applications = new QVBoxLayout(l_Background);
        m_Applications->setObjectName(QStringLiteral("Applications"));
        m_Applications->setSpacing(0);
        m_Applications->setContentsMargins(0, 0, 0, 0);
        // Stays the last item so that the entries stack at the top.
        m_Spacer = new QSpacerItem(1, 1, QSizePolicy::Minimum, QSizePolicy::Expanding);
        m_Applications->addItem(m_Spacer);
    }

    void ApplicationListWidget::LoadApplications()
    {
        LoadEditionPlugins(LauncherWindowServices(), [this](Application* p_Application) { AddAplication(p_Application); });
        for (ApplicationWidget* l_Entry : m_ApplicationWidgets)
            m_Owner->RegisterApplication(l_Entry);
        if (!m_ApplicationWidgets.empty())
            m_ApplicationWidgets.front()->Trigger(-1);
    }

    void ApplicationListWidget::AddAplication(Application* p_Application)
    {
        QString l_GroupName = p_Application->GetRessource(ApplicationRessource::GroupName);
        if (l_GroupName.isNull())
            AddEntry(p_Application);
        else
            JoinGroup(p_Application, l_GroupName);
    }

    void ApplicationListWidget::AddEntry(Application* p_Application)
    {
        ApplicationWidget* l_Entry = new ApplicationWidget(p_Application, m_Owner->GetMainWindow(), this);
        connect(l_Entry, &ApplicationWidget::Clicked, this, &ApplicationListWidget::OnApplicationClicked);
        p_Application->m_ApplicationWidget = l_Entry;

        m_Applications->removeItem(m_Spacer);
        m_Applications->addWidget(l_Entry);
        m_Applications->addItem(m_Spacer);
        m_ApplicationWidgets.push_back(l_Entry);
        emit EntryAdded(p_Application);
    }

    void ApplicationListWidget::JoinGroup(Application* p_Application, QString const& p_GroupName)
    {
        for (ApplicationWidget* l_Entry : m_ApplicationWidgets)
        {
            if (l_Entry->GetApplications().front()->m_Name != p_GroupName)
                continue;
            l_Entry->AddApplication(p_Application);
            p_Application->m_ApplicationWidget = l_Entry;
        }
    }

    void ApplicationListWidget::OnApplicationClicked()
    {
        ApplicationWidget* l_Clicked = qobject_cast<ApplicationWidget*>(sender());
        if (!l_Clicked)
            return;
        for (ApplicationWidget* l_Entry : m_ApplicationWidgets)
            l_Entry->SetToggled(l_Entry == l_Clicked);
        m_Owner->OnApplicationToggled(l_Clicked);
    }
}
