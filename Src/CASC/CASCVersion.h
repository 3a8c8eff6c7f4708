#pragma once

#include "CASCTypes.h"

#include <QObject>

class QNetworkAccessManager;

namespace Kestavorn::CASC
{
    class CASCApplication;

    /// The build that the selected region serves: fetches the CDN configuration, then the
    /// build configuration, from one content host, on the GUI thread. `Init` ends in exactly
    /// one InitComplete or one error report through the application.
    class CASCVersion : public QObject
    {
        Q_OBJECT

    public:
        explicit CASCVersion(CASCApplication* p_Application);
        ~CASCVersion() override;

        void Init();
        void GetRemoteFileContent(QString url, std::function<void(QString, QByteArray)> onDone, std::function<void(int)> onError);

        void ParseCDNConfiguration(QString const& p_Text);
        void ParseBuildConfiguration(QString const& p_Text);

        CDNConfiguration const& GetCDNConfiguration() const { return m_CDNConfiguration; }
        BuildConfiguration const& GetBuildConfiguration() const { return m_BuildConfiguration; }
        /// The last item of the build configuration's "encoding" list; empty when it has none.
        QString const& GetEncodingKey() const;

    signals:
        void InitComplete();

    private:
        std::function<void(int)> ErrorHandler(QString const& p_Url);

        CASCApplication* m_Application;
        QNetworkAccessManager* m_NetworkManager = nullptr;
        CDNConfiguration m_CDNConfiguration;
        BuildConfiguration m_BuildConfiguration;
    };
}
