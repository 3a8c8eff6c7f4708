#pragma once

#include "Frame.h"

#include <QtGlobal>

#include <map>
#include <vector>

class QGridLayout;
class QTimer;

namespace Kestavorn::Launcher
{
    class ApplicationListWidget;
    class ApplicationStateView;
    class ApplicationWidget;

    /// The views of one list entry; element i of each belongs to the entry's application i.
    struct ApplicationViews
    {
        std::vector<ApplicationStateView*> LoadingViews;
        std::vector<ApplicationStateView*> InstallOrLocateViews;
        std::vector<ApplicationStateView*> MainViews;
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

        /// Puts the active application's view of the entry on screen.
        void OnApplicationToggled(ApplicationWidget* p_Entry);
        /// Creates the three views of every application of the entry.
        void RegisterApplication(ApplicationWidget* p_Entry);

        ApplicationListWidget* GetApplicationList() const { return m_ApplicationList; }
        ApplicationWidget* GetCurrentApplicationWidget() const { return m_CurrentApplicationWidget; }
        ApplicationStateView* GetCurrentView() const { return m_CurrentView; }
        /// The view of the given kind of the entry's active application, or null.
        ApplicationStateView* GetView(ApplicationWidget* p_Entry, quint32 p_Kind) const;

    public slots:
        /// One poll: every entry whose active application changed its record since the last
        /// poll gets one redraw, however many changes there were.
        void OnTimerComplete();

    private:
        void BuildLayout();
        void TakeOutCurrentView();
        void PlaceCurrentView();
        void ShowViewOfKind(ApplicationWidget* p_Entry, quint32 p_Kind);

        ApplicationListWidget* m_ApplicationList = nullptr;
        QGridLayout* m_ApplicationListArea = nullptr;
        QGridLayout* m_ApplicationContent = nullptr;
        ApplicationStateView* m_CurrentView = nullptr;
        ApplicationWidget* m_CurrentApplicationWidget = nullptr;
        quint32 m_CurrentViewType = 0;
        QTimer* m_Timer = nullptr;
        std::map<ApplicationWidget*, ApplicationViews> m_Views;
    };
}
