#pragma once

#include "CASCTypes.h"

#include <QObject>

#include <map>
#include <optional>
#include <vector>

class QNetworkAccessManager;

namespace Kestavorn::CASC
{
    class CASCVersion;
    class CASCBaseVerifier;
    class CASCIndexManager;
    class CASCArchivesManager;

    /// Root of the engine, on the GUI thread: reads the "cdns" and "versions" lists, selects a
    /// region, has its CASCVersion fetch both configurations, and owns the engine's parts.
    /// `Init` ends in exactly one InitComplete or one OnError, never both.
    class CASCApplication : public QObject
    {
        Q_OBJECT

    public:
        CASCApplication(Application::Type p_Type, QString applicationPath, QString baseUrl);
        ~CASCApplication() override;

        void Init(Region::Type region);

        /// One GET into memory: onDone(url, body) on a whole 200 answer, else onError(code)
        /// once (CASCHttp::Outcome tells the codes).
        void GetRemoteFileContent(QString url, std::function<void(QString, QByteArray)> onDone, std::function<void(int)> onError);

        CASCVersion* GetVersion() const { return m_Version; }
        CASCBaseVerifier* GetBaseVerifier() const { return m_BaseVerifier; }
        CASCIndexManager* GetIndexManager() const { return m_IndexManager; }
        CASCArchivesManager* GetAchivesManager() const { return m_ArchivesManager; }
        QString GetApplicationPath() const { return m_ApplicationPath; }
        Region::Type GetSelectedWorldRegion() const { return m_SelectedWorldRegion; }

        std::vector<CDNsEntry> const& GetCDNs(Region::Type p_Region) const;
        CDNsEntry const* GetRandomCDNForWorldRegion(Region::Type p_Region) const;
        /// A content host of the selected region; null, reported as NoCDN, when it has none.
        CDNsEntry const* HostForSelectedRegionOrReport();
        VersionsEntry& GetVersionForWorldRegion(Region::Type p_Region);

        /// URL of a hash-named file on a content host: the base URL's scheme, the host, its
        /// path, p_Folder, the hash folder form of p_Hash and p_Suffix. None when the name is
        /// not a hash or the URL may not be used (plain http away from the loopback).
        std::optional<QString> ContentUrl(CDNsEntry const& p_Host, QString const& p_Folder, QString const& p_Hash,
                                          QString const& p_Suffix = QString()) const;
        /// Full local path of a path below the application path; none when it leads outside.
        std::optional<QString> LocalPath(QString const& p_RelativePath) const;

        void _OnError(Errors::Type p_ErrorType, QString p_Message);

    signals:
        void OnError(Kestavorn::CASC::Errors::Type p_ErrorType, QString p_Message);
        void InitComplete();

    private:
        void ParseCDNsList(QString const& p_Url, QByteArray const& p_Body);
        void ParseVersionsList(QString const& p_Url, QByteArray const& p_Body);
        std::function<void(int)> ListErrorHandler(QString const& p_Url);

        Application::Type m_Type;
        QString m_ApplicationPath;
        QString m_BaseUrl;
        std::map<Region::Type, VersionsEntry> m_Versions;
        std::map<Region::Type, std::vector<CDNsEntry>> m_CDNs;
        Region::Type m_SelectedWorldRegion = Region::XX;
        CASCVersion* m_Version = nullptr;
        CASCBaseVerifier* m_BaseVerifier = nullptr;
        CASCIndexManager* m_IndexManager = nullptr;
        CASCArchivesManager* m_ArchivesManager = nullptr;
        QNetworkAccessManager* m_NetworkManager = nullptr;

        Region::Type m_RequestedRegion = Region::XX;
        QString m_VersionsUrl;
    };
}
