#pragma once

#include "UpdaterHandOver.h"

#include <QMainWindow>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QMenu;

namespace Kestavorn::Launcher
{
    class Application;
    class FrameApplicationWidget;
    class FrameNewsWidget;
    struct FrameNewsCategory;
    class LauncherUpdateCheck;

    /// The launcher's main window: header with the options and page menus, the games page, the
    /// tray icon, the stored geometry and the running launcher's update check. While it exists
    /// the plug-ins' workers run. GUI thread only.
    class MainWindow : public QMainWindow
    {
        Q_OBJECT

    public:
        /// Opens a web page in the player's browser; answers whether it could.
        using UrlOpener = std::function<bool(QUrl const&)>;

        /// The one main window; null before it is built and after the event loop ended.
        static std::atomic<MainWindow*> Instance;

        /// Building the window builds the games page, which loads the edition plug-ins; the
        /// creator shows it.
        explicit MainWindow(QWidget* p_Parent = nullptr);
        ~MainWindow() override;

        /// Lists every loaded application, with or without an entry of its own, in loading
        /// order (the applications stay the plug-ins').
        void RegisterApplication(Application* p_Application);
        std::vector<Application*> const& GetApplications() const { return m_Applications; }
        FrameApplicationWidget* GetFrameApplication() const { return m_FrameApplication; }

        /// Passes the news category of a new edition entry on to the news page; nothing while
        /// no news page is attached, which is the launcher's case: nothing creates one yet.
        void AddFrameNewsCategory(FrameNewsCategory const& p_Category);
        /// Attaches the news page that AddFrameNewsCategory feeds (null: none). The window does
        /// not own it.
        void SetFrameNews(FrameNewsWidget* p_Page);

        /// The page background of the selected edition: the page area's own sheet followed by
        /// this one rule, so the sheet does not grow with every selection.
        void SetBackgroundForApplication(QString const& p_Image, QString const& p_Position, QString const& p_Colour);
        /// Hides the window to the tray with a notice there; where no tray is available the
        /// window would be out of reach, so it is minimised instead.
        void ReduceInTrayBar();
        void Minimize();

        /// Starts a new launcher in place of this one and leaves the event loop. When the new
        /// one does not start, tells the player and keeps running; answers whether it started.
        bool RestartLauncher();
        /// Whether the player closed the window, which ends the launcher (hidden in the tray
        /// it is not closed).
        bool IsClosed() const { return m_Closed; }
        /// Forgets the remembered sign-in ("LastToken", written at once) and restarts, so the
        /// new launcher opens the sign-in window.
        void SignOut();

        /// What tests and other platforms replace: the browser, and the starter of the new
        /// launcher process.
        void SetUrlOpener(UrlOpener p_Opener) { m_UrlOpener = std::move(p_Opener); }
        void SetProcessStarter(DetachedStarter p_Starter) { m_ProcessStarter = std::move(p_Starter); }
        /// Opens a web page through the replaceable browser; a page it could not open is logged.
        void OpenWebPage(QUrl const& p_Page);

        QMenu* GetOptionsMenu() const { return m_OptionsMenu; }
        QMenu* GetTrayMenu() const { return m_TrayMenu; }
        /// Null when "NoUpdate" is set.
        LauncherUpdateCheck* GetUpdateCheck() const { return m_UpdateCheck; }

    public slots:
        void OnMinimizeButtonClicked();
        void OnMaximizeButtonClicked();
        void OnOptionsButtonPressed();
        void GameMenuButton();
        void ShopMenuButton();
        void NewsMenuButton();
        void ForumMenuButton();
        void VoteMenuButton();
        void BugTracker();

        /// Shows the settings window with the general group and one group per installed
        /// edition, or raises it when it is open.
        void OpenSettingsWindow();

    protected:
        void closeEvent(QCloseEvent* p_Event) override;

    private:
        bool m_Closed = false;
        struct Form;

        void BuildForm();
        void BuildOptionsMenu();
        void BuildTray();
        void StartUpdateCheck();
        void ConnectHeader();
        void ShowOldSystemNotice();
        void PlaceGamesPage();
        void OpenFromPageMenu(QUrl const& p_Page);
        void OnExitButtonClicked();
        void OnTrayActivated(QSystemTrayIcon::ActivationReason p_Reason);
        void ShowFromTray();
        void ShowTrayMessage(QString const& p_Text);
        void OnLauncherUpdateAvailable();

        std::unique_ptr<Form> m_Ui;
        QWidget* m_CurrentFrame = nullptr;
        FrameApplicationWidget* m_FrameApplication = nullptr;
        QPointer<FrameNewsWidget> m_FrameNews;
        QMenu* m_OptionsMenu = nullptr;
        QMenu* m_TrayMenu = nullptr;
        QSystemTrayIcon* m_TrayIcon = nullptr;
        LauncherUpdateCheck* m_UpdateCheck = nullptr;
        std::vector<Application*> m_Applications;
        QString m_PageAreaSheet; ///< the page area's sheet before any edition's background
        UrlOpener m_UrlOpener;
        DetachedStarter m_ProcessStarter = StartDetachedProcess;
    };
}
