#pragma once

#include "ApplicationStateView.h"

class QComboBox;
class QHBoxLayout;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSpacerItem;
class QToolButton;

namespace Kestavorn::Launcher
{
    class ApplicationWidget;

    /// The view of an installed edition: logo, Play button, status line with its progress,
    /// speed and byte counters, version line, the plug-in's info text, options button, edition
    /// switcher and the strip for the slideshow and news tiles. Update draws the status from the
    /// plug-in's record and drives the list entry's progress bar too. The buttons' actions hook
    /// onto the widgets found by object name ("ActionButton", "DownloadResumeSuspendButton",
    /// "DownloadOptionButton", "OptionButton", "ApplicationSwitcher"); the strip is
    /// GetNewsLayout(), in which GetNewsEndSpacer() stays the last item. GUI thread only.
    class AppMainView : public ApplicationStateView
    {
        Q_OBJECT

    public:
        explicit AppMainView(Application* p_Application, QWidget* p_Parent = nullptr);

        /// While a game start's credentials call runs, Play stays disabled whatever the
        /// plug-in's record says, so that a second click cannot start a second client; when
        /// the call has ended, the record decides again.
        void SetLaunchCallRunning(bool p_Running);
        bool IsLaunchCallRunning() const { return m_LaunchCallRunning; }

        QMenu* GetOptionsMenu() const { return m_OptionsMenu; }
        QHBoxLayout* GetNewsLayout() const { return m_NewsLayout; }
        QSpacerItem* GetNewsEndSpacer() const { return m_NewsEndSpacer; }
        int GetSwitcherIndex() const { return m_SwitcherIndex; }

    protected:
        void Redraw(ApplicationUISetting const& p_Record) override;
        void resizeEvent(QResizeEvent* p_Event) override;

    private:
        struct Form
        {
            QPushButton* ActionButton = nullptr;
            QLabel* ErrorMsgLabel = nullptr;
            QLabel* DownloadText = nullptr;
            QLabel* DownloadProgress = nullptr;
            QProgressBar* DownloadProgressBar = nullptr;
            QToolButton* DownloadResumeSuspendButton = nullptr;
            QToolButton* DownloadOptionButton = nullptr;
            QLabel* VersionInfos = nullptr;
            QLabel* MoreInfos = nullptr;
            QComboBox* ApplicationSwitcher = nullptr;
            QToolButton* OptionButton = nullptr;
            QLabel* Logo = nullptr;
            QScrollArea* ScrollArea = nullptr;
        };

        void BuildForm();
        QLayout* BuildHeader();
        QLayout* BuildStatusArea();
        QLayout* BuildProgressGroup();
        void BuildNewsStrip();
        void BuildSwitcher();
        void ApplyLogoRule();

        void ShowIdle(ApplicationUISetting const& p_Record);
        void ShowBusy(ApplicationUISetting const& p_Record);
        void ApplyStateLook(quint32 p_State, int p_Percent);
        void ApplyPlayButtonState();

        Form m_Ui;
        ApplicationWidget* m_ApplicationWidget = nullptr;
        QHBoxLayout* m_NewsLayout = nullptr;
        QSpacerItem* m_NewsEndSpacer = nullptr;
        QMenu* m_OptionsMenu = nullptr;
        int m_SwitcherIndex = 0;
        quint32 m_LastState;
        QString m_ProgressBarStyle;
        bool m_LaunchCallRunning = false;
    };
}
