/*
 * Base of the games page's per-edition views: it tags each view's kind through its object name,
 * keeps the last record for subclasses to redraw from, and tracks whether the view is on screen.
 */
#include "ApplicationStateView.h"

namespace Kestavorn::Launcher
{
    namespace
    {
        // Any kind other than Loading and InstallOrLocate, unknown ones included, is named as a
        // main view.
        QString ObjectNameOf(quint32 p_Kind)
        {
            switch (p_Kind)
            {
                case Loading:
                    return QStringLiteral("AppLoadingView");
                case InstallOrLocate:
                    return QStringLiteral("AppInstallOrLocateView");
                default:
                    return QStringLiteral("AppMainView");
            }
        }
    }

    ApplicationStateView::ApplicationStateView(Application* p_Application, quint32 p_Kind, QWidget* p_Parent)
        : QWidget(p_Parent), m_Application(p_Application), m_Kind(p_Kind)
    {
        setObjectName(ObjectNameOf(p_Kind));
    }

    void ApplicationStateView::Update(ApplicationUISetting const* p_Record)
    {
        // The copy is taken before Redraw, so the subclass and LastRecord see the same record;
        // Updated fires only after the count has been raised.
        m_Record = *p_Record;
        Redraw(m_Record);
        ++m_UpdateCount;
        emit Updated();
    }

    void ApplicationStateView::SetActive(bool p_Active)
    {
        m_Active = p_Active;
        OnActiveChanged(p_Active);
    }
}
