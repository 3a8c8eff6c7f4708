#pragma once

#include "ApplicationStateView.h"

#include <QJsonObject>
#include <QString>

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace Kestavorn::Launcher
{
    /// The view of an edition that is not installed yet: download it into a folder of the
    /// player's choice, or point at a folder that already holds it. Around that: the service
    /// logo, slid in and out with the view's height, the number of players online, the first
    /// slide of the edition's slide category with its link, and the edition switcher of a list
    /// entry that groups several editions. GUI thread only.
    class AppInstallOrLocateView : public ApplicationStateView
    {
        Q_OBJECT

    public:
        /// Builds the view and sends its two web API calls.
        explicit AppInstallOrLocateView(Application* p_Application, QWidget* p_Parent = nullptr);
        ~AppInstallOrLocateView() override;

        /// Whether one of the folder choice's questions waits for its answer.
        bool IsQuestionOpen() const { return m_QuestionOpen; }

    public slots:
        void OnLogoAnimationComplete();
        /// The folder choice, the same for "Télécharger" and "Déjà installé ?". Ignored while
        /// a question of an earlier choice is open, so one choice installs at most once.
        void OnActionButtonPressed();

    protected:
        void resizeEvent(QResizeEvent* p_Event) override;

    private:
        void BuildForm();
        void BuildSwitcher();
        void RequestOnlinePlayerCount();
        void RequestFirstSlide();
        void ShowOnlinePlayerCount(QJsonObject const& p_Result);
        void ShowFirstSlide(QJsonObject const& p_Result);
        void AskWhetherFolderHoldsGame(QString const& p_Folder);
        void AskForFullDownload(QString const& p_Folder);
        void Install(QString const& p_Folder, bool p_FolderHasGame);
        void StartLogoAnimation(bool p_Show);

        QLabel* m_Logo = nullptr;
        QLabel* m_Image = nullptr;
        QToolButton* m_SlideClickButton = nullptr;
        QComboBox* m_ApplicationSwitcher = nullptr;
        QLabel* m_InfoText = nullptr;
        QPushButton* m_ActionButton = nullptr;
        QToolButton* m_LocateGameButton = nullptr;

        int m_LogoAnimationCurve = 0;
        bool m_LogoAnimating = false;
        int m_SwitcherIndex = 0;
        QString m_SlideUrl;
        bool m_QuestionOpen = false;
    };
}
