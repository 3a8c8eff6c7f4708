/*
 * Implements the launcher's window-free host services as free functions over the Global state and
 * the API singleton, and fills the Application's host-service table with them. WriteHostServices
 * copies the three window services from the caller and points every other entry at a HostServices
 * function. The settings functions use Global::Config without checking it, so LoadLauncherSettings
 * must have run before any of them is called. Each write or removal is synced to disk at once.
 */
#include "HostServices.h"

#include "Api.h"
#include "Application.h"
#include "Global.h"

namespace Kestavorn::Launcher
{
    namespace HostServices
    {
        QVariant GetLocalSettingFunction(QString p_Key, QVariant p_Default)
        {
            return Global::Config->value(p_Key, p_Default);
        }

        void SetLocalSettingFunction(QString p_Key, QVariant p_Value)
        {
            Global::Config->setValue(p_Key, p_Value);
            Global::Config->sync();
        }

        QStringList GetSettingsAllKeyFunction()
        {
            return Global::Config->allKeys();
        }

        void RemoveLocaleSettingFunction(QString p_Key)
        {
            Global::Config->remove(p_Key);
            Global::Config->sync();
        }

        LauncherLocale GetLauncherLocaleFunction()
        {
            // Reads the atomic locale id once and maps it to its table row through Locales::RowOf.
            return Locales::RowOf(Global::Locale.load());
        }

        bool IsDownloadLocked()
        {
            return Global::DownloadLocked.load() == 1;
        }

        bool DownloadLock()
        {
            // The expected value of the exchange: the lock is taken only when it reads 0, and the
            // call answers false when it is already held.
            quint8 l_Free = 0;
            return Global::DownloadLocked.compare_exchange_strong(l_Free, 1);
        }

        void DownloadUnlock()
        {
            // Frees the lock whatever its state, without checking who took it.
            Global::DownloadLocked.exchange(0);
        }

        bool IsDevMode()
        {
            return Global::IsDevMode;
        }

        QString GetToken()
        {
            return Global::Token;
        }

        void CallApiAsync(QString const& p_Method, Kestavorn::CallSettings p_Params,
                          Kestavorn::ApiResultHandler p_OnResult, Kestavorn::ApiErrorHandler p_OnError,
                          Kestavorn::ApiFailureHandler p_OnFailure)
        {
            Api::GetSingleton()->CallAsync(p_Method, std::move(p_Params), std::move(p_OnResult),
                                           std::move(p_OnError), std::move(p_OnFailure));
        }

        bool HasServiceFlag(int p_Flag)
        {
            // A bit test on the atomic flag set. With flags 6 (binary 110), flag 2 answers true
            // and flag 1 answers false; a flag of 0 always answers false.
            return (Global::AccountServiceFlags.load() & p_Flag) != 0;
        }
    }

    void WriteHostServices(Application& p_Application, WindowServices const& p_Windows)
    {
        // Checked only in debug builds, where Q_ASSERT is active.
        Q_ASSERT(p_Windows.ShowMessageBoxFunction && p_Windows.ContinueRunning && p_Windows.ShowInputBox);
        p_Application.ShowMessageBoxFunction = p_Windows.ShowMessageBoxFunction;
        p_Application.GetLocalSettingFunction = &HostServices::GetLocalSettingFunction;
        p_Application.SetLocalSettingFunction = &HostServices::SetLocalSettingFunction;
        p_Application.GetSettingsAllKeyFunction = &HostServices::GetSettingsAllKeyFunction;
        p_Application.RemoveLocaleSettingFunction = &HostServices::RemoveLocaleSettingFunction;
        p_Application.GetLauncherLocaleFunction = &HostServices::GetLauncherLocaleFunction;
        p_Application.IsDownloadLocked = &HostServices::IsDownloadLocked;
        p_Application.DownloadLock = &HostServices::DownloadLock;
        p_Application.DownloadUnlock = &HostServices::DownloadUnlock;
        p_Application.ContinueRunning = p_Windows.ContinueRunning;
        p_Application.IsDevMode = &HostServices::IsDevMode;
        p_Application.GetToken = &HostServices::GetToken;
        p_Application.CallApiAsync = &HostServices::CallApiAsync;
        p_Application.ShowInputBox = p_Windows.ShowInputBox;
        p_Application.HasServiceFlag = &HostServices::HasServiceFlag;
    }
}
