/*
 * Starts the engine through a chain of requests and then hands off to a CASCVersion. Init builds
 * the list URLs from the base URL, adding a "wow/" folder for the WoW type, and fetches "cdns".
 * Its handler parses that list and fetches "versions". The second handler parses that list, fixes
 * the selected region and starts the version, whose InitComplete is forwarded. A failed fetch
 * emits OnError instead of going on. The lookups below then serve the other parts: hosts and
 * versions by region, a random host, and URLs and local paths that are checked before they are
 * handed out.
 */
#include "CASCApplication.h"

#include "CASCArchivesManager.h"
#include "CASCBaseVerifier.h"
#include "CASCHttp.h"
#include "CASCIndexManager.h"
#include "CASCLists.h"
#include "CASCVersion.h"
#include "InstallPath.h"
#include "Platform.h"

#include <QNetworkAccessManager>
#include <QUrl>

#include <cstdlib>

namespace Kestavorn::CASC
{
    CASCApplication::CASCApplication(Application::Type p_Type, QString applicationPath, QString baseUrl)
        : QObject(nullptr), m_Type(p_Type), m_ApplicationPath(std::move(applicationPath)), m_BaseUrl(std::move(baseUrl))
    {
        // Both paths are made to end in '/', so Init and ContentUrl join names without adding
        // separators. For example, a base "host/base" becomes "host/base/", and a path
        // "C:\Games\X" becomes "C:/Games/X/".
        if (!m_BaseUrl.endsWith(QLatin1Char('/')))
            m_BaseUrl += QLatin1Char('/');
        m_ApplicationPath.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (!m_ApplicationPath.endsWith(QLatin1Char('/')))
            m_ApplicationPath += QLatin1Char('/');
        m_BaseVerifier = new CASCBaseVerifier(this);
        m_IndexManager = new CASCIndexManager(this);
        m_ArchivesManager = new CASCArchivesManager(this);
    }

    CASCApplication::~CASCApplication()
    {
        // The archives manager reads the index map and the version: it goes first.
        delete m_ArchivesManager;
        delete m_Version;
        delete m_IndexManager;
        delete m_BaseVerifier;
        delete m_NetworkManager;
    }

    void CASCApplication::Init(Region::Type region)
    {
        CASCHttp::RenewNetworkManager(m_NetworkManager, this);
        m_RequestedRegion = region;
        QString const l_Root = m_BaseUrl + (m_Type == Application::WoW ? QStringLiteral("wow/") : QString());
        QString const l_CDNsUrl = l_Root + QStringLiteral("cdns");
        m_VersionsUrl = l_Root + QStringLiteral("versions");
        // The list URL is checked against the platform's allowed services before any request is
        // made. A refused base URL ends Init with a Network error, so no InitComplete follows.
        if (!Platform::IsAllowedServiceUrl(l_CDNsUrl))
        {
            _OnError(Errors::Network, QStringLiteral("CASCApplication::Init refused base URL ") + m_BaseUrl);
            return;
        }
        // The chain goes on only inside the success handler: ParseCDNsList starts the versions
        // request, so the two lists are read in order. A failure of either list ends the chain
        // with one OnError.
        GetRemoteFileContent(
            l_CDNsUrl, [this](QString p_Url, QByteArray p_Body) { ParseCDNsList(p_Url, p_Body); }, ListErrorHandler(l_CDNsUrl));
    }

    void CASCApplication::GetRemoteFileContent(QString url, std::function<void(QString, QByteArray)> onDone,
                                               std::function<void(int)> onError)
    {
        CASCHttp::GetContent(m_NetworkManager, url, this, CASCHttp::Split(url, std::move(onDone), std::move(onError)));
    }

    std::function<void(int)> CASCApplication::ListErrorHandler(QString const& p_Url)
    {
        return [this, p_Url](int p_Code) { emit OnError(Errors::Network, CASCHttp::RetrievalFailureMessage(p_Code, p_Url)); };
    }

    void CASCApplication::ParseCDNsList(QString const&, QByteArray const& p_Body)
    {
        CASCLists::ReadCDNsList(CASCLists::TextOf(p_Body), m_CDNs);
        GetRemoteFileContent(
            m_VersionsUrl, [this](QString p_Url, QByteArray p_Versions) { ParseVersionsList(p_Url, p_Versions); },
            ListErrorHandler(m_VersionsUrl));
    }

    void CASCApplication::ParseVersionsList(QString const&, QByteArray const& p_Body)
    {
        CASCLists::ReadVersionsList(CASCLists::TextOf(p_Body), m_Versions);
        // The requested region is adopted even when the versions list lacks it;
        // GetVersionForWorldRegion then yields a blank entry for it.
        m_SelectedWorldRegion = m_RequestedRegion;
        m_Version = new CASCVersion(this);
        // The signal is connected before Init runs, so a completion that happens during Init
        // itself still reaches this object's InitComplete.
        connect(m_Version, &CASCVersion::InitComplete, this, &CASCApplication::InitComplete);
        m_Version->Init();
    }

    std::vector<CDNsEntry> const& CASCApplication::GetCDNs(Region::Type p_Region) const
    {
        // A shared empty vector lets a region with no hosts still be returned by reference.
        static std::vector<CDNsEntry> const s_None;
        auto const l_Found = m_CDNs.find(p_Region);
        return l_Found == m_CDNs.end() ? s_None : l_Found->second;
    }

    CDNsEntry const* CASCApplication::HostForSelectedRegionOrReport()
    {
        CDNsEntry const* const l_Host = GetRandomCDNForWorldRegion(m_SelectedWorldRegion);
        if (!l_Host)
            _OnError(Errors::NoCDN, QStringLiteral("No CDN for world region ") + QString::number(m_SelectedWorldRegion));
        return l_Host;
    }

    CDNsEntry const* CASCApplication::GetRandomCDNForWorldRegion(Region::Type p_Region) const
    {
        std::vector<CDNsEntry> const& l_Hosts = GetCDNs(p_Region);
        if (l_Hosts.empty())
            return nullptr;
        // std::rand modulo the host count picks the host: with 3 hosts, a rand of 7 picks index 1.
        // The pointer stays valid only while m_CDNs is unchanged.
        return &l_Hosts[static_cast<std::size_t>(std::rand()) % l_Hosts.size()];
    }

    VersionsEntry& CASCApplication::GetVersionForWorldRegion(Region::Type p_Region)
    {
        static VersionsEntry s_None{ Region::US, QString(), QString(), 0, QString() };
        auto const l_Found = m_Versions.find(p_Region);
        if (l_Found != m_Versions.end())
            return l_Found->second;
        // The fallback is static and mutable, so it is reset to a blank US entry on every miss.
        // Any write made into an earlier fallback is erased.
        s_None = VersionsEntry{ Region::US, QString(), QString(), 0, QString() };
        return s_None;
    }

    std::optional<QString> CASCApplication::ContentUrl(CDNsEntry const& p_Host, QString const& p_Folder, QString const& p_Hash,
                                                       QString const& p_Suffix) const
    {
        // Only hash names pass this check, and the hash is lowered before HashFolderForm. The URL
        // is built as the base scheme, then the host, its path, the folder, the folder form of the
        // hash and the suffix. The result must still pass the platform check.
        if (!IsHashName(p_Hash))
            return std::nullopt;
        QString const l_Url = QUrl(m_BaseUrl).scheme() + QStringLiteral("://") + p_Host.Host + QLatin1Char('/') + p_Host.Path
                              + QLatin1Char('/') + p_Folder + QLatin1Char('/') + HashFolderForm(p_Hash.toLower()) + p_Suffix;
        if (!Platform::IsAllowedServiceUrl(l_Url))
            return std::nullopt;
        return l_Url;
    }

    std::optional<QString> CASCApplication::LocalPath(QString const& p_RelativePath) const
    {
        return Launcher::ResolveInstallPath(m_ApplicationPath, p_RelativePath);
    }

    void CASCApplication::_OnError(Errors::Type p_ErrorType, QString p_Message)
    {
        emit OnError(p_ErrorType, p_Message);
    }
}
