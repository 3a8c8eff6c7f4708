#pragma once

#include "Application.h"
#include "ApplicationManifest.h"

#include <QLatin1String>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace Kestavorn::CASC
{
    class CASCApplication;
}

namespace Kestavorn::Launcher
{
    /// Suffixes of the per-edition keys of the launcher's settings; each key is the edition
    /// key followed by one of them ("wow_wod.Installed").
    namespace EditionSetting
    {
        inline constexpr QLatin1String Installed(".Installed");
        inline constexpr QLatin1String InstallFolder(".InstallFolder");
        inline constexpr QLatin1String ManifestBuilt(".ManifestBuilt");
        inline constexpr QLatin1String InstallLocale(".InstallLocale");
        inline constexpr QLatin1String IsCASCEnabled(".IsCASCEnabled");
        inline constexpr QLatin1String FirstStart(".FirstStart");
    }

    /// The edition-independent engine of every game plug-in: fetches the edition's remote
    /// configuration, holds the build manifest and the state of the running download pass,
    /// and deals with the installed game. Each edition derives from it and answers
    /// GetRessource and SetAppLocale.
    class StandartApplication : public Application
    {
        Q_OBJECT

    protected:
        QString m_Build;
        QString m_BaseUrl;
        ApplicationManifest m_Manifest;
        std::vector<ApplicationManifestFileEntry> m_DownloadList;
        bool m_IsBaseDownload = false;
        quint32 m_DownloadIndex = 0;
        quint32 m_SizeReplies = 0;
        quint64 m_FinishedBytes = 0;
        HTTP_DownloadFileRequest* m_CurrentRequest = nullptr;
        bool m_FullVerify = false;
        QStringList m_CDNHosts;
        quint32 m_RetryCount = 0;
        CASC::CASCApplication* m_CASCApplication = nullptr;

    public:
        StandartApplication(QString p_Name, QString p_Key);
        ~StandartApplication() override;

        /// Shows the loading view and starts fetching the remote configuration: version file,
        /// build manifest, content hosts. Each edition's Init calls it first.
        void Init() override;
        void Uninit() override;
        bool IsGameRunning() override;
        /// Runs the manifest's game program (the first base entry flagged 4) detached, with
        /// the single argument "-noautolaunch64bit".
        bool Start(QString p_Login, QString p_Password) override;
        std::vector<ApplicationManifestLocale> GetAvailableLocales() const override;
        QString GetAppLocale() override;

        /// Called by Install just before the manifest pass.
        virtual void OnInstall() {}
        /// Called last by every manifest pass, installed or not.
        virtual void AfterOnManifestReceived() {}
        /// Begins a manifest pass: decides the view and applies the manifest to the install.
        virtual void OnManifestReceived();

        bool IsInstalled();
        /// The install folder from the settings; also refreshes m_InstallPath.
        QString GetInstallationPath();
        /// Gives the installed base files the modes that their manifest flags ask for.
        void FixPermissions();
        /// Replaces every line of a game text file that mentions p_Key (any letter case) by
        /// p_Line, placed last. A missing file is created only when p_Create is set; a file
        /// that cannot be read is left alone.
        void PatchWoWTextFile(QString p_File, QString p_Key, QString p_Line, bool p_Create);

    protected:
        /// The edition's key in the launcher's settings for one of the EditionSetting suffixes.
        QString SettingKey(QLatin1String p_Suffix) const;
        QVariant GetSetting(QLatin1String p_Suffix, QVariant const& p_Default) const;
        void SetSetting(QLatin1String p_Suffix, QVariant const& p_Value);

        /// Root of every file the engine fetches from the update host; ends with "/".
        static QString UpdateRoot();
        /// A content host drawn from m_CDNHosts, as a base URL ending with "/".
        QString DrawContentBaseUrl() const;

        /// The absolute path of a manifest entry's file inside the install folder, or none
        /// (logged) when its path would leave the folder.
        std::optional<QString> InstallFilePath(ApplicationManifestFileEntry const& p_Entry) const;

    public slots:
        void App_OnHTTPDownloadProgressUpdate(Kestavorn::Launcher::HTTP_DownloadFileRequest* p_Request);
        void App_OnHTTPDownloadProgressComplete(Kestavorn::Launcher::HTTP_DownloadFileRequest* p_Request);
        void App_OnHTTPDownloadRestarted(Kestavorn::Launcher::HTTP_DownloadFileRequest* p_Request);

    private:
        void RequestVersionFile();
        void OnVersionFile(QByteArray const* p_Body);
        void RequestBuildManifest(QString p_Build);
        void OnBuildManifest(QByteArray* p_Body);
        void RequestContentHosts();
        void OnContentHosts(QByteArray const* p_Body);
        void ShowRemoteConfigurationFailure();
    };
}
