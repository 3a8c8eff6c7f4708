/*
 * Adds an account check and the client's configuration to the standard edition. Init asks the
 * service whether the account has a user name, and Start refuses to launch until that answer
 * exists. With no name, Start prompts for one and then for the account password, sends both, and
 * on success calls Start again. Every callback holds a QPointer and does nothing once the object
 * is gone. After each manifest the installed client gets the stored locale written into its config
 * file and a realm list request.
 */
#include "WoWBC.h"

#include "EditionResources.h"
#include "LauncherLocale.h"

#include <QDebug>
#include <QPointer>

namespace Kestavorn::Launcher
{
    namespace
    {
        /// The edition's texts in the launcher's languages; English for any other.
        struct Texts
        {
            char const* English;
            char const* French;
            char const* Spanish;
            char const* Italian;

            // Picks the text by locale id, decoding it as UTF-8; any id other than the three
            // listed gives English.
            QString In(int p_LocaleId) const
            {
                switch (p_LocaleId)
                {
                    case Locales::French:
                        return QString::fromUtf8(French);
                    case Locales::Spanish:
                        return QString::fromUtf8(Spanish);
                    case Locales::Italian:
                        return QString::fromUtf8(Italian);
                    default:
                        return QString::fromUtf8(English);
                }
            }
        };

        // Fields are in declaration order: English, French, Spanish, Italian.
        Texts const s_Waiting{ "We are checking if you have a username in order to play our TBC expansion.",
                               "Nous verifions si vous possédez un nom de compte.",
                               "Verificaremos si posee un número de cuenta.",
                               "Stiamo controllando se hai un username per poter giocare sulla nostra espansione TBC." };
        Texts const s_UsernamePrompt{
            "You need an username for being able to play on our Burning Crusade realm.\nAdd a username to your account:",
            "Vous avez besoin d’un nom d’utilisateur pour jouer sur notre royaume Burning Crusade.\nAjoutez un nom "
            "d'utilisateur à votre compte :",
            "Necesitas un nombre de usuario para jugar en nuestro reino Burning Crusade.\nAñada un nombre de usuario a "
            "su cuenta :",
            "Necessiti di un username per poter giocare sul reame Burning Crusade.\nAggiungi un nome al tuo account :" };
        Texts const s_PasswordPrompt{ "Enter your password :", "Saisissez votre mot de passe :",
                                      "Introduzca su contraseña :", "Inserisci la tua password :" };
        /// Told when the user name could not be sent at all: the player tries again later.
        Texts const s_Unreachable{ "The service could not be reached. Please try again later.",
                                   "Le service est injoignable. Veuillez réessayer plus tard.",
                                   "No se ha podido contactar con el servicio. Inténtelo de nuevo más tarde.",
                                   "Impossibile contattare il servizio. Riprova più tardi." };

        QString const s_ConfigFile = QStringLiteral("WTF/Config.wtf");
    }

    WoWBC::WoWBC() : StandartApplication(QStringLiteral("Burning Crusade"), QStringLiteral("wow_bc"))
    {
    }

    void WoWBC::Init()
    {
        StandartApplication::Init();
        AskHasUsername();
    }

    void WoWBC::Uninit()
    {
    }

    QString WoWBC::GetRessource(ApplicationRessource::Type p_Type)
    {
        // Built once on the first call and shared by every later call.
        static EditionResources const s_Resources{ QStringLiteral(":/play_bc/"), QStringLiteral("icon_bc"),
                                                   QStringLiteral("#09111C"),     QStringLiteral("16,17,18"),
                                                   QStringLiteral("8"),           QStringLiteral("news_dev_tbc.png") };
        return s_Resources.Answer(p_Type);
    }

    // The account's user name.

    void WoWBC::AskHasUsername()
    {
        // The flag is set before the call so that Start does not send a second question while this
        // one is unanswered.
        m_UsernameQuestionRunning = true;
        QPointer<WoWBC> const l_Self(this);
        // Serves as both the error and the no-answer callback. It only clears the running flag and
        // leaves m_UsernameChecked false, so the next Play asks again.
        auto const l_Unanswered = [l_Self] {
            if (l_Self)
                l_Self->m_UsernameQuestionRunning = false;
        };
        CallApiAsync(QStringLiteral("HasUsernameLegacy"), CallSettings(GetToken()),
                     [l_Self](QJsonObject p_Result) {
                         if (l_Self)
                             l_Self->OnHasUsernameLegacyResult(p_Result);
                     },
                     [l_Unanswered](unsigned int, QString) { l_Unanswered(); }, l_Unanswered);
    }

    void WoWBC::OnHasUsernameLegacyResult(QJsonObject p_Result)
    {
        m_UsernameQuestionRunning = false;
        // Only an integer 1 counts as having a name; 0, another number or a missing field gives
        // false. The answer is marked as checked in every case.
        m_HasUsername = p_Result.value(QStringLiteral("HasUsername")).toInt(0) == 1;
        m_UsernameChecked = true;
    }

    bool WoWBC::Start(QString p_Login, QString p_Password)
    {
        int const l_Locale = GetLauncherLocaleFunction().Id;
        // Each refusal returns false after opening a box or a prompt, so the launch waits for the
        // player's next action.
        if (!m_UsernameChecked)
        {
            ShowMessageBoxFunction(s_Waiting.In(l_Locale), true);
            // The last question failed: Play asks it again.
            if (!m_UsernameQuestionRunning)
                AskHasUsername();
            return false;
        }
        if (!m_HasUsername)
        {
            QPointer<WoWBC> const l_Self(this);
            ShowInputBox(s_UsernamePrompt.In(l_Locale),
                         [l_Self, p_Login, p_Password](QString p_Username) {
                             if (l_Self)
                                 l_Self->OnLegacyUsernameEntered(p_Login, p_Password, p_Username);
                         },
                         false);
            return false;
        }
        // Reached only once the name is known to exist.
        return StandartApplication::Start(p_Login, p_Password);
    }

    void WoWBC::OnLegacyUsernameEntered(QString const& p_Login, QString const& p_Password, QString p_Username)
    {
        // The prompt has no cancel: an empty name ends the road here; the next Play asks again.
        if (p_Username.trimmed().isEmpty())
            return;
        QPointer<WoWBC> const l_Self(this);
        ShowInputBox(s_PasswordPrompt.In(GetLauncherLocaleFunction().Id),
                     [l_Self, p_Login, p_Password, p_Username](QString p_AccountPassword) {
                         if (l_Self)
                             l_Self->OnLegacyPasswordEntered(p_Login, p_Password, p_Username, p_AccountPassword);
                     },
                     true);
    }

    void WoWBC::OnLegacyPasswordEntered(QString const& p_Login, QString const& p_Password, QString const& p_Username,
                                        QString p_AccountPassword)
    {
        // On success the name is recorded and Start runs again with the original login. Since the
        // check has already succeeded, it goes straight to the standard start.
        QPointer<WoWBC> const l_Self(this);
        CallApiAsync(
            QStringLiteral("AddLegacyUsernameLauncher"), CallSettings(GetToken(), p_AccountPassword, p_Username),
            [l_Self, p_Login, p_Password](QJsonObject) {
                if (!l_Self)
                    return;
                l_Self->m_HasUsername = true;
                l_Self->Start(p_Login, p_Password);
            },
            [l_Self](unsigned int, QString p_Message) {
                // The message box shows plain text: the service's words cannot turn into markup.
                if (l_Self)
                    l_Self->ShowMessageBoxFunction(p_Message, true);
            },
            [l_Self] {
                if (l_Self)
                    l_Self->ShowMessageBoxFunction(s_Unreachable.In(l_Self->GetLauncherLocaleFunction().Id), true);
            });
    }

    // The client's configuration.

    void WoWBC::SetAppLocale(QString p_Tag)
    {
        // The config file is written only when StoreAppLocale returns true.
        if (StoreAppLocale(p_Tag))
            WriteClientSetting(s_ConfigFile, QStringLiteral("locale"), p_Tag);
    }

    void WoWBC::AfterOnManifestReceived()
    {
        if (!IsInstalled())
            return;
        // Writes the stored locale back into the client's config file, which also covers an
        // install made after the locale was chosen.
        SetAppLocale(GetAppLocale());
        // Both files are named relative to the install; the list is built by a lambda so it is
        // read only when the request needs it.
        RequestRealmList(QStringLiteral("realmlist"), [] { return QStringList{ QStringLiteral("realmlist.wtf"), s_ConfigFile }; });
    }
}
