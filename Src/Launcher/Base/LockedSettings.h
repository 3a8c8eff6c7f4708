#pragma once

#include <QByteArray>
#include <QMutex>
#include <QSet>
#include <QSettings>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>
#include <optional>

namespace Kestavorn::Launcher
{
    class SaveLockWaits;
    class SettingsWorkFolder;

    /// "Launcher.ini". The GUI thread and every plug-in worker reach the same object through
    /// the host services, so each access takes the lock.
    ///
    /// The file is read only through an open that follows no link, takes nothing but a regular
    /// file and never blocks, and replaced only whole, in one rename: a link or a second name at
    /// its name is replaced, never written through. The values live in memory, in a QSettings
    /// that reads and writes no file; the file's values are taken in through an anonymous file
    /// in memory, so reading needs neither room on a disk nor a folder that may be written
    /// (where that file cannot be named, without /proc, they are taken in through the working
    /// copy below, as a save takes them). A
    /// save that has something to write hands the values to Qt's INI writer through a working
    /// copy in a folder of this object's own beside the file (".<name>.work-XXXXXX", owner-only,
    /// locked for as long as the object lives, made again when gone, removed with the object);
    /// the copy that Qt has saved is what takes the file's name. The copy exists only while a
    /// save runs, since it holds what the file holds, the sign-in token among it. Nothing but
    /// that folder and the file's own folder is used: not the temporary folder. QSettings thus
    /// never makes, opens, locks or removes anything beside the file, and the file's bytes stay
    /// those of its INI format. Such folders that a process which no longer runs left behind
    /// (killed while saving) are emptied of what the launcher and Qt make there and removed when
    /// an object of the same file is made; a live one (as during a restart) is never touched.
    ///
    /// A save (sync(), the later save of a value set without one, the destructor) runs under
    /// the mutex, and one that has changes to merge (or opens the file) under an advisory lock
    /// (flock) of the file's folder, from its read of the file to the rename of the copy, so
    /// that no other launcher's save falls in between: the lock needs no file beside this one.
    /// A save waits its turn at that lock for 2 s at most, woken by its release, without the
    /// mutex: no other thread's read or write waits meanwhile. One that does not get it reaches
    /// nothing: the values stay in memory and the log says so once. Its wait goes on in the
    /// background until the lock comes, and the lock it then takes is that of the saves made
    /// meanwhile too (it never refuses one of them), and goes with them. The ordinary saves after
    /// it then try once without waiting, until one gets through; the opening and the
    /// destructor's save always wait their turn. Where the destructor's save cannot write, the
    /// log names the keys set since the last save that reached the file, which are lost. An
    /// opening that does not get the lock still reads the file. When the file changed since it
    /// was last read, its content goes into the copy, so that only this process's own changes are
    /// written over what another launcher saved meanwhile; every value set counts as such a
    /// change, even one equal to what the object held. A save whose changes all equal what the
    /// file holds writes nothing, and so does opening an existing file. A link at the name, or
    /// nothing, is replaced at the next save that has something to write. Anything else that is
    /// no regular file (a folder, a FIFO, a device) is never written. A file whose values could
    /// not be taken in when the object was made (a read error; no room for the working copy
    /// where no file in memory can be read) is never written by it: its values stay as
    /// this process holds them, its defaults and what it sets, as they do when a write fails.
    /// Each cause is logged once per object.
    class LockedSettings
    {
    public:
        /// p_OwnerOnly: the file holds secrets (the sign-in token). It is then written readable
        /// and writable by its owner only, and an existing file loses its group and other bits
        /// at every save, without following a link and only where it has no second name: the
        /// other name's file would change too.
        explicit LockedSettings(QString const& p_FilePath, bool p_OwnerOnly = false);
        /// Saves what is left unsaved, as sync() does but waiting its turn at the lock even
        /// after earlier refusals, and removes the working folder.
        ~LockedSettings();

        QVariant value(QString const& p_Key, QVariant const& p_Default = QVariant()) const;
        /// The value reaches the file at the next save: an explicit one, or the one that runs
        /// at the next turn of the event loop of the thread that made this object.
        void setValue(QString const& p_Key, QVariant const& p_Value);
        void remove(QString const& p_Key);
        QStringList allKeys() const;
        bool contains(QString const& p_Key) const;
        void sync();
        /// The file's absolute path.
        QString fileName() const;

    private:
        struct FileAtName;
        struct Change;
        struct CopySaved;
        struct LockOutcome;

        enum class SaveKind
        {
            Opening,
            Ordinary,
            End ///< the destructor's: no save comes after it
        };

        /// Takes the lock of the folder where the save has something to merge (waiting for it
        /// without the mutex), saves, and logs what was not saved.
        void Save(SaveKind p_Kind);
        /// The save itself, under the mutex; p_Lock: the lock's outcome, none where the save
        /// needs no lock. Answers why what was set did not reach the file, or nothing.
        QString SaveLocked(LockOutcome const* p_Lock);
        /// Ends a save that wrote what it had to, or had nothing to write: where the file now
        /// holds what this run holds, nothing set is unwritten.
        void Settled();
        void NoteUnwritten(QString const& p_Key);
        /// The file is never written by this object: p_Cause says why, once.
        void Seal(QString const& p_Cause);
        FileAtName ReadFileAtName();
        /// Qt saves this process's changes over p_Base in the working copy; p_TakeInValues: the
        /// values held become what Qt then holds.
        CopySaved SaveThroughCopy(QByteArray const& p_Base, bool p_TakeInValues);
        /// The copy takes the file's name; p_Flushed: its writer flushed it.
        void PutCopyInPlace(bool p_Flushed);
        /// The values held become those of the file's content p_Content, read in memory, where
        /// no change since the last save alters them; answers whether they did.
        bool TakeInUnlessChanged(QByteArray const& p_Content);
        /// Whether the changes since the last save, made over p_File's values, alter any of them.
        bool ChangesAnyValueOf(QSettings const& p_File) const;
        /// The values held become those of p_Read.
        void TakeIn(QSettings const& p_Read);
        bool ChangesWhatIsHeld(QString const& p_Key, QVariant const& p_Value) const;
        /// The values stay in memory; this clears Qt's own note of a save to come.
        void SettleValues();
        void LogOnce(QString const& p_Line);

        mutable QMutex m_Mutex;
        QString const m_FilePath;
        bool const m_OwnerOnly;
        std::unique_ptr<SettingsWorkFolder> m_Folder;
        /// How saves take the lock of the file's folder; shared with the helpers of their waits.
        std::shared_ptr<SaveLockWaits> m_LockWaits;
        /// The values as this process holds them.
        std::unique_ptr<QSettings> m_Values;
        /// What was set or removed since the last save, in order: what a save writes over the
        /// file's content.
        QVector<Change> m_Changes;
        /// The bytes Qt gave the values at the last save.
        QByteArray m_Held;
        /// The file's content when it was last read or written; none when its name held no
        /// regular file then.
        std::optional<QByteArray> m_LastSeen;
        bool m_Loaded = false;  ///< the file was read once
        bool m_Unsaved = false; ///< a change since the last save alters a value held
        /// The file's values could not be taken in at the start: it is never written.
        bool m_Sealed = false;
        /// A save found the lock held past its wait: ordinary saves try once, without waiting,
        /// until one gets through.
        bool m_WaitRefused = false;
        /// The keys set or removed since the last save that reached the file, in order.
        QStringList m_Unwritten;
        /// Why the values of m_Unwritten did not reach the file, for the log.
        QString m_NotSaved;
        QSet<QString> m_Logged;
    };
}
