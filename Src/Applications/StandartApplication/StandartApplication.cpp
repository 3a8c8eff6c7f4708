#include "StandartApplication.h"

#include "ApplicationAsyncHttpDownloader.h"
#include "JsonText.h"
#include "Platform.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonObject>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QUrl>

#include <cstdlib>

namespace Kestavorn::Launcher
{
    namespace
    {
        /// The body, read as UTF-8 text, as a JSON object; none for a failed request or for
        /// anything but an object.
        std::optional<QJsonObject> JsonObjectOf(QByteArray const* p_Body)
        {
            if (!p_Body)
                return std::nullopt;
            return JsonText::ObjectOf(*p_Body);
        }
    }

    StandartApplication::StandartApplication(QString p_Name, QString p_Key) : Application(p_Name, p_Key)
    {
        // By signature: the request type stays opaque here. The downloader emits on its own
        // thread, so each call is queued to the GUI thread, where this object lives. A restart
        // goes on with the same request: nothing here listens for it.
        connect(this, SIGNAL(OnHTTPDownloadProgressUpdate(Kestavorn::Launcher::HTTP_DownloadFileRequest*)), this,
                SLOT(App_OnHTTPDownloadProgressUpdate(Kestavorn::Launcher::HTTP_DownloadFileRequest*)));
        connect(this, SIGNAL(OnHTTPDownloadProgressComplete(Kestavorn::Launcher::HTTP_DownloadFileRequest*)), this,
                SLOT(App_OnHTTPDownloadProgressComplete(Kestavorn::Launcher::HTTP_DownloadFileRequest*)));
        // The launcher calls none of an edition's operations when it stops: the end of its
        // event loop is the last the engine hears of it.
        if (QCoreApplication* const l_Launcher = QCoreApplication::instance())
            connect(l_Launcher, &QCoreApplication::aboutToQuit, this, &StandartApplication::OnLauncherQuitting);
    }

    StandartApplication::~StandartApplication()
    {
        EndPass();
    }

    void StandartApplication::Init()
    {
        UpdateUISetting([](ApplicationUISetting& p_Setting) { p_Setting.View = Loading; });
        EnqueueSync([this] { RequestVersionFile(); });
    }

    void StandartApplication::Uninit()
    {
    }

    bool StandartApplication::IsInstalled()
    {
        return GetSetting(EditionSetting::Installed, false).toBool();
    }

    QString StandartApplication::SettingKey(QLatin1String p_Suffix) const
    {
        return m_Key + p_Suffix;
    }

    QVariant StandartApplication::GetSetting(QLatin1String p_Suffix, QVariant const& p_Default) const
    {
        return GetLocalSettingFunction(SettingKey(p_Suffix), p_Default);
    }

    void StandartApplication::SetSetting(QLatin1String p_Suffix, QVariant const& p_Value)
    {
        SetLocalSettingFunction(SettingKey(p_Suffix), p_Value);
    }

    QString StandartApplication::UpdateRoot()
    {
        return Platform::UpdateHostBase();
    }

    QString StandartApplication::DrawContentBaseUrl() const
    {
        // Content hosts are bare names (a port may follow); they are reached with the scheme
        // the update host is configured with, so a deployment on HTTPS stays on HTTPS.
        QString l_Scheme = QUrl(UpdateRoot()).scheme();
        QString l_Host = m_CDNHosts.isEmpty() ? QString() : m_CDNHosts.at(std::rand() % m_CDNHosts.size());
        return l_Scheme + QStringLiteral("://") + l_Host + QLatin1Char('/');
    }

    // Start-up chain. Each request's completion runs on the GUI thread; a null body means the
    // request failed (network error or error status), and nothing of an error page may be
    // taken for configuration.

    void StandartApplication::RequestVersionFile()
    {
        QString l_File = IsDevMode() ? QStringLiteral("/version_dev.json") : QStringLiteral("/version.json");
        GetRemoteFileContent(UpdateRoot() + m_Key + l_File,
                             [this](QString, QByteArray* p_Body) { OnVersionFile(p_Body); });
    }

    void StandartApplication::OnVersionFile(QByteArray const* p_Body)
    {
        std::optional<QJsonObject> l_Version = JsonObjectOf(p_Body);
        if (!l_Version)
        {
            ShowRemoteConfigurationFailure();
            return;
        }

        m_Build = l_Version->value(QStringLiteral("build")).toString();
        EnqueueSync([this, l_Build = m_Build] { RequestBuildManifest(l_Build); });
    }

    void StandartApplication::RequestBuildManifest(QString p_Build)
    {
        GetRemoteFileContent(
            UpdateRoot() + m_Key + QStringLiteral("/builds/") + p_Build + QStringLiteral("/info.json"),
            [this](QString, QByteArray* p_Body) { OnBuildManifest(p_Body); }, [](int) {}, MaxBuildManifestBytes);
    }

    void StandartApplication::OnBuildManifest(QByteArray* p_Body)
    {
        bool l_Ok = false;
        m_Manifest = p_Body ? ParseApplicationManifest(*p_Body, l_Ok, false) : ApplicationManifest();
        if (!l_Ok)
        {
            ShowMessageBoxFunction(
                QCoreApplication::translate("StandartApplication", "Failed to get %1 remote build infos.").arg(m_Name),
                false);
            return;
        }
        EnqueueSync([this] { RequestContentHosts(); });
    }

    void StandartApplication::RequestContentHosts()
    {
        GetRemoteFileContent(UpdateRoot() + QStringLiteral("cdns.info"),
                             [this](QString, QByteArray* p_Body) { OnContentHosts(p_Body); });
    }

    void StandartApplication::OnContentHosts(QByteArray const* p_Body)
    {
        // Hosts are separated by blanks; line ends and repeated blanks separate too, so that
        // none of them ever becomes part of a host name.
        QStringList l_Hosts;
        if (p_Body)
            l_Hosts = QString::fromUtf8(*p_Body).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (l_Hosts.isEmpty())
        {
            ShowRemoteConfigurationFailure();
            return;
        }

        m_CDNHosts = l_Hosts;
        m_BaseUrl = DrawContentBaseUrl();
        qWarning().noquote() << QStringLiteral("Selected CDN ") + m_Name + QLatin1Char(' ') + m_BaseUrl;

        m_FullVerify = false;
        if (!GetSetting(EditionSetting::ManifestBuilt, false).toBool())
        {
            SetSetting(EditionSetting::ManifestBuilt, true);
            m_FullVerify = true;
        }
        // A full verification cut short by the end of the launcher goes on at the next start.
        if (GetSetting(EditionSetting::FullVerifyPending, false).toBool())
            m_FullVerify = true;
        OnManifestReceived();
    }

    void StandartApplication::ShowRemoteConfigurationFailure()
    {
        ShowMessageBoxFunction(
            QCoreApplication::translate("StandartApplication", "Failed to get %1 remote configuration.").arg(m_Name),
            false);
    }

    // Passes and the download lock.

    void StandartApplication::BeginPass()
    {
        EndPass();
        m_Pass = m_Passes.Begin();
        m_DownloadList.clear();
        m_DownloadIndex = 0;
        m_SizeReplies = 0;
        m_FinishedBytes = 0;
#ifndef KESTAVORN_EARLIER_FRAMEWORK
        m_RetryCount = 0;
#endif
        m_ListSized = false;
        m_BaseListWritten = false;
        m_FileFailures.clear();
        m_SlowHostEnds.clear();
    }

    void StandartApplication::EndPass()
    {
        m_Passes.End();
        m_DownloadSpeed.Stop();
        StopStorageStep();
        StopDownload();
        ReleaseDownloadLock();
        SaveListRemovals();
    }

    void StandartApplication::StopDownload()
    {
        if (HTTP_DownloadFileRequest* const l_Request = m_CurrentRequest)
        {
            // Its completion finds another current request (none) and does nothing; the
            // download resumes, so its ".part" file stays for the next attempt.
            m_CurrentRequest = nullptr;
            l_Request->Abort();
        }
    }

    void StandartApplication::SaveListRemovals()
    {
        QMutexLocker l_Lock(&m_InstallFilesMutex);
        m_ListRemovals.Save();
    }

    void StandartApplication::SaveDueListRemovals()
    {
        EnqueueAsync([this] {
            QMutexLocker l_Lock(&m_InstallFilesMutex);
            m_ListRemovals.SaveDue();
        });
    }

    void StandartApplication::OnLauncherQuitting()
    {
        // Now, while the launcher's threads still run: the edition is destroyed only once the
        // process ends, after the application object, where the abort of a running download
        // waited out its whole bound before the process could end.
        StopDownload();
        QMutexLocker l_Lock(&m_InstallFilesMutex);
        m_ListRemovals.SetSaveInterval(0);
        m_ListRemovals.Save();
    }

    bool StandartApplication::TakeDownloadLock()
    {
        if (!m_HoldsDownloadLock)
            m_HoldsDownloadLock = DownloadLock();
        return m_HoldsDownloadLock;
    }

    void StandartApplication::ReleaseDownloadLock()
    {
        if (!m_HoldsDownloadLock)
            return;
        m_HoldsDownloadLock = false;
        DownloadUnlock();
    }

    KeepGoingPredicate StandartApplication::KeepGoingFor(PassToken const& p_Pass) const
    {
        auto const l_ContinueRunning = ContinueRunning;
        return [p_Pass, l_ContinueRunning] { return p_Pass.IsLive() && l_ContinueRunning(); };
    }

    bool StandartApplication::IsDownloadPending() const
    {
        return m_DownloadIndex < m_DownloadList.size();
    }

    bool StandartApplication::IsTransferRunning() const
    {
        return m_Pass.IsLive() && m_HoldsDownloadLock && m_ListSized && IsDownloadPending();
    }

    void StandartApplication::ShowIdleMainView()
    {
        UpdateUISetting([](ApplicationUISetting& p_Setting) {
            p_Setting.View = Main;
            p_Setting.Status.IsPlayDisabled = false;
            p_Setting.Status.IsBusy = false;
        });
    }

    int StandartApplication::PercentOf(quint64 p_Done, quint64 p_Total)
    {
        quint64 const l_Total = p_Total == 0 ? 1 : p_Total;
        return p_Done >= l_Total ? 100 : static_cast<int>(p_Done * 100 / l_Total);
    }

    void StandartApplication::SetWaitTimes(int p_SizeProbeTimeoutMs, int p_RetryDelayMs)
    {
        m_SizeProbeTimeoutMs = p_SizeProbeTimeoutMs;
        m_RetryDelayMs = p_RetryDelayMs;
    }

    void StandartApplication::SetListSaveInterval(qint64 p_Ms)
    {
        QMutexLocker l_Lock(&m_InstallFilesMutex);
        m_ListRemovals.SetSaveInterval(p_Ms);
    }
}
