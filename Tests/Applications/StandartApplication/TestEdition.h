/*
 * A minimal StandartApplication for the engine tests. Its constructor installs the fake host
 * services, and it returns no resources. It counts manifest passes and finished hand-overs so that
 * polling helpers can wait on them. Tests can replace the running-process list, which is guarded
 * by a mutex, and the using declarations make protected engine state public.
 */
#pragma once

#include "FakeHostServices.h"
#include "StandartApplication.h"

#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <optional>

namespace Kestavorn::TestKit
{
    /// The smallest edition: fixed resources, a language stored the way editions store it, and
    /// the engine's state opened up for the tests.
    class TestEdition : public Launcher::StandartApplication
    {
    public:
        // The name goes to the base constructor before the key, the reverse of this constructor's
        // parameter order.
        explicit TestEdition(QString const& p_Key = QStringLiteral("wow_test"),
                             QString const& p_Name = QStringLiteral("Test Edition"))
            : StandartApplication(p_Name, p_Key)
        {
            InstallFakeHostServices(*this);
        }

        QString GetRessource(Launcher::ApplicationRessource::Type) override { return QString(); }

        // Before the edition is installed, the language code is dropped rather than stored.
        void SetAppLocale(QString p_Code) override
        {
            if (IsInstalled())
                SetSetting(Launcher::EditionSetting::InstallLocale, p_Code);
        }

        void OnManifestReceived() override
        {
            // Counted before the base runs, so a pass that never finishes still counts.
            // StartEdition waits on this being above zero.
            ++ManifestPasses;
            StandartApplication::OnManifestReceived();
        }

        void AfterProcessStreamedContentDownload() override
        {
            StandartApplication::AfterProcessStreamedContentDownload();
            // Counted only after the base returns, so only passes whose last step completed are
            // counted.
            ++HandOvers;
        }

        /// Once set, the edition sees these processes instead of the system's.
        void SetRunningProcesses(std::vector<Kestavorn::Platform::ProcessInfo> p_Processes)
        {
            QMutexLocker l_Lock(&m_ProcessesMutex);
            m_Processes = std::move(p_Processes);
        }

        std::vector<Kestavorn::Platform::ProcessInfo> RunningProcesses() const override
        {
            QMutexLocker l_Lock(&m_ProcessesMutex);
            // With no list set, the system's processes are used; an empty list that has been set
            // means no processes run.
            return m_Processes ? *m_Processes : StandartApplication::RunningProcesses();
        }

        void SetManifest(Launcher::ApplicationManifest p_Manifest) { m_Manifest = std::move(p_Manifest); }

        using StandartApplication::m_BaseUrl;
        using StandartApplication::m_Build;
        using StandartApplication::m_CDNHosts;
        using StandartApplication::m_FullVerify;
        using StandartApplication::m_Manifest;
        using StandartApplication::ScanPercent;
        using StandartApplication::SetListSaveInterval;
        using StandartApplication::SetWaitTimes;

        std::atomic<int> ManifestPasses{ 0 };
        /// Passes that reached their last step.
        std::atomic<int> HandOvers{ 0 };

    private:
        // Mutable so that the const RunningProcesses can lock it.
        mutable QMutex m_ProcessesMutex;
        std::optional<std::vector<Kestavorn::Platform::ProcessInfo>> m_Processes;
    };
}
