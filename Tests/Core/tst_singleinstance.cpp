/*
 * Tests SingleInstanceGuard both within this process and across real launcher processes. Guards
 * built on one key exclude each other until the holder is destroyed, and the key is hashed as
 * SHA-1 of the key and a suffix. The process test starts the staged launcher with its own home and
 * key, then checks two things: a second launcher exits at once without touching the log, and after
 * the first is killed with SIGKILL a third one still starts.
 */
#include "SingleInstanceGuard.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace Kestavorn::Launcher;

namespace
{
    QString LauncherProgram()
    {
        return qEnvironmentVariable("KESTAVORN_STAGE_DIR") + QStringLiteral("/KestavornLauncher");
    }

    QString UniqueKey()
    {
        // The process id plus a random number keeps keys apart between tests and between parallel
        // runs.
        return QStringLiteral("KestavornTest-%1-%2").arg(QCoreApplication::applicationPid()).arg(QRandomGenerator::global()->generate());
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
        // The hash is the lower-case hex SHA-1 of the key and suffix joined, hence 40 characters.
        QCOMPARE(l_Hash, QString::fromLatin1(QCryptographicHash::hash("key_memLockKey", QCryptographicHash::Sha1).toHex()));
        QCOMPARE(l_Hash.size(), 40);
    }

    void OneHolderAtATime()
    {
        QString l_Key = UniqueKey();
        auto l_First = std::make_unique<SingleInstanceGuard>(l_Key);
        QVERIFY(l_First->TryToRun());
        // A holder does not count itself as another instance.
        QVERIFY(!l_First->IsAnotherRunning());

        SingleInstanceGuard l_Second(l_Key);
        QVERIFY(l_Second.IsAnotherRunning());
        QVERIFY(!l_Second.TryToRun());

        // Destroying the holder releases the key for a new guard.
        l_First.reset();
        SingleInstanceGuard l_Third(l_Key);
        QVERIFY(l_Third.TryToRun());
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
        // Waiting for this line makes sure the first launcher is running before the second one
        // starts.
        QTRY_VERIFY_WITH_TIMEOUT(ReadAll(l_Log).contains("Start main part"), 10000);
        QByteArray l_LogBefore = ReadAll(l_Log);
        QDateTime l_ModifiedBefore = QFileInfo(l_Log).lastModified();

        QProcess l_Second;
        l_Second.setProcessEnvironment(l_Env);
        l_Second.start(LauncherProgram(), QStringList());
        QVERIFY(l_Second.waitForFinished(10000));
        QCOMPARE(l_Second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(l_Second.exitCode(), 0);
        // The log's bytes and its modification time both stay as they were, so the second launcher
        // did not write to it.
        QCOMPARE(ReadAll(l_Log), l_LogBefore);
        QCOMPARE(QFileInfo(l_Log).lastModified(), l_ModifiedBefore);

        ::kill(pid_t(l_First.processId()), SIGKILL); // leaves the shared segment behind
        QVERIFY(l_First.waitForFinished(5000));

        QProcess l_Third;
        l_Third.setProcessEnvironment(l_Env);
        l_Third.start(LauncherProgram(), QStringList());
        QVERIFY(l_Third.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(ReadAll(l_Log).contains("Start main part"), 10000);
        ::kill(pid_t(l_Third.processId()), SIGKILL);
        QVERIFY(l_Third.waitForFinished(5000));
        SingleInstanceGuard l_Cleanup(l_Env.value(QStringLiteral("KESTAVORN_INSTANCE_KEY"))); // drops the stale segment
    }

private:
    // A missing file gives an empty array, so the polls above simply retry until the log appears.
    static QByteArray ReadAll(QString const& p_Path)
    {
        QFile l_File(p_Path);
        return l_File.open(QIODevice::ReadOnly) ? l_File.readAll() : QByteArray();
    }
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "tst_singleinstance.moc"
