#pragma once

// The content storage engine of a generated storage, started as the launcher starts it: a
// content host on 127.0.0.1 serves the build's lists and configurations; the CDN index and the
// encoding file are those the storage's folder holds. Shared by the storage benchmarks.

#include "CASCApplication.h"
#include "CASCArchivesManager.h"
#include "CASCIndexManager.h"
#include "CascContentService.h"
#include "CascFixtures.h"
#include "FakeHttpServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <cstdio>
#include <functional>
#include <memory>

namespace Kestavorn::CascBench
{
    /// Lets through only the critical and fatal messages, this program's own failures: the
    /// engine's log lines (every damaged entry, every scan cycle) would bury the figures.
    inline void ShowOnlyFailures()
    {
        qInstallMessageHandler([](QtMsgType p_Type, QMessageLogContext const&, QString const& p_Message) {
            if (p_Type == QtCriticalMsg || p_Type == QtFatalMsg)
                std::fprintf(stderr, "%s\n", qPrintable(p_Message));
        });
    }

    /// Runs the event loop until p_Done or p_TimeoutMs; whether p_Done.
    inline bool WaitFor(std::function<bool()> const& p_Done, int p_TimeoutMs)
    {
        QElapsedTimer l_Clock;
        l_Clock.start();
        while (!p_Done() && l_Clock.elapsed() < p_TimeoutMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return p_Done();
    }

    class Engine
    {
    public:
        /// p_Root (ending with "/") holds data/indices/p_CdnName.index and, under
        /// data/kestavorn/, the encoding file named p_EncodingKey.
        Engine(QString const& p_Root, QString const& p_CdnName, QString const& p_EncodingKey)
            : m_Root(p_Root), m_CdnName(p_CdnName), m_EncodingKey(p_EncodingKey)
        {
        }

        /// The engine up to its archives manager's encoding file; false, told on stderr, when
        /// it does not get there.
        bool Start()
        {
            using CascKit::PathOf;
            m_Server.Start();
            QString const l_Host = QStringLiteral("127.0.0.1:") + QString::number(m_Server.Port());
            QString const l_CdnConfig = CascKit::HashName(51);
            QString const l_BuildConfig = CascKit::HashName(52);
            m_Server.SetFile(QStringLiteral("/wow/cdns"),
                             CascKit::CdnsList({ { QStringLiteral("eu"), CascKit::CdnPath, { l_Host } } }));
            m_Server.SetFile(QStringLiteral("/wow/versions"),
                             CascKit::VersionsList(
                                 { { QStringLiteral("eu"), l_BuildConfig, l_CdnConfig, 1, QStringLiteral("6.2.4") } }));
            m_Server.SetFile(PathOf(QStringLiteral("config"), l_CdnConfig),
                             CascKit::ConfigText({ { QStringLiteral("archives"), m_CdnName } }));
            m_Server.SetFile(PathOf(QStringLiteral("config"), l_BuildConfig),
                             CascKit::ConfigText({ { QStringLiteral("encoding"),
                                                     CascKit::HashName(3) + QLatin1Char(' ') + m_EncodingKey } }));

            m_Engine =
                std::make_unique<CASC::CASCApplication>(CASC::Application::WoW, m_Root, m_Server.BaseUrl().toString());
            bool l_Ready = false;
            QObject::connect(m_Engine.get(), &CASC::CASCApplication::InitComplete, [&l_Ready] { l_Ready = true; });
            QObject::connect(m_Engine.get(), &CASC::CASCApplication::OnError,
                             [this](CASC::Errors::Type, QString p_Message) {
                                 std::fprintf(stderr, "engine error: %s\n", qPrintable(p_Message));
                                 m_Failed = true;
                             });
            m_Engine->Init(CASC::Region::EU);
            if (!WaitFor([&] { return l_Ready || m_Failed; }, 30000) || m_Failed
                || !m_Engine->GetIndexManager()->Load())
                return false;
            bool l_Loaded = false;
            Manager()->m_OnInitComplete = [&l_Loaded] { l_Loaded = true; };
            Manager()->Init(m_Root + QStringLiteral("ToDownloadCASC.db"));
            bool const l_Started = WaitFor([&] { return l_Loaded || m_Failed; }, 60000) && !m_Failed;
            Manager()->m_OnInitComplete = nullptr;
            return l_Started;
        }

        CASC::CASCArchivesManager* Manager() const { return m_Engine->GetAchivesManager(); }
        /// Whether the engine has reported an error since it started.
        bool HasFailed() const { return m_Failed; }
        /// The content host serves p_Bytes as the CDN archive, for the repair's downloads.
        void ServeCdnArchive(QByteArray const& p_Bytes)
        {
            m_Server.SetFile(CascKit::PathOf(QStringLiteral("data"), m_CdnName), p_Bytes);
        }

    private:
        QString m_Root;
        QString m_CdnName;
        QString m_EncodingKey;
        TestKit::FakeHttpServer m_Server;
        std::unique_ptr<CASC::CASCApplication> m_Engine;
        bool m_Failed = false;
    };
}
