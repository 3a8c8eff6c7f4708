#pragma once

#include "GuardLeftBehind.h"
#include "Platform.h"
#include "SingleInstanceGuard.h"
#include "TestFiles.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QString>
#include <QSystemSemaphore>
#include <QtTest>

#include <functional>
#include <utility>

// Rows that take the single-instance guard with keys of their own. The system finds the guard's
// objects by 16 bits of their key files' inode numbers, so on a busy machine a fresh key can
// name another program's object, and the guard then refuses with a collision: no fault of the
// row, which runs again with another fresh key and says so.
namespace Kestavorn::TestKit
{
    /// A key no other test and no earlier row uses.
    inline QString FreshInstanceKey(QString const& p_Prefix)
    {
        return QStringLiteral("%1-%2-%3")
            .arg(p_Prefix)
            .arg(QCoreApplication::applicationPid())
            .arg(QRandomGenerator::global()->generate());
    }

    /// Whether the guard (or a launcher's line on standard error) tells a collision at its key.
    inline bool TellsCollision(QString const& p_Failure)
    {
        return p_Failure.contains(QLatin1String("collides"));
    }

    /// DropGuardOfThisEnvironment for the instance key p_Key (KESTAVORN_INSTANCE_KEY) and the
    /// temporary folder p_Temporary.
    inline void DropGuardLeftBehind(QString const& p_Key, QString const& p_Temporary)
    {
        auto const l_RestoreTemporary = SetForAWhile("TMPDIR", QFile::encodeName(p_Temporary));
        auto const l_RestoreKey = SetForAWhile("KESTAVORN_INSTANCE_KEY", p_Key.toUtf8());
        DropGuardOfThisEnvironment();
    }

    /// Keys for the rows of one test object, and what their guards and launchers met.
    class FreshGuardKeys
    {
    public:
        explicit FreshGuardKeys(QString p_Prefix) : m_Prefix(std::move(p_Prefix)) {}

        /// Runs p_Row with a fresh key until the row fails, or ends without having met a
        /// collision (Took, Runs).
        void Run(std::function<void(QString const&)> const& p_Row)
        {
            for (int l_Try = 0; l_Try < s_Tries; ++l_Try)
            {
                m_Collided = false;
                QString const l_Key = FreshInstanceKey(m_Prefix);
                p_Row(l_Key);
                if (!m_Collided || QTest::currentTestFailed())
                    return;
                qInfo().noquote() << QStringLiteral("The guard's key \"%1\" collides with another program's object; "
                                                    "the row runs again with a fresh key")
                                         .arg(l_Key);
            }
            QFAIL("every fresh key collided with another program's object");
        }

        /// TryToRun of p_Guard. False where it was not taken: a collision ends the row's try,
        /// which the caller then leaves; any other refusal fails the row.
        bool Took(Launcher::SingleInstanceGuard& p_Guard)
        {
            if (p_Guard.TryToRun())
                return true;
            Refused(p_Guard.Failure(), "the guard was not taken");
            return false;
        }

        /// Starts p_Launcher (set up with a key of Run) and waits until its log p_Log says that
        /// its start went past the guard. False where it ended before: a collision ends the
        /// row's try, which the caller then leaves; any other end fails the row.
        bool Runs(QProcess& p_Launcher, QString const& p_Program, QString const& p_Log, int p_TimeoutMs)
        {
            p_Launcher.start(p_Program, QStringList());
            auto const l_Started = [&p_Log] {
                QFile l_File(p_Log);
                return l_File.open(QIODevice::ReadOnly) && l_File.readAll().contains("Start main part");
            };
            if (!p_Launcher.waitForStarted()
                || !QTest::qWaitFor([&] { return l_Started() || p_Launcher.state() == QProcess::NotRunning; },
                                    p_TimeoutMs))
            {
                QTest::qFail("the launcher neither ran nor ended", __FILE__, __LINE__);
                return false;
            }
            if (l_Started())
                return true;
            Refused(QString::fromUtf8(p_Launcher.readAllStandardError()), "the launcher ended at its start");
            return false;
        }

        /// A collision met where the row cannot read the guard's cause (another process's
        /// guard): ends the row's try, which the caller then leaves.
        void NoteCollision() { m_Collided = true; }

        /// A guard or a launcher refused for p_Cause: a collision ends the row's try, which the
        /// caller then leaves; anything else fails the row, p_What saying what was refused.
        void Refused(QString const& p_Cause, char const* p_What)
        {
            m_Collided = TellsCollision(p_Cause);
            if (!m_Collided)
                QTest::qFail(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(p_What), p_Cause)), __FILE__,
                             __LINE__);
        }

    private:
        static constexpr int s_Tries = 10;

        QString const m_Prefix;
        bool m_Collided = false;
    };
}
