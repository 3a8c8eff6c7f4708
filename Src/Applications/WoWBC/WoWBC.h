#pragma once

#include "StandartApplication.h"

#include <QJsonObject>
#include <QtPlugin>

namespace Kestavorn::Launcher
{
    /// The Burning Crusade edition, built on the framework's earlier revision: its launcher
    /// resources, the game language and the realm list in the client's configuration, and a
    /// start gated on the account's user name, which the player can add from the launcher.
    /// No automatic sign-in. The plug-in's root object; GUI thread only.
    class WoWBC : public StandartApplication
    {
        Q_OBJECT
        Q_PLUGIN_METADATA(IID KestavornApplication_iid FILE "WoWBC.json")
        Q_INTERFACES(Kestavorn::Launcher::Application)

    public:
        WoWBC();

        /// The start-up chain, then asks the web API whether the account has a user name.
        void Init() override;
        void Uninit() override;
        QString GetRessource(ApplicationRessource::Type p_Type) override;
        /// Starts the game once the account is known to have a user name. Before the answer:
        /// a waiting notice (and the question again when the last one failed); without a user
        /// name: the prompts that add one, after which the game starts. Answers false then.
        bool Start(QString p_Login, QString p_Password) override;
        /// Stores the game language; writes its line when the edition is installed.
        void SetAppLocale(QString p_Tag) override;
        /// For an installed edition: the language line again, and the realm list.
        void AfterOnManifestReceived() override;

        void OnHasUsernameLegacyResult(QJsonObject p_Result);
        /// The prompts' answers, with the credentials of the Start that opened them.
        void OnLegacyUsernameEntered(QString const& p_Login, QString const& p_Password, QString p_Username);
        void OnLegacyPasswordEntered(QString const& p_Login, QString const& p_Password, QString const& p_Username,
                                     QString p_AccountPassword);

    private:
        void AskHasUsername();

        bool m_UsernameChecked = false;
        bool m_HasUsername = false;
        /// A "HasUsernameLegacy" question is on its way.
        bool m_UsernameQuestionRunning = false;
    };
}
