#include "MainGame.h"

#include "Application.h"
#include "FolderActions.h"
#include "GameFolderMove.h"
#include "Global.h"
#include "InstallFolderCheck.h"
#include "SettingsWindow.h"
#include "ui_MainGame.h"

#include <QCoreApplication>
#include <QDir>
#include <QMainWindow>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

namespace Kestavorn::Launcher::SettingsPanes
{
    MainGame::MainGame(QWidget* p_Parent, Application* p_Application, QMainWindow* p_Window)
        : QWidget(p_Parent), m_Ui(new Ui_MainGame()), m_Application(p_Application), m_Window(p_Window)
    {
        m_Ui->setupUi(this);
        // As in the general pane: the delegate lets the style sheet size and pad the list's items.
        m_Ui->GameLanguage->setItemDelegate(new QStyledItemDelegate(m_Ui->GameLanguage));
        m_Ui->GameInstallFolder->setText(m_Application->m_InstallPath);
        FillLanguages();

        connect(m_Ui->GameLanguage, qOverload<int>(&QComboBox::currentIndexChanged), this,
                &MainGame::OnLanguageChanged);
        connect(m_Ui->BrowseGameLocation, &QPushButton::clicked, this,
                [this] { showInGraphicalShell(this, m_Application->m_InstallPath); });
        connect(m_Ui->ChangeGameLocation, &QPushButton::clicked, this, &MainGame::OnChangeGameLocation);
    }

    MainGame::~MainGame()
    {
        delete m_Ui;
    }

    void MainGame::FillLanguages()
    {
        // Each entry keeps its tag: the edition's list may change while the pane is shown.
        for (ApplicationManifestLocale const& l_Locale : m_Application->GetAvailableLocales())
            m_Ui->GameLanguage->addItem(l_Locale.name, l_Locale.tag);
        SelectAppliedLanguage();
    }

    void MainGame::SelectAppliedLanguage()
    {
        QSignalBlocker const l_Blocker(m_Ui->GameLanguage);
        // A language the edition no longer offers leaves the first offered one shown, never an empty box.
        int const l_Applied = m_Ui->GameLanguage->findData(m_Application->GetAppLocale());
        m_Ui->GameLanguage->setCurrentIndex(qMax(0, l_Applied));
    }

    void MainGame::OnLanguageChanged(int p_Index)
    {
        QString const l_Tag = m_Ui->GameLanguage->itemData(p_Index).toString();
        if (m_Application->IsGameRunning())
        {
            ShowSettingsNotice(m_Window,
                               QCoreApplication::translate("AppMainView",
                                                           "Le jeu est actuellement en cours "
                                                           "d'exécution. Veuillez quitter le jeu puis réessayer."));
            SelectAppliedLanguage();
            return;
        }

        bool l_StillOffered = false;
        for (ApplicationManifestLocale const& l_Locale : m_Application->GetAvailableLocales())
            l_StillOffered = l_StillOffered || l_Locale.tag == l_Tag;
        if (l_StillOffered)
            m_Application->SetAppLocale(l_Tag);
        else
            SelectAppliedLanguage();
    }

    void MainGame::OnChangeGameLocation()
    {
        if (!EditionIsFree(*m_Application, m_Window))
            return;

        QPointer<MainGame> const l_Pane(this);
        QString const l_Chosen = ChooseFolder(m_Window, QCoreApplication::translate("MainGame", "Open Directory"));
        // The dialog ran an event loop of its own: the pane or its window may be gone.
        if (!l_Pane || !m_Window)
            return;
        QString const l_Folder = InstallFolderFromChoice(l_Chosen, m_Application->m_Name, QDir::currentPath());
        if (l_Folder.isEmpty())
            return;
        // Checked again: the edition may have started a download, or its game, meanwhile.
        if (!EditionIsFree(*m_Application, m_Window))
            return;
        if (!FindInstallFolderClash(*Global::Config, l_Folder).isEmpty())
        {
            ShowSettingsNotice(m_Window,
                               QCoreApplication::translate("AppInstallOrLocateView",
                                                           "Le dossier sélectionné n'est pas valide car il est "
                                                           "déjà utilisé par une autre extension.\nMerci d'en "
                                                           "choisir un autre."));
            return;
        }

        AskAndMoveGameFolder(m_Application, l_Folder, m_Window, [l_Pane](QString const& p_Folder) {
            // The answer may come after the pane was rebuilt: only a living pane is updated.
            if (l_Pane)
                l_Pane->m_Ui->GameInstallFolder->setText(p_Folder);
        });
    }
}
