// What the player does from an edition's main view: play, pause and resume, the options menu,
// and the slideshow and news tiles that the view asks the web API for.
#include "AppMainView.h"

#include "Api.h"
#include "Application.h"
#include "EditionViewSupport.h"
#include "Global.h"
#include "LauncherSetting.h"
#include "MainWindow.h"
#include "MiniNews.h"
#include "MiniSlider.h"
#include "Platform.h"
#include "Settings/SettingsGroups.h"
#include "TaskPump.h"
#include "WebAddress.h"
#include "Windows/BrokenNetwork.h"
#include "Windows/MessageBox.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

namespace Kestavorn::Launcher
{
    namespace
    {
        // Resource prefix for the menu and download button icons; each icon's file name is
        // appended to it.
        QString const s_Pictos = QStringLiteral(":/new/Pictos/Assets/pictos/");
        /// How many slides and news the strip asks for.
        constexpr int s_StripItems = 5;

        // Hands the task to the task pump's singleton. That is how answers from the web API reach
        // the widgets on the GUI thread, one task per tick.
        void Enqueue(std::function<void()> p_Task)
        {
            MoveToMainThreadClass::GetInstance()->Enqueue(std::move(p_Task));
        }

        // Uses the "AppMainView" context, the same one the QT_TRANSLATE_NOOP markers use, so the
        // marked French sources find their translations.
        QString Text(char const* p_Source)
        {
            return QCoreApplication::translate("AppMainView", p_Source);
        }

        /// Through the main window's browser, which tests and other platforms replace.
        void OpenPage(QUrl const& p_Page)
        {
            // When no main window instance exists, the page goes to the system's default browser
            // instead.
            if (MainWindow* l_Window = MainWindow::Instance)
                l_Window->OpenWebPage(p_Page);
            else
                QDesktopServices::openUrl(p_Page);
        }

        void ShowNotice(QString const& p_Text)
        {
            // An information box on the main window; false asks no yes/no question.
            NewMainWindowMessageBox()->Show(p_Text, false);
        }

        /// A strip request's service error: the view tells, in a box of its own, what it could
        /// not get. The service's own message is not shown.
        ApiErrorHandler ServiceErrorNotice(QPointer<AppMainView> p_View, char const* p_Text)
        {
            // The error code and the service's message are dropped. The box is built on the GUI
            // thread, parented to the view, and skipped when the view is already gone.
            return [p_View, p_Text](unsigned int, QString) {
                Enqueue([p_View, p_Text] {
                    if (p_View)
                        (new MessageBox(p_View))->Show(Text(p_Text), false);
                });
            };
        }

        /// What the main window does once a game has started, as "WhenGameStarted" says: 0
        /// minimise, 1 hide to the tray, 3 close; anything else leaves it as it is.
        void ApplyWhenGameStarted()
        {
            MainWindow* l_Window = MainWindow::Instance;
            if (!l_Window || !Global::Config)
                return;
            // A missing key reads as 0, so the main window is minimised by default.
            switch (Global::Config->value(LauncherSetting::WhenGameStarted, 0).toInt())
            {
                case 0:
                    l_Window->Minimize();
                    break;
                case 1:
                    l_Window->ReduceInTrayBar();
                    break;
                case 3:
                    l_Window->close();
                    break;
                default:
                    break;
            }
        }
    }

    // Needs BuildForm to have created the buttons. The download options button goes straight to
    // the game settings window rather than to a menu.
    void AppMainView::ConnectActions()
    {
        connect(m_Ui.ActionButton, &QPushButton::clicked, this, &AppMainView::OnActionButtonPressed);
        connect(m_Ui.DownloadResumeSuspendButton, &QToolButton::clicked, this, &AppMainView::OnSuspendResumeButtonPressed);
        connect(m_Ui.OptionButton, &QToolButton::clicked, this, &AppMainView::OnOptionsButtonPressed);
        connect(m_Ui.DownloadOptionButton, &QToolButton::clicked, this, &AppMainView::OpenGameSettings);
    }

    // ---- Play -------------------------------------------------------------------------------

    void AppMainView::OnActionButtonPressed()
    {
        // Each of the API's three outcomes below ends in StartGame, which clears the launch flag
        // again. Returning early here keeps a second click from sending a second credentials call.
        if (m_LaunchCallRunning || m_QuestionOpen || !GetApplication())
            return;
        SetLaunchCallRunning(true);

        // The credentials never reach the log; a view gone before the answer starts nothing.
        QPointer<AppMainView> l_View(this);
        auto l_StartLater = [l_View](QString const& p_Login, QString const& p_Password) {
            Enqueue([l_View, p_Login, p_Password] {
                if (l_View)
                    l_View->StartGame(p_Login, p_Password);
            });
        };
        // The three callbacks are success, service error and network failure. Each one defers
        // StartGame to the task pump instead of calling it from the callback.
        Api::GetSingleton()->CallAsync(
            QStringLiteral("GetSingleAuthCredentials"), CallSettings(Global::Token),
            [l_StartLater](QJsonObject p_Result) {
                // A missing field reads as an empty string, so a partial answer starts the game
                // like the failure paths do.
                l_StartLater(p_Result.value(QStringLiteral("UserName")).toString(),
                             p_Result.value(QStringLiteral("Password")).toString());
            },
            // Without credentials the game starts all the same, on its own login screen.
            [l_StartLater](unsigned int, QString) { l_StartLater(QString(), QString()); },
            [l_View] {
                // On a network failure the player sees the broken-network window and the game is
                // still started, without credentials.
                Enqueue([l_View] {
                    (new BrokenNetwork())->Show();
                    if (l_View)
                        l_View->StartGame(QString(), QString());
                });
            });
    }

    void AppMainView::StartGame(QString const& p_Login, QString const& p_Password)
    {
        // False is no start for the launcher to react to: a launch that failed (the edition
        // told the player why) or an edition's own reason to keep the launcher in front.
        bool const l_Started = GetApplication()->Start(p_Login, p_Password);
        // Cleared only after Start has returned, so Play stays disabled for the whole launch. Once
        // cleared, the plug-in's record decides again.
        SetLaunchCallRunning(false);
        if (l_Started)
            ApplyWhenGameStarted();
        else
            qWarning().noquote() << GetApplication()->m_Name + QStringLiteral(": no game start to follow");
    }

    // ---- Download -----------------------------------------------------------------------------

    void AppMainView::OnSuspendResumeButtonPressed()
    {
        // Guards against an edition being gone while the button stays clickable.
        Application* l_Application = GetApplication();
        if (!l_Application)
            return;
        // LastRecord is the view's copy and may be a poll behind. In any state other than paused
        // or downloading, the click does nothing.
        switch (LastRecord().Status.State)
        {
            case DownloadPaused:
                // The icon shows the next action: after resuming, the button offers pause, and
                // after suspending it offers resume.
                m_Ui.DownloadResumeSuspendButton->setIcon(QIcon(s_Pictos + QStringLiteral("pause_icon.png")));
                l_Application->ResumeDownload();
                break;
            case Downloading:
                m_Ui.DownloadResumeSuspendButton->setIcon(QIcon(s_Pictos + QStringLiteral("resume_icon.png")));
                l_Application->SuspendDownload();
                break;
            default:
                break;
        }
    }

    // ---- Options menu -------------------------------------------------------------------------

    void AppMainView::OnOptionsButtonPressed()
    {
        m_Ui.OptionButton->showMenu();
    }

    void AppMainView::AddMenuEntry(char const* p_Icon, char const* p_Text, std::function<void()> p_Handler)
    {
        // The text is translated once, when the menu is built, and a later language change does
        // not update it.
        QAction* l_Action = m_OptionsMenu->addAction(QIcon(s_Pictos + QLatin1String(p_Icon)), Text(p_Text));
        // With an empty handler the entry is added with nothing connected, so triggering it does
        // nothing.
        if (p_Handler)
            connect(l_Action, &QAction::triggered, this, std::move(p_Handler));
    }

    void AppMainView::BuildOptionsMenu()
    {
        m_OptionsMenu = new QMenu(this);
        m_OptionsMenu->setObjectName(QStringLiteral("OptionsMenu"));
        AddMenuEntry("changelog.png", QT_TRANSLATE_NOOP("AppMainView", "Notes de mise à jour"),
                     [] { OpenPage(WebAddress::AccountPage(Global::Token, QStringLiteral("news"), QStringLiteral("dev"))); });
        m_OptionsMenu->addSeparator();
        AddMenuEntry("rules.png", QT_TRANSLATE_NOOP("AppMainView", "Guide du jeu"), nullptr);
        AddMenuEntry("account.png", QT_TRANSLATE_NOOP("AppMainView", "Gestion du compte"),
                     [] { OpenPage(WebAddress::AccountPage(Global::Token, QStringLiteral("account"))); });
        AddMenuEntry("support.png", QT_TRANSLATE_NOOP("AppMainView", "Assistance"), [] {
            // A language without a support board of its own opens nothing.
            QUrl const l_Page = WebAddress::SupportPage(Global::Locale);
            if (l_Page.isValid())
                OpenPage(l_Page);
        });
        m_OptionsMenu->addSeparator();
        AddMenuEntry("configuration.png", QT_TRANSLATE_NOOP("AppMainView", "Paramètres du jeu"), [this] { OpenGameSettings(); });
        AddMenuEntry("create_shortcut.png", QT_TRANSLATE_NOOP("AppMainView", "Créer un raccourci"),
                     [] { ShowNotice(Text(QT_TRANSLATE_NOOP("AppMainView", "Non disponible pour le moment"))); });
        AddMenuEntry("repair.png", QT_TRANSLATE_NOOP("AppMainView", "Vérifier et réparer"), [this] {
            AskThenDo(true, QT_TRANSLATE_NOOP("AppMainView", "Souhaitez-vous lancer une analyse complète du jeu ?"),
                      [](Application& p_Application, bool p_Yes) {
                          if (p_Yes)
                              p_Application.Repair();
                      });
        });
        // Whether this entry exists is decided when the menu is built, from the edition of that
        // moment.
        if (GetApplication() && GetApplication()->IsCASCApp())
        {
            AddMenuEntry("download.png", QT_TRANSLATE_NOOP("AppMainView", "Télécharger completement le jeu"), [this] {
                AskThenDo(true,
                          QT_TRANSLATE_NOOP("AppMainView", "Êtes-vous sûr ? Cette procédure va télécharger le jeu dans son intégralité,\n"
                                                           "et pourrait supprimer tout ou partie de vos données."),
                          [](Application& p_Application, bool p_Yes) {
                              if (!p_Yes)
                                  return;
                              // EnableCASC runs before the download page opens, and only after a
                              // yes.
                              p_Application.EnableCASC();
                              OpenPage(WebAddress::Join(Platform::DownloadSite(), { QStringLiteral("download-623") }));
                          });
            });
        }
        // Unchecked: cancelling is what a player does while a verification runs.
        AddMenuEntry("repair.png", QT_TRANSLATE_NOOP("AppMainView", "Annuler la verification du jeu"), [this] {
            AskThenDo(false, QT_TRANSLATE_NOOP("AppMainView", "Êtes-vous certain de vouloir annuler la réparation du jeu ?"),
                      [](Application& p_Application, bool p_Yes) {
                          if (p_Yes)
                              p_Application.AbortRepair();
                      });
        });
        m_OptionsMenu->addSeparator();
        // Either answer uninstalls: it only says whether the game's files go too.
        AddMenuEntry("uninstal.png", QT_TRANSLATE_NOOP("AppMainView", "Désinstaller le jeu"), [this] {
            AskThenDo(true, QT_TRANSLATE_NOOP("AppMainView", "Voulez-vous également supprimer toutes les données du jeu ?"),
                      [](Application& p_Application, bool p_DeleteData) { p_Application.Uninstall(p_DeleteData); });
        });
        m_Ui.OptionButton->setMenu(m_OptionsMenu);
    }

    void AppMainView::OpenGameSettings()
    {
        // Does nothing while the view has no edition.
        if (GetApplication())
            SettingsWindow::Open({ EditionSettingsGroup(GetApplication()) });
    }

    // Requires GetApplication() to be non-null; AskThenDo checks that before calling here. The
    // busy check runs first, so its notice wins when the game is also running.
    bool AppMainView::RefusedWhileBusy()
    {
        // The plug-in's own record: the view's copy may be a poll behind.
        if (GetApplication()->UISettingSnapshot().Status.IsBusy)
        {
            ShowNotice(Text(QT_TRANSLATE_NOOP("AppMainView", "Une opération est déjà en cours exécution pour ce jeu.")));
            return true;
        }
        if (GetApplication()->IsGameRunning())
        {
            ShowNotice(Text(QT_TRANSLATE_NOOP("AppMainView", "Jeu en cours d'éxécution...")));
            return true;
        }
        return false;
    }

    void AppMainView::AskThenDo(bool p_Checked, char const* p_Question, std::function<void(Application&, bool)> p_OnAnswer)
    {
        // Unchecked questions, such as cancelling a verification, skip RefusedWhileBusy. No
        // question opens while another one from this view is open.
        if (m_QuestionOpen || !GetApplication() || (p_Checked && RefusedWhileBusy()))
            return;
        m_QuestionOpen = true;
        QPointer<AppMainView> l_View(this);
        // Captured when the question is asked, so the answer acts on that edition.
        Application* l_Application = GetApplication();
        NewMainWindowMessageBox()->Show(Text(p_Question), true, [l_View, l_Application, p_OnAnswer](bool p_Yes) {
            if (!l_View)
                return;
            // The flag is cleared before the action runs, so the action can itself open a new
            // question. When the view is gone, the answer is dropped and no action runs.
            l_View->m_QuestionOpen = false;
            p_OnAnswer(*l_Application, p_Yes);
        });
    }

    // ---- Slideshow and news strip -------------------------------------------------------------

    void AppMainView::OnActiveChanged(bool p_Active)
    {
        // Before the slides arrive there is no slider. AddSlider then applies the current state
        // itself.
        if (m_Slider)
            m_Slider->SetActive(p_Active);
    }

    // The news request is sent only from this call's success path. A failed or unreachable slide
    // request therefore leaves the strip with no news and no end label.
    void AppMainView::RequestSlides()
    {
        QPointer<AppMainView> l_View(this);
        QString const l_Category = GetApplication()->GetRessource(ApplicationRessource::SlideCategory);
        Api::GetSingleton()->CallAsync(
            QStringLiteral("GetSlides"), CallSettings(Global::Token, l_Category, s_StripItems, Global::Locale.load(), 0),
            [l_View](QJsonObject p_Result) {
                // A missing "Slides" key gives an empty array, which still builds a slider.
                QJsonArray const l_Slides = p_Result.value(QStringLiteral("Slides")).toArray();
                Enqueue([l_View, l_Slides] {
                    if (l_View)
                        l_View->AddSlider(l_Slides);
                });
                // Asked now, so its tiles are queued after the slideshow.
                if (l_View)
                    l_View->RequestNews();
            },
            ServiceErrorNotice(l_View, QT_TRANSLATE_NOOP("AppMainView", "Impossible de récupérer le slider")), &ReportNetworkFailure);
    }

    void AppMainView::RequestNews()
    {
        QPointer<AppMainView> l_View(this);
        QString const l_Categories = GetApplication()->GetRessource(ApplicationRessource::NewsCategoryIds);
        // Asks for up to s_StripItems news in the edition's categories and the current locale.
        Api::GetSingleton()->CallAsync(
            QStringLiteral("GetLauncherLastNews"), CallSettings(Global::Token, s_StripItems, Global::Locale.load(), l_Categories),
            [l_View](QJsonObject p_Result) {
                // One tile per task: the pump builds one widget per tick.
                for (QJsonValue const& l_News : p_Result.value(QStringLiteral("News")).toArray())
                {
                    // Each item is copied into its own task, so a tile gets built even if the
                    // result object is gone.
                    Enqueue([l_View, l_Item = l_News.toObject()] {
                        if (l_View)
                            l_View->AddNewsTile(l_Item);
                    });
                }
                // Queued after every tile, so the end label comes last. An empty news list still
                // gets it.
                Enqueue([l_View] {
                    if (l_View)
                        l_View->EndNewsStrip();
                });
            },
            ServiceErrorNotice(l_View, QT_TRANSLATE_NOOP("AppMainView", "Impossible de récupérer les news")), &ReportNetworkFailure);
    }

    // Requires the end spacer to be the layout's last item. With only the spacer, count is 1 and
    // the widget goes to index 0. After the slider, count is 2 and the next tile goes to index 1,
    // still before the spacer.
    void AppMainView::AddToNewsStrip(QWidget* p_Widget)
    {
        // The end spacer stays last, keeping the strip to the left.
        m_NewsLayout->insertWidget(m_NewsLayout->count() - 1, p_Widget);
    }

    // OnActiveChanged forwards only to an existing slider. Copying IsActive() here catches up on
    // any change that came before the slides.
    void AppMainView::AddSlider(QJsonArray const& p_Slides)
    {
        m_Slider = new MiniSlider(p_Slides, this);
        m_Slider->SetActive(IsActive());
        AddToNewsStrip(m_Slider);
    }

    void AppMainView::AddNewsTile(QJsonObject const& p_News)
    {
        // Each tile is given the edition's news placeholder resource.
        AddToNewsStrip(new MiniNews(p_News, this, GetApplication()->GetRessource(ApplicationRessource::NewsPlaceholder)));
    }

    void AppMainView::EndNewsStrip()
    {
        // A blank label at least 500 px wide, placed after the tiles and before the spacer.
        QLabel* l_End = new QLabel(this);
        l_End->setMinimumWidth(500);
        AddToNewsStrip(l_End);
    }
}
