#include "GuardKeys.h"
#include "Platform.h"
#include "RefusingPort.h"
#include "Privileges.h"
#include "SingleInstanceGuard.h"
#include "SmallDisk.h"
#include "TestFiles.h"

#include <QProcess>
#include <QScopeGuard>
#include <QSharedMemory>
#include <QSystemSemaphore>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace Kestavorn::Launcher;
using Kestavorn::TestKit::FreshGuardKeys;

namespace
{
    /// Where the child that runs a start beside a colliding launcher finds its tmpfs and the
    /// launchers' homes: "DISK:HOMES".
    char const* const s_CollisionChild = "KESTAVORN_KEY_COLLISION_CHILD";

    QString LauncherProgram()
    {
        return qEnvironmentVariable("KESTAVORN_STAGE_DIR") + QStringLiteral("/KestavornLauncher");
    }

    QByteArray ReadAll(QString const& p_Path)
    {
        QFile l_File(p_Path);
        return l_File.open(QIODevice::ReadOnly) ? l_File.readAll() : QByteArray();
    }

    /// Child mode: as another user, hold the launcher's guard until the parent closes our input.
    /// Ends with 3 where the guard is refused, 4 where its key collides with another object.
    int RunOtherUsersLauncher()
    {
        if (!Kestavorn::TestKit::BecomeUnprivileged())
            return 2;
        SingleInstanceGuard l_Guard(Kestavorn::Platform::InstanceKey());
        if (!l_Guard.TryToRun())
            return Kestavorn::TestKit::TellsCollision(l_Guard.Failure()) ? 4 : 3;
        std::puts("held");
        std::fflush(stdout);
        while (std::getchar() != EOF)
        {
        }
        return 0;
    }

    /// What a guard of a key makes of what it finds there: its look (IsAnotherRunning, which
    /// the updater and the run command ask) and its TryToRun (the start's).
    enum GuardVerdict
    {
        Taken = 10,
        LauncherRuns,
        KeyCollides,
        LookTakesCollisionForALauncher,
        RefusedOtherwise
    };

    int VerdictOfAGuard(QString const& p_Key)
    {
        SingleInstanceGuard l_Guard(p_Key);
        bool const l_Running = l_Guard.IsAnotherRunning();
        if (l_Guard.TryToRun())
            return Taken;
        if (l_Guard.Failure().isEmpty() && l_Running)
            return LauncherRuns;
        if (!Kestavorn::TestKit::TellsCollision(l_Guard.Failure()))
        {
            std::fprintf(stderr, "the guard was refused (%s): %s\n", l_Running ? "a launcher runs" : "no launcher runs",
                         qUtf8Printable(l_Guard.Failure()));
            return RefusedOtherwise;
        }
        return l_Running ? LookTakesCollisionForALauncher : KeyCollides;
    }

    /// Makes p_Path a new file whose inode number has the low 16 bits of p_Inode's, the part of
    /// it that ftok keeps, by making and removing files beside it until its file system gives
    /// one (on a fresh tmpfs, inode numbers come in sequence). Answers how many files were
    /// made, or 0 where none came.
    int MakeFileOfInodeLike(QString const& p_Path, ino_t p_Inode)
    {
        QByteArray const l_Path = QFile::encodeName(p_Path);
        QByteArray const l_Trial = l_Path + ".trial";
        for (int l_Made = 1; l_Made <= 2 * 65536; ++l_Made)
        {
            int const l_File = ::open(l_Trial.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            struct stat l_Status = {};
            if (l_File < 0 || ::fstat(l_File, &l_Status) != 0 || ::close(l_File) != 0)
                return 0;
            if ((l_Status.st_ino & 0xffff) == (p_Inode & 0xffff) && l_Status.st_ino != p_Inode)
                return ::rename(l_Trial.constData(), l_Path.constData()) == 0 ? l_Made : 0;
            if (::unlink(l_Trial.constData()) != 0)
                return 0;
        }
        return 0;
    }

    /// A start of the launcher of p_Env beside a running one of its key ends at once, with
    /// code 0, in silence.
    void SecondStartEndsInSilence(QProcessEnvironment const& p_Env)
    {
        QProcess l_Second;
        l_Second.setProcessEnvironment(p_Env);
        l_Second.start(LauncherProgram(), QStringList());
        QVERIFY(l_Second.waitForFinished(60000));
        QCOMPARE(l_Second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(l_Second.exitCode(), 0);
        QCOMPARE(l_Second.readAllStandardOutput() + l_Second.readAllStandardError(), QByteArray());
    }

    /// A launcher's environment: its own home, key and temporary folder; a service it cannot reach.
    QProcessEnvironment LauncherEnvironment(QString const& p_Home, QString const& p_Key, QString const& p_Temporary)
    {
        QProcessEnvironment l_Env = QProcessEnvironment::systemEnvironment();
        l_Env.insert(QStringLiteral("KESTAVORN_HOME"), p_Home);
        l_Env.insert(QStringLiteral("KESTAVORN_INSTANCE_KEY"), p_Key);
        l_Env.insert(QStringLiteral("TMPDIR"), p_Temporary);
        l_Env.insert(QStringLiteral("KESTAVORN_API_URL"), Kestavorn::TestKit::RefusingUrl(QStringLiteral("/api")));
        l_Env.insert(QStringLiteral("KESTAVORN_UPDATE_URL"), Kestavorn::TestKit::RefusingUrl(QStringLiteral("/update")));
        return l_Env;
    }
}

enum class AtTheKey
{
    EarlierLauncher,
    OtherBytes,
    OtherSize,
    OtherUsersSegment,
    OtherUsersSemaphore
};
Q_DECLARE_METATYPE(AtTheKey)

/// Run in the child of KeyCollisionWithARunningLauncherEndsTheStart, in a mount namespace of its
/// own with a fresh tmpfs: a launcher runs with its temporary folder there, and the start of
/// another key finds that launcher's segment through a key file of its own temporary folder.
class KeyCollisionRun : public QObject
{
    Q_OBJECT

private slots:
    void StartOfTheCollidingKeyEndsWithItsCause()
    {
        m_Keys.Run([this](QString const& p_RunningKey) {
            QString const l_Disk = qEnvironmentVariable(s_CollisionChild).section(QLatin1Char(':'), 0, 0);
            QString const l_Homes = qEnvironmentVariable(s_CollisionChild).section(QLatin1Char(':'), 1);
            QTemporaryDir l_RunningTemporary(l_Disk + QStringLiteral("/running-XXXXXX"));
            QTemporaryDir l_CollidingTemporary(l_Disk + QStringLiteral("/colliding-XXXXXX"));
            QTemporaryDir l_RunningHome(l_Homes + QStringLiteral("/running-XXXXXX"));
            QTemporaryDir l_CollidingHome(l_Homes + QStringLiteral("/colliding-XXXXXX"));
            QString const l_Log = l_RunningHome.filePath(QStringLiteral("Launcher.log"));
            QProcessEnvironment const l_RunningEnv =
                LauncherEnvironment(l_RunningHome.path(), p_RunningKey, l_RunningTemporary.path());

            QProcess l_Running;
            l_Running.setProcessEnvironment(l_RunningEnv);
            auto const l_End = qScopeGuard([&l_Running] {
                l_Running.terminate(); // it ends as its Quit entry does, and releases the guard
                l_Running.waitForFinished(60000);
            });
            if (!m_Keys.Runs(l_Running, LauncherProgram(), l_Log, 60000))
                return;

            QFileInfoList const l_KeyFiles = QDir(l_RunningTemporary.path())
                                                 .entryInfoList({ QStringLiteral("qipc_sharedmemory_*") }, QDir::Files);
            QCOMPARE(l_KeyFiles.size(), 1);
            struct stat l_RunningKeyFile = {};
            QCOMPARE(::stat(QFile::encodeName(l_KeyFiles.front().filePath()).constData(), &l_RunningKeyFile), 0);
            QString const l_CollidingKey = Kestavorn::TestKit::FreshInstanceKey(QStringLiteral("KestavornColliding"));
            QString l_CollidingKeyFile;
            {
                auto const l_RestoreTemporary = Kestavorn::TestKit::SetForAWhile(
                    "TMPDIR", QFile::encodeName(l_CollidingTemporary.path()));
                auto const l_RestoreKey =
                    Kestavorn::TestKit::SetForAWhile("KESTAVORN_INSTANCE_KEY", l_CollidingKey.toUtf8());
                // The key file's name, as Qt makes it for the guard's segment of that key.
                QSharedMemory const l_Name(SingleInstanceGuard::GenerateKeyHash(Kestavorn::Platform::InstanceKey(),
                                                                                QStringLiteral("_sharedmemKey")));
                l_CollidingKeyFile = l_Name.nativeKey();
            }
            QVERIFY2(l_CollidingKeyFile.startsWith(l_CollidingTemporary.path()), qPrintable(l_CollidingKeyFile));
            int const l_Made = MakeFileOfInodeLike(l_CollidingKeyFile, l_RunningKeyFile.st_ino);
            QVERIFY2(l_Made > 0, "no file of the tmpfs took an inode number of those low 16 bits");
            std::printf("Files made to find the colliding inode number: %d\n", l_Made);

            QProcess l_Colliding;
            l_Colliding.setProcessEnvironment(
                LauncherEnvironment(l_CollidingHome.path(), l_CollidingKey, l_CollidingTemporary.path()));
            l_Colliding.start(LauncherProgram(), QStringList());
            QVERIFY(l_Colliding.waitForFinished(60000));
            QString const l_Errors = QString::fromUtf8(l_Colliding.readAllStandardError());
            QCOMPARE(l_Colliding.exitStatus(), QProcess::NormalExit);
            QVERIFY2(l_Colliding.exitCode() == 1,
                     qPrintable(QStringLiteral("ended with %1: \"%2\"").arg(l_Colliding.exitCode()).arg(l_Errors)));
            QCOMPARE(l_Colliding.readAllStandardOutput(), QByteArray());
            QCOMPARE(l_Errors.count(QLatin1Char('\n')), 1);
            QVERIFY2(Kestavorn::TestKit::TellsCollision(l_Errors) && l_Errors.contains(QLatin1String("TMPDIR")),
                     qPrintable(l_Errors));
            QVERIFY2(!QFile::exists(l_CollidingHome.filePath(QStringLiteral("Launcher.log"))), "the start went on");

            // The running launcher is left as it was, and still holds its key.
            QCOMPARE(l_Running.state(), QProcess::Running);
            SecondStartEndsInSilence(l_RunningEnv);
            if (QTest::currentTestFailed())
                return;
            QCOMPARE(l_Running.state(), QProcess::Running);
            QCOMPARE(ReadAll(l_Log).count("Start main part"), 1);
        });
    }

private:
    FreshGuardKeys m_Keys{ QStringLiteral("KestavornRunning") };
};

class SingleInstanceTest : public QObject
{
    Q_OBJECT

private slots:
    void KeyHashIsStableLowerHex()
    {
        QString l_Hash = SingleInstanceGuard::GenerateKeyHash(QStringLiteral("key"), QStringLiteral("_memLockKey"));
        QCOMPARE(l_Hash, SingleInstanceGuard::GenerateKeyHash(QStringLiteral("key"), QStringLiteral("_memLockKey")));
        QCOMPARE(l_Hash, QString::fromLatin1(QCryptographicHash::hash("key_memLockKey", QCryptographicHash::Sha1).toHex()));
        QCOMPARE(l_Hash.size(), 40);
    }

    void OneHolderAtATime()
    {
        m_Keys.Run([this](QString const& p_Key) {
            auto l_First = std::make_unique<SingleInstanceGuard>(p_Key);
            if (!m_Keys.Took(*l_First))
                return;
            QVERIFY(!l_First->IsAnotherRunning());

            SingleInstanceGuard l_Second(p_Key);
            QVERIFY(l_Second.IsAnotherRunning());
            QVERIFY(!l_Second.TryToRun());
            QVERIFY2(l_Second.Failure().isEmpty(), "another holder is no failure");

            l_First.reset();
            SingleInstanceGuard l_Third(p_Key);
            m_Keys.Took(l_Third);
        });
    }

    void ObjectAtTheKeyIsToldFromALauncher_data()
    {
        QTest::addColumn<AtTheKey>("object");
        QTest::addColumn<int>("verdict");
        QTest::newRow("a launcher of an earlier build: eight zero bytes") << AtTheKey::EarlierLauncher << int(LauncherRuns);
        QTest::newRow("eight bytes of another key") << AtTheKey::OtherBytes << int(KeyCollides);
        QTest::newRow("a segment of another size") << AtTheKey::OtherSize << int(KeyCollides);
        QTest::newRow("another user's segment") << AtTheKey::OtherUsersSegment << int(KeyCollides);
        QTest::newRow("another user's semaphore") << AtTheKey::OtherUsersSemaphore << int(KeyCollides);
    }

    /// Another program's object that the system finds at the guard's key (another key's key
    /// file of the same inode number's low bits) is no launcher running: the start is refused
    /// with the collision as its cause, the look tells no launcher, and the object is left as
    /// it is. Only a segment of a launcher of this key, or of an earlier build's launcher, which
    /// left its eight bytes zero, is a launcher running.
    void ObjectAtTheKeyIsToldFromALauncher()
    {
        QFETCH(AtTheKey, object);
        QFETCH(int, verdict);
        bool const l_OtherUser = object == AtTheKey::OtherUsersSegment || object == AtTheKey::OtherUsersSemaphore;
        if (l_OtherUser)
            KESTAVORN_SKIP_WITHOUT(Kestavorn::TestKit::WhyNoUnprivilegedUser());

        m_Keys.Run([&](QString const& p_Key) {
            // The other user's guard keeps its key files beside this process's objects.
            Kestavorn::TestKit::ReachableTemporaryDir const l_Temporary;
            QCOMPARE(::chmod(QFile::encodeName(l_Temporary.path()).constData(), 01777), 0);
            auto const l_RestoreTemporary =
                Kestavorn::TestKit::SetForAWhile("TMPDIR", QFile::encodeName(l_Temporary.path()));

            std::optional<QSystemSemaphore> l_Semaphore;
            std::optional<QSharedMemory> l_Segment;
            QByteArray l_Content;
            if (object == AtTheKey::OtherUsersSemaphore)
                l_Semaphore.emplace(SingleInstanceGuard::GenerateKeyHash(p_Key, QStringLiteral("_memLockKey")), 1);
            else
            {
                l_Segment.emplace(SingleInstanceGuard::GenerateKeyHash(p_Key, QStringLiteral("_sharedmemKey")));
                l_Content = object == AtTheKey::EarlierLauncher ? QByteArray(8, '\0')
                    : object == AtTheKey::OtherSize             ? QByteArray(16, 'x')
                                                                : QByteArray("elsewhen");
                if (!l_Segment->create(int(l_Content.size())))
                {
                    QVERIFY2(l_Segment->error() == QSharedMemory::AlreadyExists, qPrintable(l_Segment->errorString()));
                    m_Keys.NoteCollision(); // another program's segment at the key
                    return;
                }
                std::memcpy(l_Segment->data(), l_Content.constData(), size_t(l_Content.size()));
            }

            int const l_Verdict = l_OtherUser
                ? Kestavorn::TestKit::RunUnprivileged([&] { return VerdictOfAGuard(p_Key); })
                : VerdictOfAGuard(p_Key);
            if (l_Verdict == KeyCollides && verdict != KeyCollides)
            {
                m_Keys.NoteCollision(); // with another program's object, not the row's
                return;
            }
            QCOMPARE(l_Verdict, verdict);
            if (l_Segment)
            {
                QVERIFY(l_Segment->isAttached());
                QCOMPARE(QByteArray(static_cast<char const*>(l_Segment->constData()), l_Segment->size()), l_Content);
            }
        });
    }

    // The segment and the semaphore are machine-wide objects: another user's running launcher
    // must not keep ours from starting.
    void AnotherUsersLauncherDoesNotBlockOurs()
    {
        KESTAVORN_SKIP_WITHOUT(Kestavorn::TestKit::WhyNoUnprivilegedUser());
        m_Keys.Run([this](QString const& p_Key) {
            // Both users' guards keep their key files in one temporary folder, open to both.
            Kestavorn::TestKit::ReachableTemporaryDir const l_Temporary;
            QCOMPARE(::chmod(QFile::encodeName(l_Temporary.path()).constData(), 01777), 0);
            auto const l_RestoreTemporary =
                Kestavorn::TestKit::SetForAWhile("TMPDIR", QFile::encodeName(l_Temporary.path()));
            auto const l_RestoreKey = Kestavorn::TestKit::SetForAWhile("KESTAVORN_INSTANCE_KEY", p_Key.toUtf8());
            QProcess l_Other;
            QProcessEnvironment l_Env = QProcessEnvironment::systemEnvironment();
            l_Env.insert(QStringLiteral("KESTAVORN_OTHER_USER_CHILD"), QStringLiteral("1"));
            l_Other.setProcessEnvironment(l_Env);
            l_Other.start(QCoreApplication::applicationFilePath(), QStringList());
            QVERIFY(l_Other.waitForStarted());
            QByteArray l_Output;
            auto l_Holds = [&] {
                l_Output += l_Other.readAllStandardOutput();
                return l_Output.contains("held");
            };
            QTRY_VERIFY_WITH_TIMEOUT(l_Holds() || l_Other.state() == QProcess::NotRunning, 10000);
            if (!l_Holds() && l_Other.exitCode() == 4)
            {
                m_Keys.NoteCollision();
                return;
            }
            QVERIFY2(l_Holds(),
                     qPrintable(QStringLiteral("the other user's launcher ended with %1").arg(l_Other.exitCode())));

            {
                SingleInstanceGuard l_Ours(Kestavorn::Platform::InstanceKey());
                QVERIFY(!l_Ours.IsAnotherRunning());
                if (!m_Keys.Took(l_Ours))
                    return;
            }
            l_Other.closeWriteChannel();
            QVERIFY(l_Other.waitForFinished(10000));
            QCOMPARE(l_Other.exitCode(), 0);
        });
    }

    void SecondLauncherLeavesTheFirstAloneAndAStaleGuardDoesNotBlock()
    {
        m_Keys.Run([this](QString const& p_Key) {
            QTemporaryDir l_Home;
            QProcessEnvironment const l_Env = LauncherEnvironment(l_Home.path(), p_Key, QDir::tempPath());
            QString l_Log = l_Home.filePath(QStringLiteral("Launcher.log"));
            bool l_Killed = false;
            auto const l_DropLeftBehind = qScopeGuard([&] {
                if (l_Killed)
                    Kestavorn::TestKit::DropGuardLeftBehind(p_Key, QDir::tempPath());
            });

            QProcess l_First;
            l_First.setProcessEnvironment(l_Env);
            if (!m_Keys.Runs(l_First, LauncherProgram(), l_Log, 10000))
                return;
            QByteArray l_LogBefore = ReadAll(l_Log);

            SecondStartEndsInSilence(l_Env);
            if (QTest::currentTestFailed())
                return;
            // The first launcher goes on logging; the second neither started nor rewrote the log.
            QByteArray const l_LogAfter = ReadAll(l_Log);
            QVERIFY(l_LogAfter.startsWith(l_LogBefore));
            QCOMPARE(l_LogAfter.count("Start main part"), 1);

            ::kill(pid_t(l_First.processId()), SIGKILL); // leaves the shared segment behind
            l_Killed = true;
            QVERIFY(l_First.waitForFinished(5000));
            QVERIFY(QFile::remove(l_Log));

            QProcess l_Third;
            l_Third.setProcessEnvironment(l_Env);
            if (!m_Keys.Runs(l_Third, LauncherProgram(), l_Log, 10000))
                return;
            ::kill(pid_t(l_Third.processId()), SIGKILL);
            QVERIFY(l_Third.waitForFinished(5000));
        });
    }

    /// A start of a key whose key file names the running launcher's segment (see
    /// KeyCollisionRun) ends with its cause and code 1; the running launcher is left as it is.
    void KeyCollisionWithARunningLauncherEndsTheStart()
    {
        // The launchers' homes lie beside the tmpfs, so that no file of theirs takes an inode
        // number there.
        QTemporaryDir const l_Disk;
        QTemporaryDir const l_Homes;
        QByteArray const l_Program = QFile::encodeName(QCoreApplication::applicationFilePath());
        QByteArray const l_Child = QFile::encodeName(l_Disk.path() + QLatin1Char(':') + l_Homes.path());
        int const l_Result = Kestavorn::TestKit::RunOnOwnFileSystem(l_Disk.path(), "tmpfs", "mode=0700", false, [&] {
            ::setenv(s_CollisionChild, l_Child.constData(), 1);
            char l_Silent[] = "-silent";
            char* const l_Arguments[] = { const_cast<char*>(l_Program.constData()), l_Silent, nullptr };
            ::execv(l_Program.constData(), l_Arguments);
            return 21;
        });
        if (l_Result == Kestavorn::TestKit::s_NoSmallDisk)
            QSKIP("no tmpfs of the test's own here: mounting one needs root with CAP_SYS_ADMIN");
        QVERIFY2(l_Result == 0, qPrintable(QStringLiteral("the child's run (its output above) ended with %1").arg(l_Result)));
    }

private:
    FreshGuardKeys m_Keys{ QStringLiteral("KestavornTest") };
};

int main(int p_Argc, char** p_Argv)
{
    if (qEnvironmentVariableIsSet("KESTAVORN_OTHER_USER_CHILD"))
        return RunOtherUsersLauncher();

    QCoreApplication l_App(p_Argc, p_Argv);
    if (qEnvironmentVariableIsSet(s_CollisionChild))
    {
        KeyCollisionRun l_Run;
        return QTest::qExec(&l_Run, p_Argc, p_Argv);
    }
    SingleInstanceTest l_Test;
    return QTest::qExec(&l_Test, p_Argc, p_Argv);
}
#include "tst_singleinstance.moc"
