#pragma once

#include "Application.h"

#include <QMap>
#include <QMutex>
#include <QStringList>
#include <QVariant>

#include <atomic>

namespace Kestavorn::TestKit
{
    /// In-memory stand-ins for the launcher's fifteen host services, so a plug-in's engine can
    /// run under QCoreApplication. One process-wide state, reset by Reset(); tests inspect it.
    struct FakeHostState
    {
        QMutex Mutex;
        QMap<QString, QVariant> Settings;
        QStringList Messages;              ///< texts given to ShowMessageBoxFunction
        QStringList InputPrompts;          ///< texts given to ShowInputBox
        std::function<void(std::function<void(QString)>)> AnswerInput; ///< answers an input box
        QStringList ApiCalls;              ///< method names given to CallApiAsync
        std::function<void(QString const&, CallSettings const&, ApiResultHandler, ApiErrorHandler, ApiFailureHandler)> Api;
        std::atomic<bool> DownloadLocked{ false };
        std::atomic<bool> Running{ true };
        bool DevMode = false;
        QString Token = QStringLiteral("test-token");
        int LauncherLocale = 0;
        int ServiceFlags = 0;

        void Reset();
        QStringList MessagesSnapshot();
    };

    FakeHostState& FakeHost();

    /// Writes the fake host services into an application, as the launcher's loader would.
    void InstallFakeHostServices(Launcher::Application& p_Application);
}
