#pragma once

#include "FrameNewsCategory.h"

#include <QWidget>

#include <list>

class QSpacerItem;
class QVBoxLayout;

namespace Kestavorn::Launcher
{
    class Application;
    class ApplicationWidget;
    class FrameApplicationWidget;

    /// The column of editions on the games page. LoadApplications loads the edition plug-ins,
    /// in the order PluginHost gives, and shows the first entry.
    class ApplicationListWidget : public QWidget
    {
        Q_OBJECT

    public:
        explicit ApplicationListWidget(FrameApplicationWidget* p_Owner);

        /// Loads the plug-ins, one entry per application, registers every entry with the
        /// games page and selects the first. Called once, after the receivers of ApplicationAdded
        /// are connected.
        void LoadApplications();

        /// Takes a loaded application: its own new entry or, when it names a group, every
        /// existing entry whose first application has that name (no new entry). Either way
        /// ApplicationAdded announces it.
        void AddAplication(Application* p_Application);

        std::list<ApplicationWidget*> const& GetApplicationWidgets() const { return m_ApplicationWidgets; }

    signals:
        /// An application was taken, with or without an entry of its own; the main window lists it.
        void ApplicationAdded(Kestavorn::Launcher::Application* p_Application);
        /// The news category of an application that got an entry of its own, for the news page.
        void NewsCategoryAdded(Kestavorn::Launcher::FrameNewsCategory const& p_Category);
        /// An entry asks for its application's page background (see ApplicationWidget).
        void BackgroundRequested(QString const& p_Image, QString const& p_Position, QString const& p_Colour);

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
