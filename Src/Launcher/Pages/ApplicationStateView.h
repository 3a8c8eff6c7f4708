#pragma once

#include "ApplicationUISetting.h"

#include <QWidget>

namespace Kestavorn::Launcher
{
    class Application;

    /// An edition's view of one kind (loading, install-or-locate or main). For now it only
    /// keeps a copy of the last record the games page handed it; the drawing comes later.
    class ApplicationStateView : public QWidget
    {
        Q_OBJECT

    public:
        ApplicationStateView(Application* p_Application, quint32 p_Kind, QWidget* p_Parent = nullptr);

        /// Takes a copy: the record belongs to the caller.
        void Update(ApplicationUISetting const* p_Record);
        /// Whether the view is the one on screen (only said of main views).
        void SetActive(bool p_Active);

        Application* GetApplication() const { return m_Application; }
        quint32 Kind() const { return m_Kind; }
        ApplicationUISetting const& LastRecord() const { return m_Record; }
        int UpdateCount() const { return m_UpdateCount; }
        bool IsActive() const { return m_Active; }

    signals:
        /// Emitted at the end of each Update.
        void Updated();

    private:
        Application* m_Application;
        quint32 m_Kind;
        ApplicationUISetting m_Record;
        int m_UpdateCount = 0;
        bool m_Active = false;
    };
}
