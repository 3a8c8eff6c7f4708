#include "ApplicationWidget.h"

#include "Application.h"

#include <QLabel>
#include <QToolButton>

namespace Kestavorn::Launcher
{
    ApplicationWidget::ApplicationWidget(Application* p_Application, MainWindow* p_MainWindow, QWidget* p_Parent)
        : QWidget(p_Parent), m_MainWindow(p_MainWindow)
    {
        setObjectName(QStringLiteral("ApplicationWidget"));
        setFixedSize(120, 110);

        m_Name = new QLabel(p_Application->m_Name, this);
        m_Name->setObjectName(QStringLiteral("AppName"));
        m_Name->setGeometry(10, 55, 101, 41);
        m_Name->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        m_Name->setWordWrap(true);

        // Covers the whole tile so that a click anywhere selects the entry.
        m_ClickHandler = new QToolButton(this);
        m_ClickHandler->setObjectName(QStringLiteral("AppClickHandler"));
        m_ClickHandler->setGeometry(0, 0, 120, 111);
        m_ClickHandler->setCheckable(true);
        m_ClickHandler->setAutoRaise(true);
        m_ClickHandler->raise();
        connect(m_ClickHandler, &QToolButton::clicked, this, &ApplicationWidget::OnClicked);

        m_Applications.push_back(p_Application);
    }

    void ApplicationWidget::AddApplication(Application* p_Application)
    {
        m_Applications.push_back(p_Application);
    }

    void ApplicationWidget::Trigger(int p_Index)
    {
        if (p_Index != -1)
            m_ActiveApplication = p_Index;
        OnClicked();
    }

    void ApplicationWidget::SetToggled(bool p_On)
    {
        m_ClickHandler->setChecked(p_On);
    }

    bool ApplicationWidget::IsToggled() const
    {
        return m_ClickHandler->isChecked();
    }

    void ApplicationWidget::OnClicked()
    {
        emit Clicked();
    }
}
