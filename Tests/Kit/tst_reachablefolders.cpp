#include "Privileges.h"
#include "SmallDisk.h"
#include "TestFiles.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Kestavorn::TestKit;

namespace
{
    bool SetMode(QString const& p_Path, mode_t p_Mode)
    {
        return ::chmod(QFile::encodeName(p_Path).constData(), p_Mode) == 0;
    }

    /// Runs p_Program with p_Argument in a child and waits for it: its exit code, or -1.
    int RunProgram(QString const& p_Program, QString const& p_Argument)
    {
        QByteArray const l_Program = QFile::encodeName(p_Program);
        QByteArray const l_Argument = QFile::encodeName(p_Argument);
        pid_t const l_Child = ::fork();
        if (l_Child == 0)
        {
            ::execl(l_Program.constData(), l_Program.constData(), l_Argument.constData(), nullptr);
            ::_exit(127);
        }
        return ResultOfChild(l_Child);
    }

    QStringList Mounts()
    {
        return QString::fromUtf8(ReadFile(QStringLiteral("/proc/self/mountinfo"))).split(QLatin1Char('\n'));
    }
}

/// Work run as the unprivileged user reaches the test's folders and the build's programs
/// wherever the temporary folder and the build are: behind folders closed to that user too.
class ReachableFoldersTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        KESTAVORN_SKIP_WITHOUT(WhyNoUnprivilegedUser());
        QVERIFY(m_Closed.emplace().isValid());
        QVERIFY(SetMode(m_Closed->path(), 0700));
    }

    void cleanup() { m_Closed.reset(); }

    void FoldersAndProgramsBehindClosedFolders_data()
    {
        // Where the temporary folder and the stage are in the closed folder ("" for the temporary
        // folder: the closed folder itself; for the stage: the build's own).
        QTest::addColumn<QString>("temporary");
        QTest::addColumn<QString>("stage");
        QTest::newRow("temporary folder closed, programs open") << QString() << QString();
        QTest::newRow("temporary folder and programs in one closed folder")
            << QStringLiteral("tmp") << QStringLiteral("build/stage");
        QTest::newRow("temporary folder closed, programs in it") << QString() << QStringLiteral("clone/build/stage");
    }

    /// A row's folders and a program of the stage reached by their own paths: what the user
    /// writes the test reads, and the other way round, while what the row closes to the user
    /// stays closed; the test's own view of the machine keeps its mounts.
    void FoldersAndProgramsBehindClosedFolders()
    {
        QFETCH(QString, temporary);
        QFETCH(QString, stage);
        // Each row puts the user's folders behind the closed folder.
        KESTAVORN_SKIP_WITHOUT(WhyNoMountNamespace());
        QString const l_Temporary = temporary.isEmpty() ? m_Closed->path() : m_Closed->filePath(temporary);
        QVERIFY(QDir().mkpath(l_Temporary));
        if (!temporary.isEmpty())
            QVERIFY(SetMode(l_Temporary, 01777));
        auto const l_Restore = SetForAWhile("TMPDIR", QFile::encodeName(l_Temporary));
        QString const l_Stage =
            stage.isEmpty() ? qEnvironmentVariable("KESTAVORN_STAGE_DIR") : m_Closed->filePath(stage);
        auto const l_RestoreStage = SetForAWhile("KESTAVORN_STAGE_DIR", QFile::encodeName(l_Stage));
        QString const l_Program = l_Stage + QStringLiteral("/kit-reachable-test");
        if (!stage.isEmpty())
            QVERIFY(WriteFile(l_Program, "#!/bin/sh\necho ran >\"$1\"\n", 0755));

        ReachableTemporaryDir l_Row;
        ReachableTemporaryDir l_Output;
        QVERIFY(l_Row.path().startsWith(l_Temporary + QLatin1Char('/')));
        QVERIFY(SetMode(l_Row.path(), 0777) && SetMode(l_Output.path(), 0777));
        QVERIFY(WriteFile(l_Row.filePath(QStringLiteral("from the test")), "test", 0644));
        // Only the way is opened: a folder closed to the user by its own mode stays closed.
        QString const l_Shut = l_Row.filePath(QStringLiteral("shut/file"));
        QVERIFY(WriteFile(l_Shut, "test", 0644));
        QVERIFY(SetMode(l_Row.filePath(QStringLiteral("shut")), 0700));
        QStringList const l_Mounts = Mounts();

        int const l_Result = RunUnprivileged([&] {
            if (ReadFile(l_Row.filePath(QStringLiteral("from the test"))) != "test")
                return 1;
            if (!WriteFile(l_Row.filePath(QStringLiteral("from the user")), "user", 0644))
                return 2;
            if (!stage.isEmpty() && RunProgram(l_Program, l_Output.filePath(QStringLiteral("from the program"))) != 0)
                return 3;
            if (::access(QFile::encodeName(l_Shut).constData(), F_OK) == 0 || errno != EACCES)
                return 4;
            return 0;
        });

        QCOMPARE(l_Result, 0);
        QCOMPARE(ReadFile(l_Row.filePath(QStringLiteral("from the user"))), QByteArray("user"));
        QCOMPARE(QFileInfo(l_Row.filePath(QStringLiteral("from the user"))).ownerId(), s_UnprivilegedId);
        if (!stage.isEmpty())
            QCOMPARE(ReadFile(l_Output.filePath(QStringLiteral("from the program"))), QByteArray("ran\n"));
        QCOMPARE(Mounts(), l_Mounts);
    }

    /// A file system of the child's own is mounted on a folder behind a closed one, and the user
    /// works on it.
    void OwnFileSystemBehindAClosedFolder()
    {
        auto const l_Restore = SetForAWhile("TMPDIR", QFile::encodeName(m_Closed->path()));
        QTemporaryDir const l_Disk;
        QVERIFY(l_Disk.path().startsWith(m_Closed->path() + QLatin1Char('/')));

        int const l_Result = RunOnSmallDisk(l_Disk.path(), 64 * 1024, true, [&] {
            return WriteFile(l_Disk.filePath(QStringLiteral("file")), "user", 0644) ? 0 : 1;
        });

        if (l_Result == s_NoSmallDisk)
            QSKIP("no file system of the test's own can be mounted here");
        QCOMPARE(l_Result, 0);
        QVERIFY(!QFileInfo::exists(l_Disk.filePath(QStringLiteral("file"))));
    }

private:
    std::optional<QTemporaryDir> m_Closed; ///< a folder only root may enter
};

QTEST_GUILESS_MAIN(ReachableFoldersTest)
#include "tst_reachablefolders.moc"
