#pragma once

#include "Frame.h"
#include "FrameNewsCategory.h"

#include <QtGlobal>

#include <vector>

class QGridLayout;
class QTimer;

namespace Kestavorn::Launcher
{
    class AppInstallOrLocateView;
    class AppLoadingView;
    class AppMainView;
    class Application;
    class ApplicationListWidget;
    class ApplicationStateView;
    class ApplicationWidget;

    /// The views of one list entry; element i of each belongs to the entry's application i.
    struct ApplicationViews
    {
        std::vector<AppLoadingView*> LoadingViews;
        std::vector<AppInstallOrLocateView*> InstallOrLocateViews;
        std::vector<AppMainView*> MainViews;
    };

    /// The games page: the edition list on the left, the selected edition's view on the
    /// right. A poll carries each plug-in's UI record to its views; plug-ins have no other
    /// road to the screen.
    class FrameApplicationWidget : public Frame
    {
        Q_OBJECT

    public:
        FrameApplicationWidget(MainWindow* p_MainWindow, QWidget* p_Parent);
        ~FrameApplicationWidget() override;

        /// Fills the edition list (ApplicationListWidget::LoadApplications). Called once, after
        /// the receivers of ApplicationAdded are connected.
        void LoadApplications();

        /// Puts the active application's view of the entry on screen.
        void OnApplicationToggled(ApplicationWidget* p_Entry);
        /// Creates the three views of every application of the entry. A new entry is polled
        /// after those registered before it (the list registers them top to bottom); an
        /// entry registered again keeps its place and gets new views.
        void RegisterApplication(ApplicationWidget* p_Entry);

        ApplicationListWidget* GetApplicationList() const { return m_ApplicationList; }
        ApplicationWidget* GetCurrentApplicationWidget() const { return m_CurrentApplicationWidget; }
        ApplicationStateView* GetCurrentView() const { return m_CurrentView; }
        /// The view of the given kind of the entry's active application, or null.
        ApplicationStateView* GetView(ApplicationWidget* p_Entry, quint32 p_Kind) const;
        /// The main view of the entry's active application, or null.
        AppMainView* GetMainView(ApplicationWidget* p_Entry) const;

        /// Asks the shown entry to apply its active application's background again; nothing
        /// while no entry is shown.
        void UpdateBackground();

    signals:
        /// Passed on from the edition list: an application was taken, with or without an entry.
        void ApplicationAdded(Kestavorn::Launcher::Application* p_Application);
        /// Passed on from the edition list: the news category of a new entry.
        void NewsCategoryAdded(Kestavorn::Launcher::FrameNewsCategory const& p_Category);
        /// Passed on from the entries: the page background of the edition now selected
        /// (picture, CSS position, colour), for the main window.
        void BackgroundRequested(QString const& p_Image, QString const& p_Position, QString const& p_Colour);

    public slots:
        /// One poll, entries in list order: every entry whose active application changed its
        /// record since the last poll gets one redraw, however many changes there were. When
        /// the shown entry changes its kind of view, the new view takes the screen, and a main
        /// view runs its slideshow exactly while it is there.
        void OnTimerComplete();

    private:
        /// The views of one registered entry.
        struct RegisteredEntry
        {
            ApplicationWidget* Entry;
            ApplicationViews Views;
        };

        void BuildLayout();
        void TakeOutCurrentView();
        void PlaceCurrentView();
        void ShowViewOfKind(ApplicationWidget* p_Entry, quint32 p_Kind);
        void ShowPolledViewOfKind(ApplicationWidget* p_Entry, quint32 p_Kind);

        ApplicationListWidget* m_ApplicationList = nullptr;
        QGridLayout* m_ApplicationListArea = nullptr;
        QGridLayout* m_ApplicationContent = nullptr;
        ApplicationStateView* m_CurrentView = nullptr;
        ApplicationWidget* m_CurrentApplicationWidget = nullptr;
        quint32 m_CurrentViewType = 0;
        QTimer* m_Timer = nullptr;
        std::vector<RegisteredEntry> m_Views; ///< in list order
    };
}
