#pragma once

#include <QWidget>

#include <list>

class QSpacerItem;
class QVBoxLayout;

namespace Kestavorn::Launcher
{
    class Application;
    class ApplicationWidget;
    class FrameApplicationWidget;

    /// The column of editions on the games page. Building it loads the edition plug-ins, in
    /// a fixed order, and shows the first entry.
    class ApplicationListWidget : public QWidget
    {
        Q_OBJECT

    public:
        explicit ApplicationListWidget(FrameApplicationWidget* p_Owner);

        /// Takes a loaded application: its own new entry, or, when it names a group, every
        /// existing entry whose first application has that name. The main window lists it
        /// in both cases.
        void AddAplication(Application* p_Application);

        std::list<ApplicationWidget*> const& GetApplicationWidgets() const { return m_ApplicationWidgets; }

    public slots:
        void OnApplicationClicked();

    private:
        void AddEntry(Application* p_Application);
        void JoinGroup(Application* p_Application, QString const& p_GroupName);

        QVBoxLayout* m_Applications = nullptr;
        QSpacerItem* m_Spacer = nullptr;
        std::list<ApplicationWidget*> m_ApplicationWidgets;
        FrameApplicationWidget* m_Owner;
    };
}
