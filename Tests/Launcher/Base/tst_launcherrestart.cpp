/*
 * Tests LauncherRestart::StartNewLauncher through starter callbacks: one records the program and
 * arguments it is handed, one reports failure while probing the single-instance guard, and one
 * starts the staged launcher binary as a detached process. Each guard test runs its body through
 * m_Keys.Run, which hands it a key that the body puts in KESTAVORN_INSTANCE_KEY. When m_Keys.Took
 * reports that the guard was not taken, the body returns early. cleanup clears the registered
 * guard and the key after every test.
 */
#include "GuardKeys.h"
#include "LauncherRestart.h"
#include "Platform.h"
#include "RefusingPort.h"
#include "SingleInstanceGuard.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

using namespace Kestavorn::Launcher;

/// The restart releases this launcher's single-instance guard so that the new launcher runs,
/// and takes it back when the new one does not start.
class LauncherRestartTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        // The guard a test registers lives on that test's stack, so the registration is cleared
        // before it can outlast the guard.
        LauncherRestart::SetInstanceGuard(nullptr);
        qunsetenv("KESTAVORN_INSTANCE_KEY");
    }

    /// The starter receives the absolute program path, and the program path again as the
    /// first argument followed by this process's own arguments.
    void StartsThisProgramWithItsArguments()
    {
        QString l_Program;
        QStringList l_Arguments;
        // The starter returns true without running anything, so only what StartNewLauncher passes
        // in is checked; the third argument, the working folder, is ignored here.
        QVERIFY(LauncherRestart::StartNewLauncher([&](QString const& p_Program, QStringList const& p_Arguments, QString const&) {
            l_Program = p_Program;
            l_Arguments = p_Arguments;
            return true;
        }));
        QCOMPARE(l_Program, QCoreApplication::applicationFilePath());
        QCOMPARE(l_Arguments, QCoreApplication::arguments());
    }

    void FailedStartTakesTheGuardBack()
    {
        m_Keys.Run([this](QString const& p_Key) {
            qputenv("KESTAVORN_INSTANCE_KEY", p_Key.toUtf8());
            SingleInstanceGuard l_Ours(Kestavorn::Platform::InstanceKey());
            if (!m_Keys.Took(l_Ours))
                return;
            LauncherRestart::SetInstanceGuard(&l_Ours);
            bool l_Free = false;
            QVERIFY(!LauncherRestart::StartNewLauncher([&](QString const&, QStringList const&, QString const&) {
                // This runs inside the starter, that is, while the new launcher would be starting.
                // A second guard on the same key sees no other holder only if ours was released
                // before the starter was called.
                l_Free = !SingleInstanceGuard(Kestavorn::Platform::InstanceKey()).IsAnotherRunning();
                // Reporting failure makes StartNewLauncher return false, which is the path on
                // which the guard must be taken back.
                return false;
            }));
            QVERIFY2(l_Free, "the guard is released while the new launcher starts");
            // A non-empty Failure means the guard could not be taken back; that case is recorded
            // through m_Keys.Refused instead of failing the check below.
            if (!l_Ours.Failure().isEmpty())
            {
                m_Keys.Refused(l_Ours.Failure(), "the guard was not taken back");
                return;
            }
            // A fresh guard on the same key must now see a holder again.
            QVERIFY2(SingleInstanceGuard(Kestavorn::Platform::InstanceKey()).IsAnotherRunning(),
                     "taken back after the failure");
        });
    }

    /// The real launcher, started while this process holds the guard, passes it and runs.
    void NewLauncherPassesTheGuard()
    {
        m_Keys.Run([this](QString const& p_Key) {
            qputenv("KESTAVORN_INSTANCE_KEY", p_Key.toUtf8());
            QTemporaryDir l_Home;
            // KESTAVORN_HOME gives the started launcher a throw-away folder, where its
            // Launcher.log is read below; its update and API addresses are built by RefusingUrl.
            qputenv("KESTAVORN_HOME", l_Home.path().toUtf8());
            qputenv("KESTAVORN_UPDATE_URL", Kestavorn::TestKit::RefusingUrl(QString()).toUtf8());
            qputenv("KESTAVORN_API_URL", Kestavorn::TestKit::RefusingUrl(QStringLiteral("/api")).toUtf8());
            // Unsets the three variables on every exit from the lambda, including early returns
            // and failed checks.
            auto const l_Restore = qScopeGuard([] {
                qunsetenv("KESTAVORN_HOME");
                qunsetenv("KESTAVORN_UPDATE_URL");
                qunsetenv("KESTAVORN_API_URL");
            });
            SingleInstanceGuard l_Ours(Kestavorn::Platform::InstanceKey());
            if (!m_Keys.Took(l_Ours))
                return;
            LauncherRestart::SetInstanceGuard(&l_Ours);

            qint64 l_Pid = 0;
            QString const l_Errors = l_Home.filePath(QStringLiteral("errors"));
            QVERIFY(LauncherRestart::StartNewLauncher([&](QString const&, QStringList const& p_Arguments, QString const& p_Folder) {
                // This test program stands in for the launcher: the starter runs the real one.
                QProcess l_New;
                // KESTAVORN_STAGE_DIR comes from the environment the tests run in. The first
                // argument is dropped because it is the program path, which QProcess takes
                // separately.
                l_New.setProgram(qEnvironmentVariable("KESTAVORN_STAGE_DIR") + QStringLiteral("/KestavornLauncher"));
                l_New.setArguments(p_Arguments.mid(1));
                l_New.setWorkingDirectory(p_Folder);
                l_New.setStandardErrorFile(l_Errors);
                // startDetached lets the launcher outlive this lambda; its process id is kept so
                // the launcher can be stopped later.
                return l_New.startDetached(&l_Pid);
            }));
            QVERIFY(l_Pid > 0);
            // Sends SIGTERM, then waits up to 20 s until kill with signal 0 fails, which means the
            // process is gone, before building one last guard on the key.
            auto const l_Stop = qScopeGuard([l_Pid] {
                ::kill(pid_t(l_Pid), SIGTERM);
                QTRY_VERIFY_WITH_TIMEOUT(::kill(pid_t(l_Pid), 0) != 0, 20000);
                SingleInstanceGuard l_Cleanup(Kestavorn::Platform::InstanceKey()); // drops the segment it left
            });
            QString const l_Log = l_Home.filePath(QStringLiteral("Launcher.log"));
            // Waits until the log shows the main part started or the process has ended, whichever
            // comes first, so a launcher that exits early does not cost the full 20 s.
            QTRY_VERIFY_WITH_TIMEOUT(ReadAll(l_Log).contains("Start main part") || ::kill(pid_t(l_Pid), 0) != 0, 20000);
            // The log is read again to tell which condition ended the wait; an early exit is
            // recorded together with the launcher's standard error output.
            if (!ReadAll(l_Log).contains("Start main part"))
            {
                m_Keys.Refused(QString::fromUtf8(ReadAll(l_Errors)), "the new launcher ended at its start");
                return;
            }
            // While the new launcher runs past its start, the key is seen as held.
            QVERIFY(SingleInstanceGuard(Kestavorn::Platform::InstanceKey()).IsAnotherRunning());
        });
    }

private:
    static QByteArray ReadAll(QString const& p_Path)
    {
        QFile l_File(p_Path);
        // A missing or unreadable file reads as empty, so the log checks above simply find no
        // match.
        return l_File.open(QIODevice::ReadOnly) ? l_File.readAll() : QByteArray();
    }

    Kestavorn::TestKit::FreshGuardKeys m_Keys{ QStringLiteral("KestavornRestartTest") };
};

QTEST_GUILESS_MAIN(LauncherRestartTest)
#include "tst_launcherrestart.moc"
