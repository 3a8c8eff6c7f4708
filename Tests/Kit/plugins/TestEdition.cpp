// A minimal edition plug-in for the loader tests. Its name and key come from the build so one
// source serves several plug-in files.
#include "Application.h"

#include <QtPlugin>

namespace Kestavorn::TestPlugins
{
    class TestEdition : public Launcher::Application
    {
        Q_OBJECT
        Q_PLUGIN_METADATA(IID KestavornApplication_iid FILE "TestEdition.json")
        Q_INTERFACES(Kestavorn::Launcher::Application)

    public:
        TestEdition() : Application(QStringLiteral(TEST_EDITION_NAME), QStringLiteral(TEST_EDITION_KEY)) {}

        void Init() override
        {
            // Records what the host had done by the time Init ran.
            setProperty("initSawHostServices", AllHostServicesSet());
            setProperty("initSawListEntry", m_ApplicationWidget != nullptr);
            setProperty("initSawRunning", ContinueRunning && ContinueRunning());
            setProperty("initCount", property("initCount").toInt() + 1);
        }
        void Uninit() override {}
        QString GetRessource(Launcher::ApplicationRessource::Type) override { return QString(); }
        std::vector<Launcher::ApplicationManifestLocale> GetAvailableLocales() const override { return {}; }
        QString GetAppLocale() override { return QStringLiteral("enUS"); }
        void SetAppLocale(QString) override {}

    private:
        bool AllHostServicesSet() const
        {
            return ShowMessageBoxFunction && GetLocalSettingFunction && SetLocalSettingFunction
                && GetSettingsAllKeyFunction && RemoveLocaleSettingFunction && GetLauncherLocaleFunction
                && IsDownloadLocked && DownloadLock && DownloadUnlock && ContinueRunning && IsDevMode
                && GetToken && CallApiAsync && ShowInputBox && HasServiceFlag;
        }
    };
}

#include "TestEdition.moc"
