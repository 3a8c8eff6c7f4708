#pragma once

#include "AutoSignInFile.h"
#include "StandartApplication.h"

#include <QStringList>
#include <QtPlugin>

namespace Kestavorn::Launcher
{
    /// The Warlords of Draenor edition: its launcher resources, the game's authentication
    /// modules in the shared module cache, the client's "WTF/Kestavorn.wtf" lines, the
    /// automatic sign-in through the client's login screen, the removal of the client's cache
    /// before each start and a notice at the first start. The plug-in's root object.
    /// Everything runs on the GUI thread.
    class WoWWoD : public StandartApplication
    {
        Q_OBJECT
        Q_PLUGIN_METADATA(IID KestavornApplication_iid FILE "WoWWoD.json")
        Q_INTERFACES(Kestavorn::Launcher::Application)

    public:
        /// Installs the modules of the shipped list.
        WoWWoD();
        /// Installs the modules named here instead: the tests' way to name their own.
        explicit WoWWoD(QStringList p_ModuleNames);

        /// The start-up chain, then: CASC off for an installed edition, a sign-in file left
        /// by an earlier run removed, and every missing module requested (side by side;
        /// nothing waits for them).
        void Init() override;
        void Uninit() override;
        QString GetRessource(ApplicationRessource::Type p_Type) override;
        /// Writes the automatic sign-in from the client's template (when there is one, the
        /// credentials are given and the game is not running yet), removes the client's cache
        /// and starts the game. The first start shows a notice and answers false whatever the
        /// start gave, so that the launcher skips its after-start action.
        bool Start(QString p_Login, QString p_Password) override;
        /// For an installed edition: stores the game language and writes its lines. A code that
        /// is not four letters is refused: it becomes part of a line of the client's file.
        void SetAppLocale(QString p_Code) override;
        bool IsCASCApp() override;
        void EnableCASC() override;
        /// Writes the window lines.
        void OnInstall() override;
        /// Writes the language lines again at every manifest pass of an installed edition.
        void AfterOnManifestReceived() override;

    private:
        void InstallAuthModules();
        void OnAuthModule(QString const& p_Name, QString const& p_Path, QByteArray const* p_Body);

        void RemoveClientCacheBeforeStart();

        QStringList m_ModuleNames;
        AutoSignInFile m_AutoSignIn;
    };
}
