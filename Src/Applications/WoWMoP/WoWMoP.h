#pragma once

#include "LoginScreenSignIn.h"
#include "StandartApplication.h"

#include <QtPlugin>

namespace Kestavorn::Launcher
{
    /// The Mists of Pandaria edition: its launcher resources, the game language and the realm list in
    /// the client's configuration, and the automatic sign-in through the client's login
    /// screen (with its script); the 64-bit client is put aside before each start. The plug-in's root object; GUI thread only.
    class WoWMoP : public StandartApplication
    {
        Q_OBJECT
        Q_PLUGIN_METADATA(IID KestavornApplication_iid FILE "WoWMoP.json")
        Q_INTERFACES(Kestavorn::Launcher::Application)

    public:
        WoWMoP();

        /// The start-up chain; a sign-in left by an earlier run of the launcher goes.
        void Init() override;
        void Uninit() override;
        QString GetRessource(ApplicationRessource::Type p_Type) override;
        /// Signs the player in through the login screen (with credentials, when the game is
        /// not running yet and the client has the templates), then starts the game.
        bool Start(QString p_Login, QString p_Password) override;
        /// Stores the game language; writes its line when the edition is installed.
        void SetAppLocale(QString p_Tag) override;
        /// For an installed edition: the language line again, and the realm list.
        void AfterOnManifestReceived() override;

    private:
        /// Moves "Wow-64.exe" to "Wow-64.exe.disabled", so that the client runs as 32-bit.
        void PutSixtyFourBitClientAside();

        LoginScreenSignIn m_SignIn;
    };
}
