#include "SingleInstanceGuard.h"

#include <QCryptographicHash>

namespace Kestavorn::Launcher
{
    namespace
    {
        constexpr int s_SegmentSize = 8;

        /// Holds the cross-process permit for one scope.
        class PermitLocker
        {
        public:
            explicit PermitLocker(QSystemSemaphore& p_Semaphore) : m_Semaphore(p_Semaphore) { m_Semaphore.acquire(); }
            ~PermitLocker() { m_Semaphore.release(); }

        private:
            QSystemSemaphore& m_Semaphore;
        };
    }

    SingleInstanceGuard::SingleInstanceGuard(QString const& p_Key)
        : m_Key(p_Key),
          m_MemLockKey(GenerateKeyHash(p_Key, QStringLiteral("_memLockKey"))),
          m_SharedMemKey(GenerateKeyHash(p_Key, QStringLiteral("_sharedmemKey"))),
          m_SharedMemory(m_SharedMemKey),
          m_MemLock(m_MemLockKey, 1, QSystemSemaphore::Open)
    {
        DropStaleSegment();
    }

    SingleInstanceGuard::~SingleInstanceGuard()
    {
        PermitLocker l_Permit(m_MemLock);
        if (m_SharedMemory.isAttached())
            m_SharedMemory.detach();
    }

    QString SingleInstanceGuard::GenerateKeyHash(QString const& p_Key, QString const& p_Salt)
    {
        QCryptographicHash l_Hash(QCryptographicHash::Sha1);
        l_Hash.addData(p_Key.toUtf8());
        l_Hash.addData(p_Salt.toUtf8());
        return QString::fromLatin1(l_Hash.result().toHex());
    }

    /// A segment left by a killed launcher has no process attached; attaching and detaching
    /// once makes the system remove it, so it cannot block the next start.
    void SingleInstanceGuard::DropStaleSegment()
    {
        PermitLocker l_Permit(m_MemLock);
        QSharedMemory l_Probe(m_SharedMemKey);
        if (l_Probe.attach())
            l_Probe.detach();
    }

    bool SingleInstanceGuard::IsAnotherRunning()
    {
        if (m_SharedMemory.isAttached())
            return false;

        PermitLocker l_Permit(m_MemLock);
        bool l_Attached = m_SharedMemory.attach();
        if (l_Attached)
            m_SharedMemory.detach();
        return l_Attached;
    }

    bool SingleInstanceGuard::TryToRun()
    {
        if (IsAnotherRunning())
            return false;

        bool l_Created = false;
        {
            PermitLocker l_Permit(m_MemLock);
            l_Created = m_SharedMemory.create(s_SegmentSize);
        }
        if (l_Created)
            return true;

        PermitLocker l_Permit(m_MemLock);
        if (m_SharedMemory.isAttached())
            m_SharedMemory.detach();
        return false;
    }

    void SingleInstanceGuard::Release()
    {
        PermitLocker l_Permit(m_MemLock);
        if (m_SharedMemory.isAttached())
            m_SharedMemory.detach();
    }
}
