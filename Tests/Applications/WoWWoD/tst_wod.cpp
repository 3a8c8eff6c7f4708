/*
 * Drives the WoWWoD edition through data-driven Qt Test cases. Each case runs against a temporary
 * root, the fake host services and a FakeHttpServer. They check resource answers, the shipped
 * pictures, module fetching into the module cache, settings-file lines, the templated sign-in file
 * and when it disappears, the first-start notice and the clearing of the client's Cache folder.
 * Before each case, init wipes the root, recreates inst/, restarts the server and points the
 * edition at them through environment variables; cleanup writes Wow.exe.stop so any looping shell
 * game exits. A message handler installed once for the run counts log lines that report the game
 * running, so a test can wait for the edition's own poll.
 */
#include "AuthModules.h"
#include "FakeHostServices.h"
#include "FakeHttpServer.h"
#include "FileMode.h"
#include "TestFiles.h"
#include "WoWWoD.h"

#include <QImageReader>
#include <QMutexLocker>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>

using namespace Kestavorn::Launcher;
using namespace Kestavorn::TestKit;

namespace
{
    /// The edition with the fake host services, its modules named by the test, and a look at
    /// what the tests need to see.
    class TestWoD : public WoWWoD
    {
    public:
        // Hands the module names on to WoWWoD, then installs the fake host services on the new
        // object, so each test edition's host calls reach the FakeHost() state that init resets
        // and the tests read.
        explicit TestWoD(QStringList p_ModuleNames = QStringList()) : WoWWoD(std::move(p_ModuleNames))
        {
            InstallFakeHostServices(*this);
        }

        // Downloads the edition still has in flight; tests wait for this to reach zero before they
        // inspect files or recorded requests.
        int PendingRequests()
        {
            return int(m_ContentRequests.size());
        }

        // Replaces the manifest the edition's start reads: Install gives it a single Wow.exe
        // entry, and FirstStart empties it to check that a start with no game program fails.
        void SetManifest(ApplicationManifest p_Manifest) { m_Manifest = std::move(p_Manifest); }
    };

    // The module name used by most Modules rows; s_ModulePath below is where those rows expect the
    // cache to keep it, below two nested folders under m_Cache.
    QString const s_Module = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef.auth");
    QString const s_ModulePath = QStringLiteral("01/23/") + s_Module;

    /// The game program: notes its arguments, and stays up while "<program>.stay" exists or
    /// when asked to, until "<program>.stop" appears (a minute at most).
    QByteArray const s_Game = "#!/bin/sh\n"
                              "exec </dev/null >/dev/null 2>&1\n"
                              "printf '%s\\n' \"$@\" > \"$0.args\"\n"
                              "if [ \"$1\" = --stay ] || [ -e \"$0.stay\" ]; then\n"
                              "    n=0\n"
                              "    while [ ! -e \"$0.stop\" ] && [ \"$n\" -lt 1200 ]; do sleep 0.05; n=$((n + 1)); done\n"
                              "fi\n";

    // Relative to the install folder; Start is expected to fill it from the same path plus
    // ".origin".
    QString const s_LoginFile = QStringLiteral("Interface/GlueXML/AccountLogin.xml");
    // Each placeholder appears twice, once in an attribute and once in text, so every occurrence
    // must be replaced and escaping is checked in both places.
    QByteArray const s_Template = "<Login a=\"{kestavorn_autolog_login}\" p=\"{kestavorn_autolog_password}\">"
                                  "{kestavorn_autolog_login}:{kestavorn_autolog_password}</Login>\n";

    /// Counts the running tests that answered true, as the edition logs them.
    std::atomic<int> s_SeenRunning{ 0 };
    // The handler that was active before ours; set once in initTestCase and called after each
    // count, so normal logging still happens.
    QtMessageHandler s_PreviousHandler = nullptr;

    // Counts messages that end in " IsGameRunning : true" and then forwards every message;
    // SignInFileIsRemoved compares the count before and after to prove that the edition's watch
    // polled again.
    void CountSeenRunning(QtMsgType p_Type, QMessageLogContext const& p_Context, QString const& p_Message)
    {
        if (p_Message.endsWith(QStringLiteral(" IsGameRunning : true")))
            ++s_SeenRunning;
        s_PreviousHandler(p_Type, p_Context, p_Message);
    }

    // Which edition call SettingsLines makes before reading the settings file.
    enum class Wtf
    {
        OnInstall,
        SetFrench,
        SetMalformed,
        AfterManifest
    };

    // The event that SignInFileIsRemoved expects to make the sign-in file disappear.
    enum class Removal
    {
        NextStart,
        GameEnded,
        NextStartUp
    };

    // How ClientCache lays out the client's Cache folder, or the current folder, before the start.
    enum class CacheFixture
    {
        Plain,
        OtherCase,
        LinksInside,
        LinkLeadingOut,
        LinkToAFolderInside,
        InstallIsTheCurrentFolder,
        NoInstallFolder
    };
}

// Registers the row types so that QTest::addColumn and QFETCH can carry them as test data.
Q_DECLARE_METATYPE(Kestavorn::TestKit::Fault)
Q_DECLARE_METATYPE(Wtf)
Q_DECLARE_METATYPE(Removal)
Q_DECLARE_METATYPE(CacheFixture)

/// The edition's own behaviour: resources, modules, client settings lines, the automatic
/// sign-in file and its removal, the first-start notice and the removal of the client's cache.
/// The install folder is <root>/inst/, the module cache <root>/cache/, the update host a
/// FakeHttpServer.
class WoDTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_Root;
    // Ends with a slash, so InstallFile can join a relative path by plain concatenation.
    QString m_Install;
    // Ends with a slash like m_Install; it is also given to the edition as KESTAVORN_MODULE_CACHE.
    QString m_Cache;
    // Rebuilt in every init, so files, faults and recorded requests never carry over from one row
    // to the next; reset in cleanup.
    std::unique_ptr<FakeHttpServer> m_Server;

    QString InstallFile(QString const& p_Path) const { return m_Install + p_Path; }

    /// An installed edition whose manifest's game program is "Wow.exe" (the notice of the
    /// first start already seen unless p_FirstStart).
    void Install(TestWoD& p_Edition, bool p_FirstStart = false)
    {
        // These settings mark the edition as installed in m_Install; storing FirstStart as false
        // keeps the first-start notice from being shown.
        FakeHost().Settings.insert(QStringLiteral("wow_wod.Installed"), true);
        FakeHost().Settings.insert(QStringLiteral("wow_wod.InstallFolder"), m_Install);
        if (!p_FirstStart)
            FakeHost().Settings.insert(QStringLiteral("wow_wod.FirstStart"), false);
        // An executable shell script (mode 0755) that the edition runs as the game; see s_Game for
        // how it records its arguments and waits.
        QVERIFY(WriteFile(InstallFile(QStringLiteral("Wow.exe")), s_Game, 0755));
        ApplicationManifestFileEntry l_Game;
        l_Game.path = QStringLiteral("Wow.exe");
        l_Game.flags = 2 | 4;
        ApplicationManifest l_Manifest;
        l_Manifest.base_content.push_back(l_Game);
        p_Edition.SetManifest(l_Manifest);
        // Queried once after the settings and manifest are in place; its result is not used here.
        p_Edition.GetInstallationPath();
    }

    /// Waits for the game program started by Start to have run.
    bool GameRan() const
    {
        // The script writes its arguments one per line into Wow.exe.args, so a content of exactly
        // "-noautolaunch64bit\n" means Start launched it with that single argument.
        QString const l_Args = InstallFile(QStringLiteral("Wow.exe.args"));
        // Removing the args file afterwards means the next GameRan waits for a new run rather than
        // matching the previous one.
        return QTest::qWaitFor([&] { return ReadFile(l_Args) == "-noautolaunch64bit\n"; }, 20000)
               && QFile::remove(l_Args);
    }

private slots:
    // Installed once for the whole run rather than per test, so s_SeenRunning only ever grows and
    // tests compare it against earlier readings.
    void initTestCase() { s_PreviousHandler = qInstallMessageHandler(&CountSeenRunning); }

    void init()
    {
        // Resets first, so the settings, locale and messages of the previous row are gone before
        // any edition is built.
        FakeHost().Reset();
        QVERIFY(m_Root.isValid());
        // Removes the temporary root itself, so inst/ and cache/ start absent in every row; mkpath
        // below recreates only inst/.
        QDir(m_Root.path()).removeRecursively();
        m_Install = m_Root.path() + QStringLiteral("/inst/");
        m_Cache = m_Root.path() + QStringLiteral("/cache/");
        QVERIFY(QDir().mkpath(m_Install));
        m_Server = std::make_unique<FakeHttpServer>();
        QVERIFY(m_Server->Start());
        // The edition takes its update host, module cache and web site from these variables. The
        // web URL ends with a slash, and the news placeholder row checks that the joined link does
        // not double it.
        qputenv("KESTAVORN_UPDATE_URL", m_Server->BaseUrl().toString().toUtf8());
        qputenv("KESTAVORN_MODULE_CACHE", m_Cache.toUtf8());
        qputenv("KESTAVORN_WEB_URL", "https://web.test/");
    }

    void cleanup()
    {
        // Whatever game a test left waiting ends now.
        WriteFile(InstallFile(QStringLiteral("Wow.exe.stop")), "");
        m_Server.reset();
    }

    void Resources_data()
    {
        // type carries the integer value of ApplicationRessource::Type; rows 7 and 9 expect a null
        // answer rather than an empty one.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("value");

        QTest::newRow("background") << 0 << ":/play_wod/background.jpg";
        QTest::newRow("background colour") << 1 << "#09111C";
        QTest::newRow("background position") << 2 << "top right";
        QTest::newRow("icon") << 3 << ":/play_wod/icon_wod.png";
        QTest::newRow("active icon") << 4 << ":/play_wod/icon_wod_active.png";
        QTest::newRow("news categories") << 5 << "4,10,15";
        QTest::newRow("slide category") << 6 << "5";
        QTest::newRow("no group") << 7 << QString();
        QTest::newRow("news placeholder: one slash after the site")
            << 8 << "https://web.test/assets/img/placeholders/news_dev_wod.png";
        QTest::newRow("unknown type") << 9 << QString();
    }

    void Resources()
    {
        QFETCH(int, type);
        QFETCH(QString, value);

        TestWoD l_Edition;
        QString const l_Answer = l_Edition.GetRessource(static_cast<ApplicationRessource::Type>(type));
        QCOMPARE(l_Answer, value);
        // QCOMPARE treats null and empty QStrings as equal, so null-ness is compared separately to
        // tell "no group" and "unknown type" apart from an empty answer.
        QCOMPARE(l_Answer.isNull(), value.isNull());
    }

    void Pictures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QSize>("size");

        QTest::newRow("background") << ":/play_wod/background.jpg" << QByteArray("jpeg") << QSize(1920, 1080);
        QTest::newRow("icon") << ":/play_wod/icon_wod.png" << QByteArray("png") << QSize(65, 72);
        QTest::newRow("active icon") << ":/play_wod/icon_wod_active.png" << QByteArray("png") << QSize(65, 72);
    }

    void Pictures()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, format);
        QFETCH(QSize, size);

        // Reads the embedded resources directly, so a resource that is missing, has the wrong
        // format or has the wrong size fails here rather than in the launcher's display.
        QImageReader l_Reader(path);
        QCOMPARE(l_Reader.format(), format);
        QCOMPARE(l_Reader.read().size(), size);
    }

    void ShippedModuleListHasTwelveValidNames()
    {
        QStringList const l_Names = AuthModules::ShippedNames();
        // Exactly twelve shipped names, and each one must pass the same IsValidName check that the
        // Modules rows rely on to refuse bad names.
        QCOMPARE(l_Names.size(), 12);
        for (QString const& l_Name : l_Names)
            QVERIFY2(AuthModules::IsValidName(l_Name), qPrintable(l_Name));
    }

    void Modules_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("before");   // null: no file
        QTest::addColumn<int>("beforeMode");
        QTest::addColumn<QByteArray>("served");   // null: not served (404)
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<bool>("requested");
        QTest::addColumn<QByteArray>("after");    // null: no file
        QTest::addColumn<int>("afterMode");

        QByteArray const l_Module = "module bytes";
        QByteArray const l_None;
        // A present, non-empty module is kept as it is, with no request made; only its mode is
        // reset from 0777 to 0644.
        QTest::newRow("present: made 0644, not fetched")
            << s_Module << QByteArray("mine") << 0777 << l_Module << Fault() << false << QByteArray("mine") << 0644;
        QTest::newRow("missing: fetched, written 0644")
            << s_Module << l_None << 0 << l_Module << Fault() << true << l_Module << 0644;
        // An empty file counts as missing: it is fetched again and replaced.
        QTest::newRow("present but empty: fetched again")
            << s_Module << QByteArray("") << 0666 << l_Module << Fault() << true << l_Module << 0644;
        QTest::newRow("404: nothing written") << s_Module << l_None << 0 << l_None << Fault() << true << l_None << 0;
        QTest::newRow("error page: nothing written")
            << s_Module << l_None << 0 << l_Module << Fault::AnswerStatus(500, "oops") << true << l_None << 0;
        QTest::newRow("cut short: nothing written")
            << s_Module << l_None << 0 << l_Module << Fault::CloseAfter(4) << true << l_None << 0;
        QTest::newRow("empty answer: nothing written")
            << s_Module << l_None << 0 << QByteArray("") << Fault() << true << l_None << 0;
        // One byte over AuthModules::MaxModuleSize must be refused, even though the server answers
        // it in full.
        QTest::newRow("larger than a module may be: nothing written")
            << s_Module << l_None << 0 << QByteArray(AuthModules::MaxModuleSize + 1, 'x') << Fault() << true << l_None
            << 0;
        // When refetching an empty module fails with a 404, the empty file stays with its old
        // content and mode rather than being deleted.
        QTest::newRow("empty and the request fails: left as it was, still missing")
            << s_Module << QByteArray("") << 0644 << l_None << Fault() << true << QByteArray("") << 0644;
        // Upper-casing the name but keeping a lower-case ".auth" gives a name the edition refuses
        // before making any request.
        QTest::newRow("name in upper case: refused")
            << s_Module.toUpper().replace(QStringLiteral(".AUTH"), QStringLiteral(".auth")) << l_None << 0 << l_Module
            << Fault() << false << l_None << 0;
        QTest::newRow("name leading out: refused")
            << QStringLiteral("../") + s_Module << l_None << 0 << l_Module << Fault() << false << l_None << 0;
    }

    void Modules()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, before);
        QFETCH(int, beforeMode);
        QFETCH(QByteArray, served);
        QFETCH(Fault, fault);
        QFETCH(bool, requested);
        QFETCH(QByteArray, after);
        QFETCH(int, afterMode);

        // The expected file is always at s_ModulePath, even for refused names, which must leave
        // that file missing.
        QString const l_File = m_Cache + s_ModulePath;
        if (!before.isNull())
            QVERIFY(WriteFile(l_File, before, unsigned(beforeMode)));
        if (!served.isNull())
            m_Server->SetFile(QStringLiteral("/bnet/") + name, served);
        m_Server->SetFault(QStringLiteral("/bnet/") + name, fault);

        TestWoD l_Edition({ name });
        l_Edition.Init();
        // Init starts the downloads asynchronously; waiting up to 20 s for the pending count to
        // drop lets writes or refusals settle before checking.
        QTRY_COMPARE_WITH_TIMEOUT(l_Edition.PendingRequests(), 0, 20000);

        QStringList l_Requested;
        for (RecordedRequest const& l_Request : m_Server->Requests())
            l_Requested << l_Request.Path;
        QCOMPARE(l_Requested, requested ? QStringList{ QStringLiteral("/bnet/") + name } : QStringList());
        // ReadFile gives "<missing>" for an absent file, which is what every null "after" cell is
        // compared against.
        QCOMPARE(ReadFile(l_File), after.isNull() ? QByteArray("<missing>") : after);
        if (!after.isNull())
            QCOMPARE(Kestavorn::Platform::FileMode(l_File).value_or(0), unsigned(afterMode));
        // Only the module itself may be in its folder afterwards, hidden files included, so a
        // download kept under another name must be gone after success and after failure alike.
        QStringList const l_Entries = QDir(QFileInfo(l_File).path()).entryList(QDir::Files | QDir::Hidden);
        QVERIFY2(l_Entries.size() <= 1, "no temporary file is left beside the module");
    }

    void ModuleNeverWrittenThroughALink_data()
    {
        QTest::addColumn<QString>("plant"); // below the cache, a link to the outside ("": the cache itself)
        QTest::newRow("link at the module's download") << s_ModulePath + QStringLiteral(".part");
        QTest::newRow("link at a folder of the path") << QStringLiteral("01/23");
        QTest::newRow("the cache is a link") << QString();
    }

    void ModuleNeverWrittenThroughALink()
    {
        QFETCH(QString, plant);
        QTemporaryDir l_Outside;
        QVERIFY(WriteFile(l_Outside.filePath(s_Module + QStringLiteral(".part")), "outside"));
        // An empty plant makes this m_Cache itself; cleanPath drops its trailing slash so that the
        // link takes the cache folder's place.
        QString const l_Planted = m_Cache + plant;
        // Only the parent folders are created; the planted name itself becomes the link.
        QVERIFY(QDir().mkpath(QFileInfo(QDir::cleanPath(l_Planted)).absolutePath()));
        // The ".part" row links straight to the outside file; the other two rows link to the
        // outside folder.
        QVERIFY(QFile::link(plant.endsWith(QLatin1String(".part")) ? l_Outside.filePath(s_Module + QStringLiteral(".part"))
                                                                    : l_Outside.path(),
                            QDir::cleanPath(l_Planted)));
        m_Server->SetFile(QStringLiteral("/bnet/") + s_Module, "module bytes");

        TestWoD l_Edition({ s_Module });
        l_Edition.Init();
        QTRY_COMPARE_WITH_TIMEOUT(l_Edition.PendingRequests(), 0, 20000);

        // The outside folder must still hold only its original .part file with its content
        // unchanged, so no download was written through any planted link.
        QCOMPARE(QDir(l_Outside.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList{ s_Module + QStringLiteral(".part") });
        QCOMPARE(ReadFile(l_Outside.filePath(s_Module + QStringLiteral(".part"))), QByteArray("outside"));
    }

    void InitRemovesALeftOverSignInFile_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::newRow("installed: CASC set off") << true;
        QTest::newRow("not installed: no CASC setting") << false;
    }

    void InitRemovesALeftOverSignInFile()
    {
        QFETCH(bool, installed);

        // Spelled as a case-sensitive disk may hold it.
        QString const l_LeftOver = InstallFile(QStringLiteral("interface/gluexml/accountlogin.xml"));
        QVERIFY(WriteFile(l_LeftOver, "secret", 0600));
        FakeHost().Settings.insert(QStringLiteral("wow_wod.InstallFolder"), m_Install);
        FakeHost().Settings.insert(QStringLiteral("wow_wod.Installed"), installed);
        FakeHost().Settings.insert(QStringLiteral("wow_wod.IsCASCEnabled"), true);

        TestWoD l_Edition;
        l_Edition.Init();
        QVERIFY(!QFileInfo::exists(l_LeftOver));
        // Init sets IsCASCEnabled to false only for an installed edition; when not installed, the
        // stored true is left untouched.
        QCOMPARE(FakeHost().Settings.value(QStringLiteral("wow_wod.IsCASCEnabled")).toBool(), !installed);
        // IsCASCApp answers true in both rows, whatever the stored setting says.
        QVERIFY(l_Edition.IsCASCApp());
    }

    void SettingsLines_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<Wtf>("action");
        QTest::addColumn<QByteArray>("before");  // the file as "wtf/Kestavorn.wtf"; null: none
        QTest::addColumn<QByteArray>("after");   // null: none
        QTest::addColumn<QString>("stored");     // the stored language; empty: none

        QByteArray const l_None;
        QTest::newRow("install: the window lines")
            << true << Wtf::OnInstall << l_None << QByteArray("SET gxWindow \"1\"\nSET gxMaximize \"0\"\n") << "";
        QTest::newRow("install: lines of an existing file in another case replaced")
            << true << Wtf::OnInstall << QByteArray("SET gxWindow \"0\"\r\nSET other \"x\"\n")
            << QByteArray("SET other \"x\"\nSET gxWindow \"1\"\nSET gxMaximize \"0\"\n") << "";
        QTest::newRow("language of an installed edition")
            << true << Wtf::SetFrench << l_None
            << QByteArray("SET textLocale \"frFR\"\nSET audioLocale \"frFR\"\nSET playIntroMovie \"6\"\n") << "frFR";
        QTest::newRow("language of an edition not installed: nothing") << false << Wtf::SetFrench << l_None << l_None
                                                                       << "";
        QTest::newRow("a code that would break the line: nothing")
            << true << Wtf::SetMalformed << l_None << l_None << "";
        QTest::newRow("manifest pass: the launcher's language, stored")
            << true << Wtf::AfterManifest << l_None
            << QByteArray("SET textLocale \"esES\"\nSET audioLocale \"esES\"\nSET playIntroMovie \"6\"\n") << "esES";
        QTest::newRow("manifest pass of an edition not installed: nothing")
            << false << Wtf::AfterManifest << l_None << l_None << "";
    }

    void SettingsLines()
    {
        QFETCH(bool, installed);
        QFETCH(Wtf, action);
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(QString, stored);

        // With no starting file, the edition must create WTF/Kestavorn.wtf. The one row that has a
        // file puts it under lower-case wtf/, so the edition must reuse that existing folder. For
        // that row, the CRLF gxWindow line is dropped, "SET other" is kept and the two window
        // lines are appended.
        QString const l_File = InstallFile(before.isNull() ? QStringLiteral("WTF/Kestavorn.wtf")
                                                           : QStringLiteral("wtf/Kestavorn.wtf"));
        if (!before.isNull())
            QVERIFY(WriteFile(l_File, before));
        FakeHost().Settings.insert(QStringLiteral("wow_wod.InstallFolder"), m_Install);
        FakeHost().Settings.insert(QStringLiteral("wow_wod.Installed"), installed);
        // The manifest pass expects this launcher locale to become "esES", both in the file and in
        // the stored InstallLocale.
        FakeHost().LauncherLocale = Kestavorn::Locales::Spanish;

        TestWoD l_Edition;
        switch (action)
        {
            case Wtf::OnInstall:
                l_Edition.OnInstall();
                break;
            case Wtf::SetFrench:
                l_Edition.SetAppLocale(QStringLiteral("frFR"));
                break;
            case Wtf::SetMalformed:
                // The code contains a quote and a newline that would start a second SET line; the
                // row expects no file to be written and nothing stored.
                l_Edition.SetAppLocale(QStringLiteral("fr\"\nSET x \"y"));
                break;
            case Wtf::AfterManifest:
                l_Edition.AfterOnManifestReceived();
                break;
        }

        QCOMPARE(ReadFile(l_File), after.isNull() ? QByteArray("<missing>") : after);
        QCOMPARE(FakeHost().Settings.value(QStringLiteral("wow_wod.InstallLocale")).toString(), stored);
    }

    void SignInFile_data()
    {
        QTest::addColumn<QByteArray>("templ");     // null: no template
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("gameRunning");
        QTest::addColumn<QByteArray>("written");   // null: no sign-in file after the start

        // The password holds all five XML specials plus the login placeholder. The expected output
        // escapes each special and keeps the placeholder as literal text, so substitution happens
        // once over the template and never again over values already inserted.
        QString const l_Password = QStringLiteral("p&<>\"'{kestavorn_autolog_login}");
        QByteArray const l_Escaped = "p&amp;&lt;&gt;&quot;&apos;{kestavorn_autolog_login}";
        QTest::newRow("each placeholder twice, a password with XML specials and a would-be placeholder")
            << s_Template << "player" << l_Password << false
            << "<Login a=\"player\" p=\"" + l_Escaped + "\">player:" + l_Escaped + "</Login>\n";
        QTest::newRow("no template") << QByteArray() << "player" << "pw" << false << QByteArray();
        QTest::newRow("no login") << s_Template << "" << "pw" << false << QByteArray();
        QTest::newRow("no password") << s_Template << "player" << "" << false << QByteArray();
        QTest::newRow("game already running") << s_Template << "player" << "pw" << true << QByteArray();
    }

    void SignInFile()
    {
        QFETCH(QByteArray, templ);
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(bool, gameRunning);
        QFETCH(QByteArray, written);

        TestWoD l_Edition;
        Install(l_Edition);
        QString const l_LoginFile = InstallFile(s_LoginFile);
        if (!templ.isNull())
            QVERIFY(WriteFile(l_LoginFile + QStringLiteral(".origin"), templ));
        // A stale sign-in file is always present before the start; the rows that expect no file
        // thereby check that Start removes it even when it writes nothing new.
        QVERIFY(WriteFile(l_LoginFile, "from an earlier start", 0600));

        QProcess l_Running;
        if (gameRunning)
        {
            // Runs the script by hand with --stay so it loops until Wow.exe.stop appears, giving
            // IsGameRunning a running game before Start is called.
            l_Running.start(QStringLiteral("/bin/sh"), { InstallFile(QStringLiteral("Wow.exe")), QStringLiteral("--stay") });
            QVERIFY(l_Running.waitForStarted());
            QTRY_VERIFY(l_Edition.IsGameRunning());
        }

        QVERIFY(l_Edition.Start(login, password));
        QCOMPARE(ReadFile(l_LoginFile), written.isNull() ? QByteArray("<missing>") : written);
        if (!written.isNull())
            QCOMPARE(Kestavorn::Platform::FileMode(l_LoginFile).value_or(0), 0600u);
        // Files left in the sign-in folder: none without a template (the stale file is gone too);
        // with a template, the .origin plus the sign-in file when one was written, so 1 + 1 = 2 in
        // the escaping row.
        QCOMPARE(QDir(QFileInfo(l_LoginFile).path()).entryList(QDir::Files).size(), templ.isNull() ? 0 : 1 + !written.isNull());

        if (gameRunning)
        {
            QVERIFY(WriteFile(InstallFile(QStringLiteral("Wow.exe.stop")), ""));
            QVERIFY(l_Running.waitForFinished(20000));
        }
        // Every row still launches the game, including the row where one is already running.
        QVERIFY(GameRan());
    }

    void SignInFileIsRemoved_data()
    {
        QTest::addColumn<Removal>("trigger");
        QTest::newRow("at the next start") << Removal::NextStart;
        QTest::newRow("once the game is seen ending") << Removal::GameEnded;
        QTest::newRow("at the launcher's next start-up") << Removal::NextStartUp;
    }

    void SignInFileIsRemoved()
    {
        QFETCH(Removal, trigger);

        auto l_Edition = std::make_unique<TestWoD>();
        Install(*l_Edition);
        QString const l_LoginFile = InstallFile(s_LoginFile);
        QVERIFY(WriteFile(l_LoginFile + QStringLiteral(".origin"), s_Template));
        // Wow.exe.stay makes the launched game loop until Wow.exe.stop appears, so the edition's
        // watch has a running game to observe.
        if (trigger == Removal::GameEnded)
            QVERIFY(WriteFile(InstallFile(QStringLiteral("Wow.exe.stay")), ""));

        QVERIFY(l_Edition->Start(QStringLiteral("player"), QStringLiteral("pw")));
        QVERIFY(QFileInfo::exists(l_LoginFile));
        switch (trigger)
        {
            case Removal::NextStart:
                QVERIFY(GameRan());
                // A second start without credentials must remove the file the first start left,
                // and must still launch the game.
                QVERIFY(l_Edition->Start(QString(), QString()));
                QVERIFY(!QFileInfo::exists(l_LoginFile));
                QVERIFY(GameRan());
                break;
            case Removal::GameEnded:
            {
                QTRY_VERIFY_WITH_TIMEOUT(l_Edition->IsGameRunning(), 20000);
                // The watch's own poll sees the game running: the file stays.
                int const l_SeenByTheTest = s_SeenRunning;
                // A new "IsGameRunning : true" line logged after the test's own check shows that
                // the watch has polled at least once more while the game ran.
                QTRY_VERIFY_WITH_TIMEOUT(s_SeenRunning > l_SeenByTheTest, 20000);
                QVERIFY(QFileInfo::exists(l_LoginFile));
                QVERIFY(WriteFile(InstallFile(QStringLiteral("Wow.exe.stop")), ""));
                // After stop ends the script, a later poll of the watch must remove the file; the
                // timeout covers the script's exit and the poll interval.
                QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(l_LoginFile), 30000);
                break;
            }
            case Removal::NextStartUp:
                QVERIFY(GameRan());
                l_Edition.reset(); // the launcher ends before the watch does
                QVERIFY(QFileInfo::exists(l_LoginFile));
                l_Edition = std::make_unique<TestWoD>();
                // Init of a new edition must remove the file that the destroyed one left behind.
                l_Edition->Init();
                QVERIFY(!QFileInfo::exists(l_LoginFile));
                break;
        }
    }

    void FirstStart_data()
    {
        QTest::addColumn<int>("locale");
        QTest::addColumn<QString>("notice");

        QString const l_English = QStringLiteral("Downloading game initial content,\n you might experience lags until "
                                                 "the complete download of the game.");
        QTest::newRow("English") << int(Kestavorn::Locales::English) << l_English;
        QTest::newRow("French") << int(Kestavorn::Locales::French)
                                << QStringLiteral("Téléchargement des données initiales du jeu,\n votre expérience de "
                                                  "jeu peut être dégradée jusqu'au téléchargement complet du jeu.");
        QTest::newRow("Spanish, no final full stop")
            << int(Kestavorn::Locales::Spanish)
            << QStringLiteral("Descargando el contenido inicial del juego.\n Tu experiencia de juego puede verse "
                              "afectada hasta que finalice la descarga completa del juego");
        QTest::newRow("Italian has the English one") << int(Kestavorn::Locales::Italian) << l_English;
    }

    void FirstStart()
    {
        QFETCH(int, locale);
        QFETCH(QString, notice);

        TestWoD l_Edition;
        Install(l_Edition, true);
        // The locale is set after Install, and the expected notice follows it, so the notice text
        // is chosen at start time.
        FakeHost().LauncherLocale = locale;

        QVERIFY2(!l_Edition.Start(QString(), QString()), "the first start answers false");
        QVERIFY2(GameRan(), "the game starts all the same");
        QCOMPARE(FakeHost().MessagesSnapshot(), QStringList{ notice });
        // The first start stores FirstStart as false, which is what keeps later starts from
        // showing the notice.
        QCOMPARE(FakeHost().Settings.value(QStringLiteral("wow_wod.FirstStart")), QVariant(false));

        QVERIFY2(l_Edition.Start(QString(), QString()), "later starts answer the launch");
        QVERIFY(GameRan());
        // Still one message: the notice appears only on the first start.
        QCOMPARE(FakeHost().MessagesSnapshot().size(), 1);

        l_Edition.SetManifest(ApplicationManifest());
        QVERIFY2(!l_Edition.Start(QString(), QString()), "no game program: the launch failed");
    }

    void ClientCache_data()
    {
        QTest::addColumn<CacheFixture>("fixture");
        QTest::addColumn<bool>("removed");

        QTest::newRow("plain folder") << CacheFixture::Plain << true;
        QTest::newRow("folder in another case") << CacheFixture::OtherCase << true;
        QTest::newRow("links inside removed as links") << CacheFixture::LinksInside << true;
        QTest::newRow("a Cache that is a link leading out: unlinked") << CacheFixture::LinkLeadingOut << true;
        QTest::newRow("a Cache that is a link to a folder inside: unlinked") << CacheFixture::LinkToAFolderInside
                                                                              << true;
        QTest::newRow("install folder is the current folder: refused") << CacheFixture::InstallIsTheCurrentFolder
                                                                      << false;
        QTest::newRow("no install folder: refused") << CacheFixture::NoInstallFolder << false;
    }

    void ClientCache()
    {
        QFETCH(CacheFixture, fixture);
        QFETCH(bool, removed);

        // Outside the install folder, and a folder inside it, that nothing may touch.
        QString const l_Outside = m_Root.path() + QStringLiteral("/outside/");
        QString const l_Data = InstallFile(QStringLiteral("Data/"));
        QVERIFY(WriteFile(l_Outside + QStringLiteral("keep"), "outside"));
        QVERIFY(WriteFile(l_Data + QStringLiteral("keep"), "data"));

        TestWoD l_Edition;
        Install(l_Edition);
        // The default Cache path; OtherCase switches to a lower-case "cache", which the edition
        // must still find and remove.
        QString l_Cache = InstallFile(QStringLiteral("Cache"));
        QString const l_Current = QDir::currentPath();
        switch (fixture)
        {
            case CacheFixture::OtherCase:
                l_Cache = InstallFile(QStringLiteral("cache"));
                break;
            case CacheFixture::LinkLeadingOut:
                QVERIFY(QFile::link(l_Outside, l_Cache));
                break;
            case CacheFixture::LinkToAFolderInside:
                QVERIFY(QFile::link(l_Data, l_Cache));
                break;
            case CacheFixture::InstallIsTheCurrentFolder:
                // With the install folder as the current folder, the start still succeeds but the
                // Cache must be left in place.
                QVERIFY(QDir::setCurrent(m_Install));
                break;
            case CacheFixture::NoInstallFolder:
                // An empty install folder while the current folder is inst/: the start fails and
                // nothing is removed, so the empty path must not fall back to the current folder.
                FakeHost().Settings.insert(QStringLiteral("wow_wod.InstallFolder"), QString());
                QVERIFY(QDir::setCurrent(m_Install));
                break;
            default:
                break;
        }
        // Content is written only when Cache is a real folder. The read-only hidden file checks
        // that removal also covers dot names and mode 0444 files.
        if (!QFileInfo(l_Cache).isSymLink())
        {
            QVERIFY(WriteFile(l_Cache + QStringLiteral("/WDB/enUS/creaturecache.wdb"), "cache"));
            QVERIFY(WriteFile(l_Cache + QStringLiteral("/.hidden"), "cache", 0444));
        }
        if (fixture == CacheFixture::LinksInside)
        {
            // Links to the outside folder and the outside file sit inside Cache; removal must
            // delete the links themselves and leave their targets alone.
            QVERIFY(QFile::link(l_Outside, l_Cache + QStringLiteral("/WDB/folder-link")));
            QVERIFY(QFile::link(l_Outside + QStringLiteral("keep"), l_Cache + QStringLiteral("/file-link")));
        }

        bool const l_HasInstallFolder = fixture != CacheFixture::NoInstallFolder;
        QCOMPARE(l_Edition.Start(QString(), QString()), l_HasInstallFolder);
        if (l_HasInstallFolder)
            QVERIFY(GameRan());
        // Restores the current folder before the checks, because two fixtures changed it and later
        // tests depend on it.
        QDir::setCurrent(l_Current);

        QFileInfo const l_After(l_Cache);
        // "removed" means neither a folder nor a link remains. exists() follows links, so
        // isSymLink catches a link left in place whose target still exists.
        QCOMPARE(!l_After.exists() && !l_After.isSymLink(), removed);
        QCOMPARE(ReadFile(l_Outside + QStringLiteral("keep")), QByteArray("outside"));
        QCOMPARE(ReadFile(l_Data + QStringLiteral("keep")), QByteArray("data"));
        // The outside folder must hold only keep, which shows that no link was followed into it
        // and nothing was deleted or created there.
        QCOMPARE(QDir(l_Outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{ "keep" });
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no GUI application object.
QTEST_GUILESS_MAIN(WoDTest)
#include "tst_wod.moc"
