/*
 * Checks RemoveInstalledFiles, which deletes the files that manifest entries name below an install
 * folder and removes the folders this empties. Each data row builds a tree under a temporary root
 * from set-up lines and runs the removal on the listed entry paths. It then checks which paths
 * remain and which are gone, that no failure is reported, that the install folder survives, and
 * that every surviving set-up file still has mode 0444. FailureReported locks one folder, runs the
 * removal as an unprivileged user and expects exactly one failure, naming the file. init wipes and
 * recreates the root before every test function and row.
 */
#include "FileMode.h"
#include "InstallRemoval.h"
#include "Privileges.h"
#include "TestFiles.h"

#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace Kestavorn::Launcher;
using namespace Kestavorn::TestKit;

namespace
{
    // Builds manifest entries that carry only a path, in the order given with duplicates kept;
    // every other entry field keeps its default.
    std::vector<ApplicationManifestFileEntry> EntriesOf(QStringList const& p_Paths)
    {
        std::vector<ApplicationManifestFileEntry> l_Entries;
        for (QString const& l_Path : p_Paths)
        {
            ApplicationManifestFileEntry l_Entry;
            l_Entry.path = l_Path;
            l_Entries.push_back(l_Entry);
        }
        return l_Entries;
    }
}

/// The install folder is <root>/inst/. Set-up lines: "f:path" a file (mode 0444), "d:path" a
/// folder, "l:path=target" a symbolic link, "h:path=existing" a hard link; paths relative to
/// the root.
class InstallRemovalTest : public QObject
{
    Q_OBJECT

    ReachableTemporaryDir m_Root;

    // Joins a root-relative path to the temporary root with one slash. Passing "inst/" gives a
    // path that ends in a slash, which is the form the install folder is handed to
    // RemoveInstalledFiles in.
    QString At(QString const& p_Path) const { return m_Root.path() + QLatin1Char('/') + p_Path; }

    void SetUp(QString const& p_Line)
    {
        // The text after the two-character prefix is split at its first '='. For
        // "l:inst/Link=inst/Real" the path is "inst/Link" and the target "inst/Real"; an "f:" or
        // "d:" line has no '=' and gets an empty target.
        QString const l_Path = p_Line.mid(2).section(QLatin1Char('='), 0, 0);
        QString const l_Target = p_Line.mid(2).section(QLatin1Char('='), 1);
        // Making the parent first lets files and links be created at any depth; for a "d:" line
        // this already makes every component but the last.
        QVERIFY(QDir().mkpath(QFileInfo(At(l_Path)).path()));
        switch (p_Line.at(0).toLatin1())
        {
            case 'f':
                // Mode 0444 makes the files read-only, so each one the removal deletes shows that
                // a file's own mode does not stop it. The final check in Remove compares against
                // this value.
                QVERIFY(WriteFile(At(l_Path), "x", 0444));
                break;
            case 'd':
                QVERIFY(QDir().mkpath(At(l_Path)));
                break;
            case 'l':
                // QFile::link takes the target first and the link's name second; the target is
                // absolute, so the link resolves the same from anywhere.
                QVERIFY(QFile::link(At(l_Target), At(l_Path)));
                break;
            case 'h':
                // A hard link gives the existing file a second name in the tree; ::link returns 0
                // on success.
                QCOMPARE(::link(QFile::encodeName(At(l_Target)).constData(), QFile::encodeName(At(l_Path)).constData()),
                         0);
                break;
            default:
                // An unknown prefix fails the test and reports the offending set-up line.
                QFAIL(qPrintable(p_Line));
        }
    }

private slots:
    void init()
    {
        QVERIFY(m_Root.isValid());
        // The temporary folder object lives as long as the test object, so clearing and recreating
        // it here keeps each row from seeing the previous row's tree.
        QDir(m_Root.path()).removeRecursively();
        QVERIFY(QDir().mkpath(At(QStringLiteral("inst"))));
    }

    void Remove_data()
    {
        QTest::addColumn<QStringList>("setUp");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");

        // Once A/B/file is deleted, B holds only dot-named entries, so B goes with them. A is left
        // empty yet stays, and the absent A/B/missing produces no failure.
        QTest::newRow("an emptied folder goes with its hidden entries, its parent stays")
            << QStringList{ "f:inst/A/B/file", "f:inst/A/B/.hidden/deep", "f:inst/A/B/.dot" }
            << QStringList{ "A/B/file", "A/B/missing" } << QStringList{ "inst/A" } << QStringList{ "inst/A/B" };
        QTest::newRow("a folder with a visible entry stays")
            << QStringList{ "f:inst/Data/x", "f:inst/Data/user.txt" } << QStringList{ "Data/x" }
            << QStringList{ "inst/Data/user.txt" } << QStringList{ "inst/Data/x" };
        QTest::newRow("the install folder itself stays")
            << QStringList{ "f:inst/top.dat", "f:inst/.hidden" } << QStringList{ "top.dat" }
            << QStringList{ "inst/.hidden" } << QStringList{ "inst/top.dat" };
        // Link/file is reached through the link and deleted, but neither the link nor inst/Real is
        // removed, even though Real is then left holding only a dot-named entry.
        QTest::newRow("a folder reached through a link stays, and what it leads to")
            << QStringList{ "f:inst/Real/file", "f:inst/Real/.hidden", "l:inst/Link=inst/Real" }
            << QStringList{ "Link/file" } << QStringList{ "inst/Link", "inst/Real/.hidden" }
            << QStringList{ "inst/Real/file" };
        QTest::newRow("a link is removed, not what it leads to")
            << QStringList{ "f:inst/Data/target", "l:inst/Data/link=inst/Data/target" } << QStringList{ "Data/link" }
            << QStringList{ "inst/Data/target" } << QStringList{ "inst/Data/link" };
        // Both the plain "../" path and the one that climbs out after descending end outside
        // inst/, so nothing is deleted and no failure is reported.
        QTest::newRow("paths leaving the folder are left alone")
            << QStringList{ "f:outside.dat", "f:inst/Data/x" } << QStringList{ "../outside.dat", "Data/../../outside.dat" }
            << QStringList{ "outside.dat", "inst/Data/x" } << QStringList();
        QTest::newRow("the player's file link leading out is removed, its target stays")
            << QStringList{ "f:outside.dat", "f:inst/Data/x", "l:inst/Data/out=outside.dat" } << QStringList{ "Data/out" }
            << QStringList{ "outside.dat", "inst/Data/x" } << QStringList{ "inst/Data/out" };
        // Files are deleted through the linked folder and the emptied elsewhere/Data/sub goes too,
        // but elsewhere/Data itself, reached through a link, stays.
        QTest::newRow("the player's data folder moved elsewhere: its files go, the link and its folder stay")
            << QStringList{ "f:elsewhere/Data/file", "f:elsewhere/Data/sub/deep", "l:inst/Data=elsewhere/Data" }
            << QStringList{ "Data/file", "Data/sub/deep" } << QStringList{ "inst/Data", "elsewhere/Data" }
            << QStringList{ "elsewhere/Data/file", "elsewhere/Data/sub" };
        // Deleting inst/Data/ro removes only that name; the file under outside/hard keeps mode
        // 0444, as the final loop checks, while the emptied inst/Data is removed.
        QTest::newRow("the mode of the file under another name is untouched")
            << QStringList{ "f:outside/hard", "h:inst/Data/ro=outside/hard" } << QStringList{ "Data/ro" }
            << QStringList{ "outside/hard" } << QStringList{ "inst/Data" };
    }

    void Remove()
    {
        QFETCH(QStringList, setUp);
        QFETCH(QStringList, entries);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);

        for (QString const& l_Line : setUp)
            SetUp(l_Line);

        std::vector<RemovalFailure> const l_Failures =
            RemoveInstalledFiles(At(QStringLiteral("inst/")), EntriesOf(entries));

        // Every row expects no failure: missing entries and paths that leave the folder are
        // skipped, not reported.
        QCOMPARE(l_Failures.size(), std::size_t(0));
        QVERIFY(QFileInfo(At(QStringLiteral("inst"))).isDir());
        for (QString const& l_Path : present)
            QVERIFY2(QFileInfo::exists(At(l_Path)) || QFileInfo(At(l_Path)).isSymLink(), qPrintable(l_Path));
        for (QString const& l_Path : absent)
            QVERIFY2(!QFileInfo::exists(At(l_Path)) && !QFileInfo(At(l_Path)).isSymLink(), qPrintable(l_Path));
        // Each "f:" file still on disk must keep mode 0444, including one reached under a hard
        // link's other name. value_or(0) makes an unreadable mode fail the comparison.
        for (QString const& l_Line : setUp)
        {
            QString const l_File = At(l_Line.mid(2).section(QLatin1Char('='), 0, 0));
            if (l_Line.startsWith(QLatin1Char('f')) && QFileInfo::exists(l_File))
                QCOMPARE(Kestavorn::Platform::FileMode(l_File).value_or(0), 0444u);
        }
    }

    void FailureReported()
    {
        // Skipped whenever WhyFileModesDoNotBind gives a reason, because the locked folder must
        // really refuse the deletion.
        KESTAVORN_SKIP_WITHOUT(WhyFileModesDoNotBind());
        // A folder that takes no change: its file stays, and is reported.
        SetUp(QStringLiteral("f:inst/Locked/file"));
        // The root and install folder are opened to everyone so the unprivileged user can reach
        // inst/Locked. Mode 0555 on Locked then forbids deleting entries inside it.
        for (QString const& l_Folder : { m_Root.path(), At(QStringLiteral("inst")) })
            QCOMPARE(Kestavorn::Platform::SetFileMode(l_Folder, 0777), 0);
        QCOMPARE(Kestavorn::Platform::SetFileMode(At(QStringLiteral("inst/Locked")), 0555), 0);

        // The checks run inside RunUnprivileged and are folded into 1 or 0, because only the int
        // result comes back out of that call.
        int const l_Reported = RunUnprivileged([&] {
            std::vector<RemovalFailure> const l_Failures =
                RemoveInstalledFiles(At(QStringLiteral("inst/")), EntriesOf({ QStringLiteral("Locked/file") }));
            bool const l_Named = l_Failures.size() == 1
                && l_Failures.front().Path == At(QStringLiteral("inst/Locked/file"))
                && !l_Failures.front().Error.isEmpty();
            return l_Named ? 1 : 0;
        });
        // The folder's mode is restored before comparing, so even a failed comparison leaves a
        // tree that the next init can remove.
        QCOMPARE(Kestavorn::Platform::SetFileMode(At(QStringLiteral("inst/Locked")), 0755), 0);
        QCOMPARE(l_Reported, 1);
        // The refused file is still there, so a reported failure does not hide a partial deletion.
        QVERIFY(QFileInfo::exists(At(QStringLiteral("inst/Locked/file"))));
    }
};

QTEST_GUILESS_MAIN(InstallRemovalTest)
#include "tst_installremoval.moc"
