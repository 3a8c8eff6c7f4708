#pragma once

#include "FakeHostServices.h"
#include "StandartApplication.h"

#include <atomic>

namespace Kestavorn::TestKit
{
    /// The smallest edition: fixed resources, a language stored the way editions store it, and
    /// the engine's state opened up for the tests.
    class TestEdition : public Launcher::StandartApplication
    {
    public:
        TestEdition() : StandartApplication(QStringLiteral("Test Edition"), QStringLiteral("wow_test"))
        {
            InstallFakeHostServices(*this);
        }

        QString GetRessource(Launcher::ApplicationRessource::Type) override { return QString(); }

        void SetAppLocale(QString p_Code) override
        {
            if (IsInstalled())
                SetSetting(Launcher::EditionSetting::InstallLocale, p_Code);
        }

        void OnManifestReceived() override
        {
            ++ManifestPasses;
            StandartApplication::OnManifestReceived();
        }

        void SetManifest(Launcher::ApplicationManifest p_Manifest) { m_Manifest = std::move(p_Manifest); }

        using StandartApplication::m_BaseUrl;
        using StandartApplication::m_Build;
        using StandartApplication::m_CDNHosts;
        using StandartApplication::m_FullVerify;
        using StandartApplication::m_Manifest;

        std::atomic<int> ManifestPasses{ 0 };
    };
}
