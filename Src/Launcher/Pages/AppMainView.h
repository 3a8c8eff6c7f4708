#pragma once

#include "ApplicationStateView.h"

#include <functional>

class QComboBox;
class QJsonArray;
class QJsonObject;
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
    class MiniSlider;

    /// The view of an installed edition: logo, Play button, status line with its progress,
    /// speed and byte counters, version line, the plug-in's info text, options button, edition
    /// switcher and the strip for the slideshow and news tiles. Update draws the status from the
    /// plug-in's record and drives the list entry's progress bar too.
    ///
    /// Its actions: Play (the account's game credentials from the web API, then the edition's
    /// Start), pause and resume of a download, the edition switcher, and the options menu with
    /// the web pages, the game settings window and the maintenance entries (verify and repair,
    /// full download, cancel verification, uninstall). Building the view asks the web API for
    /// the slideshow and then the news tiles of the strip (GetNewsLayout(), in which
    /// GetNewsEndSpacer() stays the last item); answers reach the widgets through the task
    /// pump, one widget per tick, and an answer that comes after the view is gone does
    /// nothing. While one of its questions is open, the view's actions on the edition are
    /// ignored, so two answers never mean two maintenance calls. GUI thread only.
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
        /// The slideshow, once the service's slides have arrived; null until then.
        MiniSlider* GetSlider() const { return m_Slider; }
        /// Whether one of the options menu's questions waits for its answer.
        bool IsQuestionOpen() const { return m_QuestionOpen; }

    public slots:
        /// Play: disabled until the edition's Start has answered; a click while the
        /// credentials call runs or a question is open does nothing.
        void OnActionButtonPressed();
        /// Pauses a download in progress or resumes a paused one, by the last record's state.
        void OnSuspendResumeButtonPressed();
        void OnOptionsButtonPressed();

    protected:
        void Redraw(ApplicationUISetting const& p_Record) override;
        void OnActiveChanged(bool p_Active) override;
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
        void ApplyLogoRule();

        void ConnectActions();
        void BuildOptionsMenu();
        void AddMenuEntry(char const* p_Icon, char const* p_Text, std::function<void()> p_Handler);
        void StartGame(QString const& p_Login, QString const& p_Password);
        void OpenGameSettings();
        /// The maintenance entries' checks: nothing may run on the edition, nor the game.
        bool RefusedWhileBusy();
        /// Asks p_Question (after the checks when p_Checked) and hands the answer to
        /// p_OnAnswer; ignored while another question of the view is open.
        void AskThenDo(bool p_Checked, char const* p_Question, std::function<void(Application&, bool)> p_OnAnswer);

        void RequestSlides();
        void RequestNews();
        void AddSlider(QJsonArray const& p_Slides);
        void AddNewsTile(QJsonObject const& p_News);
        void EndNewsStrip();
        void AddToNewsStrip(QWidget* p_Widget);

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
        bool m_LaunchCallRunning = false;
        bool m_QuestionOpen = false;
        MiniSlider* m_Slider = nullptr;
    };
}
