#include "SingleInstanceGuard.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace Kestavorn::Launcher
{
    namespace
    {
        constexpr int s_SegmentSize = 8;

        /// What a launcher writes into the segment it makes: the digest of its key, which tells
        /// its segment from another object that the system finds at the same key.
        QByteArray SegmentContent(QString const& p_Key)
        {
            return QCryptographicHash::hash(p_Key.toUtf8(), QCryptographicHash::Sha1).left(s_SegmentSize);
        }

        /// Holds the cross-process permit for one scope, when it could be acquired.
        class PermitLocker
        {
        public:
            explicit PermitLocker(QSystemSemaphore& p_Semaphore)
                : m_Semaphore(p_Semaphore), m_Held(p_Semaphore.acquire())
            {
            }
            ~PermitLocker()
            {
                if (m_Held)
                    m_Semaphore.release();
            }

            PermitLocker(PermitLocker const&) = delete;
            PermitLocker& operator=(PermitLocker const&) = delete;

            bool Held() const { return m_Held; }

        private:
            QSystemSemaphore& m_Semaphore;
            bool const m_Held;
        };

        /// Why the guard's key files cannot be kept in the temporary folder; empty when they
        /// can. Qt answers an empty temporary path for a TMPDIR that names nothing, and would
        /// then put them at the file system's root.
        QString KeyFolderFault()
        {
            QString const l_Folder = QDir::tempPath();
            if (l_Folder.isEmpty())
            {
                QString const l_Named = qEnvironmentVariable("TMPDIR", QStringLiteral("/tmp"));
                return QStringLiteral("the temporary folder \"%1\" does not exist").arg(l_Named);
            }
            QByteArray const l_Path = QFile::encodeName(l_Folder);
            struct stat l_Status{};
            if (::stat(l_Path.constData(), &l_Status) != 0 || !S_ISDIR(l_Status.st_mode))
                return QStringLiteral("the temporary folder \"%1\" is not a folder").arg(l_Folder);
            if (::access(l_Path.constData(), W_OK | X_OK) != 0)
                return QStringLiteral("the temporary folder \"%1\" cannot be written to (%2)")
                    .arg(l_Folder, QString::fromLocal8Bit(std::strerror(errno)));
            return QString();
        }
    }

    SingleInstanceGuard::SingleInstanceGuard(QString const& p_Key)
        : m_Key(p_Key),
          m_MemLockKey(GenerateKeyHash(p_Key, QStringLiteral("_memLockKey"))),
          m_SharedMemKey(GenerateKeyHash(p_Key, QStringLiteral("_sharedmemKey"))),
          m_Failure(KeyFolderFault())
    {
        if (!m_Failure.isEmpty())
            return;
        m_SharedMemory.emplace(m_SharedMemKey);
        m_MemLock.emplace(m_MemLockKey, 1, QSystemSemaphore::Open);
        if (m_MemLock->error() == QSystemSemaphore::PermissionDenied)
            Collide(QStringLiteral("another user's system semaphore (%1)").arg(m_MemLock->errorString()));
        else if (m_MemLock->error() != QSystemSemaphore::NoError)
            Fail(QStringLiteral("its system semaphore cannot be made: ") + m_MemLock->errorString());
        if (!m_Failure.isEmpty())
        {
            m_MemLock.reset();
            return;
        }
        DropStaleSegment();
    }

    SingleInstanceGuard::~SingleInstanceGuard()
    {
        Release();
    }

    QString SingleInstanceGuard::GenerateKeyHash(QString const& p_Key, QString const& p_Salt)
    {
        QCryptographicHash l_Hash(QCryptographicHash::Sha1);
        l_Hash.addData(p_Key.toUtf8());
        l_Hash.addData(p_Salt.toUtf8());
        return QString::fromLatin1(l_Hash.result().toHex());
    }

    void SingleInstanceGuard::Fail(QString const& p_Cause)
    {
        if (m_Failure.isEmpty())
            m_Failure = p_Cause;
    }

    SingleInstanceGuard::Occupant SingleInstanceGuard::Collide(QString const& p_Object)
    {
        Fail(QStringLiteral("its key collides with %1, which the system finds by the same key file number; "
                            "set TMPDIR to another temporary folder to clear it")
                 .arg(p_Object));
        return Occupant::Other;
    }

    bool SingleInstanceGuard::HasPermit(bool p_Held)
    {
        if (!p_Held)
            Fail(QStringLiteral("its system semaphore cannot be acquired: ") + m_MemLock->errorString());
        return p_Held;
    }

    /// A segment left by a killed launcher has no process attached; attaching and detaching
    /// once makes the system remove it, so it cannot block the next start.
    void SingleInstanceGuard::DropStaleSegment()
    {
        PermitLocker l_Permit(*m_MemLock);
        if (!HasPermit(l_Permit.Held()))
            return;
        QSharedMemory l_Probe(m_SharedMemKey);
        if (l_Probe.attach())
            l_Probe.detach();
    }

    /// The caller holds the permit. A segment of eight zero bytes is a launcher of an earlier
    /// build, which wrote nothing into it.
    SingleInstanceGuard::Occupant SingleInstanceGuard::LookAtSegment()
    {
        if (!m_SharedMemory->attach())
        {
            // The segment, or the semaphore Qt keeps beside it, is another user's.
            if (m_SharedMemory->error() == QSharedMemory::PermissionDenied)
                return Collide(QStringLiteral("another user's object (%1)").arg(m_SharedMemory->errorString()));
            return Occupant::None;
        }
        QByteArray const l_Content = m_SharedMemory->size() == s_SegmentSize
            ? QByteArray(static_cast<char const*>(m_SharedMemory->constData()), s_SegmentSize)
            : QByteArray();
        m_SharedMemory->detach();
        if (l_Content == SegmentContent(m_Key) || l_Content == QByteArray(s_SegmentSize, '\0'))
            return Occupant::Launcher;
        return Collide(QStringLiteral("a shared-memory segment that is no launcher's of this key"));
    }

    bool SingleInstanceGuard::IsAnotherRunning()
    {
        if (!m_MemLock || m_SharedMemory->isAttached())
            return false;

        PermitLocker l_Permit(*m_MemLock);
        if (!HasPermit(l_Permit.Held()))
            return false;
        return LookAtSegment() == Occupant::Launcher;
    }

    bool SingleInstanceGuard::TryToRun()
    {
        if (!m_MemLock || !m_Failure.isEmpty())
            return false;
        if (m_SharedMemory->isAttached())
            return true;

        // One hold for the look and the making: no other launcher of this key comes between.
        PermitLocker l_Permit(*m_MemLock);
        if (!HasPermit(l_Permit.Held()) || LookAtSegment() != Occupant::None)
            return false;
        if (m_SharedMemory->create(s_SegmentSize))
        {
            QByteArray const l_Content = SegmentContent(m_Key);
            std::memcpy(m_SharedMemory->data(), l_Content.constData(), s_SegmentSize);
            return true;
        }
        // Every launcher of this key looks and makes under this permit: a segment that the look
        // did not see was found only through the key file made just now, and is another's.
        if (m_SharedMemory->error() == QSharedMemory::AlreadyExists)
            Collide(QStringLiteral("a shared-memory segment of another program"));
        else
            Fail(QStringLiteral("its shared memory cannot be made: ") + m_SharedMemory->errorString());
        return false;
    }

    void SingleInstanceGuard::Release()
    {
        if (!m_MemLock)
            return;
        // Detached even without the permit: the system would detach it at the process's end.
        PermitLocker l_Permit(*m_MemLock);
        if (m_SharedMemory->isAttached())
            m_SharedMemory->detach();
    }
}
