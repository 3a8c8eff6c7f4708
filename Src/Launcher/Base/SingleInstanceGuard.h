#pragma once

#include <QSharedMemory>
#include <QString>
#include <QSystemSemaphore>

#include <optional>

namespace Kestavorn::Launcher
{
    /// Only one launcher runs at a time: the running one holds a small shared-memory segment
    /// that holds a digest of its key; a named semaphore serialises every look at it across
    /// processes.
    ///
    /// Qt keeps the key files of both in the temporary folder (QDir::tempPath()). Where that
    /// is not a folder this process can write (an empty path, which would put them at the file
    /// system's root, among them), or where the semaphore or the segment cannot be set up,
    /// the guard makes nothing, holds nothing and tells why (Failure): that is no other
    /// launcher running.
    ///
    /// The system finds both objects by the low 16 bits of their key file's inode number, so
    /// another key's key file (another temporary folder on the same file system) can name the
    /// same object. A segment whose size or bytes are not this key's launcher's, or an object of
    /// another user that this process may not open, is such a collision: no launcher of this key,
    /// and a failure of the guard, whose cause says so and how to clear it.
    class SingleInstanceGuard
    {
    public:
        explicit SingleInstanceGuard(QString const& p_Key);
        ~SingleInstanceGuard();

        SingleInstanceGuard(SingleInstanceGuard const&) = delete;
        SingleInstanceGuard& operator=(SingleInstanceGuard const&) = delete;

        static QString GenerateKeyHash(QString const& p_Key, QString const& p_Salt);

        bool IsAnotherRunning();
        /// True when this process now holds the guard; false when another launcher does, or
        /// when the guard failed (Failure).
        bool TryToRun();
        /// Lets another launcher take the guard while this one is still ending (a restart).
        /// TryToRun() takes it back.
        void Release();

        /// Why the guard could not be set up or taken, for a line on standard error; empty as
        /// long as nothing failed.
        QString const& Failure() const { return m_Failure; }

    private:
        enum class Occupant
        {
            None,
            Launcher,
            Other
        };

        /// Passes p_Held on, noting the failure when the semaphore's permit was not acquired.
        bool HasPermit(bool p_Held);
        void DropStaleSegment();
        Occupant LookAtSegment();
        void Fail(QString const& p_Cause);
        Occupant Collide(QString const& p_Object);

        QString const m_Key;
        QString const m_MemLockKey;
        QString const m_SharedMemKey;
        QString m_Failure;
        /// Both made only where their key files can be made.
        std::optional<QSharedMemory> m_SharedMemory;
        std::optional<QSystemSemaphore> m_MemLock;
    };
}
