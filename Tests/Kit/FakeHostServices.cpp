/*
 * Implements the host services as free functions over the one FakeHostState that FakeHost returns,
 * and InstallFakeHostServices writes fifteen of them into an Application. Settings, messages,
 * prompts and API calls are handled under the state's Mutex, while the download lock and running
 * flag are atomics. CallApi and InputBox record the call under the lock but run the test's handler
 * only after releasing it.
 */
#include "FakeHostServices.h"

#include <QMutexLocker>

namespace Kestavorn::TestKit
{
    void FakeHostState::Reset()
    {
        // The lock is held for the whole reset, so no service sees a half-cleared state; the
        // values match the header's initialisers, so a reset state equals a new one.
        QMutexLocker l_Lock(&Mutex);
        Settings.clear();
        Messages.clear();
        InputPrompts.clear();
        AnswerInput = nullptr;
        ApiCalls.clear();
        Api = nullptr;
        DownloadLocked = false;
        Running = true;
        DevMode = false;
        Token = QStringLiteral("test-token");
        LauncherLocale = 0;
        ServiceFlags = 0;
    }

    QStringList FakeHostState::MessagesSnapshot()
    {
        // Returns a copy made under the lock, so the caller can read it while other threads keep
        // appending.
        QMutexLocker l_Lock(&Mutex);
        return Messages;
    }

    FakeHostState& FakeHost()
    {
        // A function-local static, built on the first call; C++ makes that first construction
        // thread-safe.
        static FakeHostState s_State;
        return s_State;
    }

    namespace
    {
        // The second argument is ignored; texts are appended in call order.
        void ShowMessage(QString p_Text, bool)
        {
            QMutexLocker l_Lock(&FakeHost().Mutex);
            FakeHost().Messages << p_Text;
        }

        QVariant GetSetting(QString p_Key, QVariant p_Default)
        {
            QMutexLocker l_Lock(&FakeHost().Mutex);
            return FakeHost().Settings.value(p_Key, p_Default);
        }

        void SetSetting(QString p_Key, QVariant p_Value)
        {
            QMutexLocker l_Lock(&FakeHost().Mutex);
            FakeHost().Settings.insert(p_Key, p_Value);
        }

        QStringList AllKeys()
        {
            QMutexLocker l_Lock(&FakeHost().Mutex);
            return FakeHost().Settings.keys();
        }

        void RemoveSetting(QString p_Key)
        {
            QMutexLocker l_Lock(&FakeHost().Mutex);
            FakeHost().Settings.remove(p_Key);
        }

        LauncherLocale CurrentLocale()
        {
            return Locales::RowOf(FakeHost().LauncherLocale);
        }

        bool IsLocked() { return FakeHost().DownloadLocked; }

        bool Lock()
        {
            // Only a caller that finds the flag false gets true: a second Lock while it is held
            // returns false and leaves the flag set.
            bool l_Free = false;
            return FakeHost().DownloadLocked.compare_exchange_strong(l_Free, true);
        }

        void Unlock() { FakeHost().DownloadLocked = false; }
        bool KeepRunning() { return FakeHost().Running; }
        bool DevMode() { return FakeHost().DevMode; }
        QString Token() { return FakeHost().Token; }

        void CallApi(QString const& p_Method, CallSettings p_Params, ApiResultHandler p_OnResult,
                     ApiErrorHandler p_OnError, ApiFailureHandler p_OnFailure)
        {
            // The handler is copied under the lock and called after it is released, so a handler
            // that calls back into these services does not block on the mutex.
            decltype(FakeHost().Api) l_Api;
            {
                QMutexLocker l_Lock(&FakeHost().Mutex);
                FakeHost().ApiCalls << p_Method;
                l_Api = FakeHost().Api;
            }
            // With no Api set, the call is only recorded and none of the three handlers runs.
            if (l_Api)
                l_Api(p_Method, p_Params, p_OnResult, p_OnError, p_OnFailure);
        }

        void InputBox(QString p_Text, std::function<void(QString)> p_OnText, bool)
        {
            decltype(FakeHost().AnswerInput) l_Answer;
            {
                QMutexLocker l_Lock(&FakeHost().Mutex);
                FakeHost().InputPrompts << p_Text;
                l_Answer = FakeHost().AnswerInput;
            }
            // Without AnswerInput, p_OnText is never called.
            if (l_Answer)
                l_Answer(p_OnText);
        }

        // A bit test: with ServiceFlags 5, flag 4 gives true and flag 2 gives false.
        bool HasFlag(int p_Flag) { return (FakeHost().ServiceFlags & p_Flag) != 0; }
    }

    void InstallFakeHostServices(Launcher::Application& p_Application)
    {
        p_Application.ShowMessageBoxFunction = ShowMessage;
        p_Application.GetLocalSettingFunction = GetSetting;
        p_Application.SetLocalSettingFunction = SetSetting;
        p_Application.GetSettingsAllKeyFunction = AllKeys;
        p_Application.RemoveLocaleSettingFunction = RemoveSetting;
        p_Application.GetLauncherLocaleFunction = CurrentLocale;
        p_Application.IsDownloadLocked = IsLocked;
        p_Application.DownloadLock = Lock;
        p_Application.DownloadUnlock = Unlock;
        p_Application.ContinueRunning = KeepRunning;
        p_Application.IsDevMode = DevMode;
        p_Application.GetToken = Token;
        p_Application.CallApiAsync = CallApi;
        p_Application.ShowInputBox = InputBox;
        p_Application.HasServiceFlag = HasFlag;
    }
}
