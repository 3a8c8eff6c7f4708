/*
 * Drives LogonWindow through its named child widgets against a FakeHttpServer that answers the
 * "Authentificate" and "CreateAccountLauncher" RPC calls. Each test checks what the window shows,
 * what it sends, what it writes to Launcher.ini and what it logs. init points the Api singleton at
 * the server and builds a fresh LauncherHome. It also resets the Global locale, token and service
 * flags, clears server faults and recorded requests, and starts a MessageRecorder. A successful
 * sign-in shows up as MainWindow::Instance becoming non-null. cleanup deletes that window, joins
 * background calls and only then drops the working folder. The private helpers type the
 * credentials, find children by object name and check the busy and ready states of the form.
 */
#include "Api.h"
#include "ComboPopup.h"
#include "FakeHttpServer.h"
#include "FullQueuePort.h"
#include "Global.h"
#include "LauncherHome.h"
#include "MainWindow.h"
#include "MessageRecorder.h"
#include "RpcRequests.h"
#include "TaskPump.h"
#include "WindowDrag.h"
#include "Windows/FrameLessHelper.h"
#include "Windows/InputBox.h"
#include "Windows/LogonWindow.h"
#include "Windows/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <memory>
#include <optional>

using namespace Kestavorn::Launcher;
using Kestavorn::Api;
using Kestavorn::HostTests::DragInside;
using Kestavorn::HostTests::ItemTextStarts;
using Kestavorn::HostTests::LauncherHome;
using Kestavorn::HostTests::MessageRecorder;
using Kestavorn::TestKit::FakeHttpServer;
using Kestavorn::TestKit::Fault;
using Kestavorn::TestKit::FullQueuePort;

namespace
{
    // s_Invalid and s_Unreachable are the exact French texts the message box must show.
    QString const s_Email = QStringLiteral("joueur@example.test");
    QString const s_Password = QStringLiteral("motdepasse");
    QString const s_Invalid = QStringLiteral("Identifiants invalides...");
    QString const s_Unreachable =
        QStringLiteral("Impossible de joindre le service Kestavorn. Vérifiez votre connexion puis réessayez.");

    // Text that fails to parse yields an empty object, which the window would read as an answer
    // with no token.
    QJsonObject Json(char const* p_Text)
    {
        return QJsonDocument::fromJson(p_Text).object();
    }

    /// A visible box of the given kind inside the window, or null.
    template <typename Box>
    Box* VisibleBox(QWidget* p_Window)
    {
        // findChildren searches the whole tree; hidden boxes left from earlier prompts are
        // skipped.
        for (Box* l_Box : p_Window->findChildren<Box*>())
        {
            if (l_Box->isVisible())
                return l_Box;
        }
        return nullptr;
    }
}

/// The sign-in window against the test kit's service, in a throw-away working folder. The
/// window's texts are the French sources (no translation installed) unless a test switches.
class LogonWindowTest : public QObject
{
    Q_OBJECT

public slots:
    // Called through QDesktopServices for every https URL once initTestCase registers it, so
    // opened links are recorded instead of reaching a browser.
    void OpenUrl(QUrl const& p_Url) { m_Opened << p_Url.toEncoded(); }

private slots:
    void initTestCase()
    {
        // Set before any window exists, so the help button builds its links on this base.
        qputenv("KESTAVORN_FORUMS_URL", "https://forums.example.test/");
        // setUrlHandler takes the slot by name, which is why OpenUrl sits under public slots.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "OpenUrl");
        // One server serves every test; init only clears its faults and recorded requests.
        QVERIFY(m_Server.Start());
    }

    void init()
    {
        // The first argument bounds each call in milliseconds, as the "not sent within 5000 ms"
        // log line shows. It is set again for every test because one test points the Api at
        // another port.
        QVERIFY(Api::GetSingleton()->Init(30000, m_Server.Url(QStringLiteral("/api")).toString()));
        // A fresh working folder gives each test an empty Launcher.ini.
        m_Home.emplace();
        Global::Locale = Kestavorn::Locales::French;
        Global::Token.clear();
        // -1 marks flags that no sign-in has set, which the failing rows expect to find unchanged.
        Global::AccountServiceFlags = -1;
        m_Server.ClearFaults();
        m_Server.ClearRequests();
        m_Opened.clear();
        m_Log.emplace();
    }

    void cleanup()
    {
        m_Log.reset();
        m_Window.reset();
        // Instance is null when no sign-in succeeded, and deleting null does nothing.
        delete MainWindow::Instance.load();
        // Background calls are joined while the working folder still exists, before m_Home is
        // dropped.
        AsyncThread::JoinAll();
        m_Home.reset();
    }

    /// One of the frameless family: no native frame, the shared resize band, moved by dragging
    /// its background; its own buttons minimise and close it.
    void JoinsTheFramelessFamily()
    {
        // Starting from 5 shows that opening the window sets the shared band width to 10 itself.
        Helper::FrameLess_CursorPosCalculator::m_BorderWidth = 5;
        OpenWindow();
        QVERIFY(qobject_cast<FramelessWindow*>(m_Window.get()));
        QCOMPARE(Helper::FrameLess_CursorPosCalculator::m_BorderWidth, 10);
        QVERIFY(m_Window->windowFlags().testFlag(Qt::FramelessWindowHint));

        m_Window->move(200, 150);
        QTRY_COMPARE(m_Window->frameGeometry().topLeft(), QPoint(200, 150));
        DragInside(m_Window.get());
        // DragInside drags the background, and the window ends 30 px to the right.
        QTRY_COMPARE(m_Window->frameGeometry().topLeft(), QPoint(230, 150));

        QTest::mouseClick(Find<QToolButton>("CloseButton"), Qt::LeftButton);
        QTRY_VERIFY(!m_Window->isVisible());
    }

    void SignInOutcomes_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<bool>("fails");     // the call itself fails (no usable answer)
        QTest::addColumn<QString>("token");  // empty: not signed in
        QTest::addColumn<int>("serviceFlags");
        QTest::addColumn<QString>("message");
        // Only a non-empty token signs in, and missing service flags count as 0. An empty or
        // absent token and error 1 show the invalid-credentials text and leave the flags at -1.
        QTest::newRow("token") << Json(R"({"Token": "tok-1", "ServiceFlags": 5})") << false << "tok-1" << 5 << "";
        QTest::newRow("token without flags") << Json(R"({"Token": "tok-2"})") << false << "tok-2" << 0 << "";
        QTest::newRow("empty token") << Json(R"({"Token": ""})") << false << "" << -1 << s_Invalid;
        QTest::newRow("no token") << Json("{}") << false << "" << -1 << s_Invalid;
        QTest::newRow("error 1") << Json(R"({"ErrorID": 1, "ErrorMsg": "bad"})") << false << "" << -1 << s_Invalid;
        // The service's own text is never shown, markup or not.
        QTest::newRow("error 9") << Json(R"({"ErrorID": 9, "ErrorMsg": "<b>x</b>"})") << false << "" << -1 << "";
        // An answer with status 502 is a failed call, shown as the unreachable-service text.
        QTest::newRow("network failure") << QJsonObject() << true << "" << -1 << s_Unreachable;
    }

    void SignInOutcomes()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(bool, fails);
        QFETCH(QString, token);
        QFETCH(int, serviceFlags);
        QFETCH(QString, message);
        m_Server.SetRpcResult(QStringLiteral("Authentificate"), answer);
        if (fails)
            m_Server.SetFault(QStringLiteral("/api"), Fault::AnswerStatus(502), 1);
        OpenWindow();

        SignIn(s_Email, s_Password);
        QVERIFY(m_Server.WaitForRequests(1));
        // Each sign-in sends the e-mail, the password, 0 and an empty code.
        QCOMPARE(AuthentificateParams(), (QList<QJsonArray>{ { s_Email, s_Password, 0, QString() } }));
        if (!token.isEmpty())
        {
            // The sign-in completes asynchronously, so the test waits for the main window to
            // appear.
            QTRY_VERIFY(MainWindow::Instance.load() != nullptr);
            QVERIFY(MainWindow::Instance.load()->isVisible());
            QVERIFY(!m_Window->isVisible());
            QCOMPARE(Global::Token, token);
            QCOMPARE(Global::AccountServiceFlags.load(), serviceFlags);
            // The password and the issued token must appear in no recorded log line.
            VerifyNoSecretLogged({ s_Password, token });
            return;
        }
        // The e-mail field comes back enabled once the failed call has finished.
        QTRY_VERIFY(Find<QLineEdit>("EmailEdit")->isEnabled());
        VerifyFormReady();
        QCOMPARE(MessageShown(), message);
        QVERIFY(MainWindow::Instance.load() == nullptr);
        QVERIFY(Global::Token.isEmpty());
    }

    /// A service that drops the launcher's packets (a firewall, a full listening queue) neither
    /// refuses nor answers: the request is never sent. The player is told by the bound of a
    /// lone call, and the log names that bound.
    void ServiceThatDropsPacketsIsToldByTheBoundOfALoneCall()
    {
        FullQueuePort l_Service;
        QVERIFY2(l_Service.Error().isEmpty(), qPrintable(l_Service.Error()));
        // Here the bound is 5000 ms, so the wait below, 60000 ms, leaves ample room for it to
        // expire.
        QVERIFY(Api::GetSingleton()->Init(5000, l_Service.Url(QStringLiteral("/api"))));
        OpenWindow();

        SignIn(s_Email, s_Password);
        QTRY_VERIFY_WITH_TIMEOUT(Find<QLineEdit>("EmailEdit")->isEnabled(), 60000);
        VerifyFormReady();
        QCOMPARE(MessageShown(), s_Unreachable);
        QStringList const l_CallLines = MessageRecorder::Lines().filter(QStringLiteral("Web API: "));
        // Exactly one log line about the call is written, and it names the bound rather than a
        // network error.
        QCOMPARE(l_CallLines, QStringList{ QStringLiteral("Web API: \"Authentificate\" failed: not sent within 5000 ms") });
    }

    void AuthenticatorCode_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("signedIn");
        // A correct code signs in. A wrong code brings the prompt back, where an empty answer
        // gives up. An empty or blank first answer ends the prompt without a second call and with
        // no message.
        QTest::newRow("a code") << "123456" << true;
        QTest::newRow("a wrong code, then no answer") << "000000" << false;
        QTest::newRow("empty answer") << "" << false;
        QTest::newRow("blank answer") << "   " << false;
    }

    /// Error 3 asks for a code with the credentials of the first call; an empty answer is the
    /// player's way out of the prompt.
    void AuthenticatorCode()
    {
        QFETCH(QString, typed);
        QFETCH(bool, signedIn);
        m_Server.SetRpcHandler(QStringLiteral("Authentificate"), [](QJsonArray const& p_Params) {
            // The code is the fourth parameter; every other code answers with error 3 again.
            QString const l_Code = p_Params.at(3).toString();
            if (l_Code == QLatin1String("123456"))
                return QJsonValue(Json(R"({"Token": "tok-2fa"})"));
            return QJsonValue(Json(R"({"ErrorID": 3})"));
        });
        OpenWindow();

        SignIn(s_Email, s_Password);
        QTRY_VERIFY(VisibleBox<InputBox>(m_Window.get()) != nullptr);
        // The form stays disabled while the code prompt is open.
        VerifyBusy();
        QTest::keyClicks(Find<QLineEdit>("InputLine", VisibleBox<InputBox>(m_Window.get())), typed);
        QTest::keyClick(Find<QLineEdit>("InputLine", VisibleBox<InputBox>(m_Window.get())), Qt::Key_Return);

        if (signedIn)
        {
            QTRY_VERIFY(MainWindow::Instance.load() != nullptr);
            QCOMPARE(Global::Token, QStringLiteral("tok-2fa"));
        }
        else if (!typed.trimmed().isEmpty())
        {
            // A wrong code is asked again; this time the player gives up.
            QTRY_VERIFY(VisibleBox<InputBox>(m_Window.get()) != nullptr);
            VerifyBusy();
            QTest::keyClick(Find<QLineEdit>("InputLine", VisibleBox<InputBox>(m_Window.get())), Qt::Key_Return);
        }
        if (!signedIn)
        {
            QTRY_VERIFY(Find<QLineEdit>("EmailEdit")->isEnabled());
            VerifyFormReady();
            QCOMPARE(MessageShown(), QString());
        }

        QList<QJsonArray> l_Expected{ { s_Email, s_Password, 0, QString() } };
        // Only a code that is not blank after trimming produces a second call, with the same
        // credentials and that code.
        if (!typed.trimmed().isEmpty())
            l_Expected << QJsonArray{ s_Email, s_Password, 0, typed };
        QCOMPARE(AuthentificateParams(), l_Expected);
        VerifyNoSecretLogged({ s_Password, QStringLiteral("tok-2fa"), QStringLiteral("123456"), QStringLiteral("000000") });
    }

    void CallFixesTheCredentials_data()
    {
        QTest::addColumn<bool>("createAccount");
        QTest::newRow("sign-in") << false;
        QTest::newRow("account creation") << true;
    }

    /// While a call runs nothing that it sends can change: not the fields, not the mode, not
    /// the language (whose switch would empty the password).
    void CallFixesTheCredentials()
    {
        QFETCH(bool, createAccount);
        // The delay keeps the first call running while the test tries to change the form.
        m_Server.SetFault(QStringLiteral("/api"), Fault::Delay(300), 1);
        m_Server.SetRpcResult(QStringLiteral("CreateAccountLauncher"), QJsonObject());
        m_Server.SetRpcResult(QStringLiteral("Authentificate"), Json(R"({"Token": "tok-3"})"));
        OpenWindow();
        if (createAccount)
        {
            // Switching to account creation reveals the user-name field.
            QTest::mouseClick(Find<QPushButton>("SecondButton"), Qt::LeftButton);
            QTest::keyClicks(Find<QLineEdit>("UsernameEdit"), QStringLiteral("Joueur"));
        }

        SignIn(s_Email, s_Password);
        VerifyBusy();
        // Help stays usable while the call runs.
        QVERIFY(Find<QPushButton>("HelpButton")->isEnabled());
        // These keys and clicks reach disabled controls and must change nothing. The key on the
        // language list would otherwise switch the language.
        QTest::keyClicks(Find<QLineEdit>("EmailEdit"), QStringLiteral("x"));
        QTest::keyClicks(Find<QLineEdit>("PasswordEdit"), QStringLiteral("x"));
        QTest::keyClicks(Find<QLineEdit>("UsernameEdit"), QStringLiteral("x"));
        QTest::mouseClick(Find<QPushButton>("SecondButton"), Qt::LeftButton);
        QTest::keyClick(Find<QComboBox>("LangSwitcher"), Qt::Key_Down);

        QTRY_VERIFY(MainWindow::Instance.load() != nullptr);
        // The language is still French because the switch was refused.
        QCOMPARE(Global::Locale.load(), int(Kestavorn::Locales::French));
        QCOMPARE(AuthentificateParams(), (QList<QJsonArray>{ { s_Email, s_Password, 0, QString() } }));
        // Account creation sends the e-mail, the password and the user name, then signs in with
        // the same e-mail and password.
        if (createAccount)
            QCOMPARE(Params(QStringLiteral("CreateAccountLauncher")),
                     (QList<QJsonArray>{ { s_Email, s_Password, QStringLiteral("Joueur") } }));
    }

    void WhatASignInStores_data()
    {
        QTest::addColumn<QVariant>("remindEmail"); // invalid: key absent
        QTest::addColumn<bool>("remindAuth");
        QTest::addColumn<QString>("lastEmail");
        QTest::addColumn<QString>("lastToken");
        // An absent RemindEmail behaves like true. The e-mail is stored only when RemindEmail
        // holds, and the token only when RemindAuth holds.
        QTest::newRow("defaults") << QVariant() << false << s_Email << "";
        QTest::newRow("e-mail, token") << QVariant(true) << true << s_Email << "tok-4";
        QTest::newRow("e-mail only") << QVariant(true) << false << s_Email << "";
        QTest::newRow("token only") << QVariant(false) << true << "" << "tok-4";
        QTest::newRow("nothing") << QVariant(false) << false << "" << "";
    }

    void WhatASignInStores()
    {
        QFETCH(QVariant, remindEmail);
        QFETCH(bool, remindAuth);
        QFETCH(QString, lastEmail);
        QFETCH(QString, lastToken);
        if (remindEmail.isValid())
            Global::Config->setValue(QStringLiteral("RemindEmail"), remindEmail);
        Global::Config->setValue(QStringLiteral("RemindAuth"), remindAuth);
        Global::Config->setValue(QStringLiteral("LastEmail"), QStringLiteral("ancien@example.test"));
        Global::Config->setValue(QStringLiteral("LastToken"), QStringLiteral("old"));
        m_Server.SetRpcResult(QStringLiteral("Authentificate"), Json(R"({"Token": "tok-4"})"));
        OpenWindow();
        // The tick box mirrors RemindAuth, and the field is filled from LastEmail.
        QCOMPARE(Find<QCheckBox>("RemindCheckBox")->isChecked(), remindAuth);
        QCOMPARE(Find<QLineEdit>("EmailEdit")->text(), QStringLiteral("ancien@example.test"));
        // The remembered e-mail is cleared so that LastEmail can only come from the new sign-in.
        Find<QLineEdit>("EmailEdit")->clear();

        SignIn(s_Email, s_Password);
        QTRY_VERIFY(MainWindow::Instance.load() != nullptr);
        // Reading the file checks what was actually written to disk.
        QSettings l_File(m_Home->FilePath(QStringLiteral("Launcher.ini")), QSettings::IniFormat);
        QCOMPARE(l_File.value(QStringLiteral("LastEmail")).toString(), lastEmail);
        QCOMPARE(l_File.value(QStringLiteral("LastToken")).toString(), lastToken);
    }

    void UncheckingStaySignedInForgetsTheToken()
    {
        Global::Config->setValue(QStringLiteral("RemindAuth"), true);
        Global::Config->setValue(QStringLiteral("LastToken"), QStringLiteral("old"));
        OpenWindow();
        QCheckBox* l_Box = Find<QCheckBox>("RemindCheckBox");
        // x = 9 clicks the tick box itself rather than its text.
        QTest::mouseClick(l_Box, Qt::LeftButton, Qt::NoModifier, QPoint(9, l_Box->height() / 2)); // on the tick box
        QVERIFY(!l_Box->isChecked());
        QSettings l_File(m_Home->FilePath(QStringLiteral("Launcher.ini")), QSettings::IniFormat);
        QCOMPARE(l_File.value(QStringLiteral("RemindAuth")).toBool(), false);
        // Unchecking alone, with no sign-in, writes RemindAuth as false and empties LastToken at
        // once.
        QCOMPARE(l_File.value(QStringLiteral("LastToken")).toString(), QString());
    }

    void AccountCreationErrors_data()
    {
        QTest::addColumn<int>("errorId"); // -1: the call fails
        QTest::addColumn<QString>("message");
        QTest::newRow("1") << 1 << "Adresse email invalide...";
        QTest::newRow("2") << 2 << "Adresse email déja utilisé...";
        QTest::newRow("3") << 3 << "Le mot de passe utilise un format invalide...";
        // IDs 4, 5, 8 and any negative ID all fall back to the unknown-error text.
        QTest::newRow("4") << 4 << "Erreur inconnue...";
        QTest::newRow("5") << 5 << "Erreur inconnue...";
        QTest::newRow("6") << 6 << "Le nom d'utitilisateur est déja utilisé...";
        QTest::newRow("7") << 7 << "Le nom d'utilisateur utilise un format invalide...";
        QTest::newRow("8, unknown") << 8 << "Erreur inconnue...";
        QTest::newRow("negative, unknown") << -5 << "Erreur inconnue...";
        QTest::newRow("network failure") << -1 << s_Unreachable;
    }

    void AccountCreationErrors()
    {
        QFETCH(int, errorId);
        QFETCH(QString, message);
        if (errorId == -1)
            m_Server.SetFault(QStringLiteral("/api"), Fault::AnswerStatus(502), 1);
        // The markup in ErrorMsg must not reach the box; only the window's own texts are shown.
        m_Server.SetRpcResult(QStringLiteral("CreateAccountLauncher"),
                              QJsonObject{ { QStringLiteral("ErrorID"), errorId },
                                           { QStringLiteral("ErrorMsg"), QStringLiteral("<i>service text</i>") } });
        OpenWindow();
        QTest::mouseClick(Find<QPushButton>("SecondButton"), Qt::LeftButton);

        SignIn(s_Email, s_Password);
        QTRY_VERIFY(Find<QLineEdit>("EmailEdit")->isEnabled());
        VerifyFormReady();
        QCOMPARE(MessageShown(), message);
        // After a failure the window stays in account-creation mode.
        QCOMPARE(Find<QPushButton>("FirstButton")->text(), QStringLiteral("Créer un compte gratuit"));
        // No sign-in is attempted after a failed creation.
        QVERIFY(Params(QStringLiteral("Authentificate")).isEmpty());
    }

    void AccountCreationKeepsTheStaySignedInChoice_data()
    {
        QTest::addColumn<bool>("staySignedIn");
        QTest::newRow("box unchecked") << false;
        QTest::newRow("box checked") << true;
    }

    void AccountCreationKeepsTheStaySignedInChoice()
    {
        QFETCH(bool, staySignedIn);
        Global::Config->setValue(QStringLiteral("RemindAuth"), staySignedIn);
        m_Server.SetRpcResult(QStringLiteral("CreateAccountLauncher"), QJsonObject());
        m_Server.SetRpcResult(QStringLiteral("Authentificate"), Json(R"({"Token": "tok-new"})"));
        OpenWindow();
        QTest::mouseClick(Find<QPushButton>("SecondButton"), Qt::LeftButton);

        SignIn(s_Email, s_Password);
        QTRY_VERIFY(MainWindow::Instance.load() != nullptr);
        QSettings l_File(m_Home->FilePath(QStringLiteral("Launcher.ini")), QSettings::IniFormat);
        QCOMPARE(l_File.value(QStringLiteral("RemindAuth")).toBool(), staySignedIn);
        // The token from the sign-in that follows a creation is kept only when the box was
        // checked.
        QCOMPARE(l_File.value(QStringLiteral("LastToken")).toString(), staySignedIn ? QStringLiteral("tok-new") : QString());
    }

    void HelpOpensTheSupportBoardOfTheLanguage_data()
    {
        QTest::addColumn<int>("locale");
        QTest::addColumn<QByteArrayList>("opened");
        QByteArray const l_Forum = "https://forums.example.test/index.php?/forum/";
        // Locales 0, 1 and 3 each open their own support board. The Spanish path is
        // percent-encoded because OpenUrl records toEncoded(). Locales 2 and 5 open nothing.
        QTest::newRow("English") << 0 << QByteArrayList{ l_Forum + "129-technical-support/" };
        QTest::newRow("French") << 1 << QByteArrayList{ l_Forum + "77-support-technique/" };
        QTest::newRow("Spanish") << 3 << QByteArrayList{ l_Forum + "57-soporte-t%C3%A9cnico/" };
        QTest::newRow("Italian") << 5 << QByteArrayList();
        QTest::newRow("empty row") << 2 << QByteArrayList();
    }

    void HelpOpensTheSupportBoardOfTheLanguage()
    {
        QFETCH(int, locale);
        QFETCH(QByteArrayList, opened);
        Global::Locale = locale;
        OpenWindow();
        QTest::mouseClick(Find<QPushButton>("HelpButton"), Qt::LeftButton);
        QCOMPARE(m_Opened, opened);
    }

    void ModeSwitchRestoresTheRememberedEmail()
    {
        Global::Config->setValue(QStringLiteral("LastEmail"), s_Email);
        OpenWindow();
        QLineEdit* l_Email = Find<QLineEdit>("EmailEdit");
        QLineEdit* l_User = Find<QLineEdit>("UsernameEdit");
        QTest::mouseClick(Find<QPushButton>("SecondButton"), Qt::LeftButton);
        QVERIFY(l_User->isVisible());
        // Creation mode starts with an empty e-mail field.
        QCOMPARE(l_Email->text(), QString());
        QCOMPARE(Find<QPushButton>("SecondButton")->text(), QStringLiteral("Se connecter"));
        QTest::keyClicks(l_Email, QStringLiteral("autre@example.test"));
        QTest::keyClicks(Find<QLineEdit>("PasswordEdit"), s_Password);

        QTest::mouseClick(Find<QPushButton>("SecondButton"), Qt::LeftButton);
        QVERIFY(!l_User->isVisible());
        // Back in sign-in mode the remembered LastEmail replaces what was typed, while the
        // password is kept.
        QCOMPARE(l_Email->text(), s_Email);
        QCOMPARE(Find<QLineEdit>("PasswordEdit")->text(), s_Password);
        QCOMPARE(Find<QPushButton>("FirstButton")->text(), QStringLiteral("Se connecter"));
    }

    /// A new language translates the mode's texts and empties the password.
    void LanguageSwitchTranslatesTheMode()
    {
        QString const l_Stage = qEnvironmentVariable("KESTAVORN_STAGE_DIR");
        QVERIFY2(QFileInfo(l_Stage + QStringLiteral("/Locales/locale_enUS.qm")).isFile(), "run by ctest: KESTAVORN_STAGE_DIR");
        // The staged translations are linked into the working folder so the window can load them.
        QVERIFY(QFile::link(l_Stage + QStringLiteral("/Locales"), m_Home->FilePath(QStringLiteral("Locales"))));
        OpenWindow();
        QComboBox* l_Languages = Find<QComboBox>("LangSwitcher");
        QCOMPARE(l_Languages->currentText(), QStringLiteral("Français"));
        QTest::mouseClick(Find<QPushButton>("SecondButton"), Qt::LeftButton);
        QTest::keyClicks(Find<QLineEdit>("PasswordEdit"), s_Password);

        l_Languages->setCurrentIndex(l_Languages->findText(QStringLiteral("English")));
        QCOMPARE(Global::Locale.load(), int(Kestavorn::Locales::English));
        // Switching the language translates the mode's texts and empties the password.
        QCOMPARE(Find<QLineEdit>("PasswordEdit")->text(), QString());
        QCOMPARE(Find<QPushButton>("FirstButton")->text(), QStringLiteral("Create a free account"));
        QCOMPARE(Find<QPushButton>("SecondButton")->text(), QStringLiteral("Sign in"));
        QCOMPARE(Find<QCheckBox>("RemindCheckBox")->text(), QStringLiteral("Stay signed in"));
        QVERIFY(Find<QLabel>("SecondButtonLabel")->text().contains(QStringLiteral("Already have a Kestavorn account?")));
        // French is restored so later tests see the French sources again.
        ApplyLauncherLocale(g_Locales[Kestavorn::Locales::French]);
    }

    /// Every item of the open language list starts its text at the same padding, not only the
    /// current one.
    void LanguageListItemsShareTheirPadding()
    {
        OpenWindow();
        // The list holds each item's text start, which are sorted before the first and last are
        // compared.
        QList<int> l_TextStarts = ItemTextStarts(Find<QComboBox>("LangSwitcher"));
        std::sort(l_TextStarts.begin(), l_TextStarts.end());
        QVERIFY(l_TextStarts.size() >= 4);
        // Every start must be past 10 px, and all of them within 2 px of one another.
        QVERIFY2(l_TextStarts.first() > 10 && l_TextStarts.last() - l_TextStarts.first() <= 2,
                 qPrintable(QStringLiteral("texts start at x = %1 .. %2").arg(l_TextStarts.first()).arg(l_TextStarts.last())));
    }

private:
    void OpenWindow()
    {
        // Replaces the window left by any earlier call in the same test.
        m_Window = std::make_unique<LogonWindow>();
        m_Window->show();
    }

    template <typename Child>
    Child* Find(char const* p_Name, QWidget* p_Parent = nullptr) const
    {
        Child* l_Child = (p_Parent ? p_Parent : m_Window.get())->findChild<Child*>(QString::fromLatin1(p_Name));
        // Q_ASSERT is compiled out of release builds, where a wrong name returns null.
        Q_ASSERT(l_Child);
        return l_Child;
    }

    void SignIn(QString const& p_Email, QString const& p_Password)
    {
        QLineEdit* l_Email = Find<QLineEdit>("EmailEdit");
        // A remembered e-mail may already fill the field, so it is emptied before typing.
        l_Email->clear();
        QTest::keyClicks(l_Email, p_Email);
        QTest::keyClicks(Find<QLineEdit>("PasswordEdit"), p_Password);
        // Return in the password field submits the form.
        QTest::keyClick(Find<QLineEdit>("PasswordEdit"), Qt::Key_Return);
    }

    void VerifyBusy() const
    {
        // While a call runs, every control that could change what it sends is disabled; Help is
        // left out because it stays usable.
        for (char const* l_Name : { "EmailEdit", "PasswordEdit", "UsernameEdit", "RemindCheckBox", "FirstButton",
                                    "SecondButton", "LangSwitcher" })
            QVERIFY2(!Find<QWidget>(l_Name)->isEnabled(), l_Name);
    }

    /// After a failed attempt: the controls usable, the password to type again.
    void VerifyFormReady() const
    {
        for (char const* l_Name : { "EmailEdit", "PasswordEdit", "UsernameEdit", "RemindCheckBox", "SecondButton",
                                    "LangSwitcher" })
            QVERIFY2(Find<QWidget>(l_Name)->isEnabled(), l_Name);
        QCOMPARE(Find<QLineEdit>("PasswordEdit")->text(), QString());
        // The first button waits for a password and turns on as soon as one is typed. The typed
        // text is left in the field.
        QVERIFY(!Find<QPushButton>("FirstButton")->isEnabled());
        QTest::keyClicks(Find<QLineEdit>("PasswordEdit"), QStringLiteral("encore"));
        QVERIFY(Find<QPushButton>("FirstButton")->isEnabled());
    }

    static void VerifyNoSecretLogged(QStringList const& p_Secrets)
    {
        // Every recorded line is checked against every secret.
        for (QString const& l_Line : qAsConst(MessageRecorder::Lines()))
        {
            for (QString const& l_Secret : p_Secrets)
                QVERIFY2(!l_Line.contains(l_Secret), qPrintable(l_Line));
        }
    }

    QString MessageShown() const
    {
        MessageBox* l_Box = VisibleBox<MessageBox>(m_Window.get());
        // Gives an empty string when no message box is visible, which the rows use for "no
        // message".
        return l_Box ? Find<QLabel>("ErrorMessage", l_Box)->text() : QString();
    }

    // Returns the parameter array of each recorded call to the method, in the order they arrived.
    QList<QJsonArray> Params(QString const& p_Method) const { return Kestavorn::TestKit::RpcParams(m_Server, p_Method); }

    QList<QJsonArray> AuthentificateParams() const { return Params(QStringLiteral("Authentificate")); }

    // Lives across every test; init clears its faults and recorded requests.
    FakeHttpServer m_Server;
    // Optional so that init and cleanup can build and drop the working folder for each test.
    std::optional<LauncherHome> m_Home;
    std::optional<MessageRecorder> m_Log;
    std::unique_ptr<LogonWindow> m_Window;
    QByteArrayList m_Opened;
};

QTEST_MAIN(LogonWindowTest)
#include "tst_logonwindow.moc"
