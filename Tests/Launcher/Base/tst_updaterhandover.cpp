// The hand-over of a staged self-update to the updater program, with a recording starter in
// place of the real one: every step is checked, and a failure leaves the launcher running.
#include "ManifestFiles.h"
#include "UpdaterHandOver.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace Kestavorn::Launcher;
using Kestavorn::TestKit::ManifestEntryOf;
using Kestavorn::TestKit::ManifestMd5;

// Lets HandOverOutcome serve as a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(Kestavorn::Launcher::HandOverOutcome)

namespace
{
    struct StartCall
    {
        QString Program;
        QStringList Arguments;
        QString WorkingFolder;
    };

    QByteArray const s_Updater = "#!/bin/sh\n# updater program of the test\n";
    // Differs from s_Updater, so the bytes of the started copy show which updater was chosen.
    QByteArray const s_NewUpdater = "#!/bin/sh\n# the updater program the update brings\n";
    QByteArray const s_Launcher = "the new launcher";
    QByteArray const s_Translation = "the new translation";

    // The staged manifest lines. The expected hand-over file is these lines joined in order and
    // encoded as UTF-8.
    std::vector<QString> const s_Lines{ QStringLiteral("KestavornLauncher|updating/KestavornLauncher|EXE\n"),
                                        QStringLiteral("Locales/français.qm|updating/Locales/français.qm\n") };
}

class UpdaterHandOverTest : public QObject
{
    Q_OBJECT

    static void Write(QString const& p_Path, QByteArray const& p_Content)
    {
        // QVERIFY returns only from this helper on failure. The failure is still recorded for the
        // running test.
        QVERIFY(QDir().mkpath(QFileInfo(p_Path).absolutePath()));
        QFile l_File(p_Path);
        QVERIFY(l_File.open(QIODevice::WriteOnly));
        l_File.write(p_Content);
    }

    static QByteArray Read(QString const& p_Path)
    {
        QFile l_File(p_Path);
        // A missing or unreadable file reads as an empty array. That matches the empty
        // updaterStarted of rows where no copy should hold bytes.
        return l_File.open(QIODevice::ReadOnly) ? l_File.readAll() : QByteArray();
    }

private slots:
    void HandOver_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<HandOverOutcome>("outcome");
        QTest::addColumn<QByteArray>("updaterStarted"); // the copy's bytes, when one is started or tried
        // An empty setup splits into one empty string, which matches no keyword, so every file is
        // written as checked.
        QTest::newRow("started") << "" << HandOverOutcome::Started << s_Updater;
        QTest::newRow("an older copy is replaced") << "old copy" << HandOverOutcome::Started << s_Updater;
        QTest::newRow("updater program missing") << "no updater" << HandOverOutcome::UpdaterMissing << QByteArray();
        QTest::newRow("hand-over file cannot be written")
            << "manifest blocked" << HandOverOutcome::ManifestNotWritten << QByteArray();
        // The hand-over file is the launcher's own: a link at its name is replaced, and what it
        // leads to keeps its bytes.
        QTest::newRow("hand-over file's name a link") << "manifest linked" << HandOverOutcome::Started << s_Updater;
        QTest::newRow("copy cannot be made") << "copy blocked" << HandOverOutcome::CopyFailed << QByteArray();
        // The copy is made and the start is tried, so one call is recorded and the copy holds
        // s_Updater.
        QTest::newRow("copy does not start") << "start fails" << HandOverOutcome::StartFailed << s_Updater;
        QTest::newRow("staged launcher replaced since its check")
            << "launcher replaced" << HandOverOutcome::StagedFileChanged << QByteArray();
        // A link to identical bytes still counts as a changed file, so the check looks at more
        // than the content.
        QTest::newRow("staged file now a link to the same bytes")
            << "launcher linked" << HandOverOutcome::StagedFileChanged << QByteArray();
        QTest::newRow("staged file gone") << "translation gone" << HandOverOutcome::StagedFileChanged << QByteArray();
        QTest::newRow("local updater not the info file's")
            << "updater changed" << HandOverOutcome::UpdaterNotVerified << QByteArray();
        // With no MD5 to hold it to, the working folder's updater program is the one to start;
        // the staged files are still held to theirs.
        QTest::newRow("info file names no updater: the working folder's starts")
            << "no updater md5" << HandOverOutcome::Started << s_Updater;
        QTest::newRow("info file names no updater, staged launcher replaced since its check")
            << "no updater md5, launcher replaced" << HandOverOutcome::StagedFileChanged << QByteArray();
        QTest::newRow("info file names no updater, none in the working folder")
            << "no updater md5, no updater" << HandOverOutcome::UpdaterMissing << QByteArray();
        QTest::newRow("the update brings the updater: the staged one starts")
            << "updater staged" << HandOverOutcome::Started << s_NewUpdater;
        QTest::newRow("the staged updater replaced as well")
            << "updater staged, staged updater replaced" << HandOverOutcome::UpdaterNotVerified << QByteArray();
    }

    void HandOver()
    {
        QFETCH(QString, setup);
        QFETCH(HandOverOutcome, outcome);
        QFETCH(QByteArray, updaterStarted);
        QStringList const l_Setup = setup.split(QStringLiteral(", "));
        // l_Folder is the working folder, and l_Outside holds link targets that lie outside it.
        QTemporaryDir l_Folder;
        QTemporaryDir l_Outside;
        QDir const l_Dir(l_Folder.path());
        Write(l_Dir.filePath(QStringLiteral("updating/KestavornLauncher")), s_Launcher);
        Write(l_Dir.filePath(QStringLiteral("updating/Locales/français.qm")), s_Translation);
        // The entries' MD5s come from the bytes written just above. Any later write or removal
        // makes that staged file differ from its check.
        StagedUpdate l_Update{ s_Lines,
                               { ManifestEntryOf(QStringLiteral("KestavornLauncher"), s_Launcher, 2),
                                 ManifestEntryOf(QStringLiteral("Locales/français.qm"), s_Translation) },
                               ManifestMd5(s_Updater) };

        if (!l_Setup.contains(QStringLiteral("no updater")))
            Write(l_Dir.filePath(QStringLiteral("KestavornUpdater")), s_Updater);
        if (l_Setup.contains(QStringLiteral("old copy")))
            Write(l_Dir.filePath(QStringLiteral("tmpKestavornUpdater")), "an older updater");
        if (l_Setup.contains(QStringLiteral("manifest blocked")))
            QVERIFY(l_Dir.mkpath(QStringLiteral("UpdateManifest.txt/x")));
        QString const l_LinkTarget = l_Outside.filePath(QStringLiteral("someone's file"));
        if (l_Setup.contains(QStringLiteral("manifest linked")))
        {
            Write(l_LinkTarget, "someone's file");
            QVERIFY(QFile::link(l_LinkTarget, l_Dir.filePath(QStringLiteral("UpdateManifest.txt"))));
        }
        if (l_Setup.contains(QStringLiteral("copy blocked")))
            QVERIFY(l_Dir.mkpath(QStringLiteral("tmpKestavornUpdater/x")));
        if (l_Setup.contains(QStringLiteral("launcher replaced")))
            Write(l_Dir.filePath(QStringLiteral("updating/KestavornLauncher")), "planted after the check");
        if (l_Setup.contains(QStringLiteral("launcher linked")))
        {
            Write(l_Outside.filePath(QStringLiteral("launcher")), s_Launcher);
            // The staged file is swapped for a link to an outside file with the same bytes.
            QVERIFY(QFile::remove(l_Dir.filePath(QStringLiteral("updating/KestavornLauncher"))));
            QVERIFY(QFile::link(l_Outside.filePath(QStringLiteral("launcher")),
                                l_Dir.filePath(QStringLiteral("updating/KestavornLauncher"))));
        }
        if (l_Setup.contains(QStringLiteral("translation gone")))
            QVERIFY(QFile::remove(l_Dir.filePath(QStringLiteral("updating/Locales/français.qm"))));
        if (l_Setup.contains(QStringLiteral("updater changed")))
            Write(l_Dir.filePath(QStringLiteral("KestavornUpdater")), "another program");
        // Clearing the updater MD5 selects the rows where the working folder's updater is started
        // without an MD5 to hold it to.
        if (l_Setup.contains(QStringLiteral("no updater md5")))
            l_Update.UpdaterMd5.clear();
        if (l_Setup.contains(QStringLiteral("updater staged")))
        {
            Write(l_Dir.filePath(QStringLiteral("updating/KestavornUpdater")), s_NewUpdater);
            l_Update.Files.push_back(ManifestEntryOf(QStringLiteral("KestavornUpdater"), s_NewUpdater, 2));
            l_Update.Lines.push_back(QStringLiteral("KestavornUpdater|updating/KestavornUpdater|EXE\n"));
            l_Update.UpdaterMd5 = ManifestMd5(s_NewUpdater);
        }
        if (l_Setup.contains(QStringLiteral("staged updater replaced")))
            Write(l_Dir.filePath(QStringLiteral("updating/KestavornUpdater")), "planted after the check");

        QList<StartCall> l_Calls;
        bool const l_Starts = !l_Setup.contains(QStringLiteral("start fails"));
        // Stands in for the real detached start: it records each call and reports success unless
        // the row says start fails, so no program ever runs.
        DetachedStarter const l_Starter = [&l_Calls, l_Starts](QString const& p_Program, QStringList const& p_Arguments,
                                                                QString const& p_WorkingFolder) {
            l_Calls << StartCall{ p_Program, p_Arguments, p_WorkingFolder };
            return l_Starts;
        };

        HandOverResult const l_Result = HandOverToUpdater(l_Folder.path(), l_Update, l_Starter);
        QCOMPARE(l_Result.Outcome, outcome);
        // Every outcome, success included, must carry a non-empty detail.
        QVERIFY(!l_Result.Detail.isEmpty());

        // Only Started and StartFailed get as far as calling the starter; every other outcome must
        // stop before it.
        bool const l_Tried = outcome == HandOverOutcome::Started || outcome == HandOverOutcome::StartFailed;
        QCOMPARE(l_Calls.size(), l_Tried ? 1 : 0);
        QString const l_Manifest = l_Dir.filePath(QStringLiteral("UpdateManifest.txt"));
        QString const l_Copy = l_Dir.filePath(QStringLiteral("tmpKestavornUpdater"));
        if (!l_Tried)
        {
            // Nothing for an updater program to act on, and no unchecked program left to start.
            QVERIFY(!QFileInfo(l_Manifest).isFile());
            // For these outcomes no copy of an unchecked updater may remain, even one made
            // earlier.
            if (outcome == HandOverOutcome::UpdaterMissing || outcome == HandOverOutcome::UpdaterNotVerified)
                QVERIFY(!QFileInfo::exists(l_Copy));
            return;
        }
        QByteArray l_Expected;
        for (QString const& l_Line : l_Update.Lines)
            l_Expected += l_Line.toUtf8();
        QCOMPARE(Read(l_Manifest), l_Expected);
        // A link at the hand-over file's name is replaced by a regular file, and the file it
        // pointed to keeps its bytes.
        QVERIFY(!QFileInfo(l_Manifest).isSymLink());
        if (l_Setup.contains(QStringLiteral("manifest linked")))
            QCOMPARE(Read(l_LinkTarget), QByteArray("someone's file"));
        // The copy holds the updater that was chosen and is executable.
        QCOMPARE(Read(l_Copy), updaterStarted);
        QVERIFY(QFileInfo(l_Copy).isExecutable());
        // The starter receives the copy's path, the hand-over file's bare name as the only
        // argument, and the working folder's absolute path.
        QCOMPARE(l_Calls.at(0).Program, l_Copy);
        QCOMPARE(l_Calls.at(0).Arguments, QStringList{ QStringLiteral("UpdateManifest.txt") });
        QCOMPARE(l_Calls.at(0).WorkingFolder, l_Dir.absolutePath());
    }

    void UpdaterMd5OfTheInfoFile()
    {
        std::vector<ApplicationManifestFileEntry> const l_Files{
            ManifestEntryOf(QStringLiteral("KestavornLauncher"), s_Launcher),
            ManifestEntryOf(QStringLiteral("KestavornUpdater"), s_Updater)
        };
        // The updater MD5 is read from the KestavornUpdater entry. With no such entry the result
        // is an empty string.
        QCOMPARE(UpdaterMd5Of(l_Files), ManifestMd5(s_Updater));
        QCOMPARE(UpdaterMd5Of({ l_Files.front() }), QString());
    }

    void FailureHasAPlayerText()
    {
        // The text shown to the player on failure must not be empty.
        QVERIFY(!HandOverFailureText().isEmpty());
    }
};

QTEST_GUILESS_MAIN(UpdaterHandOverTest)
#include "tst_updaterhandover.moc"
