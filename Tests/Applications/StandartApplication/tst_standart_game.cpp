/*
 * Tests an edition's game-side operations on a temporary root whose install folder is inst/. It
 * covers patching a settings text file by key, including how the patch follows links and behaves
 * in read-only folders or on a full disk. It also covers locale and install-path queries, starting
 * the game program from manifest entries, recognising a running game among processes, and setting
 * file modes from manifest flags. init clears the shared fake host and recreates the root before
 * each test. Some cases run as an unprivileged user or on a small file system through helpers, and
 * are skipped where those are not available.
 */
#include "FileMode.h"
#include "MessageRecorder.h"
#include "Privileges.h"
#include "Process.h"
#include "SmallDisk.h"
#include "TestEdition.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <future>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Kestavorn::Launcher;
using namespace Kestavorn::TestKit;

namespace
{
    // How PatchWoWTextFile's test prepares the file before patching. Plain and PlayersLink run as
    // the current user; the other three change modes and are skipped where modes do not bind.
    enum class Fixture
    {
        Plain,
        Unreadable,
        FolderReadOnly, ///< the file may be written, its folder takes no new file
        /// The same, and the file has a second name (outside/second), whose file must not change.
        FolderReadOnlySecondName,
        /// The file is the player's link to outside/Config.wtf, which holds the content.
        PlayersLink
    };

    // A manifest entry with only a path and flags set; Start and FixPermissions build their
    // manifests from these.
    ApplicationManifestFileEntry Entry(QString const& p_Path, quint32 p_Flags)
    {
        ApplicationManifestFileEntry l_Entry;
        l_Entry.path = p_Path;
        l_Entry.flags = p_Flags;
        return l_Entry;
    }

    // lstat does not follow links, so only a FIFO at the path itself counts, not a link that leads
    // to one.
    bool IsFifo(QString const& p_Path)
    {
        struct stat l_Status = {};
        return ::lstat(QFile::encodeName(p_Path).constData(), &l_Status) == 0 && S_ISFIFO(l_Status.st_mode);
    }

    // A shell script that writes each of its arguments on its own line into a file named after
    // itself plus ".args". Start reads that file to tell which program ran and with which
    // arguments.
    QByteArray const s_FakeGame = "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n";
}

// Registers Fixture as a metatype so the data table can hold it in a column.
Q_DECLARE_METATYPE(Fixture)

class StandartGameTest : public QObject
{
    Q_OBJECT

    ReachableTemporaryDir m_Root;
    QString m_Install;

private slots:
    void init()
    {
        FakeHost().Reset();
        QVERIFY(m_Root.isValid());
        QDir(m_Root.path()).removeRecursively();
        QVERIFY(QDir().mkpath(m_Root.path() + QStringLiteral("/inst")));
        // m_Install keeps its trailing slash, the form stored as the install folder setting, so
        // relative paths are appended without a separator.
        m_Install = m_Root.path() + QStringLiteral("/inst/");
    }

    void PatchWoWTextFile_data()
    {
        QTest::addColumn<QByteArray>("before"); // null: no file
        QTest::addColumn<Fixture>("fixture");
        QTest::addColumn<bool>("create");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QByteArray>("after");  // null: no file

        // The gxWindowedMaximized line also holds the text gxWindow, so it is dropped too. The new
        // line goes last, and every line is written with a bare line feed.
        QTest::newRow("lines holding the key are replaced, others keep their order, CR dropped")
            << QByteArray("SET a \"1\"\r\nSET gxWindow \"0\"\r\nSET gxWindowedMaximized \"1\"\r\nSET b \"2\"")
            << Fixture::Plain << true << "gxWindow" << "SET gxWindow \"1\""
            << QByteArray("SET a \"1\"\nSET b \"2\"\nSET gxWindow \"1\"\n");
        QTest::newRow("key in another letter case")
            << QByteArray("SET TEXTLOCALE \"enUS\"\nSET x \"y\"\n") << Fixture::Plain << true << "textLocale"
            << "SET textLocale \"frFR\"" << QByteArray("SET x \"y\"\nSET textLocale \"frFR\"\n");
        // create matters only for a missing file: an existing file without the key gets the line
        // appended, plus a final line end, even when create is false.
        QTest::newRow("key absent: line appended") << QByteArray("SET x \"y\"") << Fixture::Plain << false << "k"
                                                   << "SET k \"v\"" << QByteArray("SET x \"y\"\nSET k \"v\"\n");
        QTest::newRow("empty lines and bytes of other encodings kept")
            << QByteArray("a\n\nSET n \"caf\xe9\"\n") << Fixture::Plain << true << "k" << "SET k \"v\""
            << QByteArray("a\n\nSET n \"caf\xe9\"\nSET k \"v\"\n");
        QTest::newRow("a created file is written back with its line end")
            << QByteArray("SET k \"v\"") << Fixture::Plain << true << "k" << "SET k \"w\"" << QByteArray("SET k \"w\"\n");
        // A newly created file holds just the line, with no line end, unlike a rewritten one; the
        // line's non-ASCII character is written as UTF-8.
        QTest::newRow("missing file created without line end")
            << QByteArray() << Fixture::Plain << true << "k" << "SET k \"\xc3\xa9\"" << QByteArray("SET k \"\xc3\xa9\"");
        QTest::newRow("missing file left missing") << QByteArray() << Fixture::Plain << false << "k" << "SET k \"v\""
                                                   << QByteArray();
        QTest::newRow("unreadable file left unchanged")
            << QByteArray("SET a \"1\"\nSET k \"v\"\n") << Fixture::Unreadable << true << "k" << "SET k \"w\""
            << QByteArray("SET a \"1\"\nSET k \"v\"\n");
        // The folder refuses new entries, so nothing can be written beside the file. The file is
        // overwritten in place and its CR is dropped as in a normal rewrite.
        QTest::newRow("writable file in a read-only folder rewritten in place")
            << QByteArray("SET a \"1\"\r\nSET k \"v\"\nSET b \"2\"\n") << Fixture::FolderReadOnly << true << "k"
            << "SET k \"w\"" << QByteArray("SET a \"1\"\nSET b \"2\"\nSET k \"w\"\n");
        // Rewriting in place would also change the content seen under outside/second, so the patch
        // leaves this file as it is.
        QTest::newRow("file with a second name in a read-only folder left unchanged")
            << QByteArray("SET k \"v\"\n") << Fixture::FolderReadOnlySecondName << true << "k"
            << "SET k \"w\"" << QByteArray("SET k \"v\"\n");
        // The link stays a link and the file it leads to gets the new text.
        QTest::newRow("player's link: written where it leads")
            << QByteArray("SET a \"1\"\nSET k \"v\"\n") << Fixture::PlayersLink << true << "k"
            << "SET k \"w\"" << QByteArray("SET a \"1\"\nSET k \"w\"\n");
    }

    void PatchWoWTextFile()
    {
        QFETCH(QByteArray, before);
        QFETCH(Fixture, fixture);
        QFETCH(bool, create);
        QFETCH(QString, key);
        QFETCH(QString, line);
        QFETCH(QByteArray, after);
        if (fixture == Fixture::Unreadable || fixture == Fixture::FolderReadOnly
            || fixture == Fixture::FolderReadOnlySecondName)
            KESTAVORN_SKIP_WITHOUT(WhyFileModesDoNotBind());

        QString l_File = m_Install + QStringLiteral("WTF/Sub/Config.wtf");
        QString const l_Outside = m_Root.path() + QStringLiteral("/outside");
        QVERIFY(QDir().mkpath(l_Outside));
        if (fixture == Fixture::PlayersLink)
        {
            QVERIFY(WriteFile(l_Outside + QStringLiteral("/Config.wtf"), before));
            QVERIFY(QDir().mkpath(m_Install + QStringLiteral("WTF/Sub")));
            QVERIFY(QFile::link(l_Outside + QStringLiteral("/Config.wtf"), l_File));
        }
        else if (!before.isNull())
            QVERIFY(WriteFile(l_File, before));
        if (fixture == Fixture::FolderReadOnlySecondName)
            QCOMPARE(::link(QFile::encodeName(l_File).constData(),
                            QFile::encodeName(l_Outside + QStringLiteral("/second")).constData()),
                     0);

        TestEdition l_Edition;
        // Returns an int because RunUnprivileged hands back only the int result of what it runs.
        auto const l_Patch = [&] {
            l_Edition.PatchWoWTextFile(l_File, key, line, create);
            return 0;
        };
        if (fixture == Fixture::Unreadable)
        {
            // Writable by anyone, readable by no one, in a folder anyone may write to.
            QCOMPARE(Kestavorn::Platform::SetFileMode(l_File, 0222), 0);
            for (QString l_Folder : { m_Root.path(), m_Install, m_Install + QStringLiteral("WTF"),
                                      m_Install + QStringLiteral("WTF/Sub") })
                QCOMPARE(Kestavorn::Platform::SetFileMode(l_Folder, 0777), 0);
            QCOMPARE(RunUnprivileged(l_Patch), 0);
            // Read permission is given back after the run so ReadFile can check that the content
            // is unchanged.
            QCOMPARE(Kestavorn::Platform::SetFileMode(l_File, 0644), 0);
        }
        else if (fixture == Fixture::FolderReadOnly || fixture == Fixture::FolderReadOnlySecondName)
        {
            QString const l_Folder = m_Install + QStringLiteral("WTF/Sub");
            QCOMPARE(Kestavorn::Platform::SetFileMode(l_File, 0666), 0);
            // The parents are opened so the unprivileged user can reach WTF/Sub; mode 0555 on Sub
            // then forbids creating any new entry there.
            for (QString l_Parent : { m_Root.path(), m_Install, m_Install + QStringLiteral("WTF") })
                QCOMPARE(Kestavorn::Platform::SetFileMode(l_Parent, 0777), 0);
            QCOMPARE(Kestavorn::Platform::SetFileMode(l_Folder, 0555), 0);
            QCOMPARE(RunUnprivileged(l_Patch), 0);
            QCOMPARE(Kestavorn::Platform::SetFileMode(l_Folder, 0755), 0);
            // Sub holds only Config.wtf, so the patch left no temporary or backup file behind.
            QCOMPARE(QDir(l_Folder).entryList(QDir::Files | QDir::Hidden), QStringList{ "Config.wtf" });
        }
        else
        {
            l_Patch();
        }

        if (after.isNull())
            QVERIFY(!QFileInfo::exists(l_File));
        else
            QCOMPARE(ReadFile(l_File), after);
        if (fixture == Fixture::FolderReadOnlySecondName)
            QCOMPARE(ReadFile(l_Outside + QStringLiteral("/second")), before);
        // Only the PlayersLink case ends with a link there; the patch never replaces a link with a
        // file and never makes a new link.
        QCOMPARE(QFileInfo(l_File).isSymLink(), fixture == Fixture::PlayersLink);
    }

    /// The player's links at a settings file's name lead where the system leads them: ".."
    /// from the folder that holds each link, whatever links led there. Paths are relative to
    /// the root; a target starting with "/" is made absolute below the root. The patched file
    /// is inst/WTF/Sub/Config.wtf, its key k.
    void PatchFollowsLinksAsTheSystemDoes_data()
    {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QStringList>("links"); // "name>target", made in order
        QTest::addColumn<QStringList>("files"); // "path=content"
        QTest::addColumn<QString>("fifo");
        QTest::addColumn<QStringList>("after"); // "path=content"; "path=" for no file
        QTest::addColumn<QString>("logged"); // a line holding this; empty: none

        QString const l_Settings = QStringLiteral("SET a \"1\"\nSET k \"v\"\n");
        QString const l_Patched = QStringLiteral("SET a \"1\"\nSET k \"w\"\n");
        QString const l_Unrelated = QStringLiteral("the player's unrelated file\n");

        // By its text, the link would lead to inst/WTF/Config-shared.wtf.
        QTest::newRow("relative link out of a linked folder")
            << QStringList{ "elsewhere/Sub", "inst/WTF" }
            << QStringList{ "inst/WTF/Sub>/elsewhere/Sub", "elsewhere/Sub/Config.wtf>../Config-shared.wtf" }
            << QStringList{ "elsewhere/Config-shared.wtf=" + l_Settings, "inst/WTF/Config-shared.wtf=" + l_Unrelated }
            << QString()
            << QStringList{ "elsewhere/Config-shared.wtf=" + l_Patched, "inst/WTF/Config-shared.wtf=" + l_Unrelated }
            << QString();
        // By its text, the second link would lead to elsewhere/b/second.
        QTest::newRow("chain of absolute and relative links")
            << QStringList{ "elsewhere/real/a", "elsewhere/real/b", "elsewhere/b", "final", "inst/WTF/Sub" }
            << QStringList{ "inst/WTF/Sub/Config.wtf>/elsewhere/a/first", "elsewhere/a>real/a",
                            "elsewhere/real/a/first>../b/second", "elsewhere/real/b/second>/final/Config.wtf" }
            << QStringList{ "final/Config.wtf=" + l_Settings, "elsewhere/b/second=" + l_Unrelated } << QString()
            << QStringList{ "final/Config.wtf=" + l_Patched, "elsewhere/b/second=" + l_Unrelated } << QString();
        // Made where the system would make it; by its text, in inst/WTF/new.
        QTest::newRow("relative link leading nowhere in a linked folder")
            << QStringList{ "elsewhere/Sub", "elsewhere/new", "inst/WTF/new" }
            << QStringList{ "inst/WTF/Sub>/elsewhere/Sub", "elsewhere/Sub/Config.wtf>../new/Config.wtf" }
            << QStringList() << QString()
            << QStringList{ "elsewhere/new/Config.wtf=SET k \"w\"", "inst/WTF/new/Config.wtf=" } << QString();
        // The chain ends at a FIFO. Opening it for reading would block until a writer appears, so
        // the patch must refuse it, log "not a regular file" and create nothing.
        QTest::newRow("FIFO at the end of a chain")
            << QStringList{ "elsewhere", "inst/WTF/Sub" }
            << QStringList{ "inst/WTF/Sub/Config.wtf>../../../elsewhere/link", "elsewhere/link>fifo" } << QStringList()
            << "elsewhere/fifo" << QStringList() << "not a regular file";
        // Two links that name each other never reach a file. The system reports a link loop, the
        // patch logs it once, and other.wtf must still read as missing afterwards.
        QTest::newRow("links in a loop") << QStringList{ "inst/WTF/Sub" }
                                         << QStringList{ "inst/WTF/Sub/Config.wtf>other.wtf",
                                                         "inst/WTF/Sub/other.wtf>Config.wtf" }
                                         << QStringList() << QString() << QStringList{ "inst/WTF/Sub/other.wtf=" }
                                         << "symbolic links";
    }

    void PatchFollowsLinksAsTheSystemDoes()
    {
        QFETCH(QStringList, folders);
        QFETCH(QStringList, links);
        QFETCH(QStringList, files);
        QFETCH(QString, fifo);
        QFETCH(QStringList, after);
        QFETCH(QString, logged);
        QDir const l_Root(m_Root.path());
        for (QString const& l_Folder : folders)
            QVERIFY(l_Root.mkpath(l_Folder));
        for (QString const& l_Link : links)
        {
            QString l_Target = l_Link.section(QLatin1Char('>'), 1);
            // A target starting with "/" is made absolute under the root; relative targets are
            // kept as written.
            if (l_Target.startsWith(QLatin1Char('/')))
                l_Target.prepend(m_Root.path());
            // ::symlink stores the target text unchanged, so a relative target is resolved by the
            // system from the link's own folder.
            QCOMPARE(::symlink(QFile::encodeName(l_Target).constData(),
                               QFile::encodeName(l_Root.filePath(l_Link.section(QLatin1Char('>'), 0, 0))).constData()),
                     0);
        }
        for (QString const& l_File : files)
            QVERIFY(WriteFile(l_Root.filePath(l_File.section(QLatin1Char('='), 0, 0)),
                              l_File.section(QLatin1Char('='), 1).toUtf8()));
        if (!fifo.isEmpty())
            QCOMPARE(::mkfifo(QFile::encodeName(l_Root.filePath(fifo)).constData(), 0644), 0);

        Kestavorn::HostTests::MessageRecorder l_Log;
        TestEdition l_Edition;
        // The patch runs on its own thread so that a patch blocked on opening the FIFO cannot hang
        // the test; 30 seconds is the limit.
        auto l_Patched = std::async(std::launch::async, [&] {
            l_Edition.PatchWoWTextFile(m_Install + QStringLiteral("WTF/Sub/Config.wtf"), QStringLiteral("k"),
                                       QStringLiteral("SET k \"w\""), true);
        });
        if (l_Patched.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
        {
            // Blocked on the FIFO: a writer lets the open return, so that the test can end.
            ::close(::open(QFile::encodeName(l_Root.filePath(fifo)).constData(), O_WRONLY | O_NONBLOCK));
            // The wait is needed because the task refers to local variables, and the future's
            // destructor would block on it in any case.
            l_Patched.wait();
            QFAIL("the patch blocked");
        }

        for (QString const& l_File : after)
        {
            QString const l_Content = l_File.section(QLatin1Char('='), 1);
            // An empty content in an "after" entry means no file, which is compared with
            // "<missing>".
            QCOMPARE(ReadFile(l_Root.filePath(l_File.section(QLatin1Char('='), 0, 0))),
                     l_Content.isEmpty() ? QByteArray("<missing>") : l_Content.toUtf8());
        }
        // Every link still exists as a link, so the patch wrote through links and never replaced
        // them.
        for (QString const& l_Link : links)
            QVERIFY(QFileInfo(l_Root.filePath(l_Link.section(QLatin1Char('>'), 0, 0))).isSymLink());
        if (!fifo.isEmpty())
            QVERIFY(IsFifo(l_Root.filePath(fifo)));
        // Only lines naming PatchWoWTextFile count; a quiet row must log none, and a logged row
        // exactly one holding the expected text.
        QStringList const l_Lines = l_Log.Lines().filter(QStringLiteral("PatchWoWTextFile"));
        if (logged.isEmpty())
            QCOMPARE(l_Lines, QStringList());
        else
            QVERIFY2(l_Lines.size() == 1 && l_Lines.first().contains(logged), qPrintable(l_Lines.join('\n')));
    }

    /// Config.wtf in a WTF folder that takes no new file, rewritten in place as an ordinary
    /// user: on a full disk, or on a file system that reserves no room ahead (with or without a
    /// bound on the file's size, as a quota would set), the file holds either its whole old text
    /// or the whole new one. The old text fills two pages exactly, so that any longer text needs
    /// a page more.
    void InPlaceRewriteLeavesAWholeText_data()
    {
        QTest::addColumn<bool>("fullDisk"); // else: a file system that reserves no room ahead
        QTest::addColumn<bool>("sizeBound"); // the file may not grow past its old size
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("rewritten");
        QTest::addColumn<QString>("logged"); // a line holding this; empty: none

        QString const l_Longer = QStringLiteral("SET k \"a longer value\"");
        QString const l_Shorter = QStringLiteral("SET k \"w\"");
        QString const l_NoRoom = QStringLiteral("no room can be reserved for the new content");
        // On a full disk only a text no longer than the old one can be written. Without reserved
        // room a longer text still succeeds, unless the size bound forbids growth.
        QTest::newRow("longer text, full disk") << true << false << l_Longer << false << l_NoRoom;
        QTest::newRow("shorter text, full disk") << true << false << l_Shorter << true << QString();
        QTest::newRow("longer text, no room reserved ahead") << false << false << l_Longer << true << QString();
        QTest::newRow("shorter text, no room reserved ahead") << false << false << l_Shorter << true << QString();
        QTest::newRow("longer text, no room reserved ahead, size bound")
            << false << true << l_Longer << false << l_NoRoom;
    }

    void InPlaceRewriteLeavesAWholeText()
    {
        QFETCH(bool, fullDisk);
        QFETCH(bool, sizeBound);
        QFETCH(QString, line);
        QFETCH(bool, rewritten);
        QFETCH(QString, logged);
        KESTAVORN_SKIP_WITHOUT(WhyNoUnprivilegedUser());

        QByteArray const l_OldLine = "SET k \"old value\"\n";
        QByteArray const l_Head = "SET a \"1\"\nSET b \"";
        // l_OldLine is 18 bytes and l_Head 17, so 8155 filler bytes plus the closing quote and
        // line end make l_Others 8174 bytes and l_Old exactly 8192.
        QByteArray const l_Others = l_Head + QByteArray(8192 - l_OldLine.size() - l_Head.size() - 2, 'p') + "\"\n";
        QByteArray const l_Old = l_OldLine + l_Others;
        // The key's line moves to the end. The shorter line gives 8174 + 10 = 8184 bytes; the
        // longer one gives 8174 + 23 = 8197, which needs a third page.
        QByteArray const l_New = l_Others + line.toUtf8() + '\n';

        QString const l_Disk = m_Root.path() + QStringLiteral("/disk");
        QString const l_File = l_Disk + QStringLiteral("/WTF/Config.wtf");
        QVERIFY(QDir().mkpath(l_Disk));
        // The root is opened for reading and searching by others, so a patch run as another user
        // can reach the disk folder below it.
        QCOMPARE(Kestavorn::Platform::SetFileMode(m_Root.path(), 0755), 0);
        // 0: the whole text expected, the log as expected; 1: setting up failed; 2: another
        // content; 3: another log.
        auto const l_Patch = [&] {
            // Setting up happens inside the run, so the file, the filler and the read-only WTF
            // folder are made where and as the patch runs; 1 reports a set-up failure.
            if (!WriteFile(l_File, l_Old) || (fullDisk && !FillDisk(l_Disk + QStringLiteral("/filler")))
                || Kestavorn::Platform::SetFileMode(l_Disk + QStringLiteral("/WTF"), 0555) != 0)
                return 1;
            // A write past the bound fails (EFBIG) rather than ending the process.
            struct rlimit const l_Bound = { rlim_t(l_Old.size()), rlim_t(l_Old.size()) };
            if (sizeBound && (std::signal(SIGXFSZ, SIG_IGN) == SIG_ERR || ::setrlimit(RLIMIT_FSIZE, &l_Bound) != 0))
                return 1;
            Kestavorn::HostTests::MessageRecorder l_Log;
            TestEdition().PatchWoWTextFile(l_File, QStringLiteral("k"), line, true);
            QByteArray const l_After = ReadFile(l_File);
            if (l_After != (rewritten ? l_New : l_Old))
            {
                // Only the int result leaves the run, so the size and the tail of the content are
                // printed to stderr for diagnosis.
                std::fprintf(stderr, "the file holds %d bytes ending in: %s\n", l_After.size(),
                             l_After.right(40).constData());
                return 2;
            }
            QStringList const l_Lines = l_Log.Lines().filter(QStringLiteral("PatchWoWTextFile"));
            bool const l_Logged =
                logged.isEmpty() ? l_Lines.isEmpty() : l_Lines.size() == 1 && l_Lines.first().contains(logged);
            return l_Logged ? 0 : 3;
        };
        // The full-disk case uses a 64 KiB file system that FillDisk fills before the patch.
        int const l_Outcome = fullDisk ? RunOnSmallDisk(l_Disk, 64 * 1024, true, l_Patch)
                                       : RunWhereNoRoomIsReserved(l_Disk, true, l_Patch);
        // The helper returns s_NoSmallDisk when no file system can be mounted, and the test is
        // skipped rather than failed.
        if (l_Outcome == s_NoSmallDisk)
            QSKIP("no file system of the test's own can be mounted here");
        QCOMPARE(l_Outcome, 0);
    }

    void GameLanguage()
    {
        // Without a stored locale, the launcher language is mapped to a game tag (Spanish gives
        // esES) and nothing is saved. A stored InstallLocale then takes precedence.
        TestEdition l_Edition;
        FakeHost().LauncherLocale = Kestavorn::Locales::Spanish;
        QCOMPARE(l_Edition.GetAppLocale(), QStringLiteral("esES"));
        QVERIFY2(FakeHost().Settings.isEmpty(), "the default language is not stored");

        FakeHost().Settings.insert(QStringLiteral("wow_test.InstallLocale"), QStringLiteral("frFR"));
        QCOMPARE(l_Edition.GetAppLocale(), QStringLiteral("frFR"));
    }

    void AvailableLocales()
    {
        TestEdition l_Edition;
        QVERIFY(l_Edition.GetAvailableLocales().empty());

        QByteArray l_Body = R"({"available_locales":[{"tag":"frFR","name":"Français"},{"tag":"enUS","name":"English"},
                                                     {"tag":"ZZzz","name":"Upper first"}]})";
        bool l_Ok = false;
        l_Edition.SetManifest(ParseApplicationManifest(l_Body, l_Ok, false));
        QVERIFY(l_Ok);

        QStringList l_Tags;
        for (ApplicationManifestLocale const& l_Locale : l_Edition.GetAvailableLocales())
            l_Tags << l_Locale.tag + QLatin1Char('=') + l_Locale.name;
        // Tags come back sorted with upper case before lower case, a byte-wise order, not the
        // manifest's order.
        QCOMPARE(l_Tags, (QStringList{ "ZZzz=Upper first", "enUS=English", "frFR=Français" }));
    }

    void InstallationPath()
    {
        TestEdition l_Edition;
        // The getter reads the setting on every call and copies it into m_InstallPath, so a stale
        // value is replaced, here with an empty one.
        l_Edition.m_InstallPath = QStringLiteral("stale");
        QCOMPARE(l_Edition.GetInstallationPath(), QStringLiteral(""));
        QCOMPARE(l_Edition.m_InstallPath, QStringLiteral(""));

        FakeHost().Settings.insert(QStringLiteral("wow_test.InstallFolder"), m_Install);
        QCOMPARE(l_Edition.GetInstallationPath(), m_Install);
        QCOMPARE(l_Edition.m_InstallPath, m_Install);
    }

    void Start_data()
    {
        QTest::addColumn<QStringList>("paths");   // base entries, in manifest order
        QTest::addColumn<QList<int>>("flags");
        QTest::addColumn<bool>("started");
        QTest::addColumn<QString>("ran");         // program expected to write its arguments
        QTest::addColumn<QStringList>("logged");

        // The first entry with bit 4 set is started, whatever its other bits; a later entry with
        // bit 4 is not started.
        QTest::newRow("first entry flagged 4 runs")
            << QStringList{ "Data/a", "Game/Wow.exe", "Game/Other.exe" } << QList<int>{ 1, 4 | 2, 4 } << true
            << "Game/Wow.exe" << QStringList{ "Start <install>/Game/Wow.exe" };
        QTest::newRow("no game program")
            << QStringList{ "Game/Wow.exe" } << QList<int>{ 2 } << false << "" << QStringList();
        // Paths leaving the folder, relative or absolute, are refused before any launch, so no
        // Start line is logged and the player is told.
        QTest::newRow("path leaving the folder")
            << QStringList{ "../outside.sh" } << QList<int>{ 4 } << false << "" << QStringList();
        QTest::newRow("absolute path")
            << QStringList{ "<root>/outside.sh" } << QList<int>{ 4 } << false << "" << QStringList();
        // The player's own link (the program kept elsewhere) is run where it leads.
        QTest::newRow("link leading out") << QStringList{ "Game/link.exe" } << QList<int>{ 4 } << true << "Game/link.exe"
                                          << QStringList{ "Start <install>/Game/link.exe" };
        // A Start line is logged even when the program is missing or cannot run; only the player
        // message and the missing .args file show the failure.
        QTest::newRow("game program missing") << QStringList{ "Game/Missing.exe" } << QList<int>{ 4 } << false << ""
                                              << QStringList{ "Start <install>/Game/Missing.exe" };
        QTest::newRow("game program the system cannot run")
            << QStringList{ "Game/Plain.exe" } << QList<int>{ 4 } << false << ""
            << QStringList{ "Start <install>/Game/Plain.exe" };
    }

    void Start()
    {
        QFETCH(QStringList, paths);
        QFETCH(QList<int>, flags);
        QFETCH(bool, started);
        QFETCH(QString, ran);
        QFETCH(QStringList, logged);

        QString l_Outside = m_Root.path() + QStringLiteral("/outside.sh");
        QVERIFY(WriteFile(l_Outside, s_FakeGame, 0755));
        QVERIFY(WriteFile(m_Install + QStringLiteral("Game/Wow.exe"), s_FakeGame, 0755));
        QVERIFY(WriteFile(m_Install + QStringLiteral("Game/Other.exe"), s_FakeGame, 0755));
        QVERIFY(WriteFile(m_Install + QStringLiteral("Game/Plain.exe"), s_FakeGame, 0644));
        QVERIFY(QFile::link(l_Outside, m_Install + QStringLiteral("Game/link.exe")));

        ApplicationManifest l_Manifest;
        for (int l_Index = 0; l_Index < paths.size(); ++l_Index)
        {
            // "<root>" is replaced so that the absolute-path row points at the real outside
            // script.
            QString l_Path = paths[l_Index].replace(QStringLiteral("<root>"), m_Root.path());
            l_Manifest.base_content.push_back(Entry(l_Path, quint32(flags[l_Index])));
        }

        TestEdition l_Edition;
        FakeHost().Settings.insert(QStringLiteral("wow_test.InstallFolder"), m_Install);
        // Loads the install folder from the setting into the edition, which Start needs to resolve
        // the manifest paths.
        l_Edition.GetInstallationPath();
        l_Edition.SetManifest(l_Manifest);

        Kestavorn::HostTests::MessageRecorder l_Log;
        // The login and password are not passed to the program: the script must receive only
        // -noautolaunch64bit, as checked below.
        QCOMPARE(l_Edition.Start(QStringLiteral("login"), QStringLiteral("password")), started);
        // One launch at most, told by its one line; the path refusals have their own lines.
        QStringList l_Logged;
        for (QString const& l_Line : l_Log.Lines())
        {
            // Refusal lines are left out, and the install path is replaced so that the expected
            // lines do not depend on the temporary root.
            if (!l_Line.startsWith(QStringLiteral("StandartApplication: refused manifest path")))
                l_Logged << QString(l_Line).replace(m_Install, QStringLiteral("<install>/"));
        }
        QCOMPARE(l_Logged, logged);
        // A start that did not happen is told to the player; a started game needs no word.
        QCOMPARE(FakeHost().MessagesSnapshot(),
                 started ? QStringList() : QStringList{ QStringLiteral("Le jeu Test Edition n'a pas pu être lancé.") });
        if (started)
            QTRY_COMPARE(ReadFile(m_Install + ran + QStringLiteral(".args")), QByteArray("-noautolaunch64bit\n"));
        QStringList l_Ran;
        // Every runnable program is checked for an .args file, so exactly the expected one ran, or
        // none did.
        for (QString l_Program : { l_Outside, m_Install + QStringLiteral("Game/Wow.exe"),
                                   m_Install + QStringLiteral("Game/Other.exe"), m_Install + QStringLiteral("Game/link.exe") })
        {
            if (QFileInfo::exists(l_Program + QStringLiteral(".args")))
                l_Ran << l_Program;
        }
        QCOMPARE(l_Ran, ran.isEmpty() ? QStringList() : QStringList{ m_Install + ran });
    }

    void ProcessMatching_data()
    {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("running");
        QTest::addColumn<QString>("candidate");

        // The candidate is the matching command line in lower case, with quotes dropped and
        // backslashes turned into slashes; the folder is compared without regard to letter case.
        QTest::newRow("folder in another case, Wow-64.exe")
            << "/Games/WoD/Wow-64.exe -noautolaunch64bit" << "" << "/games/wod/" << true
            << "/games/wod/wow-64.exe -noautolaunch64bit";
        QTest::newRow("application bundle") << "/Games/WoD/World of Warcraft.app/Contents/MacOS/World of Warcraft"
                                            << "" << "/Games/WoD/" << true
                                            << "/games/wod/world of warcraft.app/contents/macos/world of warcraft";
        QTest::newRow("quotes and backslashes") << "\"C:\\Games\\WoD\\Wow.exe\"" << "" << "C:/Games/WoD/" << true
                                                << "c:/games/wod/wow.exe";
        // The folder is found only through the environment's PWD, and the environment is kept out
        // of the candidate.
        QTest::newRow("folder only in the environment, which stays out of the candidate")
            << "wine Wow.exe" << "PWD=/games/wod/Data TOKEN=secret" << "/games/wod/" << true << "wine wow.exe";
        // An older launcher's name in the command line or in the environment means the game counts
        // as not running.
        QTest::newRow("older launcher in the line") << "/games/wod/wow.exe /games/wod/merivaldtlauncher.exe" << ""
                                                    << "/games/wod/" << false << "";
        QTest::newRow("other older launcher") << "/games/wod/Wow.exe" << "X=UlvendLauncher.exe" << "/games/wod/"
                                              << false << "";
        QTest::newRow("another folder") << "/other/wow.exe" << "" << "/games/wod/" << false << "";
        QTest::newRow("folder without a game name") << "/games/wod/tool" << "" << "/games/wod/" << false << "";
        // An empty folder never matches, even for a line that holds a game name.
        QTest::newRow("empty folder") << "/games/wod/wow.exe" << "" << "" << false << "";
    }

    void ProcessMatching()
    {
        QFETCH(QString, commandLine);
        QFETCH(QString, environment);
        QFETCH(QString, folder);
        QFETCH(bool, running);
        QFETCH(QString, candidate);

        // An unrelated process comes first, so a match must be found by scanning past it; the
        // candidate stays empty when nothing matches.
        std::vector<Kestavorn::Platform::ProcessInfo> l_Processes = { { QStringLiteral("/bin/unrelated"), QString() },
                                                                      { commandLine, environment } };
        QString l_Candidate;
        QCOMPARE(Helper::Process::IsProcessRunningIn(l_Processes, folder,
                                                     { QStringLiteral("wow.exe"), QStringLiteral("wow-64.exe"),
                                                       QStringLiteral("macos/world of warcraft") },
                                                     &l_Candidate),
                 running);
        QCOMPARE(l_Candidate, candidate);
    }

    void IsGameRunningSeesRealProcess()
    {
        QString l_Game = m_Install + QStringLiteral("Wow.exe");
        // A copy of sleep, named after the game program, gives a real process whose command line
        // holds that name.
        QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), l_Game));
        QCOMPARE(Kestavorn::Platform::SetFileMode(l_Game, 0755), 0);

        TestEdition l_Edition;
        QVERIFY2(!l_Edition.IsGameRunning(), "no install folder: nothing runs");
        FakeHost().Settings.insert(QStringLiteral("wow_test.InstallFolder"), m_Install);
        l_Edition.GetInstallationPath();
        QVERIFY(!l_Edition.IsGameRunning());

        QProcess l_Process;
        QProcessEnvironment l_Environment = QProcessEnvironment::systemEnvironment();
        // The added variable must not show in the candidate, which holds only the command line.
        l_Environment.insert(QStringLiteral("KESTAVORN_TEST_SECRET"), QStringLiteral("hunter2"));
        l_Process.setProcessEnvironment(l_Environment);
        l_Process.start(l_Game, { QStringLiteral("30") });
        QVERIFY(l_Process.waitForStarted());

        QString l_Candidate;
        QVERIFY(Helper::Process::IsProcessRunningIn(m_Install, { QStringLiteral("wow.exe") }, &l_Candidate));
        // The candidate is the program's full path followed by its argument, all in lower case.
        QCOMPARE(l_Candidate, (m_Install + QStringLiteral("wow.exe 30")).toLower());
        QVERIFY(l_Edition.IsGameRunning());

        l_Process.kill();
        // Waiting for the end makes sure the process is gone before checking that the game no
        // longer counts as running.
        QVERIFY(l_Process.waitForFinished());
        QVERIFY(!l_Edition.IsGameRunning());
    }

    void FixPermissions_data()
    {
        QTest::addColumn<QString>("manifestPath");
        QTest::addColumn<int>("flags");
        QTest::addColumn<QString>("file");   // created, relative to the root; the install folder is "inst/"
        QTest::addColumn<QString>("link");   // when set: a link at this place to the file
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");

        // Flag 2 gives everyone read and execute and drops write for group and others, so 0644 and
        // 0777 both become 0755.
        QTest::newRow("executable") << "Game/a" << 2 << "inst/Game/a" << "" << 0644 << 0755;
        QTest::newRow("executable world-writable") << "Game/a" << 2 << "inst/Game/a" << "" << 0777 << 0755;
        // Flags 1 and 2 together give 0555: executable for everyone, with no write bit.
        QTest::newRow("executable and read-only") << "Game/a" << 3 << "inst/Game/a" << "" << 0644 << 0555;
        // Flag 1 clears every write bit and keeps the rest: 0664 becomes 0444 and 0750 becomes
        // 0550.
        QTest::newRow("read-only") << "Data/a" << 1 << "inst/Data/a" << "" << 0664 << 0444;
        QTest::newRow("read-only keeps other bits") << "Data/a" << 1 << "inst/Data/a" << "" << 0750 << 0550;
        QTest::newRow("no flags") << "Data/a" << 0 << "inst/Data/a" << "" << 0666 << 0666;
        // Bit 4 alone, like no flag, leaves the mode unchanged.
        QTest::newRow("game flag alone") << "Game/a" << 4 << "inst/Game/a" << "" << 0600 << 0600;
        // A path leaving the install folder is skipped, so the file at the root keeps 0644.
        QTest::newRow("path leaving the folder") << "../victim" << 2 << "victim" << "" << 0644 << 0644;
        // A file link is the player's: modes are set on files, never through a link.
        QTest::newRow("link leading out") << "Game/link" << 3 << "victim" << "inst/Game/link" << 0644 << 0644;
        // Even a link whose target stays inside the folder is not followed, so the real file keeps
        // 0644.
        QTest::newRow("link that stays inside") << "Game/link" << 2 << "inst/Data/real" << "inst/Game/link" << 0644
                                                << 0644;
    }

    void FixPermissions()
    {
        QFETCH(QString, manifestPath);
        QFETCH(int, flags);
        QFETCH(QString, file);
        QFETCH(QString, link);
        QFETCH(int, before);
        QFETCH(int, after);

        QDir l_Root(m_Root.path());
        QVERIFY(WriteFile(l_Root.filePath(file), "x", unsigned(before)));
        if (!link.isEmpty())
        {
            QVERIFY(l_Root.mkpath(QFileInfo(l_Root.filePath(link)).path()));
            QVERIFY(QFile::link(l_Root.filePath(file), l_Root.filePath(link)));
        }

        TestEdition l_Edition;
        FakeHost().Settings.insert(QStringLiteral("wow_test.InstallFolder"), m_Install);
        l_Edition.GetInstallationPath();
        ApplicationManifest l_Manifest;
        // A first entry whose file is missing must be skipped without stopping the pass before the
        // entry under test.
        l_Manifest.base_content = { Entry(QStringLiteral("missing/file"), 3), Entry(manifestPath, quint32(flags)) };
        l_Edition.SetManifest(l_Manifest);
        l_Edition.FixPermissions();

        // value_or(0xFFFF) ensures an unreadable mode can never equal an expected mode.
        QCOMPARE(Kestavorn::Platform::FileMode(l_Root.filePath(file)).value_or(0xFFFF), unsigned(after));
    }
};

QTEST_GUILESS_MAIN(StandartGameTest)
#include "tst_standart_game.moc"
