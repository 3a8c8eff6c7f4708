#include "LockedSettings.h"

#include "FileHash.h"
#include "OwnFile.h"
#include "SettingsWorkFolder.h"

#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMutexLocker>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace Kestavorn::Launcher
{
    namespace
    {
        constexpr unsigned s_OwnerReadWrite = 0600;
        constexpr unsigned s_GroupAndOthers = 077;
        /// Far above what the launcher and its editions store: a larger file is not read.
        constexpr qint64 s_MaxFileSize = 16 * 1024 * 1024;

        /// A path that no one, root included, can make or open: a name below a device
        /// (ENOTDIR). Each object gets its own, since QSettings shares what it holds between
        /// objects of one path.
        QString UnopenablePath()
        {
            static std::atomic<quint64> s_Count{ 0 };
            return QStringLiteral("/dev/null/kestavorn-settings-") + QString::number(++s_Count);
        }

        /// The values in memory: a QSettings whose file cannot exist, so that every save of its
        /// own (its destructor's included) fails without touching a file, and what was set stays
        /// as it was set. Its deferred save (the event it posts itself when a value is set or
        /// removed) runs its owner's guarded save instead.
        class ValueStore final : public QSettings
        {
        public:
            explicit ValueStore(std::function<void()> p_Save)
                : QSettings(UnopenablePath(), QSettings::IniFormat), m_Save(std::move(p_Save))
            {
            }

        protected:
            bool event(QEvent* p_Event) override
            {
                if (p_Event->type() != QEvent::UpdateRequest)
                    return QSettings::event(p_Event);
                m_Save();
                return true;
            }

        private:
            std::function<void()> const m_Save;
        };

        /// Types whose value Qt's INI writer writes as its text (QVariant::toString), so that two
        /// of them with the same text are written alike.
        bool WrittenAsItsText(QVariant const& p_Value)
        {
            switch (p_Value.userType())
            {
                case QMetaType::QString:
                case QMetaType::Int:
                case QMetaType::UInt:
                case QMetaType::LongLong:
                case QMetaType::ULongLong:
                case QMetaType::Bool:
                    return true;
                default:
                    return false;
            }
        }

        /// Whether Qt's INI writer writes the two values alike.
        bool SameAsWritten(QVariant const& p_One, QVariant const& p_Other)
        {
            if (WrittenAsItsText(p_One) && WrittenAsItsText(p_Other))
                return p_One.toString() == p_Other.toString();
            return p_One.userType() == p_Other.userType() && p_One == p_Other;
        }

        /// Clears the group and other bits of the file just read, through its descriptor, so
        /// never through a link; and only where it has one name, whose mode alone changes.
        bool RestrictToOwner(ReadOnlyFile const& p_File, WholeFile const& p_Read)
        {
            if (p_Read.LinkCount != 1 || (p_Read.Mode & s_GroupAndOthers) == 0)
                return true;
            return ::fchmod(p_File.Descriptor(), static_cast<mode_t>(p_Read.Mode & ~s_GroupAndOthers)) == 0;
        }

        QString ErrorText(int p_Error)
        {
            return QString::fromLocal8Bit(std::strerror(p_Error));
        }

        QString UnreadableCause(int p_Error)
        {
            switch (p_Error)
            {
                case ELOOP:
                    return QStringLiteral("a symbolic link, which is never followed");
                case EISDIR:
                    return QStringLiteral("a folder");
                case EINVAL:
                    return QStringLiteral("no regular file");
                case EFBIG:
                    return QStringLiteral("larger than %1 bytes").arg(s_MaxFileSize);
                default:
                    return ErrorText(p_Error);
            }
        }

        /// How long a save waits for its turn at the lock below.
        constexpr std::chrono::milliseconds s_LockWait{ 2000 };

        /// One save's wait for the lock, which a helper thread waits for in its place.
        struct Turn
        {
            int Folder = -1; ///< the helper's descriptor, until its flock has returned
            bool Done = false;
            int Error = 0; ///< the flock's errno; 0: the description holds the lock
        };

        /// Starts p_Work on a thread of its own, detached: it may stay blocked after the save has
        /// given up, for as long as another launcher holds the lock. It starts with every signal
        /// blocked (a thread takes its maker's mask), so that no signal handler ever runs there.
        /// Answers whether it started.
        bool StartHelper(std::function<void()> p_Work)
        {
            sigset_t l_All;
            sigset_t l_Before;
            ::sigfillset(&l_All);
            ::pthread_sigmask(SIG_SETMASK, &l_All, &l_Before);
            bool l_Started = true;
            try
            {
                std::thread(std::move(p_Work)).detach();
            }
            catch (std::system_error const&)
            {
                l_Started = false;
            }
            ::pthread_sigmask(SIG_SETMASK, &l_Before, nullptr);
            return l_Started;
        }
    }

    /// How the saves of one settings object take the lock of its folder. Shared with the
    /// helper threads of its waits, which may outlive the object.
    ///
    /// Linux has no flock with a time-out. Polls with LOCK_NB see the lock free only at the
    /// moments they look, while a launcher saving back to back frees it for microseconds between
    /// two saves; a blocking flock is woken by the release itself. Of the two ways to bound a
    /// blocking call, this one, a helper thread that blocks while the save waits on a condition
    /// with the deadline, is the simpler to keep sound: the other, a timer signal that interrupts
    /// the call, needs a signal number and a handler of the whole process's, and care that no
    /// late signal interrupts a later call of the thread (Qt's included).
    ///
    /// A wait given up goes on in its helper until the lock comes. While any wait goes on, every
    /// save and helper of the object uses one open description of the folder: a flock lock
    /// belongs to the description, so the lock a helper takes late is that of the saves made
    /// meanwhile too, and never refuses one of them. It lasts as long as one of them holds it:
    /// a helper closes its descriptor as soon as its flock returns, and the last one the
    /// description's own.
    class SaveLockWaits : public std::enable_shared_from_this<SaveLockWaits>
    {
    public:
        /// The folder p_Folder, locked: waited for s_LockWait at most with p_Wait, else tried
        /// once. -1 where it is not, p_Error then set (EWOULDBLOCK: another launcher held it).
        int Take(QString const& p_Folder, bool p_Wait, int& p_Error)
        {
            auto const l_Deadline = std::chrono::steady_clock::now() + s_LockWait;
            int l_Folder = OpenFolder(QFile::encodeName(p_Folder), p_Error);
            if (l_Folder < 0)
                return -1;
            if (::flock(l_Folder, LOCK_EX | LOCK_NB) == 0)
                return l_Folder;
            bool const l_Held = errno == EWOULDBLOCK || errno == EINTR;
            int const l_Error = !l_Held ? errno : !p_Wait ? EWOULDBLOCK : Wait(l_Folder, l_Deadline);
            if (l_Error == 0)
                return l_Folder;
            ::close(l_Folder);
            p_Error = l_Error;
            return -1;
        }

    private:
        /// A new descriptor of the folder: of the waits' description while one goes on, else
        /// newly opened. -1 where none can be had, p_Error then set.
        int OpenFolder(QByteArray const& p_Path, int& p_Error)
        {
            std::lock_guard<std::mutex> const l_Lock(m_Mutex);
            int const l_Folder = m_Description >= 0 ? ::fcntl(m_Description, F_DUPFD_CLOEXEC, 0)
                                                    : ::open(p_Path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            p_Error = errno;
            return l_Folder;
        }

        /// Waits until p_Deadline for the lock, through a helper of its own: 0 where p_Folder then
        /// holds it, else errno. p_Folder becomes a descriptor of the waits' description.
        int Wait(int& p_Folder, std::chrono::steady_clock::time_point p_Deadline)
        {
            auto const l_Turn = std::make_shared<Turn>();
            {
                std::lock_guard<std::mutex> const l_Lock(m_Mutex);
                if (m_Description < 0)
                    m_Description = ::fcntl(p_Folder, F_DUPFD_CLOEXEC, 0);
                else if (int const l_Shared = ::fcntl(m_Description, F_DUPFD_CLOEXEC, 0); l_Shared >= 0)
                {
                    // Opened anew before another thread's wait began: it joins that one's.
                    ::close(p_Folder);
                    p_Folder = l_Shared;
                }
                if (m_Description >= 0)
                    l_Turn->Folder = ::fcntl(m_Description, F_DUPFD_CLOEXEC, 0);
                if (l_Turn->Folder < 0 || !StartHelper([l_Waits = shared_from_this(), l_Turn] { l_Waits->Await(*l_Turn); }))
                {
                    if (l_Turn->Folder >= 0)
                        ::close(l_Turn->Folder);
                    LetDescriptionGoUnlessWaited();
                    return EWOULDBLOCK; // no way to wait: as if the lock stayed held
                }
                ++m_Waiting;
            }
            std::unique_lock<std::mutex> l_Lock(m_Mutex);
            if (!m_Ended.wait_until(l_Lock, p_Deadline, [&l_Turn] { return l_Turn->Done; }))
                return EWOULDBLOCK;
            return l_Turn->Error;
        }

        /// The helper's work: a blocking flock, which the release of the lock wakes.
        void Await(Turn& p_Turn)
        {
            int l_Result = 0;
            do
                l_Result = ::flock(p_Turn.Folder, LOCK_EX);
            while (l_Result != 0 && errno == EINTR);
            int const l_Error = l_Result == 0 ? 0 : errno;
            std::lock_guard<std::mutex> const l_Lock(m_Mutex);
            ::close(p_Turn.Folder);
            p_Turn.Folder = -1;
            p_Turn.Done = true;
            p_Turn.Error = l_Error;
            --m_Waiting;
            LetDescriptionGoUnlessWaited();
            m_Ended.notify_all();
        }

        /// Under m_Mutex.
        void LetDescriptionGoUnlessWaited()
        {
            if (m_Waiting > 0 || m_Description < 0)
                return;
            ::close(m_Description);
            m_Description = -1;
        }

        std::mutex m_Mutex;
        std::condition_variable m_Ended;
        /// A descriptor of the description that every save and helper uses while a wait goes on.
        int m_Description = -1;
        int m_Waiting = 0; ///< helpers whose flock has not returned
    };

    namespace
    {
        /// The advisory lock (flock) of the folder that holds the file, which every launcher's
        /// save holds from its read of the file to the rename of its new content, so that no
        /// other launcher's save falls in between and is lost. It is taken on the folder, which
        /// stays when the file is replaced, so that nothing needs to be made beside the file.
        /// Other kinds of lock neither exclude it nor can be taken on a folder.
        class SaveLock
        {
        public:
            /// p_Wait: waits s_LockWait at most for the lock, else tries once (SaveLockWaits).
            SaveLock(SaveLockWaits& p_Waits, QString const& p_Folder, bool p_Wait)
            {
                m_Folder = p_Waits.Take(p_Folder, p_Wait, m_Error);
            }
            ~SaveLock()
            {
                if (m_Folder >= 0)
                    ::close(m_Folder); // lets the lock go
            }
            SaveLock(SaveLock const&) = delete;
            SaveLock& operator=(SaveLock const&) = delete;

            /// Another launcher held the lock all the while.
            bool Busy() const { return m_Folder < 0 && m_Error == EWOULDBLOCK; }
            /// Why the folder could not be locked; empty when it is held or busy.
            QString Failure() const { return m_Folder >= 0 || Busy() ? QString() : ErrorText(m_Error); }

        private:
            int m_Folder = -1;
            int m_Error = 0;
        };
    }

    /// What a save found at the file's name.
    struct LockedSettings::FileAtName
    {
        std::optional<QByteArray> Content; ///< a regular file's content
        /// A regular file, a symbolic link or nothing: what the whole-file writer replaces.
        bool Replaceable = true;
        int Error = 0; ///< why there is no content: the errno value
    };

    /// A value set (Value given) or a key removed since the last save.
    struct LockedSettings::Change
    {
        QString Key;
        std::optional<QVariant> Value;
    };

    /// What a save's try for the lock of the folder gave.
    struct LockedSettings::LockOutcome
    {
        bool Busy = false; ///< another launcher held it past the save's wait, or at its one try
        QString Failure; ///< why the folder cannot be locked at all; empty when it is held or busy
    };

    /// What a save through the working copy gave.
    struct LockedSettings::CopySaved
    {
        QByteArray Content; ///< the copy's bytes, as Qt saved the values
        bool WrittenByQt = false; ///< Qt saved the copy (and flushed it) rather than leaving it
        QString Failure; ///< why there is none, for the log; empty on success
    };

    LockedSettings::LockedSettings(QString const& p_FilePath, bool p_OwnerOnly)
        : m_FilePath(QDir::cleanPath(QFileInfo(p_FilePath).absoluteFilePath())), m_OwnerOnly(p_OwnerOnly),
          m_Folder(std::make_unique<SettingsWorkFolder>(m_FilePath)),
          m_LockWaits(std::make_shared<SaveLockWaits>()),
          m_Values(std::make_unique<ValueStore>([this] { sync(); }))
    {
        m_Folder->RemoveLeftovers([this](QString const& p_Line) { LogOnce(p_Line); });
        Save(SaveKind::Opening);
    }

    LockedSettings::~LockedSettings()
    {
        Save(SaveKind::End);
        m_Values.reset();
        m_Folder.reset();
    }

    QVariant LockedSettings::value(QString const& p_Key, QVariant const& p_Default) const
    {
        QMutexLocker l_Lock(&m_Mutex);
        return m_Values->value(p_Key, p_Default);
    }

    void LockedSettings::setValue(QString const& p_Key, QVariant const& p_Value)
    {
        QMutexLocker l_Lock(&m_Mutex);
        if (!m_Sealed)
        {
            m_Unsaved = m_Unsaved || ChangesWhatIsHeld(p_Key, p_Value);
            m_Changes.append({ p_Key, p_Value });
            NoteUnwritten(p_Key);
        }
        m_Values->setValue(p_Key, p_Value);
    }

    void LockedSettings::remove(QString const& p_Key)
    {
        QMutexLocker l_Lock(&m_Mutex);
        int const l_KeysBefore = m_Values->allKeys().size();
        m_Values->remove(p_Key);
        if (!m_Sealed)
        {
            m_Unsaved = m_Unsaved || m_Values->allKeys().size() != l_KeysBefore;
            m_Changes.append({ p_Key, std::nullopt });
            NoteUnwritten(p_Key);
        }
    }

    QStringList LockedSettings::allKeys() const
    {
        QMutexLocker l_Lock(&m_Mutex);
        return m_Values->allKeys();
    }

    bool LockedSettings::contains(QString const& p_Key) const
    {
        QMutexLocker l_Lock(&m_Mutex);
        return m_Values->contains(p_Key);
    }

    void LockedSettings::sync()
    {
        Save(SaveKind::Ordinary);
    }

    QString LockedSettings::fileName() const
    {
        return m_FilePath;
    }

    void LockedSettings::Save(SaveKind p_Kind)
    {
        QMutexLocker l_Mutex(&m_Mutex);
        QString l_NotSaved;
        // Opening may make the missing file; a change is merged into the file as it is now.
        if (m_Sealed || (m_Loaded && m_Changes.isEmpty()))
            l_NotSaved = SaveLocked(nullptr);
        else
        {
            bool const l_Wait = p_Kind != SaveKind::Ordinary || !m_WaitRefused;
            // Waited for without the mutex: no other thread's read or write waits for another
            // launcher. What they set meanwhile is saved with the rest.
            l_Mutex.unlock();
            SaveLock const l_Lock(*m_LockWaits, QFileInfo(m_FilePath).path(), l_Wait);
            l_Mutex.relock();
            if (!l_Lock.Busy())
                m_WaitRefused = false;
            else if (l_Wait)
                m_WaitRefused = true;
            LockOutcome const l_Outcome{ l_Lock.Busy(), l_Lock.Failure() };
            l_NotSaved = SaveLocked(&l_Outcome);
        }
        if (!l_NotSaved.isEmpty())
            m_NotSaved = l_NotSaved;
        if (p_Kind != SaveKind::End)
        {
            if (!l_NotSaved.isEmpty())
                LogOnce(m_FilePath + QStringLiteral(" is not saved: ") + l_NotSaved
                        + QStringLiteral("; this run keeps its values in memory until a save gets through"));
        }
        // No save comes after this one: what it could not write is named as lost.
        else if (!m_Sealed && !m_Unwritten.isEmpty())
            LogOnce(m_FilePath + QStringLiteral(" is not saved at the end of the run (") + m_NotSaved
                    + QStringLiteral("): the values set since its last save that reached it are lost, of the keys ")
                    + m_Unwritten.join(QStringLiteral(", ")));
    }

    QString LockedSettings::SaveLocked(LockOutcome const* p_Lock)
    {
        if (m_Sealed)
        {
            SettleValues();
            return QString();
        }
        bool const l_Opening = !m_Loaded;
        bool const l_MayWrite = !p_Lock || !p_Lock->Busy;
        if (!l_MayWrite)
        {
            if (!l_Opening)
            {
                SettleValues();
                return QStringLiteral("another launcher holds the lock of its folder");
            }
            // The values of the file are still read at the start, but nothing is written.
            LogOnce(m_FilePath
                    + QStringLiteral(" is read while another launcher holds the lock of its folder: this run saves "
                                     "what it sets to it later"));
        }
        else if (p_Lock && !p_Lock->Failure.isEmpty())
            LogOnce(m_FilePath + QStringLiteral(" is saved without the lock of its folder, which cannot be opened (")
                    + p_Lock->Failure + QStringLiteral("): another launcher's save at the same moment may be lost"));

        FileAtName const l_Found = ReadFileAtName();
        bool const l_FileChanged = l_Opening || l_Found.Content != m_LastSeen;
        // Nothing new in the file, and nothing set but what it holds already: nothing is
        // written, not even the working copy, so that opening the file and the editions' save
        // after each of their writes stay a single read.
        if (!l_FileChanged && !m_Unsaved)
        {
            m_Changes.clear();
            Settled();
            return QString();
        }
        if (l_Opening && l_Found.Error != 0 && l_Found.Error != ENOENT && l_Found.Error != ELOOP)
        {
            Seal(UnreadableCause(l_Found.Error));
            return QString();
        }
        // A file that holds every change of this process already (none, at the start) is only
        // read, in memory, which needs neither room on a disk nor a folder that may be written.
        if (l_FileChanged && l_Found.Content && TakeInUnlessChanged(*l_Found.Content))
        {
            m_Loaded = true;
            m_Changes.clear();
            m_Unsaved = false;
            m_Held = *l_Found.Content;
            m_LastSeen = l_Found.Content;
            Settled();
            return QString();
        }

        // Changed since it was last read (or read for the first time): what it holds now is
        // what Qt reads, and writes this process's changes over.
        QByteArray const& l_Base = l_Found.Content && l_FileChanged ? *l_Found.Content : m_Held;
        CopySaved const l_Saved = SaveThroughCopy(l_Base, l_FileChanged);
        if (!l_Saved.Failure.isEmpty())
        {
            m_Folder->Discard();
            if (l_Opening && l_Found.Content)
            {
                Seal(l_Saved.Failure);
                return QString();
            }
            SettleValues();
            return l_Saved.Failure;
        }
        m_Loaded = true;
        m_Changes.clear();
        m_Unsaved = false;
        m_Held = l_Saved.Content;
        m_LastSeen = l_Found.Content;
        if (l_MayWrite && l_Found.Replaceable && (!l_Found.Content || m_Held != *l_Found.Content))
            PutCopyInPlace(l_Saved.WrittenByQt);
        else if (!l_Found.Replaceable)
            m_NotSaved = QStringLiteral("being ") + UnreadableCause(l_Found.Error);
        m_Folder->Empty();
        Settled();
        return QString();
    }

    void LockedSettings::Settled()
    {
        // The file holds what this run holds: nothing set is unwritten any more.
        if (m_Changes.isEmpty() && m_LastSeen == m_Held)
        {
            m_Unwritten.clear();
            m_NotSaved.clear();
        }
        SettleValues();
    }

    void LockedSettings::NoteUnwritten(QString const& p_Key)
    {
        if (!m_Unwritten.contains(p_Key))
            m_Unwritten.append(p_Key);
    }

    void LockedSettings::Seal(QString const& p_Cause)
    {
        m_Sealed = true;
        m_Changes.clear();
        LogOnce(m_FilePath + QStringLiteral(" is not read: ") + p_Cause
                + QStringLiteral("; this run keeps its settings in memory, its defaults and what it sets, and never "
                                 "writes the file"));
        SettleValues();
    }

    LockedSettings::FileAtName LockedSettings::ReadFileAtName()
    {
        ReadOnlyFile const l_File(m_FilePath, /*p_NoFollow*/ true);
        std::optional<WholeFile> const l_Read = ReadWhole(l_File, s_MaxFileSize);
        if (l_Read)
        {
            if (m_OwnerOnly && !RestrictToOwner(l_File, *l_Read))
                LogOnce(m_FilePath + QStringLiteral(" stays readable by others: its mode cannot be changed (")
                        + ErrorText(errno) + QLatin1Char(')'));
            return { l_Read->Content, true, 0 };
        }
        int const l_Error = errno;
        if (l_Error == ENOENT)
            return { std::nullopt, true, l_Error };
        bool const l_Link = l_Error == ELOOP;
        // At the start, anything else than a link ends in a seal, which says why.
        if (m_Loaded || l_Link)
            LogOnce(m_FilePath + QStringLiteral(" is not read, being ") + UnreadableCause(l_Error)
                    + QStringLiteral(": the settings keep the values they hold, the defaults at the start, ")
                    + (l_Link ? QStringLiteral("and a save replaces the link with a file")
                              : QStringLiteral("and are not saved there")));
        return { std::nullopt, l_Link, l_Error };
    }

    LockedSettings::CopySaved LockedSettings::SaveThroughCopy(QByteArray const& p_Base, bool p_TakeInValues)
    {
        CopySaved l_Saved;
        std::optional<quint64> const l_Written = m_Folder->WriteCopy(p_Base);
        if (!l_Written)
        {
            l_Saved.Failure = m_Folder->Failure();
            return l_Saved;
        }
        {
            QSettings l_Qt(m_Folder->CopyPath(), QSettings::IniFormat);
            for (Change const& l_Change : qAsConst(m_Changes))
            {
                if (l_Change.Value)
                    l_Qt.setValue(l_Change.Key, *l_Change.Value);
                else
                    l_Qt.remove(l_Change.Key);
            }
            l_Qt.sync();
            if (l_Qt.status() == QSettings::AccessError)
            {
                l_Saved.Failure = QStringLiteral("its working copy cannot be saved (no room or no access)");
                return l_Saved;
            }
            if (p_TakeInValues)
                TakeIn(l_Qt);
        }
        ReadOnlyFile const l_Copy(m_Folder->Descriptor(), m_Folder->CopyName(), /*p_NoFollow*/ true);
        std::optional<WholeFile> const l_Read = ReadWhole(l_Copy, s_MaxFileSize);
        if (!l_Read)
        {
            l_Saved.Failure =
                QStringLiteral("its working copy cannot be read back (") + ErrorText(errno) + QLatin1Char(')');
            return l_Saved;
        }
        l_Saved.Content = l_Read->Content;
        // Qt saves through a new file renamed over the copy.
        l_Saved.WrittenByQt = l_Read->Identity.Inode != *l_Written;
        return l_Saved;
    }

    void LockedSettings::PutCopyInPlace(bool p_Flushed)
    {
        ReadOnlyFile const l_Copy(m_Folder->Descriptor(), m_Folder->CopyName(), /*p_NoFollow*/ true);
        AtomicWrite l_How;
        if (m_OwnerOnly)
            l_How.Mode = s_OwnerReadWrite;
        WriteFailure l_Failure;
        // The copy that Qt saved is flushed already; one that it left as written is not.
        bool const l_Ready = l_Copy.IsOpen()
            ? (p_Flushed || ::fdatasync(l_Copy.Descriptor()) == 0
               || FailWith(&l_Failure, errno, QStringLiteral("its working copy cannot be flushed")))
            : FailWith(&l_Failure, l_Copy.OpenError(), QStringLiteral("its working copy cannot be opened"));
        if (l_Ready
            && MoveFileOver(m_Folder->Descriptor(), m_Folder->CopyName(), l_Copy.Descriptor(),
                            NameInFolder::Of(m_FilePath), l_How, &l_Failure))
            m_LastSeen = m_Held;
        else
        {
            m_NotSaved = l_Failure.Detail;
            LogOnce(m_FilePath + QStringLiteral(" is not saved: ") + l_Failure.Detail
                    + QStringLiteral("; the settings keep their values for this run"));
        }
    }

    bool LockedSettings::TakeInUnlessChanged(QByteArray const& p_Content)
    {
        bool l_TakenIn = false;
        bool const l_Read = SettingsWorkFolder::ReadInMemory(p_Content, [&](QSettings const& p_File) {
            l_TakenIn = !ChangesAnyValueOf(p_File);
            if (l_TakenIn)
                TakeIn(p_File);
        });
        return l_Read && l_TakenIn;
    }

    bool LockedSettings::ChangesAnyValueOf(QSettings const& p_File) const
    {
        if (m_Changes.isEmpty())
            return false;
        QMap<QString, QVariant> l_Before;
        for (QString const& l_Key : p_File.allKeys())
            l_Before.insert(l_Key, p_File.value(l_Key));
        QMap<QString, QVariant> l_After = l_Before;
        for (Change const& l_Change : m_Changes)
        {
            if (l_Change.Value)
            {
                l_After.insert(l_Change.Key, *l_Change.Value);
                continue;
            }
            // As QSettings::remove: the key and every key below it.
            for (auto l_Key = l_After.begin(); l_Key != l_After.end();)
                l_Key = l_Key.key() == l_Change.Key || l_Key.key().startsWith(l_Change.Key + QLatin1Char('/'))
                    ? l_After.erase(l_Key)
                    : std::next(l_Key);
        }
        if (l_After.keys() != l_Before.keys())
            return true;
        for (auto l_Key = l_After.cbegin(); l_Key != l_After.cend(); ++l_Key)
            if (!SameAsWritten(l_Before.value(l_Key.key()), l_Key.value()))
                return true;
        return false;
    }

    void LockedSettings::TakeIn(QSettings const& p_Read)
    {
        m_Values->clear();
        for (QString const& l_Key : p_Read.allKeys())
            m_Values->setValue(l_Key, p_Read.value(l_Key));
    }

    bool LockedSettings::ChangesWhatIsHeld(QString const& p_Key, QVariant const& p_Value) const
    {
        return !m_Values->contains(p_Key) || !SameAsWritten(m_Values->value(p_Key), p_Value);
    }

    void LockedSettings::SettleValues()
    {
        m_Values->sync();
    }

    void LockedSettings::LogOnce(QString const& p_Line)
    {
        if (m_Logged.contains(p_Line))
            return;
        m_Logged.insert(p_Line);
        qWarning().noquote() << QStringLiteral("LockedSettings: ") + p_Line;
    }
}
