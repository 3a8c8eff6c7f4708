#pragma once

#include "CallSettings.h"
#include "LauncherLocale.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace Kestavorn::Launcher
{
    class Application;

    /// The twelve host services that need no window, in the order of the table in
    /// Application. All may be called from any thread except CallApiAsync, which uses the
    /// GUI thread's web API client.
    namespace HostServices
    {
        QVariant GetLocalSettingFunction(QString p_Key, QVariant p_Default);
        void SetLocalSettingFunction(QString p_Key, QVariant p_Value);
        QStringList GetSettingsAllKeyFunction();
        void RemoveLocaleSettingFunction(QString p_Key);
        LauncherLocale GetLauncherLocaleFunction();
        bool IsDownloadLocked();
        /// Test and take in one step, so two plug-ins can never both believe they hold it.
        bool DownloadLock();
        void DownloadUnlock();
        bool IsDevMode();
        QString GetToken();
        void CallApiAsync(QString const& p_Method, Kestavorn::CallSettings p_Params,
                          Kestavorn::ApiResultHandler p_OnResult, Kestavorn::ApiErrorHandler p_OnError,
                          Kestavorn::ApiFailureHandler p_OnFailure);
        bool HasServiceFlag(int p_Flag);
    }

    /// The three host services that need the launcher's windows. The widget layer provides
    /// them (LauncherWindowServices); a program or test that runs the base alone gives its own.
    /// None may be null.
    struct WindowServices
    {
        void (*ShowMessageBoxFunction)(QString p_Text, bool p_NoParent) = nullptr;
        /// Also the stop condition of every plug-in's worker thread.
        bool (*ContinueRunning)() = nullptr;
        void (*ShowInputBox)(QString p_Text, std::function<void(QString)> p_OnText, bool p_Password) = nullptr;
    };

    /// Fills the application's host-service table. Done once, before anything else uses it.
    void WriteHostServices(Application& p_Application, WindowServices const& p_Windows);
}
