/*
 * Points an edition at another install folder picked in the settings without moving its files.
 * InstallFolderFromChoice turns the dialog's answer into a folder ending with "/", and
 * EditionIsFree refuses while the edition is busy or its game runs. AskAndMoveGameFolder chains up
 * to three yes/no boxes, each answer's callback opening the next, and fills a MoveAnswers. Only
 * the last answer calls Move, which checks the window and the edition again before uninstalling,
 * restoring the game language, optionally enabling CASC and installing at the new folder.
 */
#include "GameFolderMove.h"

#include "Application.h"
#include "Global.h"
#include "LauncherSetting.h"
#include "SettingsWindow.h"
#include "Windows/MessageBox.h"

#include <QCoreApplication>
#include <QMainWindow>

namespace Kestavorn::Launcher::SettingsPanes
{
    namespace
    {
        /// The player's answers, gathered before anything is changed.
        struct MoveAnswers
        {
            // Given to Install as its second argument; true only when the first question is
            // answered yes.
            bool FolderHasGame = false;
            // True only when both download questions are answered yes.
            bool EnableCASC = false;
        };

        // "/games" becomes "/games/"; "/games/" is returned unchanged.
        QString WithTrailingSlash(QString p_Path)
        {
            if (!p_Path.endsWith(QLatin1Char('/')))
                p_Path += QLatin1Char('/');
            return p_Path;
        }

        /// Asks in p_Window; the answer is dropped with the window.
        void Ask(QPointer<QMainWindow> const& p_Window, QString const& p_Text, std::function<void(bool)> p_OnAnswer)
        {
            // With the window gone the callback never runs, so the chain of questions ends and
            // nothing is moved.
            if (!p_Window)
                return;
            (new MessageBox(p_Window))->Show(p_Text, true, std::move(p_OnAnswer));
        }

        void RestoreGameLanguage(Application const& p_Application, QString const& p_Language)
        {
            Global::Config->setValue(p_Application.m_Key + LauncherSetting::InstallLocalePart, p_Language);
            Global::Config->sync();
        }

        void Move(Application* p_Application, QString const& p_Folder, MoveAnswers const& p_Answers,
                  QPointer<QMainWindow> const& p_Window, std::function<void(QString const&)> const& p_OnMoved)
        {
            // The questions took their time: the edition may have started a download since.
            if (!p_Window || !EditionIsFree(*p_Application, p_Window))
                return;
            // Uninstall forgets every setting of the edition, its game language with them, and
            // an edition without one takes the launcher's. Install starts checking the files of
            // the language stored at that moment, and an edition not installed stores none
            // through SetAppLocale: the language goes back into the settings in between.
            QString const l_GameLanguage = p_Application->GetAppLocale();
            p_Application->Uninstall(false);
            // An empty language means none was stored, so nothing is written back.
            if (!l_GameLanguage.isEmpty())
                RestoreGameLanguage(*p_Application, l_GameLanguage);
            if (p_Answers.EnableCASC)
                p_Application->EnableCASC();
            p_Application->Install(p_Folder, p_Answers.FolderHasGame);
            if (p_OnMoved)
                p_OnMoved(p_Folder);
        }
    }

    // Example: chosen "/opt/K", launcher folder "/opt/K/", edition "Play_WoD" gives
    // "/opt/K/Play_WoD/". The root test comes after that step, so a chosen "/" is refused unless
    // "/" is also the launcher folder, which gives "/Play_WoD/".
    QString InstallFolderFromChoice(QString p_Chosen, QString const& p_EditionName, QString p_LauncherFolder)
    {
        if (p_Chosen.isEmpty())
            return QString();
        p_Chosen = WithTrailingSlash(p_Chosen);
        if (p_Chosen == WithTrailingSlash(p_LauncherFolder))
            p_Chosen += p_EditionName + QLatin1Char('/');
        if (p_Chosen == QLatin1String("/"))
            return QString();
        return p_Chosen;
    }

    bool EditionIsFree(Application& p_Application, QWidget* p_Parent)
    {
        // Busy is checked first, so at most one notice is shown.
        if (p_Application.UISettingSnapshot().Status.IsBusy)
        {
            ShowSettingsNotice(
                p_Parent,
                QCoreApplication::translate("AppMainView", "Une opération est déjà en cours exécution pour ce jeu."));
            return false;
        }
        if (p_Application.IsGameRunning())
        {
            ShowSettingsNotice(p_Parent, QCoreApplication::translate("AppMainView", "Jeu en cours d'éxécution..."));
            return false;
        }
        return true;
    }

    void AskAndMoveGameFolder(Application* p_Application, QString const& p_Folder, QPointer<QMainWindow> p_Window,
                              std::function<void(QString const&)> p_OnMoved)
    {
        // Captures the pointer, folder, window and callback by value, so every later answer can
        // still reach them after this call returns.
        auto const l_Move = [=](MoveAnswers p_Answers) {
            Move(p_Application, p_Folder, p_Answers, p_Window, p_OnMoved);
        };

        Ask(p_Window,
            QCoreApplication::translate("AppInstallOrLocateView",
                                        "Le dossier sélectionné contient-t'il un jeu complet ?"),
            [=](bool p_HasGame) {
                // A yes, or any answer for an edition without CASC, moves at once with CASC left
                // off.
                if (p_HasGame || !p_Application->IsCASCApp())
                {
                    l_Move(MoveAnswers{ p_HasGame, false });
                    return;
                }
                Ask(p_Window,
                    QCoreApplication::translate("AppInstallOrLocateView",
                                                "Voulez-vous télécharger complétement le jeu ?"),
                    [=](bool p_Whole) {
                        // Declining the whole download moves the folder as one without a game,
                        // CASC off.
                        if (!p_Whole)
                        {
                            l_Move(MoveAnswers{ false, false });
                            return;
                        }
                        Ask(p_Window,
                            QCoreApplication::translate(
                                "AppInstallOrLocateView",
                                "Êtes-vous sûr ? Cette procédure va télécharger le jeu dans son "
                                "intégralité,\net pourrait supprimer tout ou partie de vos données."),
                            [=](bool p_Sure) {
                                // Answering no here still moves the folder, with the same answers
                                // as declining the previous question.
                                l_Move(MoveAnswers{ false, p_Sure });
                            });
                    });
            });
    }
}
