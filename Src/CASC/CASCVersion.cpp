/*
 * Fetches and parses the two configuration files of the selected world region. Init replaces the
 * network manager, picks the region's content host and versions row, and builds both configuration
 * URLs. It then fetches the CDN configuration and, only after that arrives, the build
 * configuration, emitting InitComplete once both are parsed. A failure at any step goes to the
 * application's error report and ends the chain without the signal, so the parsed records are
 * complete only after InitComplete.
 */
#include "CASCVersion.h"

#include "CASCApplication.h"
#include "CASCHttp.h"
#include "CASCLists.h"

#include <QNetworkAccessManager>

namespace Kestavorn::CASC
{
    CASCVersion::CASCVersion(CASCApplication* p_Application) : QObject(nullptr), m_Application(p_Application) {}

    CASCVersion::~CASCVersion()
    {
        delete m_NetworkManager;
    }

    void CASCVersion::Init()
    {
        // The manager is renewed first, so even an Init that stops at the host or name checks
        // below leaves a fresh manager behind.
        CASCHttp::RenewNetworkManager(m_NetworkManager, this);
        Region::Type const l_Region = m_Application->GetSelectedWorldRegion();
        CDNsEntry const* const l_Host = m_Application->HostForSelectedRegionOrReport();
        if (!l_Host)
            return;
        VersionsEntry const l_Row = m_Application->GetVersionForWorldRegion(l_Region);
        std::optional<QString> const l_CDNUrl = m_Application->ContentUrl(*l_Host, QStringLiteral("config"), l_Row.CDNConfig);
        std::optional<QString> const l_BuildUrl = m_Application->ContentUrl(*l_Host, QStringLiteral("config"), l_Row.BuildConfig);
        if (!l_CDNUrl || !l_BuildUrl)
        {
            // Also the answer for a region without a versions row: its names are empty.
            m_Application->_OnError(Errors::CorruptedData, QStringLiteral("CASCVersion::Init no valid configuration names for world region ")
                                                               + QString::number(l_Region));
            return;
        }
        QString const l_Build = *l_BuildUrl;
        GetRemoteFileContent(
            *l_CDNUrl,
            [this, l_Build](QString, QByteArray p_Body) {
                ParseCDNConfiguration(CASCLists::TextOf(p_Body));
                GetRemoteFileContent(
                    l_Build,
                    [this](QString, QByteArray p_BuildBody) {
                        ParseBuildConfiguration(CASCLists::TextOf(p_BuildBody));
                        emit InitComplete();
                    },
                    ErrorHandler(l_Build));
            },
            ErrorHandler(*l_CDNUrl));
    }

    std::function<void(int)> CASCVersion::ErrorHandler(QString const& p_Url)
    {
        // The URL is captured by value, so the message still names it when the error arrives
        // later.
        return [this, p_Url](int p_Code) { m_Application->_OnError(Errors::Network, CASCHttp::RetrievalFailureMessage(p_Code, p_Url)); };
    }

    void CASCVersion::GetRemoteFileContent(QString url, std::function<void(QString, QByteArray)> onDone, std::function<void(int)> onError)
    {
        CASCHttp::GetContent(m_NetworkManager, url, this, CASCHttp::Split(url, std::move(onDone), std::move(onError)));
    }

    void CASCVersion::ParseCDNConfiguration(QString const& p_Text)
    {
        CASCLists::ReadCDNConfiguration(p_Text, m_CDNConfiguration);
    }

    void CASCVersion::ParseBuildConfiguration(QString const& p_Text)
    {
        CASCLists::ReadBuildConfiguration(p_Text, m_BuildConfiguration);
    }

    QString const& CASCVersion::GetEncodingKey() const
    {
        static QString const s_None;
        // A static empty string is returned when no encoding line was read, so the reference stays
        // valid; otherwise the result is the list's last item.
        return m_BuildConfiguration.Encoding.empty() ? s_None : m_BuildConfiguration.Encoding.back();
    }
}
