// One test program per edition, built from this source with EDITION_CLASS naming the class:
// resources, the game language and realm list in the client's files, and the start (automatic
// sign-in, Legion's first-start notice, the Mists of Pandaria 64-bit client put aside).

#include EDITION_HEADER

#include "FakeHttpServer.h"
#include "FileMode.h"
#include "LauncherLocale.h"
#include "TestedEdition.h"

#include <QImageReader>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>

using namespace Kestavorn::Launcher;
using namespace Kestavorn::TestKit;

namespace
{
    using Edition = TestedEdition<EDITION_CLASS>;

    // How Start signs the player in: not at all, by filling only the login screen file, or by
    // filling it and also placing the Lua script.
    enum class SignIn
    {
        None,
        LoginScreen,
        LoginScreenAndScript
    };

    /// What the edition under test is expected to be.
    struct Facts
    {
        // The name GetName must return.
        QString Name;
        // Prefix of every settings key, as in wow_legion.Installed, and the server folder holding
        // realmlist.info; m_Key must equal it too.
        QString Key;
        // Resource prefix that background.jpg and the icon names are appended to.
        QString Prefix;
        // Icon base name; the active icon adds _active, and both end in .png.
        QString Icon;
        // Pixel size both icon pictures must have.
        QSize IconSize;
        QString Colour;
        // News categories as a comma-separated list, returned verbatim.
        QString News;
        QString Slide;
        // File name appended to the web URL's placeholders folder.
        QString Placeholder;
        // File under the install folder that SetAppLocale rewrites.
        QString LanguageFile;
        QStringList LanguageVariables; ///< the lines SetAppLocale writes, in order
        // Whether a language chosen before installation is still stored in the InstallLocale
        // setting; false, as for Legion, means nothing is stored then.
        bool StoresLanguageWhenNotInstalled;
        // Variable name of the SET lines in the realm list.
        QString RealmKey;
        QStringList RealmFiles; ///< in writing order; "Data/*" stands for one per language
        // Which sign-in Start performs; None makes the sign-in tests skip.
        SignIn Start;
    };

    // Chooses the expected facts by the compiled class name; any class other than the four named
    // gets the Burning Crusade facts.
    Facts const& TheEdition()
    {
        QString const l_Class = QStringLiteral(EDITION_CLASS_NAME);
        QStringList const l_Locale{ QStringLiteral("locale") };
        // Built once, as function-local statics, and returned by reference, so callers may hold on
        // to them for a whole test.
        static Facts const s_Legion{ "Legion", "wow_legion", ":/play_legion/", "icon_legion", QSize(72, 73), "#09111C",
                                     "19,20,21", "10", "news_dev_legion.png", "WTF/Kestavorn.wtf",
                                     { "textLocale", "audioLocale", "playIntroMovie" }, false, "portal",
                                     { "WTF/Kestavorn.wtf" }, SignIn::None };
        static Facts const s_WTLK{ "Wrath of the Lich King", "wow_wtlk", ":/play_wtlk/", "icon_tlk", QSize(65, 72),
                                   "#09121D", "1,7,12", "2", "news_dev_tlk.png", "WTF/Config.wtf", l_Locale, true,
                                   "realmlist", { "Data/*", "WTF/Config.wtf" }, SignIn::LoginScreenAndScript };
        static Facts const s_Cata{ "Cataclysm", "wow_cata", ":/play_cataclysm/", "icon_cata", QSize(65, 72), "#09111C",
                                   "2,8,13", "3", "news_dev_cata.png", "WTF/Config.wtf", l_Locale, true, "realmlist",
                                   { "Data/*", "WTF/Config.wtf" }, SignIn::LoginScreen };
        static Facts const s_MoP{ "Mists of Pandaria", "wow_mop", ":/play_mop/", "icon_mop", QSize(65, 72), "#09111C",
                                  "3,9,14", "4", "news_dev_mop.png", "WTF/Config.wtf", { "locale", "installLocale" },
                                  true, "realmlist", { "WTF/Config.wtf" }, SignIn::LoginScreenAndScript };
        static Facts const s_BC{ "Burning Crusade", "wow_bc", ":/play_bc/", "icon_bc", QSize(63, 68), "#09111C",
                                 "16,17,18", "8", "news_dev_tbc.png", "WTF/Config.wtf", l_Locale, true, "realmlist",
                                 { "realmlist.wtf", "WTF/Config.wtf" }, SignIn::None };
        if (l_Class == QLatin1String("WoWLegion"))
            return s_Legion;
        if (l_Class == QLatin1String("WoWWTLK"))
            return s_WTLK;
        if (l_Class == QLatin1String("WoWCataclysm"))
            return s_Cata;
        if (l_Class == QLatin1String("WoWMoP"))
            return s_MoP;
        return s_BC;
    }

    QStringList const s_Languages{ QStringLiteral("frFR"), QStringLiteral("enUS") };

    /// The realm-list files for the manifest's languages, in writing order.
    QStringList RealmFiles()
    {
        QStringList l_Files;
        for (QString const& l_File : TheEdition().RealmFiles)
        {
            if (l_File != QLatin1String("Data/*"))
                l_Files << l_File;
            else
                l_Files << QStringLiteral("data/ENUS/realmlist.wtf") << QStringLiteral("data/frFR/realmlist.wtf");
        }
        return l_Files;
    }

    /// Counts the realm-list answers the edition has dealt with, as it logs them.
    std::atomic<int> s_RealmListAnswers{ 0 };
    /// Counts the times the game was seen running, as the edition logs them.
    std::atomic<int> s_SeenRunning{ 0 };
    // The handler active before, called on so log output still appears.
    QtMessageHandler s_PreviousHandler = nullptr;

    // Installed for the whole run; log lines may be emitted from any thread, so the counters are
    // atomics.
    void CountRealmListAnswers(QtMsgType p_Type, QMessageLogContext const& p_Context, QString const& p_Message)
    {
        // A realm-list answer is recognised by this text anywhere in the message.
        if (p_Message.contains(QStringLiteral(" Realmlist : ")))
            ++s_RealmListAnswers;
        // Only messages ending exactly in this text count, one for each sighting of the running
        // game.
        if (p_Message.endsWith(QStringLiteral(" IsGameRunning : true")))
            ++s_SeenRunning;
        // Set in initTestCase before any message can reach this function.
        s_PreviousHandler(p_Type, p_Context, p_Message);
    }

    /// The file without the game-language lines the same pass writes.
    QByteArray WithoutLanguageLines(QByteArray const& p_Content)
    {
        // Every pass also writes language lines into the same files, so lines containing any
        // language variable name, matched by case-sensitive substring, are dropped before
        // comparing.
        QList<QByteArray> l_Kept;
        for (QByteArray const& l_Line : p_Content.split('\n'))
        {
            bool l_Language = false;
            for (QString const& l_Variable : TheEdition().LanguageVariables)
                l_Language = l_Language || l_Line.contains(l_Variable.toUtf8());
            if (!l_Language)
                l_Kept << l_Line;
        }
        // split leaves an empty last piece after a final line end, so the join puts that line end
        // back: "a\nb\n" stays "a\nb\n".
        return l_Kept.join('\n');
    }

    // Realm line the files hold before a pass; OldRealmLine puts the edition's key in place of
    // realmlist.
    QByteArray const s_OldRealm = "SET realmlist \"old.example\"\n";
}

// Tests one edition class, chosen when the program is built, against a temporary install folder, a
// local HTTP server for realmlist.info and the fake host's settings and messages.
class EditionTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_Root;
    // Ends in a slash so InstallFile can append relative paths.
    QString m_Install;
    // A fresh server for each test, started in init and destroyed in cleanup; the edition finds it
    // through KESTAVORN_UPDATE_URL.
    std::unique_ptr<FakeHttpServer> m_Server;

    QString InstallFile(QString const& p_Path) const { return m_Install + p_Path; }

    // Marks the edition installed in m_Install with FirstStart false, so Legion's first-start
    // notice stays off unless a test removes that key, and gives it a manifest whose only program
    // is the test game.
    void Install(Edition& p_Edition, QStringList const& p_Languages = QStringList())
    {
        FakeHost().Settings.insert(TheEdition().Key + QStringLiteral(".Installed"), true);
        FakeHost().Settings.insert(TheEdition().Key + QStringLiteral(".InstallFolder"), m_Install);
        FakeHost().Settings.insert(TheEdition().Key + QStringLiteral(".FirstStart"), false);
        p_Edition.SetManifest(ManifestWithGame(m_Install, p_Languages));
        p_Edition.GetInstallationPath();
    }

    /// The line the edition writes for a realm-list answer of the old kind, under its key.
    static QByteArray OldRealmLine() { return QByteArray(s_OldRealm).replace("realmlist", TheEdition().RealmKey.toUtf8()); }

    /// Runs one manifest pass's end and waits for the realm-list answer to be dealt with.
    bool PassWithRealmList(Edition& p_Edition)
    {
        // Read before the pass starts, so an answer logged during or after AfterOnManifestReceived
        // is counted; the wait gives up after 20 seconds and returns false.
        int const l_Before = s_RealmListAnswers;
        p_Edition.AfterOnManifestReceived();
        return QTest::qWaitFor([&] { return s_RealmListAnswers > l_Before; }, 20000);
    }

private slots:
    // Installed once for all tests; the previous handler is kept so messages still reach it.
    void initTestCase() { s_PreviousHandler = qInstallMessageHandler(&CountRealmListAnswers); }

    // Each test gets an empty root, a new install folder and a working directory inside launcher,
    // where cleanup checks that nothing was written.
    void init()
    {
        FakeHost().Reset();
        QVERIFY(m_Root.isValid());
        // removeRecursively deletes the root folder itself too; the mkpath calls below recreate
        // it, so no file from the previous test remains.
        QDir(m_Root.path()).removeRecursively();
        m_Install = m_Root.path() + QStringLiteral("/inst/");
        QVERIFY(QDir().mkpath(m_Install));
        // The launcher's own folder: nothing may be written here.
        QVERIFY(QDir().mkpath(m_Root.path() + QStringLiteral("/launcher")));
        // Relative paths now resolve into launcher, so anything written relative to the working
        // directory shows up in cleanup's check.
        QDir::setCurrent(m_Root.path() + QStringLiteral("/launcher"));
        m_Server = std::make_unique<FakeHttpServer>();
        QVERIFY(m_Server->Start());
        qputenv("KESTAVORN_UPDATE_URL", m_Server->BaseUrl().toString().toUtf8());
        qputenv("KESTAVORN_WEB_URL", "https://web.test/");
    }

    void cleanup()
    {
        // The launcher folder must still be empty after every test.
        QCOMPARE(QDir(m_Root.path() + QStringLiteral("/launcher")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());
        // Stopping the server after each test keeps its request count from carrying into the next
        // one.
        m_Server.reset();
    }

    // Resource types are passed as ints: 0 to 8 each have an expected answer, 7 among them a null
    // string, and the unknown 9 and the negative -1 must also give a null string, not an empty
    // one.
    void Resources_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("value");

        Facts const& l_Facts = TheEdition();
        QTest::newRow("background") << 0 << l_Facts.Prefix + QStringLiteral("background.jpg");
        QTest::newRow("background colour") << 1 << l_Facts.Colour;
        QTest::newRow("background position") << 2 << "top right";
        QTest::newRow("icon") << 3 << l_Facts.Prefix + l_Facts.Icon + QStringLiteral(".png");
        QTest::newRow("active icon") << 4 << l_Facts.Prefix + l_Facts.Icon + QStringLiteral("_active.png");
        QTest::newRow("news categories") << 5 << l_Facts.News;
        QTest::newRow("slide category") << 6 << l_Facts.Slide;
        QTest::newRow("no group") << 7 << QString();
        QTest::newRow("news placeholder") << 8 << "https://web.test/assets/img/placeholders/" + l_Facts.Placeholder;
        QTest::newRow("unknown type") << 9 << QString();
        QTest::newRow("negative type") << -1 << QString();
    }

    void Resources()
    {
        QFETCH(int, type);
        QFETCH(QString, value);

        Edition l_Edition;
        QCOMPARE(l_Edition.GetName(), TheEdition().Name);
        QCOMPARE(l_Edition.m_Key, TheEdition().Key);
        QString const l_Answer = l_Edition.GetRessource(static_cast<ApplicationRessource::Type>(type));
        QCOMPARE(l_Answer, value);
        // QString comparison treats null and empty as equal, so nullness is checked on its own.
        QCOMPARE(l_Answer.isNull(), value.isNull());
        // Every edition gives the same answers here: not a CASC app, unlocked, no custom icon
        // animation and a frame rate of 0.
        QVERIFY(!l_Edition.IsCASCApp());
        QVERIFY(l_Edition.IsApplicationUnlocked());
        QVERIFY(l_Edition.GetCustomIconAnimation().empty());
        QCOMPARE(l_Edition.GetCustomIconAnimationFramerate(), 0);
    }

    // The background must be a 1920 by 1080 JPEG and both icons PNGs of the edition's icon size;
    // QImageReader names formats in lower case.
    void Pictures_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QSize>("size");

        QTest::newRow("background") << 0 << QByteArray("jpeg") << QSize(1920, 1080);
        QTest::newRow("icon") << 3 << QByteArray("png") << TheEdition().IconSize;
        QTest::newRow("active icon") << 4 << QByteArray("png") << TheEdition().IconSize;
    }

    void Pictures()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, format);
        QFETCH(QSize, size);

        Edition l_Edition;
        QImageReader l_Reader(l_Edition.GetRessource(static_cast<ApplicationRessource::Type>(type)));
        QCOMPARE(l_Reader.format(), format);
        QCOMPARE(l_Reader.size(), size);
    }

    void InitOfLegionTurnsCascOff_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::newRow("installed") << true;
        QTest::newRow("not installed") << false;
    }

    // Legion's Init turns IsCASCEnabled off when the edition is installed and leaves it on
    // otherwise.
    void InitOfLegionTurnsCascOff()
    {
        QFETCH(bool, installed);
        if (TheEdition().Key != QLatin1String("wow_legion"))
            QSKIP("Legion only");

        Edition l_Edition;
        FakeHost().Settings.insert(QStringLiteral("wow_legion.IsCASCEnabled"), true);
        FakeHost().Settings.insert(QStringLiteral("wow_legion.Installed"), installed);
        l_Edition.Init();
        QCOMPARE(FakeHost().Settings.value(QStringLiteral("wow_legion.IsCASCEnabled")).toBool(), !installed);
    }

    // A tag that is a path, that would break the quoted SET line or that has five letters is
    // refused: no setting is stored and the file stays as it was.
    void GameLanguage_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<bool>("accepted");

        QTest::newRow("installed") << true << "frFR" << true;
        QTest::newRow("not installed: no file anywhere") << false << "frFR" << true;
        QTest::newRow("a path, not a tag") << true << "../x" << false;
        QTest::newRow("a tag breaking the line") << true << "fr\"R" << false;
        QTest::newRow("five letters") << true << "frFRx" << false;
    }

    void GameLanguage()
    {
        QFETCH(bool, installed);
        QFETCH(QString, tag);
        QFETCH(bool, accepted);

        Facts const& l_Facts = TheEdition();
        Edition l_Edition;
        // Two language lines and one unrelated line; which of them go depends on the edition's
        // LanguageVariables.
        QByteArray const l_Before = "SET installLocale \"deDE\"\nSET textLocale \"deDE\"\nSET gxWindow \"1\"\n";
        if (installed)
        {
            Install(l_Edition);
            QVERIFY(WriteFile(InstallFile(l_Facts.LanguageFile), l_Before));
        }
        l_Edition.SetAppLocale(tag);

        // When not installed, Legion stores nothing while the other editions store the tag; either
        // way no file appears in the install folder.
        bool const l_Stored = accepted && (installed || l_Facts.StoresLanguageWhenNotInstalled);
        QCOMPARE(FakeHost().Settings.value(l_Facts.Key + QStringLiteral(".InstallLocale")).toString(),
                 l_Stored ? tag : QString());
        if (!installed)
        {
            QCOMPARE(QDir(m_Install).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
            return;
        }
        // A refused tag leaves the file unchanged byte for byte.
        QByteArray l_Expected = l_Before;
        if (accepted)
        {
            // Every line naming one of the variables goes, whatever its case and place.
            QList<QByteArray> l_Kept;
            for (QByteArray const& l_Line : l_Before.split('\n'))
            {
                // Empty lines are dropped too, which removes split's empty last piece; the join
                // plus one line end restores the final line end.
                bool l_Named = l_Line.isEmpty();
                for (QString const& l_Variable : l_Facts.LanguageVariables)
                    l_Named = l_Named || l_Line.toLower().contains(l_Variable.toLower().toUtf8());
                if (!l_Named)
                    l_Kept << l_Line;
            }
            l_Expected = l_Kept.join('\n') + '\n';
            // Then one SET line per variable is appended in list order; playIntroMovie gets 7 and
            // every other variable the tag.
            for (QString const& l_Variable : l_Facts.LanguageVariables)
            {
                QString const l_Value = l_Variable == QLatin1String("playIntroMovie") ? QStringLiteral("7") : tag;
                l_Expected += "SET " + l_Variable.toUtf8() + " \"" + l_Value.toUtf8() + "\"\n";
            }
        }
        QCOMPARE(ReadFile(InstallFile(l_Facts.LanguageFile)), l_Expected);
    }

    // written is what should replace the old realm line; empty means the answer is refused. Only
    // SET lines of the key are kept, carriage returns removed, and a key line such as RealmKey
    // plus Backup counts as one; a bad status, an empty body, an HTML page, a non-SET key line, an
    // extra quote, an oversized body or bytes that are not UTF-8 all leave the old line.
    void RealmList_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("written"); // empty: the old lines stay

        QByteArray const l_Key = TheEdition().RealmKey.toUtf8();
        QByteArray const l_Line = "SET " + l_Key + " \"logon.example\"";
        QTest::newRow("one line") << 200 << l_Line << l_Line;
        QTest::newRow("trailing line end, carriage returns, a line without the key")
            << 200 << "\r\n" + l_Line + "\r\nSET other \"x\"\r\n" << l_Line;
        QTest::newRow("two lines of the key")
            << 200 << l_Line + "\nSET " + l_Key + "Backup \"b\"\n" << l_Line + "\nSET " + l_Key + "Backup \"b\"";
        QTest::newRow("failed request") << 404 << l_Line << QByteArray();
        QTest::newRow("empty body") << 200 << QByteArray() << QByteArray();
        QTest::newRow("error page naming the key")
            << 200 << "<html><body>" + l_Key + " unavailable</body></html>" << QByteArray();
        QTest::newRow("a line of the key that is not a SET line") << 200 << l_Key + " = logon.example" << QByteArray();
        QTest::newRow("a quote inside the value") << 200 << "SET " + l_Key + " \"a\" \"b\"" << QByteArray();
        QTest::newRow("oversized") << 200 << l_Line + "\n" + QByteArray(8192, '#') << QByteArray();
        QTest::newRow("not UTF-8") << 200 << "SET " + l_Key + " \"\xff\xfe\"" << QByteArray();
    }

    void RealmList()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, written);

        Edition l_Edition;
        Install(l_Edition, s_Languages);
        // An existing folder spelled otherwise is used as the disk spells it ("Data/enUS").
        QVERIFY(QDir().mkpath(InstallFile(QStringLiteral("data/ENUS"))));
        QByteArray const l_Other = "SET gxWindow \"1\"\n";
        QStringList const l_Files = RealmFiles();
        for (QString const& l_File : l_Files)
            QVERIFY(WriteFile(InstallFile(l_File), l_Other + OldRealmLine()));
        QString const l_Path = QStringLiteral("/") + TheEdition().Key + QStringLiteral("/realmlist.info");
        m_Server->SetFile(l_Path, body);
        // The fault makes the server answer with that status and body instead of serving the file.
        if (status != 200)
            m_Server->SetFault(l_Path, Fault::AnswerStatus(status, body));

        QVERIFY(PassWithRealmList(l_Edition));
        // One request per pass, although several files are written.
        QCOMPARE(m_Server->Requests().size(), 1);
        for (QString const& l_File : l_Files)
        {
            // When accepted, the key lines follow the other lines, ending in a line end.
            QByteArray const l_Expected = written.isEmpty() ? l_Other + OldRealmLine() : l_Other + written + '\n';
            QCOMPARE(WithoutLanguageLines(ReadFile(InstallFile(l_File))), l_Expected);
        }
        // The per-language files go into the existing data folder; no Data folder spelled as in
        // the facts is created.
        QVERIFY(!QFileInfo::exists(InstallFile(QStringLiteral("Data"))));
    }

    // Three passes with the same answer must leave each file with as many key occurrences as the
    // first pass did, and the answer's patchlist line is never written.
    void RealmListDoesNotGrowAcrossPasses()
    {
        Edition l_Edition;
        Install(l_Edition, s_Languages);
        QVERIFY(QDir().mkpath(InstallFile(QStringLiteral("data/ENUS"))));
        QByteArray const l_Key = TheEdition().RealmKey.toUtf8();
        // The answer has a carriage return, a SET line of another variable and a blank last line,
        // all of which every pass must ignore.
        m_Server->SetFile(QStringLiteral("/") + TheEdition().Key + QStringLiteral("/realmlist.info"),
                          "SET " + l_Key + " \"logon.example\"\r\nSET patchlist \"p\"\n\n");

        QVERIFY(PassWithRealmList(l_Edition));
        QMap<QString, QByteArray> l_AfterFirst;
        for (QString const& l_File : RealmFiles())
            l_AfterFirst[l_File] = ReadFile(InstallFile(l_File));
        QVERIFY(PassWithRealmList(l_Edition));
        QVERIFY(PassWithRealmList(l_Edition));
        for (QString const& l_File : RealmFiles())
        {
            QByteArray const l_Content = ReadFile(InstallFile(l_File));
            QVERIFY2(l_Content.contains("SET " + l_Key + " \"logon.example\""), qPrintable(l_File));
            // Counting occurrences of the key rather than lines: a pass that appended instead of
            // replacing would raise the count.
            QCOMPARE(l_Content.count(l_Key), l_AfterFirst[l_File].count(l_Key));
            QVERIFY(!l_Content.contains("patchlist"));
        }
    }

    // Without the Installed setting a pass neither queues a content request nor contacts the
    // server.
    void RealmListOnlyForAnInstalledEdition()
    {
        Edition l_Edition;
        l_Edition.AfterOnManifestReceived();
        QCOMPARE(l_Edition.PendingRequests(), 0);
        QCOMPARE(m_Server->Requests().size(), 0);
    }

    // The password mixes characters special to XML and Lua to check escaping; a missing login or
    // password, a game already running, or a missing script template where the edition needs one
    // means no sign-in files, yet Start still runs the game.
    void AutomaticSignIn_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("gameRunning");
        QTest::addColumn<bool>("scriptTemplate");
        QTest::addColumn<bool>("signedIn");

        // A missing Lua template costs the sign-in only in editions that place the script.
        bool const l_NeedsScript = TheEdition().Start == SignIn::LoginScreenAndScript;
        QTest::newRow("credentials, templates") << "player" << "p&<\"'\\]]" << false << true << true;
        QTest::newRow("no password") << "player" << QString() << false << true << false;
        QTest::newRow("no login") << QString() << "pw" << false << true << false;
        QTest::newRow("game already running") << "player" << "pw" << true << true << false;
        QTest::newRow("no script template") << "player" << "pw" << false << false << !l_NeedsScript;
    }

    void AutomaticSignIn()
    {
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(bool, gameRunning);
        QFETCH(bool, scriptTemplate);
        QFETCH(bool, signedIn);
        if (TheEdition().Start == SignIn::None)
            QSKIP("no automatic sign-in in this edition");
        bool const l_Script = TheEdition().Start == SignIn::LoginScreenAndScript;

        Edition l_Edition;
        Install(l_Edition);
        // The client's folder as a case-sensitive disk holds it: the edition finds it.
        QString const l_Folder = InstallFile(QStringLiteral("interface/gluexml/"));
        // The template uses the login in an attribute and both credentials as Lua strings, so each
        // kind of escaping shows in the result.
        QVERIFY(WriteFile(l_Folder + QStringLiteral("AccountLogin.xml.origin"),
                          "<Login a=\"{kestavorn_autolog_login}\"><OnShow>Set(\"{kestavorn_autolog_password}\", "
                          "'{kestavorn_autolog_login}')</OnShow></Login>\n"));
        if (scriptTemplate)
            QVERIFY(WriteFile(l_Folder + QStringLiteral("AccountLogin.lua.origin"), "-- {kestavorn_autolog_login}\n"));
        // Left by an earlier start: goes whatever happens now.
        QVERIFY(WriteFile(l_Folder + QStringLiteral("AccountLogin.xml"), "stale"));
        // Stale files are written even for rows without sign-in, to show they are removed either
        // way.
        if (l_Script)
            QVERIFY(WriteFile(l_Folder + QStringLiteral("AccountLogin.lua"), "stale"));
        if (gameRunning)
            l_Edition.SetRunningProcesses({ { m_Install + QStringLiteral("Wow.exe"), QString() } });

        // Start returns true in every row: a skipped sign-in never blocks the game.
        QVERIFY(l_Edition.Start(login, password));
        QVERIFY(GameRan(m_Install));

        QString const l_LoginFile = l_Folder + QStringLiteral("AccountLogin.xml");
        QString const l_ScriptFile = l_Folder + QStringLiteral("AccountLogin.lua");
        QCOMPARE(QFileInfo::exists(l_LoginFile), signedIn);
        QCOMPARE(QFileInfo::exists(l_ScriptFile), signedIn && l_Script);
        // No folder spelled as Interface may be created beside the lower-case one.
        QVERIFY(!QFileInfo::exists(InstallFile(QStringLiteral("Interface"))));
        if (!signedIn)
            return;
        // An attribute is escaped for XML; a Lua string inside a script for Lua, then XML.
        QByteArray const l_Password = password == QLatin1String("pw") ? QByteArray("pw")
                                                                       : QByteArray("p&amp;&lt;\\&quot;\\&apos;\\\\]]");
        QCOMPARE(ReadFile(l_LoginFile),
                 "<Login a=\"player\"><OnShow>Set(\"" + l_Password + "\", 'player')</OnShow></Login>\n");
        // The filled file holds the password, so its mode must be 0600, readable and writable by
        // its owner only.
        QCOMPARE(Kestavorn::Platform::FileMode(l_LoginFile).value_or(0), 0600u);
        // The script is copied from its template without substitution: its placeholder is still
        // there.
        if (l_Script)
            QCOMPARE(ReadFile(l_ScriptFile), QByteArray("-- {kestavorn_autolog_login}\n"));
    }

    void SignInFilesAreRemoved_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::newRow("at the next start") << "start";
        QTest::newRow("once the game is seen ending") << "game ended";
        QTest::newRow("at the launcher's next start-up") << "start-up";
    }

    // Sign-in files from one start must go at the next start, once the game has been seen running
    // and then ending, or when a new edition's Init runs after the first one was destroyed.
    void SignInFilesAreRemoved()
    {
        QFETCH(QString, trigger);
        if (TheEdition().Start == SignIn::None)
            QSKIP("no automatic sign-in in this edition");

        // Held by pointer so the start-up row can destroy it and build another while the files
        // remain.
        auto l_Edition = std::make_unique<Edition>();
        Install(*l_Edition);
        // Mixed-case folder spelling, to check the edition finds the folder however it is spelled
        // on disk.
        QString const l_Folder = InstallFile(QStringLiteral("Interface/GlueXMl/"));
        QVERIFY(WriteFile(l_Folder + QStringLiteral("AccountLogin.xml.origin"), "{kestavorn_autolog_password}"));
        QVERIFY(WriteFile(l_Folder + QStringLiteral("AccountLogin.lua.origin"), "--"));
        QVERIFY(l_Edition->Start(QStringLiteral("player"), QStringLiteral("pw")));
        QVERIFY(GameRan(m_Install));
        QString const l_LoginFile = l_Folder + QStringLiteral("AccountLogin.xml");
        QVERIFY(QFileInfo::exists(l_LoginFile));

        if (trigger == QLatin1String("start"))
        {
            QVERIFY(l_Edition->Start(QString(), QString()));
            QVERIFY(GameRan(m_Install));
        }
        else if (trigger == QLatin1String("game ended"))
        {
            l_Edition->SetRunningProcesses({ { m_Install + QStringLiteral("Wow.exe"), QString() } });
            // Each file has a watch of its own, and a watch that never saw the game running keeps
            // its file until it gives up waiting: the game ends once every watch has seen it.
            // The watches poll on one interval, in turn, so that takes one sighting each.
            int const l_Watches = TheEdition().Start == SignIn::LoginScreenAndScript ? 2 : 1;
            // Counted from here so only sightings during this wait count.
            int const l_Seen = s_SeenRunning;
            QTRY_VERIFY_WITH_TIMEOUT(s_SeenRunning >= l_Seen + l_Watches, 20000);
            // The file stays while the game is running.
            QVERIFY(QFileInfo::exists(l_LoginFile));
            // Emptying the list lets the watches see the game end and remove their files.
            l_Edition->SetRunningProcesses({});
        }
        else
        {
            l_Edition.reset(); // the launcher ends before the watch does
            QVERIFY(QFileInfo::exists(l_LoginFile));
            l_Edition = std::make_unique<Edition>();
            // The new edition's Init removes the files the first one left.
            l_Edition->Init();
        }
        // The two watches do not remove their files at one moment.
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(l_LoginFile), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(l_Folder + QStringLiteral("AccountLogin.lua")), 30000);
    }

    void SixtyFourBitClientPutAside_data()
    {
        QTest::addColumn<bool>("stale");
        QTest::newRow("first time") << false;
        QTest::newRow("an earlier copy put aside") << true;
    }

    // Mists of Pandaria renames Wow-64.exe to Wow-64.exe.disabled before starting, replacing any
    // copy already there, and still runs the game.
    void SixtyFourBitClientPutAside()
    {
        QFETCH(bool, stale);
        if (TheEdition().Key != QLatin1String("wow_mop"))
            QSKIP("Mists of Pandaria only");

        Edition l_Edition;
        Install(l_Edition);
        QVERIFY(WriteFile(InstallFile(QStringLiteral("Wow-64.exe")), "new"));
        if (stale)
            QVERIFY(WriteFile(InstallFile(QStringLiteral("Wow-64.exe.disabled")), "old"));
        QVERIFY(l_Edition.Start(QString(), QString()));
        QVERIFY(GameRan(m_Install));
        QVERIFY(!QFileInfo::exists(InstallFile(QStringLiteral("Wow-64.exe"))));
        QCOMPARE(ReadFile(InstallFile(QStringLiteral("Wow-64.exe.disabled"))), QByteArray("new"));
    }

    // Italian has no notice of its own and gets the English text.
    void FirstStartNotice_data()
    {
        QTest::addColumn<int>("locale");
        QTest::addColumn<QString>("notice");

        QString const l_English = QStringLiteral("Downloading game initial content,\n you might experience lags until "
                                                 "the complete download of the game.");
        QTest::newRow("English") << int(Kestavorn::Locales::English) << l_English;
        QTest::newRow("French") << int(Kestavorn::Locales::French)
                                << QString::fromUtf8("Téléchargement des données initiales du jeu,\n votre expérience "
                                                     "de jeu peut être dégradée jusqu'au téléchargement complet du jeu.");
        QTest::newRow("Spanish") << int(Kestavorn::Locales::Spanish)
                                 << QStringLiteral("Descargando el contenido inicial del juego.\n Tu experiencia de "
                                                   "juego puede verse afectada hasta que finalice la descarga completa "
                                                   "del juego");
        QTest::newRow("Italian: English") << int(Kestavorn::Locales::Italian) << l_English;
    }

    // Without FirstStart this is the first start: Start runs the game but returns false and posts
    // the notice once; the second start returns true and posts nothing more.
    void FirstStartNotice()
    {
        QFETCH(int, locale);
        QFETCH(QString, notice);
        if (TheEdition().Key != QLatin1String("wow_legion"))
            QSKIP("Legion only");

        Edition l_Edition;
        Install(l_Edition);
        FakeHost().Settings.remove(QStringLiteral("wow_legion.FirstStart"));
        FakeHost().LauncherLocale = locale;

        QVERIFY2(!l_Edition.Start(QStringLiteral("player"), QStringLiteral("pw")), "the first start answers false");
        QVERIFY(GameRan(m_Install));
        QCOMPARE(FakeHost().MessagesSnapshot(), QStringList{ notice });
        QVERIFY(l_Edition.Start(QStringLiteral("player"), QStringLiteral("pw")));
        QVERIFY(GameRan(m_Install));
        QCOMPARE(FakeHost().MessagesSnapshot().size(), 1);
        // No sign-in files are written on this Legion start, despite the credentials.
        QVERIFY(!QFileInfo::exists(InstallFile(QStringLiteral("Interface"))));
    }
};

// Each build defines EDITION_CLASS, so this entry point runs the suite for one edition.
QTEST_GUILESS_MAIN(EditionTest)
#include "tst_edition.moc"
