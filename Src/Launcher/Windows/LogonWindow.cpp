/*
 * Signs the player in or creates an account through asynchronous web API calls. A click takes the
 * fields, disables the form and starts "Authentificate" or "CreateAccountLauncher". Each call has
 * a result handler, an error handler and an unreachable handler, each guarded by a QPointer. A
 * successful sign-in stores the token in Global and, depending on the remember settings, in
 * Global::Config, then opens the main window and closes this one. Error 3 opens an
 * authenticator-code prompt that retries with the code, and every other failure goes through
 * EndAttempt, which enables the form again.
 */
#include "LogonWindow.h"

#include "Api.h"
#include "CallSettings.h"
#include "Global.h"
#include "InputBox.h"
#include "LauncherSetting.h"
#include "MainWindow.h"
#include "MessageBox.h"
#include "TaskPump.h"
#include "WebAddress.h"
#include "ui_LogonWindow.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QUrl>

#include <initializer_list>

// The pictures live in a static library: without this call the linker drops them.
static void InitLogonArt()
{
    // Called from global scope, outside the namespace, because Q_INIT_RESOURCE cannot be used
    // inside one.
    Q_INIT_RESOURCE(LogonArt);
}

namespace Kestavorn::Launcher
{
    namespace
    {
        QString InvalidCredentialsText()
        {
            // Built at each call, so the text follows the language loaded at that moment.
            return QCoreApplication::translate("LogonWindow", "Identifiants invalides...");
        }

        QString UnreachableServiceText()
        {
            return QCoreApplication::translate("LogonWindow",
                                               "Impossible de joindre le service Kestavorn. Vérifiez votre connexion "
                                               "puis réessayez.");
        }

        /// The message for an error id of "CreateAccountLauncher"; an id the service should
        /// not send reads as an unknown error.
        QString AccountCreationErrorText(unsigned int p_ErrorId)
        {
            // Ids 4 and 5 and any id above 7 fall to the default. For example, id 4 reads "Erreur
            // inconnue...".
            switch (p_ErrorId)
            {
            case 1: return QCoreApplication::translate("LogonWindow", "Adresse email invalide...");
            case 2: return QCoreApplication::translate("LogonWindow", "Adresse email déja utilisé...");
            case 3: return QCoreApplication::translate("LogonWindow", "Le mot de passe utilise un format invalide...");
            case 6: return QCoreApplication::translate("LogonWindow", "Le nom d'utitilisateur est déja utilisé...");
            case 7:
                return QCoreApplication::translate("LogonWindow", "Le nom d'utilisateur utilise un format invalide...");
            default: return QCoreApplication::translate("LogonWindow", "Erreur inconnue...");
            }
        }
    }

    LogonWindow::LogonWindow(QWidget* p_Parent) : FramelessWindow(p_Parent), m_Ui(new Ui_LogonWindow)
    {
        // Registered before setupUi, so the pictures the form loads can be found.
        InitLogonArt();
        m_Ui->setupUi(this);
        // The form's own sheet follows the family theme and restyles what the window shows.
        FramelessLook l_Look;
        l_Look.ShadowTarget = m_Ui->centralWidget;
        BuildFrameless(l_Look);
        // Hidden in sign-in mode; OnSecondButtonClicked shows it in account-creation mode.
        m_Ui->UsernameEdit->hide();
        // With a QStyledItemDelegate, the style sheet's item rules also style the drop-down rows.
        m_Ui->LangSwitcher->setItemDelegate(new QStyledItemDelegate(m_Ui->LangSwitcher));

        // "Stay signed in" defaults to off, and the email field starts with the last stored email
        // or empty.
        m_Ui->RemindCheckBox->setChecked(Global::Config->value(LauncherSetting::RemindAuth, false).toBool());
        m_Ui->EmailEdit->setText(Global::Config->value(LauncherSetting::LastEmail, QString()).toString());
        ConnectControls();
        // Sets the action button from the restored email. The password is empty at this point, so
        // the button starts disabled.
        OnCredentialsChanged();
        FillLanguageList();
        // Connected only after FillLanguageList. Setting the current row while filling would
        // otherwise apply the locale and retranslate during construction.
        connect(m_Ui->LangSwitcher, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &LogonWindow::OnLanguageChanged);
    }

    LogonWindow::~LogonWindow()
    {
        delete m_Ui;
    }

    void LogonWindow::ConnectControls()
    {
        connect(m_Ui->CloseButton, &QToolButton::clicked, this, &LogonWindow::close);
        connect(m_Ui->MinimizeButton, &QToolButton::clicked, this, &LogonWindow::showMinimized);
        connect(m_Ui->HelpButton, &QPushButton::clicked, this, &LogonWindow::OnHelpButtonClicked);
        connect(m_Ui->SettingsButton, &QToolButton::clicked, this, &LogonWindow::OnSettingsButtonClicked);
        connect(m_Ui->FirstButton, &QPushButton::clicked, this, &LogonWindow::OnFirstButtonClicked);
        connect(m_Ui->SecondButton, &QPushButton::clicked, this, &LogonWindow::OnSecondButtonClicked);
        connect(m_Ui->EmailEdit, &QLineEdit::textChanged, this, &LogonWindow::OnCredentialsChanged);
        connect(m_Ui->PasswordEdit, &QLineEdit::textChanged, this, &LogonWindow::OnCredentialsChanged);
        connect(m_Ui->RemindCheckBox, &QCheckBox::toggled, this, &LogonWindow::OnRemindAuthToggled);
    }

    void LogonWindow::FillLanguageList()
    {
        // Rows with an empty native name are skipped. If no row matches Global::Locale, the first
        // item added stays current.
        m_Ui->LangSwitcher->clear();
        for (LauncherLocale const& l_Row : g_Locales)
        {
            if (l_Row.NativeName.isEmpty())
                continue;
            m_Ui->LangSwitcher->addItem(l_Row.NativeName);
            if (l_Row.Id == Global::Locale)
                m_Ui->LangSwitcher->setCurrentIndex(m_Ui->LangSwitcher->count() - 1);
        }
    }

    void LogonWindow::ApplyModeTexts()
    {
        // In creation mode the two buttons swap texts: the first creates, the second switches back
        // to sign-in.
        QString const l_SignIn = QCoreApplication::translate("LogonWindow", "Se connecter");
        QString const l_Create = QCoreApplication::translate("LogonWindow", "Créer un compte gratuit");
        m_Ui->FirstButton->setText(m_IsAccountCreation ? l_Create : l_SignIn);
        m_Ui->SecondButton->setText(m_IsAccountCreation ? l_SignIn : l_Create);
        m_Ui->SecondButtonLabel->setText(
            m_IsAccountCreation
                ? QCoreApplication::translate("LogonWindow",
                                              "<html><head/><body><p>Vous avez un compte Kestavorn ?</p></body></html>")
                : QCoreApplication::translate(
                      "LogonWindow", "<html><head/><body><p>Vous n'avez pas de compte Kestavorn ?</p></body></html>"));
    }

    void LogonWindow::OnLanguageChanged(int p_Index)
    {
        // Rows are matched by their shown name, not by index. Skipped rows make the combo's
        // indices differ from positions in g_Locales.
        QString const l_Name = m_Ui->LangSwitcher->itemText(p_Index);
        for (LauncherLocale const& l_Row : g_Locales)
        {
            if (l_Row.NativeName.isEmpty() || l_Row.NativeName != l_Name)
                continue;
            ApplyLauncherLocale(l_Row);
            // retranslateUi puts back the form's texts, so ApplyModeTexts must follow it to
            // restore the current mode's labels.
            m_Ui->retranslateUi(this);
            ApplyModeTexts();
            m_Ui->PasswordEdit->clear();
        }
    }

    void LogonWindow::OnFirstButtonClicked()
    {
        // What the call sends is fixed here: the controls that could change it are disabled
        // until the call ends.
        QString const l_Email = m_Ui->EmailEdit->text();
        QString const l_Password = m_Ui->PasswordEdit->text();
        QString const l_UserName = m_Ui->UsernameEdit->text();
        // Disabled before the call starts, so no second click or edit can happen until EndAttempt
        // or success.
        SetBusy(true);
        if (m_IsAccountCreation)
            CreateAccount(l_Email, l_Password, l_UserName);
        else
            Authentificate(l_Email, l_Password, QString());
    }

    void LogonWindow::OnSecondButtonClicked()
    {
        // Entering creation mode clears every field. The clears fire textChanged, so
        // OnCredentialsChanged disables the action button. Leaving creation mode restores the last
        // stored email only.
        m_IsAccountCreation = !m_IsAccountCreation;
        ApplyModeTexts();
        if (m_IsAccountCreation)
        {
            m_Ui->EmailEdit->clear();
            m_Ui->PasswordEdit->clear();
            m_Ui->UsernameEdit->clear();
            m_Ui->UsernameEdit->show();
        }
        else
        {
            m_Ui->EmailEdit->setText(Global::Config->value(LauncherSetting::LastEmail, QString()).toString());
            m_Ui->UsernameEdit->hide();
        }
    }

    void LogonWindow::OnHelpButtonClicked()
    {
        // An invalid address opens nothing.
        QUrl const l_Page = WebAddress::SupportPage(Global::Locale);
        if (l_Page.isValid())
            QDesktopServices::openUrl(l_Page);
    }

    void LogonWindow::OnSettingsButtonClicked()
    {
        // The settings window does not exist before sign-in: the button has nothing to open.
    }

    void LogonWindow::OnCredentialsChanged()
    {
        // Only email and password count, in both modes; the user name is not required to enable
        // the button.
        m_Ui->FirstButton->setEnabled(!m_Ui->EmailEdit->text().isEmpty() && !m_Ui->PasswordEdit->text().isEmpty());
    }

    void LogonWindow::OnRemindAuthToggled(bool p_Checked)
    {
        Global::Config->setValue(LauncherSetting::RemindAuth, p_Checked);
        // Turning the box off also wipes any stored token. sync() writes the change at once.
        if (!p_Checked)
            Global::Config->setValue(LauncherSetting::LastToken, QString());
        Global::Config->sync();
    }

    void LogonWindow::Authentificate(QString p_Email, QString p_Password, QString p_Code)
    {
        // The window may be closed and deleted before the answer: the handlers check first.
        QPointer<LogonWindow> const l_Self(this);
        // The password is captured by the error handler so an authenticator prompt can retry with
        // it. A missing "Token" reads as empty, which OnSignInResult treats as invalid
        // credentials; a missing "ServiceFlags" reads as 0.
        Api::GetSingleton()->CallAsync(
            QStringLiteral("Authentificate"), CallSettings(p_Email, p_Password, 0, p_Code),
            [l_Self, p_Email](QJsonObject p_Result) {
                if (l_Self)
                    l_Self->OnSignInResult(p_Email, p_Result.value(QStringLiteral("Token")).toString(),
                                           p_Result.value(QStringLiteral("ServiceFlags")).toInt());
            },
            [l_Self, p_Email, p_Password](unsigned int p_ErrorId, QString) {
                if (l_Self)
                    l_Self->OnSignInError(p_ErrorId, p_Email, p_Password);
            },
            [l_Self] {
                if (l_Self)
                    l_Self->EndAttempt(UnreachableServiceText());
            });
    }

    void LogonWindow::CreateAccount(QString p_Email, QString p_Password, QString p_UserName)
    {
        QPointer<LogonWindow> const l_Self(this);
        // On success the form stays disabled: the sign-in call follows directly with the same
        // credentials. Only its outcome ends the attempt.
        Api::GetSingleton()->CallAsync(
            QStringLiteral("CreateAccountLauncher"), CallSettings(p_Email, p_Password, p_UserName),
            // "RemindAuth" stays as the player left the box: the sign-in below follows it.
            [l_Self, p_Email, p_Password](QJsonObject) {
                if (l_Self)
                    l_Self->Authentificate(p_Email, p_Password, QString());
            },
            [l_Self](unsigned int p_ErrorId, QString) {
                if (l_Self)
                    l_Self->EndAttempt(AccountCreationErrorText(p_ErrorId));
            },
            [l_Self] {
                if (l_Self)
                    l_Self->EndAttempt(UnreachableServiceText());
            });
    }

    void LogonWindow::OnSignInResult(QString const& p_Email, QString const& p_Token, int p_ServiceFlags)
    {
        // A result without a token counts as a failed sign-in, not as a success.
        if (p_Token.isEmpty())
        {
            EndAttempt(InvalidCredentialsText());
            return;
        }
        // Stored before anything else reads the token. The main window is created without parent
        // and shown before this window closes, which only hides it.
        RememberSignIn(p_Email, p_Token);
        Global::Token = p_Token;
        Global::AccountServiceFlags = p_ServiceFlags;
        (new MainWindow())->show();
        close();
    }

    void LogonWindow::OnSignInError(unsigned int p_ErrorId, QString const& p_Email, QString const& p_Password)
    {
        // Error 3 asks for an authenticator code, and the form stays disabled while the prompt is
        // open. Error 1 shows "invalid credentials". Any other id ends the attempt silently,
        // because EndAttempt shows nothing for an empty message.
        if (p_ErrorId == 3)
        {
            // Opened on a later tick of the task pump, not from inside the answer's handler.
            QPointer<LogonWindow> const l_Self(this);
            MoveToMainThreadClass::GetInstance()->Enqueue([l_Self, p_Email, p_Password] {
                if (l_Self)
                    l_Self->AskAuthenticatorCode(p_Email, p_Password);
            });
            return;
        }
        EndAttempt(p_ErrorId == 1 ? InvalidCredentialsText() : QString());
    }

    void LogonWindow::AskAuthenticatorCode(QString const& p_Email, QString const& p_Password)
    {
        QPointer<LogonWindow> const l_Self(this);
        // An empty answer is the player's way out: without it, a player with no code could
        // never leave the prompt, which is the box's only way to answer.
        (new InputBox(this))
            ->Show(
                QCoreApplication::translate("LogonWindow", "Saisissez le code numérique généré par l'Authenticator"),
                [l_Self, p_Email, p_Password](QString p_Code) {
                    if (!l_Self)
                        return;
                    // Trimming is only used to detect an empty answer. A non-empty code is sent
                    // exactly as typed.
                    if (p_Code.trimmed().isEmpty())
                        l_Self->EndAttempt(QString());
                    else
                        l_Self->Authentificate(p_Email, p_Password, p_Code);
                },
                false);
    }

    void LogonWindow::RememberSignIn(QString const& p_Email, QString const& p_Token)
    {
        // RemindEmail defaults to on and RemindAuth to off. With both defaults, the email is kept
        // and the stored token is emptied.
        bool const l_RemindEmail = Global::Config->value(LauncherSetting::RemindEmail, true).toBool();
        bool const l_RemindAuth = Global::Config->value(LauncherSetting::RemindAuth, false).toBool();
        Global::Config->setValue(LauncherSetting::LastEmail, l_RemindEmail ? p_Email : QString());
        Global::Config->setValue(LauncherSetting::LastToken, l_RemindAuth ? p_Token : QString());
        Global::Config->sync();
    }

    void LogonWindow::EndAttempt(QString const& p_Message)
    {
        // Emptied on every failed outcome, so a retry needs the password typed again.
        m_Ui->PasswordEdit->clear();
        SetBusy(false);
        if (!p_Message.isEmpty())
            ShowMessage(p_Message);
    }

    void LogonWindow::SetBusy(bool p_Busy)
    {
        // The close, minimise and help buttons are not in this list and stay usable during a call;
        // this is why every API handler checks its QPointer first.
        for (QWidget* l_Control : std::initializer_list<QWidget*>{ m_Ui->EmailEdit, m_Ui->PasswordEdit, m_Ui->UsernameEdit,
                                                                   m_Ui->RemindCheckBox, m_Ui->SecondButton,
                                                                   m_Ui->LangSwitcher })
            l_Control->setEnabled(!p_Busy);
        // When the form is enabled again, the action button follows the fields rather than being
        // turned on unconditionally.
        if (p_Busy)
            m_Ui->FirstButton->setEnabled(false);
        else
            OnCredentialsChanged();
    }

    void LogonWindow::ShowMessage(QString const& p_Text)
    {
        (new MessageBox(this))->Show(p_Text, false);
    }
}
