#pragma once

#include <QByteArray>
#include <QMutex>
#include <QSet>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>
#include <optional>

namespace Kestavorn::Launcher
{
    /// "Launcher.ini". The GUI thread and every plug-in worker reach the same object through
    /// the host services, so each access takes the lock.
    ///
    /// The file is read only through an open that follows no link, takes nothing but a regular
    /// file and never blocks, and written only whole, by WriteFileAtomically: a link or a second
    /// name at its name is replaced, never written through. The values live in a QSettings
    /// whose own file is a working copy in a private folder of this object's (owner-only, in
    /// the temporary folder, removed with the object); the copy exists only while a save runs,
    /// since it holds what the file holds, the sign-in token among it. QSettings thus never
    /// makes, opens, locks or removes anything beside the file, and the file's bytes stay those
    /// of its INI format.
    ///
    /// A save (sync(), the later save of a value set without one, the destructor) runs under
    /// the lock. When the file changed since it was last read, its content goes into the copy,
    /// so that QSettings writes only this process's own changes over what another launcher
    /// saved meanwhile; what QSettings then saves to the copy goes to the file when it differs
    /// from what the file holds. A save with nothing changed writes nothing. A link at the
    /// name, or nothing, is replaced at the next save that has something to write. Anything
    /// else that is no regular file (a folder, a FIFO, a device) or that cannot be read is
    /// never written: the values stay as this process holds them, its defaults at the start,
    /// as they do when a write fails. Each cause is logged once per object.
    class LockedSettings
    {
    public:
        /// p_OwnerOnly: the file holds secrets (the sign-in token). It is then written readable
        /// and writable by its owner only, and an existing file loses its group and other bits
        /// at every save, without following a link and only where it has no second name: the
        /// other name's file would change too.
        explicit LockedSettings(QString const& p_FilePath, bool p_OwnerOnly = false);
        /// Saves what is left unsaved, as sync() does.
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

        void SaveLocked();
        FileAtName ReadFileAtName();
        bool PutInCopy(QByteArray const& p_Content);
        void WriteFileAtName(FileAtName const& p_Found);
        QString CopyPath() const;
        void LogOnce(QString const& p_Line);

        mutable QMutex m_Mutex;
        QString const m_FilePath;
        bool const m_OwnerOnly;
        /// Declared before the settings: it outlives them, so their last act stays inside it.
        QTemporaryDir m_CopyFolder;
        /// None when no private folder could be made: the defaults hold, and nothing is saved.
        std::unique_ptr<QSettings> m_Settings;
        /// What the copy held after the last save: the values as this process holds them.
        QByteArray m_Held;
        /// The file's content when it was last read or written; none when its name held no
        /// regular file then.
        std::optional<QByteArray> m_LastSeen;
        bool m_Loaded = false;  ///< the file was read once
        bool m_Unsaved = false; ///< a value was set or removed since the last save
        QSet<QString> m_Logged;
    };
}
