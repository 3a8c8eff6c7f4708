// The Burning Crusade edition's start gated on the account's user name.

#include "LauncherLocale.h"
#include "TestedEdition.h"
#include "WoWBC.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace Kestavorn::Launcher;
using namespace Kestavorn::TestKit;
using namespace Kestavorn;

namespace
{
    using Edition = TestedEdition<WoWBC>;

    // One input box the edition asked for through ShowInputBox, kept so a test can read its text
    // and answer it later by calling OnText.
    struct Prompt
    {
        QString Text;
        // Called with the text a user would type; the edition's next step happens inside this
        // call, so a following prompt or API call is already in s_Prompts or s_Calls when it
        // returns.
        std::function<void(QString)> OnText;
        // True when the box must hide what is typed: the password prompt sets it, the user name
        // prompt does not.
        bool Password;
    };
    // Prompts in the order they were asked; tests take them from the front with takeFirst, and
    // init empties the list so each test sees only its own.
    QList<Prompt> s_Prompts; // GUI thread only

    // Set as the edition's ShowInputBox: nothing is shown, the request is only queued for the test
    // to answer.
    void RecordPrompt(QString p_Text, std::function<void(QString)> p_OnText, bool p_Password)
    {
        s_Prompts << Prompt{ p_Text, std::move(p_OnText), p_Password };
    }

    /// One web API call the edition made, answered when the test says so.
    struct Call
    {
        QString Method;
        // The parameters as ValidParams gave them, so a test compares exactly what would be sent,
        // the token always first.
        QJsonArray Params;
        // A test plays the service's answer by invoking one of these three: a result object, a
        // service error with a code and message, or a transport failure.
        ApiResultHandler OnResult;
        ApiErrorHandler OnError;
        ApiFailureHandler OnFailure;
    };
    // Calls in the order the edition made them; none is answered until a test invokes a handler,
    // so a test can watch the edition while a question is still on its way.
    QList<Call> s_Calls; // GUI thread only

    // The English user name prompt, compared word for word; the English rows of the language test
    // reuse it.
    QString const s_UsernamePrompt = QStringLiteral("You need an username for being able to play on our Burning "
                                                    "Crusade realm.\nAdd a username to your account:");
    // The English message posted when Play is pressed before the HasUsernameLegacy answer has come
    // back.
    QString const s_Waiting = QStringLiteral("We are checking if you have a username in order to play our TBC "
                                             "expansion.");
}

// Drives WoWBC's user name gate through the fake host alone: the API hook queues calls,
// ShowInputBox queues prompts, and each test answers them by hand in the order the edition would
// meet them.
class BCUsernameTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_Root;
    // Ends in a slash because ManifestWithGame and GameRan append file names to it directly.
    QString m_Install;

    /// An installed edition whose "HasUsernameLegacy" question is on its way.
    void Prepare(Edition& p_Edition)
    {
        // The edition reads these settings under its wow_bc key: installed, and in which folder.
        FakeHost().Settings.insert(QStringLiteral("wow_bc.Installed"), true);
        FakeHost().Settings.insert(QStringLiteral("wow_bc.InstallFolder"), m_Install);
        p_Edition.SetManifest(ManifestWithGame(m_Install));
        // Called after the settings are written and before Init, the same order the edition test's
        // Install uses.
        p_Edition.GetInstallationPath();
        // Set before Init and Start so every input box the edition opens lands in s_Prompts
        // instead of a dialog.
        p_Edition.ShowInputBox = &RecordPrompt;
        p_Edition.Init();
        // Init alone sends the question: exactly one call, HasUsernameLegacy, whose only parameter
        // is the fake host's token.
        QCOMPARE(s_Calls.size(), 1);
        QCOMPARE(s_Calls[0].Method, QStringLiteral("HasUsernameLegacy"));
        QCOMPARE(s_Calls[0].Params, QJsonArray{ QStringLiteral("test-token") });
    }

    /// An edition told that the account has no user name, with the prompts of one Play open
    /// up to the "AddLegacyUsernameLauncher" call.
    void AskToAdd(Edition& p_Edition, QString const& p_Username = QStringLiteral("thrall"))
    {
        Prepare(p_Edition);
        // HasUsername 0 means no name, so the next Start returns false and opens the user name
        // prompt instead of running the game.
        s_Calls.takeFirst().OnResult(QJsonObject{ { QStringLiteral("HasUsername"), 0 } });
        QVERIFY(!p_Edition.Start(QStringLiteral("login"), QStringLiteral("pw")));
        QCOMPARE(s_Prompts.size(), 1);
        // Answering the name opens the password prompt; answering the password sends the add call.
        s_Prompts.takeFirst().OnText(p_Username);
        QCOMPARE(s_Prompts.size(), 1);
        // Markup in the password shows the text reaches the service unchanged, neither escaped nor
        // stripped.
        s_Prompts.takeFirst().OnText(QStringLiteral("account <b>password</b>"));
        QCOMPARE(s_Calls.size(), 1);
        QCOMPARE(s_Calls[0].Method, QStringLiteral("AddLegacyUsernameLauncher"));
        // Parameter order: token, password, then user name.
        QCOMPARE(s_Calls[0].Params,
                 (QJsonArray{ QStringLiteral("test-token"), QStringLiteral("account <b>password</b>"), p_Username }));
    }

private slots:
    // Runs before each test: resets the fake host, empties both queues, routes every API call into
    // s_Calls and makes the install folder.
    void init()
    {
        FakeHost().Reset();
        s_Prompts.clear();
        s_Calls.clear();
        // Calls are only recorded and never answered here; that is what lets tests observe the
        // state between a question and its answer.
        FakeHost().Api = [](QString const& p_Method, CallSettings const& p_Params, ApiResultHandler p_OnResult,
                            ApiErrorHandler p_OnError, ApiFailureHandler p_OnFailure) {
            s_Calls << Call{ p_Method, p_Params.ValidParams(), p_OnResult, p_OnError, p_OnFailure };
        };
        QVERIFY(m_Root.isValid());
        m_Install = m_Root.path() + QStringLiteral("/inst/");
        QVERIFY(QDir().mkpath(m_Install));
    }

    // Only the integer 1 counts as having a name: a missing key, the text "1" and the boolean true
    // all behave like 0.
    void HasUsernameAnswer_data()
    {
        QTest::addColumn<QJsonObject>("result");
        QTest::addColumn<bool>("hasUsername");

        QTest::newRow("1") << QJsonObject{ { QStringLiteral("HasUsername"), 1 } } << true;
        QTest::newRow("0") << QJsonObject{ { QStringLiteral("HasUsername"), 0 } } << false;
        QTest::newRow("missing") << QJsonObject() << false;
        QTest::newRow("the text 1") << QJsonObject{ { QStringLiteral("HasUsername"), QStringLiteral("1") } } << false;
        QTest::newRow("true") << QJsonObject{ { QStringLiteral("HasUsername"), true } } << false;
    }

    // Before the answer, Play returns false, posts the waiting message and asks nothing again;
    // after it, Start runs the game and returns true only for an integer 1, otherwise it asks for
    // a name and then a hidden password.
    void HasUsernameAnswer()
    {
        QFETCH(QJsonObject, result);
        QFETCH(bool, hasUsername);

        Edition l_Edition;
        Prepare(l_Edition);
        QVERIFY2(!l_Edition.Start(QStringLiteral("login"), QStringLiteral("pw")), "waiting for the answer");
        QCOMPARE(FakeHost().MessagesSnapshot(), QStringList{ s_Waiting });
        QCOMPARE(s_Calls.size(), 1); // the question is still on its way: not asked twice

        s_Calls.takeFirst().OnResult(result);
        // The same Start now decides from the stored answer; for the "1" row it returns true and
        // Wow.exe runs.
        QCOMPARE(l_Edition.Start(QStringLiteral("login"), QStringLiteral("pw")), hasUsername);
        if (hasUsername)
        {
            QVERIFY(GameRan(m_Install));
            QCOMPARE(s_Prompts.size(), 0);
            return;
        }
        QCOMPARE(s_Prompts.size(), 1);
        QCOMPARE(s_Prompts[0].Text, s_UsernamePrompt);
        QVERIFY(!s_Prompts[0].Password);
        s_Prompts.takeFirst().OnText(QStringLiteral("thrall"));
        QCOMPARE(s_Prompts.size(), 1);
        QCOMPARE(s_Prompts[0].Text, QStringLiteral("Enter your password :"));
        QVERIFY(s_Prompts[0].Password);
    }

    // A service error and a transport failure of the first question must be handled alike.
    void FailedQuestionIsAskedAgainOnPlay_data()
    {
        QTest::addColumn<bool>("serviceError");
        QTest::newRow("service error") << true;
        QTest::newRow("transport failure") << false;
    }

    // A failed question leaves Init silent; the next Play posts the waiting message and asks
    // HasUsernameLegacy again, and an answer of 1 then lets Play start the game.
    void FailedQuestionIsAskedAgainOnPlay()
    {
        QFETCH(bool, serviceError);

        Edition l_Edition;
        Prepare(l_Edition);
        Call const l_Failed = s_Calls.takeFirst();
        if (serviceError)
            l_Failed.OnError(3, QStringLiteral("busy"));
        else
            l_Failed.OnFailure();
        // A failure of the background question is not shown to the user.
        QVERIFY(FakeHost().MessagesSnapshot().isEmpty());

        QVERIFY(!l_Edition.Start(QStringLiteral("login"), QStringLiteral("pw")));
        QCOMPARE(FakeHost().MessagesSnapshot(), QStringList{ s_Waiting });
        QCOMPARE(s_Calls.size(), 1);
        QCOMPARE(s_Calls[0].Method, QStringLiteral("HasUsernameLegacy"));
        s_Calls.takeFirst().OnResult(QJsonObject{ { QStringLiteral("HasUsername"), 1 } });
        QVERIFY(l_Edition.Start(QStringLiteral("login"), QStringLiteral("pw")));
        QVERIFY(GameRan(m_Install));
    }

    // Once AddLegacyUsernameLauncher succeeds the game runs without another Play, and later Plays
    // start it directly with no prompt or message.
    void AddedUsernameStartsTheGame()
    {
        Edition l_Edition;
        AskToAdd(l_Edition);
        // An empty result object is enough for the add call to count as a success.
        s_Calls.takeFirst().OnResult(QJsonObject());
        QVERIFY(GameRan(m_Install));
        // From now on Play starts the game at once.
        QVERIFY(l_Edition.Start(QStringLiteral("login"), QStringLiteral("pw")));
        QVERIFY(GameRan(m_Install));
        QCOMPARE(s_Prompts.size(), 0);
        QVERIFY(FakeHost().MessagesSnapshot().isEmpty());
    }

    // The user sees the service's own message as plain text, so its markup and ampersand come
    // through literally, or a fixed text when the service could not be reached.
    void FailedAdditionIsToldAndPlayAsksAgain_data()
    {
        QTest::addColumn<bool>("serviceError");
        QTest::addColumn<QString>("told");

        QTest::newRow("service error: its message as plain text") << true << "Name <i>taken</i> & more";
        QTest::newRow("transport failure") << false << "The service could not be reached. Please try again later.";
    }

    void FailedAdditionIsToldAndPlayAsksAgain()
    {
        QFETCH(bool, serviceError);
        QFETCH(QString, told);

        Edition l_Edition;
        AskToAdd(l_Edition);
        Call const l_Add = s_Calls.takeFirst();
        if (serviceError)
            l_Add.OnError(12, told);
        else
            l_Add.OnFailure();
        // Exactly one message is posted, and the game is not run.
        QCOMPARE(FakeHost().MessagesSnapshot(), QStringList{ told });
        QVERIFY(!QFileInfo::exists(m_Install + QStringLiteral("Wow.exe.ran")));

        // A failed addition leaves the account without a name, so Play asks for the user name
        // again.
        QVERIFY(!l_Edition.Start(QStringLiteral("login"), QStringLiteral("pw")));
        QCOMPARE(s_Prompts.size(), 1);
        QCOMPARE(s_Prompts[0].Text, s_UsernamePrompt);
    }

    void EmptyUsernameIsRefused_data()
    {
        QTest::addColumn<QString>("username");
        QTest::newRow("empty") << "";
        QTest::newRow("blanks") << "  ";
    }

    // An empty or all-blank user name is dropped at once: no password prompt follows and no call
    // is made.
    void EmptyUsernameIsRefused()
    {
        QFETCH(QString, username);

        Edition l_Edition;
        Prepare(l_Edition);
        // An empty result object has no HasUsername, so the account counts as having no name.
        s_Calls.takeFirst().OnResult(QJsonObject());
        QVERIFY(!l_Edition.Start(QStringLiteral("login"), QStringLiteral("pw")));
        s_Prompts.takeFirst().OnText(username);
        QCOMPARE(s_Prompts.size(), 0);
        QCOMPARE(s_Calls.size(), 0);
    }

    // Locale is a plain int; the 0 row and the 2 row, which the row name calls an empty row of the
    // table, both expect the English texts.
    void TextsInTheLaunchersLanguage_data()
    {
        QTest::addColumn<int>("locale");
        QTest::addColumn<QString>("waiting");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("password");

        QTest::newRow("English") << 0 << s_Waiting << s_UsernamePrompt << "Enter your password :";
        QTest::newRow("French") << int(Kestavorn::Locales::French)
                                << QString::fromUtf8("Nous verifions si vous possédez un nom de compte.")
                                << QString::fromUtf8("Vous avez besoin d’un nom d’utilisateur pour jouer sur notre "
                                                     "royaume Burning Crusade.\nAjoutez un nom d'utilisateur à votre "
                                                     "compte :")
                                << "Saisissez votre mot de passe :";
        QTest::newRow("Spanish") << int(Kestavorn::Locales::Spanish)
                                 << QString::fromUtf8("Verificaremos si posee un número de cuenta.")
                                 << QString::fromUtf8("Necesitas un nombre de usuario para jugar en nuestro reino "
                                                      "Burning Crusade.\nAñada un nombre de usuario a su cuenta :")
                                 << QString::fromUtf8("Introduzca su contraseña :");
        QTest::newRow("Italian") << int(Kestavorn::Locales::Italian)
                                 << "Stiamo controllando se hai un username per poter giocare sulla nostra espansione "
                                    "TBC."
                                 << "Necessiti di un username per poter giocare sul reame Burning Crusade.\nAggiungi un "
                                    "nome al tuo account :"
                                 << "Inserisci la tua password :";
        QTest::newRow("an empty row of the table: English") << 2 << s_Waiting << s_UsernamePrompt
                                                            << "Enter your password :";
    }

    // Checks the waiting message, the user name prompt and the password prompt in the launcher's
    // language; Start's return value is ignored and empty credentials do, since only the texts
    // matter here.
    void TextsInTheLaunchersLanguage()
    {
        QFETCH(int, locale);
        QFETCH(QString, waiting);
        QFETCH(QString, prompt);
        QFETCH(QString, password);

        // Set before Prepare so Init and both Starts see it.
        FakeHost().LauncherLocale = locale;
        Edition l_Edition;
        Prepare(l_Edition);
        l_Edition.Start(QString(), QString());
        QCOMPARE(FakeHost().MessagesSnapshot(), QStringList{ waiting });
        s_Calls.takeFirst().OnResult(QJsonObject());
        l_Edition.Start(QString(), QString());
        // value(0) rather than [0], so a missing prompt fails the comparison instead of indexing
        // past the list.
        QCOMPARE(s_Prompts.value(0).Text, prompt);
        s_Prompts.takeFirst().OnText(QStringLiteral("thrall"));
        QCOMPARE(s_Prompts.value(0).Text, password);
    }
};

// Runs the suite without a GUI application; the prompts are recorded, never shown.
QTEST_GUILESS_MAIN(BCUsernameTest)
#include "tst_bc_username.moc"
