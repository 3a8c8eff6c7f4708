#pragma once

#include "StandartApplication.h"

#include <QtPlugin>

namespace Kestavorn::Launcher
{
    /// The Legion edition: its launcher resources, the client's "WTF/Kestavorn.wtf" lines
    /// (window, language, realm list under "portal") and a notice at the first start. No
    /// automatic sign-in. The plug-in's root object; GUI thread only.
    class WoWLegion : public StandartApplication
    {
        Q_OBJECT
        Q_PLUGIN_METADATA(IID KestavornApplication_iid FILE "WoWLegion.json")
        Q_INTERFACES(Kestavorn::Launcher::Application)

    public:
        WoWLegion();

        /// The start-up chain, then CASC off for an installed edition.
        void Init() override;
        void Uninit() override;
        QString GetRessource(ApplicationRessource::Type p_Type) override;
        /// The first start shows a notice and answers false whatever the start gave, so that
        /// the launcher skips its after-start action.
        bool Start(QString p_Login, QString p_Password) override;
        /// For an installed edition: stores the game language and writes its lines.
        void SetAppLocale(QString p_Tag) override;
        /// Writes the window lines.
        void OnInstall() override;
        /// For an installed edition: the language lines again, and the realm list.
        void AfterOnManifestReceived() override;
    };
}
