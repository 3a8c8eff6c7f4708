#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>

#include <functional>
#include <optional>

namespace Kestavorn::Launcher
{
    /// The folder in which the settings object has Qt save a settings file's working copy:
    /// ".<file name>.work-XXXXXX" beside the file, so that it needs no folder but the file's own
    /// (not the temporary folder), and is on the file's file system, where the saved copy takes
    /// the file's name in one rename. Owner-only (0700), made when first needed and again when
    /// it is gone (a new name then), and held under an advisory lock (flock) for as long as it
    /// is used: a folder of that form whose lock is free belongs to no live process, whatever
    /// pid the system has handed out again since. Holds nothing between two saves: the copy
    /// carries the file's secrets.
    ///
    /// Not thread-safe: its owner serialises every call. Blocking calls.
    class SettingsWorkFolder
    {
    public:
        /// For the file p_FilePath (absolute and clean). Makes nothing yet.
        explicit SettingsWorkFolder(QString const& p_FilePath);
        /// Discard().
        ~SettingsWorkFolder();
        SettingsWorkFolder(SettingsWorkFolder const&) = delete;
        SettingsWorkFolder& operator=(SettingsWorkFolder const&) = delete;

        /// Removes the working folders of this file that no live process holds (the ones of a
        /// launcher killed while it saved), with what the launcher and Qt make in them: the
        /// copy, Qt's lock file and its save file's temporaries. No link is followed. Anything
        /// else at such a name, or in such a folder, is left as it is, and the folder with it;
        /// p_Log receives one line for each, which names a folder of another user's that this
        /// one may not open as that user's.
        void RemoveLeftovers(std::function<void(QString const&)> const& p_Log) const;

        /// Writes p_Content as the copy, in the folder (made first when it is not there), with a
        /// modification time that no earlier copy of this process had, so that QSettings reads
        /// it anew; unflushed: a copy that a crash loses is no loss. Answers the copy's inode;
        /// none when the folder cannot be made or the copy written, Failure() telling why.
        std::optional<quint64> WriteCopy(QByteArray const& p_Content);
        /// Why the last WriteCopy failed, in English, for the log.
        QString const& Failure() const { return m_Failure; }

        /// The folder, open and locked; -1 before the first WriteCopy or after Discard.
        int Descriptor() const { return m_Folder; }
        /// The copy's name in the folder: the file's own, in the file system's encoding.
        QByteArray const& CopyName() const { return m_CopyName; }
        QString CopyPath() const;

        /// Hands p_Content to p_Read as the values of a QSettings of Qt's INI format whose file
        /// lives in memory alone (an anonymous file), so that taking a file's values in needs no
        /// room on a disk and no folder that may be written. Answers false, p_Read not called,
        /// where the system makes no such file or Qt cannot read it.
        static bool ReadInMemory(QByteArray const& p_Content, std::function<void(QSettings const&)> const& p_Read);

        /// Removes the copy and what Qt made beside it.
        void Empty() const;
        /// Empties and removes the folder and lets its lock go: the next WriteCopy makes a new
        /// one (under a name of which Qt knows nothing yet).
        void Discard();

    private:
        bool Ensure();
        bool StillAtItsName() const;
        bool MakeNew();

        QString const m_Parent;
        QByteArray const m_CopyName;
        QString const m_NamePrefix;
        QString m_Path;
        int m_Folder = -1;
        QString m_Failure;
    };
}
