#include "Platform.h"
#include "Privileges.h"
#include "SingleInstanceGuard.h"
#include "TestFiles.h"

#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

using namespace Kestavorn::Launcher;

namespace
{
    QString LauncherProgram()
    {
        return qEnvironmentVariable("KESTAVORN_STAGE_DIR") + QStringLiteral("/KestavornLauncher");
    }

    QString UniqueKey()
    {
        return QStringLiteral("KestavornTest-%1-%2").arg(QCoreApplication::applicationPid()).arg(QRandomGenerator::global()->generate());
    }

    /// Child mode: as another user, hold the launcher's guard until the parent closes our input.
    int RunOtherUsersLauncher()
    {
        if (!Kestavorn::TestKit::BecomeUnprivileged())
            return 2;
        SingleInstanceGuard l_Guard(Kestavorn::Platform::InstanceKey());
        if (!l_Guard.TryToRun())
            return 3;
        std::puts("held");
        std::fflush(stdout);
        while (std::getchar() != EOF)
        {
        }
        return 0;
    }
}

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
        QString l_Key = UniqueKey();
        auto l_First = std::make_unique<SingleInstanceGuard>(l_Key);
        QVERIFY(l_First->TryToRun());
        QVERIFY(!l_First->IsAnotherRunning());

        SingleInstanceGuard l_Second(l_Key);
        QVERIFY(l_Second.IsAnotherRunning());
        QVERIFY(!l_Second.TryToRun());
        QVERIFY2(l_Second.Failure().isEmpty(), "another holder is no failure");

        l_First.reset();
        SingleInstanceGuard l_Third(l_Key);
        QVERIFY(l_Third.TryToRun());
    }

    // The segment and the semaphore are machine-wide objects: another user's running launcher
    // must not keep ours from starting.
    void AnotherUsersLauncherDoesNotBlockOurs()
    {
        KESTAVORN_SKIP_WITHOUT(Kestavorn::TestKit::WhyNoUnprivilegedUser());
        // Both users' guards keep their key files in one temporary folder, open to both.
        Kestavorn::TestKit::ReachableTemporaryDir const l_Temporary;
        QCOMPARE(::chmod(QFile::encodeName(l_Temporary.path()).constData(), 01777), 0);
        auto const l_RestoreTemporary =
            Kestavorn::TestKit::SetForAWhile("TMPDIR", QFile::encodeName(l_Temporary.path()));
        qputenv("KESTAVORN_INSTANCE_KEY", UniqueKey().toUtf8());
        auto const l_Restore = qScopeGuard([] { qunsetenv("KESTAVORN_INSTANCE_KEY"); });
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
        QVERIFY2(l_Holds(),
                 qPrintable(QStringLiteral("the other user's launcher ended with %1").arg(l_Other.exitCode())));

        {
            SingleInstanceGuard l_Ours(Kestavorn::Platform::InstanceKey());
            QVERIFY(!l_Ours.IsAnotherRunning());
            QVERIFY(l_Ours.TryToRun());
        }
        l_Other.closeWriteChannel();
        QVERIFY(l_Other.waitForFinished(10000));
        QCOMPARE(l_Other.exitCode(), 0);
    }

    void SecondLauncherLeavesTheFirstAloneAndAStaleGuardDoesNotBlock()
    {
        QTemporaryDir l_Home;
        QProcessEnvironment l_Env = QProcessEnvironment::systemEnvironment();
        l_Env.insert(QStringLiteral("KESTAVORN_HOME"), l_Home.path());
        l_Env.insert(QStringLiteral("KESTAVORN_INSTANCE_KEY"), UniqueKey());
        QString l_Log = l_Home.filePath(QStringLiteral("Launcher.log"));

        QProcess l_First;
        l_First.setProcessEnvironment(l_Env);
        l_First.start(LauncherProgram(), QStringList());
        QVERIFY(l_First.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(ReadAll(l_Log).contains("Start main part"), 10000);
        QByteArray l_LogBefore = ReadAll(l_Log);

        QProcess l_Second;
        l_Second.setProcessEnvironment(l_Env);
        l_Second.start(LauncherProgram(), QStringList());
        QVERIFY(l_Second.waitForFinished(10000));
        QCOMPARE(l_Second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(l_Second.exitCode(), 0);
        QCOMPARE(l_Second.readAll() + l_Second.readAllStandardError(), QByteArray()); // in silence
        // The first launcher goes on logging; the second neither started nor rewrote the log.
        QByteArray const l_LogAfter = ReadAll(l_Log);
        QVERIFY(l_LogAfter.startsWith(l_LogBefore));
        QCOMPARE(l_LogAfter.count("Start main part"), 1);

        ::kill(pid_t(l_First.processId()), SIGKILL); // leaves the shared segment behind
        QVERIFY(l_First.waitForFinished(5000));

        QProcess l_Third;
        l_Third.setProcessEnvironment(l_Env);
        l_Third.start(LauncherProgram(), QStringList());
        QVERIFY(l_Third.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(ReadAll(l_Log).contains("Start main part"), 10000);
        ::kill(pid_t(l_Third.processId()), SIGKILL);
        QVERIFY(l_Third.waitForFinished(5000));
        qputenv("KESTAVORN_INSTANCE_KEY", l_Env.value(QStringLiteral("KESTAVORN_INSTANCE_KEY")).toUtf8());
        auto const l_Restore = qScopeGuard([] { qunsetenv("KESTAVORN_INSTANCE_KEY"); });
        SingleInstanceGuard l_Cleanup(Kestavorn::Platform::InstanceKey()); // drops the stale segment
    }

private:
    static QByteArray ReadAll(QString const& p_Path)
    {
        QFile l_File(p_Path);
        return l_File.open(QIODevice::ReadOnly) ? l_File.readAll() : QByteArray();
    }
};

int main(int p_Argc, char** p_Argv)
{
    if (qEnvironmentVariableIsSet("KESTAVORN_OTHER_USER_CHILD"))
        return RunOtherUsersLauncher();

    QCoreApplication l_App(p_Argc, p_Argv);
    SingleInstanceTest l_Test;
    return QTest::qExec(&l_Test, p_Argc, p_Argv);
}
#include "tst_singleinstance.moc"
