#pragma once

#include "FakeHostServices.h"
#include "StandartApplication.h"
#include "TestFiles.h"

#include <QMutex>
#include <QMutexLocker>
#include <QtTest>

#include <optional>

namespace Kestavorn::TestKit
{
    /// An edition class with the fake host services, a manifest set by the test and the
    /// processes the test says are running.
    template <typename Edition>
    class TestedEdition : public Edition
    {
    public:
        TestedEdition() { InstallFakeHostServices(*this); }

        void SetManifest(Launcher::ApplicationManifest p_Manifest) { this->m_Manifest = std::move(p_Manifest); }
        int PendingRequests() const { return int(this->m_ContentRequests.size()); }

        void SetRunningProcesses(std::vector<Platform::ProcessInfo> p_Processes)
        {
            QMutexLocker l_Lock(&m_ProcessesMutex);
            m_Processes = std::move(p_Processes);
        }

    protected:
        std::vector<Platform::ProcessInfo> RunningProcesses() const override
        {
            QMutexLocker l_Lock(&m_ProcessesMutex);
            return m_Processes;
        }

    private:
        mutable QMutex m_ProcessesMutex;
        std::vector<Platform::ProcessInfo> m_Processes;
    };

    /// A game program that ends at once; the manifest names it as the program Start runs.
    inline Launcher::ApplicationManifest ManifestWithGame(QString const& p_InstallFolder,
                                                          QStringList const& p_Languages = QStringList())
    {
        WriteFile(p_InstallFolder + QStringLiteral("Wow.exe"), "#!/bin/sh\ntouch \"$0.ran\"\n", 0755);
        Launcher::ApplicationManifestFileEntry l_Game;
        l_Game.path = QStringLiteral("Wow.exe");
        l_Game.flags = 2 | 4;
        Launcher::ApplicationManifest l_Manifest;
        l_Manifest.base_content.push_back(l_Game);
        for (QString const& l_Tag : p_Languages)
            l_Manifest.available_locales[l_Tag] = Launcher::ApplicationManifestLocale{ l_Tag, l_Tag };
        return l_Manifest;
    }

    /// Whether the game program of ManifestWithGame ran since the last call.
    inline bool GameRan(QString const& p_InstallFolder)
    {
        QString const l_Mark = p_InstallFolder + QStringLiteral("Wow.exe.ran");
        return QTest::qWaitFor([&] { return QFileInfo::exists(l_Mark); }, 20000) && QFile::remove(l_Mark);
    }
}
