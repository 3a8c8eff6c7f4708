#include "LockedSettings.h"

#include "FileHash.h"
#include "OwnFile.h"

#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>

namespace Kestavorn::Launcher
{
    namespace
    {
        constexpr unsigned s_OwnerReadWrite = 0600;
        constexpr unsigned s_GroupAndOthers = 077;
        /// Far above what the launcher and its editions store: a larger file is not read.
        constexpr qint64 s_MaxFileSize = 16 * 1024 * 1024;

        /// A QSettings whose deferred save (the event it posts itself when a value is set or
        /// removed) runs its owner's guarded save instead of saving by itself, outside the lock.
        class CopySettings final : public QSettings
        {
        public:
            CopySettings(QString const& p_Path, std::function<void()> p_Save)
                : QSettings(p_Path, QSettings::IniFormat), m_Save(std::move(p_Save))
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

        /// QSettings reads its file again only when the size or the modification time (to the
        /// millisecond) differ from what it last saw. Each new copy gets a time that no earlier
        /// copy of this process had and that no save of QSettings gives (a few seconds after
        /// the epoch), so that it is always read, even at the same size in the same millisecond.
        bool StampAsNew(QString const& p_Path)
        {
            static std::atomic<qint64> s_LastStamp{ 0 };
            struct timespec const l_Times[2] = { { 0, UTIME_OMIT }, { static_cast<time_t>(++s_LastStamp), 0 } };
            return ::utimensat(AT_FDCWD, QFile::encodeName(p_Path).constData(), l_Times, AT_SYMLINK_NOFOLLOW) == 0;
        }

        /// Clears the group and other bits of the file just read, through its descriptor, so
        /// never through a link; and only where it has one name, whose mode alone changes.
        bool RestrictToOwner(ReadOnlyFile const& p_File, WholeFile const& p_Read)
        {
            if (p_Read.LinkCount != 1 || (p_Read.Mode & s_GroupAndOthers) == 0)
                return true;
            return ::fchmod(p_File.Descriptor(), static_cast<mode_t>(p_Read.Mode & ~s_GroupAndOthers)) == 0;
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
                    return QString::fromLocal8Bit(std::strerror(p_Error));
            }
        }
    }

    /// What a save found at the file's name.
    struct LockedSettings::FileAtName
    {
        std::optional<QByteArray> Content; ///< a regular file's content
        /// A regular file, a symbolic link or nothing: what the whole-file writer replaces.
        bool Replaceable = true;
    };

    LockedSettings::LockedSettings(QString const& p_FilePath, bool p_OwnerOnly)
        : m_FilePath(QDir::cleanPath(QFileInfo(p_FilePath).absoluteFilePath())), m_OwnerOnly(p_OwnerOnly),
          m_CopyFolder(QDir::tempPath() + QStringLiteral("/kestavorn-settings-XXXXXX"))
    {
        if (m_CopyFolder.isValid())
            m_Settings = std::make_unique<CopySettings>(CopyPath(), [this] { sync(); });
        else
            LogOnce(m_FilePath + QStringLiteral(" is neither read nor saved: no private folder can be made for it (")
                    + m_CopyFolder.errorString() + QStringLiteral("); the defaults hold"));
        QMutexLocker l_Lock(&m_Mutex);
        SaveLocked();
    }

    LockedSettings::~LockedSettings()
    {
        sync(); // what is left unsaved, saved as every other save
    }

    QVariant LockedSettings::value(QString const& p_Key, QVariant const& p_Default) const
    {
        QMutexLocker l_Lock(&m_Mutex);
        return m_Settings ? m_Settings->value(p_Key, p_Default) : p_Default;
    }

    void LockedSettings::setValue(QString const& p_Key, QVariant const& p_Value)
    {
        QMutexLocker l_Lock(&m_Mutex);
        if (m_Settings)
        {
            m_Settings->setValue(p_Key, p_Value);
            m_Unsaved = true;
        }
    }

    void LockedSettings::remove(QString const& p_Key)
    {
        QMutexLocker l_Lock(&m_Mutex);
        if (m_Settings)
        {
            m_Settings->remove(p_Key);
            m_Unsaved = true;
        }
    }

    QStringList LockedSettings::allKeys() const
    {
        QMutexLocker l_Lock(&m_Mutex);
        return m_Settings ? m_Settings->allKeys() : QStringList();
    }

    bool LockedSettings::contains(QString const& p_Key) const
    {
        QMutexLocker l_Lock(&m_Mutex);
        return m_Settings && m_Settings->contains(p_Key);
    }

    void LockedSettings::sync()
    {
        QMutexLocker l_Lock(&m_Mutex);
        SaveLocked();
    }

    QString LockedSettings::fileName() const
    {
        return m_FilePath;
    }

    void LockedSettings::SaveLocked()
    {
        if (!m_Settings)
            return;
        FileAtName const l_Found = ReadFileAtName();
        bool const l_FileChanged = !m_Loaded || l_Found.Content != m_LastSeen;
        // Nothing set since the last save and nothing new in the file: nothing is written, not
        // even the working copy, so that the editions' save after each of their writes stays
        // a single read.
        if (!l_FileChanged && !m_Unsaved)
            return;
        // Changed since it was last read (or read for the first time): what it holds now is
        // what QSettings reads, and writes its own changes over.
        if (l_Found.Content && l_FileChanged)
            m_Held = *l_Found.Content;
        m_LastSeen = l_Found.Content;
        m_Loaded = true;
        // Without its file in place QSettings would take the values for none, and to save them
        // would make the folder anew with the umask's mode.
        if (!PutInCopy(m_Held))
            return;
        m_Settings->sync();
        std::optional<WholeFile> const l_Saved = ReadWhole(ReadOnlyFile(CopyPath(), true), s_MaxFileSize);
        int const l_Error = errno;
        QFile::remove(CopyPath());
        if (!l_Saved)
        {
            LogOnce(m_FilePath + QStringLiteral(" is not saved: its working copy cannot be read back (")
                    + QString::fromLocal8Bit(std::strerror(l_Error)) + QLatin1Char(')'));
            return;
        }
        m_Held = l_Saved->Content;
        m_Unsaved = false;
        WriteFileAtName(l_Found);
    }

    LockedSettings::FileAtName LockedSettings::ReadFileAtName()
    {
        ReadOnlyFile const l_File(m_FilePath, /*p_NoFollow*/ true);
        std::optional<WholeFile> const l_Read = ReadWhole(l_File, s_MaxFileSize);
        if (l_Read)
        {
            if (m_OwnerOnly && !RestrictToOwner(l_File, *l_Read))
                LogOnce(m_FilePath + QStringLiteral(" stays readable by others: its mode cannot be changed (")
                        + QString::fromLocal8Bit(std::strerror(errno)) + QLatin1Char(')'));
            return { l_Read->Content, true };
        }
        int const l_Error = errno;
        if (l_Error == ENOENT)
            return { std::nullopt, true };
        bool const l_Link = l_Error == ELOOP;
        LogOnce(m_FilePath + QStringLiteral(" is not read, being ") + UnreadableCause(l_Error)
                + QStringLiteral(": the settings keep the values they hold, the defaults at the start, ")
                + (l_Link ? QStringLiteral("and a save replaces the link with a file")
                          : QStringLiteral("and are not saved there")));
        return { std::nullopt, l_Link };
    }

    bool LockedSettings::PutInCopy(QByteArray const& p_Content)
    {
        WriteFailure l_Failure;
        bool const l_Put = WriteFileAtomically(CopyPath(), p_Content, AtomicWrite{ s_OwnerReadWrite }, &l_Failure)
            && (StampAsNew(CopyPath()) || FailWith(&l_Failure, errno, QStringLiteral("its time cannot be set")));
        if (!l_Put)
            LogOnce(m_FilePath + QStringLiteral(" is not saved: its working copy cannot be written: ")
                    + l_Failure.Detail);
        return l_Put;
    }

    void LockedSettings::WriteFileAtName(FileAtName const& p_Found)
    {
        // A missing file is made, empty at the start, as the launcher has always left one.
        if (!p_Found.Replaceable || (p_Found.Content && m_Held == *p_Found.Content))
            return;
        AtomicWrite l_How;
        if (m_OwnerOnly)
            l_How.Mode = s_OwnerReadWrite;
        WriteFailure l_Failure;
        if (WriteFileAtomically(m_FilePath, m_Held, l_How, &l_Failure))
            m_LastSeen = m_Held;
        else
            LogOnce(m_FilePath + QStringLiteral(" is not saved: ") + l_Failure.Detail
                    + QStringLiteral("; the settings keep their values for this run"));
    }

    QString LockedSettings::CopyPath() const
    {
        return m_CopyFolder.filePath(QStringLiteral("settings.ini"));
    }

    void LockedSettings::LogOnce(QString const& p_Line)
    {
        if (m_Logged.contains(p_Line))
            return;
        m_Logged.insert(p_Line);
        qWarning().noquote() << QStringLiteral("LockedSettings: ") + p_Line;
    }
}
