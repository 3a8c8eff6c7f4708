#pragma once

#include "FramelessWindow.h"

#include <QString>

class Ui_LogonWindow;

namespace Kestavorn::Launcher
{
    /// The window in which the player signs in, or creates an account and is then signed in
    /// with it; on success it opens the main window and closes itself. Created without parent
    /// and shown by its creator; closing hides it. A member of the frameless family: dragging
    /// moves it, its own buttons minimise and close it. GUI thread only.
    ///
    /// While a web API call runs, the fields, the action button, the stay-signed-in box, the
    /// mode switch and the language list are disabled, and the call works on the credentials
    /// taken at the click; every outcome but success and the authenticator prompt enables them
    /// again. No credential, token or code is ever logged.
    class LogonWindow : public FramelessWindow
    {
        Q_OBJECT

    public:
        explicit LogonWindow(QWidget* p_Parent = nullptr);
        ~LogonWindow() override;

        /// One "Authentificate" call; p_Code is empty on a first attempt.
        void Authentificate(QString p_Email, QString p_Password, QString p_Code);

    public slots:
        void OnLanguageChanged(int p_Index);
        void OnFirstButtonClicked();
        void OnSecondButtonClicked();
        void OnHelpButtonClicked();
        void OnSettingsButtonClicked();
        void OnCredentialsChanged();
        void OnRemindAuthToggled(bool p_Checked);

    private:
        void ConnectControls();
        void FillLanguageList();
        void ApplyModeTexts();

        void CreateAccount(QString p_Email, QString p_Password, QString p_UserName);
        void OnSignInResult(QString const& p_Email, QString const& p_Token, int p_ServiceFlags);
        void OnSignInError(unsigned int p_ErrorId, QString const& p_Email, QString const& p_Password);
        void AskAuthenticatorCode(QString const& p_Email, QString const& p_Password);
        void RememberSignIn(QString const& p_Email, QString const& p_Token);

        /// Ends a call that did not sign the player in: empties the password, enables the
        /// form again and shows p_Message in the window when there is one.
        void EndAttempt(QString const& p_Message);
        void SetBusy(bool p_Busy);
        void ShowMessage(QString const& p_Text);

        Ui_LogonWindow* m_Ui = nullptr;
        bool m_IsAccountCreation = false;
    };
}
