#pragma once

#include <QSharedMemory>
#include <QString>
#include <QSystemSemaphore>

namespace Kestavorn::Launcher
{
    /// Only one launcher runs at a time: the running one holds a small shared-memory segment;
    /// a named semaphore serialises every look at it across processes.
    class SingleInstanceGuard
    {
    public:
        explicit SingleInstanceGuard(QString const& p_Key);
        ~SingleInstanceGuard();

        SingleInstanceGuard(SingleInstanceGuard const&) = delete;
        SingleInstanceGuard& operator=(SingleInstanceGuard const&) = delete;

        static QString GenerateKeyHash(QString const& p_Key, QString const& p_Salt);

        bool IsAnotherRunning();
        bool TryToRun();
        /// Lets another launcher take the guard while this one is still ending (a restart).
        /// TryToRun() takes it back.
        void Release();

    private:
        void DropStaleSegment();

        QString const m_Key;
        QString const m_MemLockKey;
        QString const m_SharedMemKey;
        QSharedMemory m_SharedMemory;
        QSystemSemaphore m_MemLock;
    };
}
