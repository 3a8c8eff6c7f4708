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

    /// The fifteen functions through which a plug-in reaches the launcher, in the order of
    /// the table in Application. All may be called from any thread except CallApiAsync and
    /// ShowInputBox, which create or use GUI objects and belong to the GUI thread.
    namespace HostServices
    {
        /// Posts the creation of a one-button message to the GUI thread; returns at once.
        void ShowMessageBoxFunction(QString p_Text, bool p_NoParent);
        QVariant GetLocalSettingFunction(QString p_Key, QVariant p_Default);
        void SetLocalSettingFunction(QString p_Key, QVariant p_Value);
        QStringList GetSettingsAllKeyFunction();
        void RemoveLocaleSettingFunction(QString p_Key);
        LauncherLocale GetLauncherLocaleFunction();
        bool IsDownloadLocked();
        /// Test and take in one step, so two plug-ins can never both believe they hold it.
        bool DownloadLock();
        void DownloadUnlock();
        bool ContinueRunning();
        bool IsDevMode();
        QString GetToken();
        void CallApiAsync(QString const& p_Method, Kestavorn::CallSettings p_Params,
                          Kestavorn::ApiResultHandler p_OnResult, Kestavorn::ApiErrorHandler p_OnError,
                          Kestavorn::ApiFailureHandler p_OnFailure);
        void ShowInputBox(QString p_Text, std::function<void(QString)> p_OnText, bool p_Password);
        bool HasServiceFlag(int p_Flag);
    }

    /// Fills the application's host-service table. Done once, before anything else uses it.
    void WriteHostServices(Application& p_Application);
}
