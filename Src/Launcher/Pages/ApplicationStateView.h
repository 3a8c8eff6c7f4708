#pragma once

#include "ApplicationUISetting.h"

#include <QWidget>

namespace Kestavorn::Launcher
{
    class Application;

    /// What the games page needs of an edition's view of any kind (loading, install-or-locate,
    /// main): a redraw from the plug-in's record and whether it is on screen. Update keeps a
    /// copy of the record, so the view never reads the plug-in's live record afterwards.
    class ApplicationStateView : public QWidget
    {
        Q_OBJECT

    public:
        ApplicationStateView(Application* p_Application, quint32 p_Kind, QWidget* p_Parent = nullptr);

        /// Takes a copy (the record belongs to the caller), then redraws from it.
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

    protected:
        /// The kind's own drawing from the copy just taken; nothing by default.
        virtual void Redraw(ApplicationUISetting const& p_Record) { Q_UNUSED(p_Record); }
        /// Told each SetActive, after the flag changed; nothing by default.
        virtual void OnActiveChanged(bool p_Active) { Q_UNUSED(p_Active); }

    private:
        Application* m_Application;
        quint32 m_Kind;
        ApplicationUISetting m_Record;
        int m_UpdateCount = 0;
        bool m_Active = false;
    };
}
