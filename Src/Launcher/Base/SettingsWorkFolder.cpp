#include "SettingsWorkFolder.h"

#include "OwnFile.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kestavorn::Launcher
{
    namespace
    {
        constexpr unsigned s_FolderMode = 0700;
        /// The random part of a folder's name, as long as the one Qt gives its temporary files.
        constexpr int s_RandomLength = 6;
        constexpr int s_MaxNameTries = 100;
        char const s_NameLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

        QString ErrorText(int p_Error)
        {
            return QString::fromLocal8Bit(std::strerror(p_Error));
        }

        bool IsRandomPart(QByteArray const& p_Text)
        {
            if (p_Text.size() != s_RandomLength)
                return false;
            for (char const l_Letter : p_Text)
                if (std::strchr(s_NameLetters, l_Letter) == nullptr || l_Letter == '\0')
                    return false;
            return true;
        }

        QByteArray RandomPart()
        {
            QByteArray l_Part(s_RandomLength, Qt::Uninitialized);
            for (char& l_Letter : l_Part)
                l_Letter = s_NameLetters[QRandomGenerator::global()->bounded(int(sizeof s_NameLetters) - 1)];
            return l_Part;
        }

        /// The names in the open folder p_Folder (which stays open), "." and ".." left out.
        QList<QByteArray> NamesIn(int p_Folder)
        {
            QList<QByteArray> l_Names;
            int const l_Copy = ::fcntl(p_Folder, F_DUPFD_CLOEXEC, 0);
            DIR* const l_Dir = l_Copy >= 0 ? ::fdopendir(l_Copy) : nullptr;
            if (l_Dir == nullptr)
            {
                OwnFile::CloseKeepingErrno(l_Copy);
                return l_Names;
            }
            ::rewinddir(l_Dir);
            while (dirent const* const l_Entry = ::readdir(l_Dir))
            {
                QByteArray const l_Name(l_Entry->d_name);
                if (l_Name != "." && l_Name != "..")
                    l_Names.append(l_Name);
            }
            ::closedir(l_Dir);
            return l_Names;
        }

        /// What the settings object and Qt make in a working folder: the copy, Qt's lock file
        /// beside it and the temporary files of Qt's save file.
        bool IsMadeThere(QByteArray const& p_Name, QByteArray const& p_CopyName)
        {
            if (p_Name == p_CopyName || p_Name == p_CopyName + ".lock")
                return true;
            return p_Name.startsWith(p_CopyName + '.') && IsRandomPart(p_Name.mid(p_CopyName.size() + 1));
        }

        /// Removes from the open folder p_Folder the regular files that the settings object and
        /// Qt make there; answers whether the folder holds nothing else.
        bool EmptyFolder(int p_Folder, QByteArray const& p_CopyName)
        {
            bool l_OnlyOwn = true;
            for (QByteArray const& l_Name : NamesIn(p_Folder))
            {
                struct stat l_Status = {};
                bool const l_Own = IsMadeThere(l_Name, p_CopyName)
                    && ::fstatat(p_Folder, l_Name.constData(), &l_Status, AT_SYMLINK_NOFOLLOW) == 0
                    && S_ISREG(l_Status.st_mode);
                if (!l_Own || ::unlinkat(p_Folder, l_Name.constData(), 0) != 0)
                    l_OnlyOwn = false;
            }
            return l_OnlyOwn;
        }

        /// Whether the open file or folder p_Open is still the one at p_Path (not removed, nor
        /// replaced by something else since it was opened); p_FollowLink: a link at p_Path counts
        /// as what it leads to.
        bool IsAtItsName(int p_Open, QByteArray const& p_Path, bool p_FollowLink = false)
        {
            struct stat l_Held = {};
            struct stat l_AtName = {};
            int const l_Named =
                p_FollowLink ? ::stat(p_Path.constData(), &l_AtName) : ::lstat(p_Path.constData(), &l_AtName);
            return ::fstat(p_Open, &l_Held) == 0 && l_Named == 0 && l_Held.st_dev == l_AtName.st_dev
                && l_Held.st_ino == l_AtName.st_ino;
        }

        /// Why the entry p_Name of the open folder p_Parent could not be opened as a working
        /// folder (p_Error), for the log: a launcher of another user keeps its own beside the same
        /// file, closed to everyone else, which is no fault.
        QString WhyNotOpened(int p_Parent, QByteArray const& p_Name, int p_Error)
        {
            struct stat l_Status = {};
            if (p_Error == EACCES && ::fstatat(p_Parent, p_Name.constData(), &l_Status, AT_SYMLINK_NOFOLLOW) == 0
                && S_ISDIR(l_Status.st_mode) && l_Status.st_uid != ::geteuid())
                return QStringLiteral("it is another user's (user %1)").arg(l_Status.st_uid);
            return QStringLiteral("it is no folder of the launcher's (") + ErrorText(p_Error) + QLatin1Char(')');
        }

        /// QSettings reads its file again only when the size or the modification time (to the
        /// millisecond) differ from what it last saw. Each copy gets a time that no earlier copy
        /// of this process had and that no save of QSettings gives (a few seconds after the
        /// epoch), so that it is always read, even at the same size in the same millisecond.
        bool StampAsNew(int p_File)
        {
            static std::atomic<qint64> s_LastStamp{ 0 };
            struct timespec const l_Times[2] = { { 0, UTIME_OMIT }, { static_cast<time_t>(++s_LastStamp), 0 } };
            return ::futimens(p_File, l_Times) == 0;
        }
    }

    SettingsWorkFolder::SettingsWorkFolder(QString const& p_FilePath)
        : m_Parent(QFileInfo(p_FilePath).path()), m_CopyName(QFile::encodeName(QFileInfo(p_FilePath).fileName())),
          m_NamePrefix(QLatin1Char('.') + QFileInfo(p_FilePath).fileName() + QStringLiteral(".work-"))
    {
    }

    SettingsWorkFolder::~SettingsWorkFolder()
    {
        Discard();
    }

    void SettingsWorkFolder::RemoveLeftovers(std::function<void(QString const&)> const& p_Log) const
    {
        int const l_Parent = ::open(QFile::encodeName(m_Parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (l_Parent < 0)
            return;
        QByteArray const l_Prefix = QFile::encodeName(m_NamePrefix);
        for (QByteArray const& l_Name : NamesIn(l_Parent))
        {
            if (!l_Name.startsWith(l_Prefix) || !IsRandomPart(l_Name.mid(l_Prefix.size())))
                continue;
            QString const l_Path = m_Parent + QLatin1Char('/') + QFile::decodeName(l_Name);
            int const l_Folder =
                ::openat(l_Parent, l_Name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (l_Folder < 0)
            {
                p_Log(l_Path + QStringLiteral(" is left as it is: ") + WhyNotOpened(l_Parent, l_Name, errno));
                continue;
            }
            // Held: a live launcher's, which is never touched.
            if (::flock(l_Folder, LOCK_EX | LOCK_NB) != 0)
            {
                ::close(l_Folder);
                continue;
            }
            if (!EmptyFolder(l_Folder, m_CopyName))
                p_Log(l_Path + QStringLiteral(" is left as it is: it holds what the launcher does not make there"));
            else if (::unlinkat(l_Parent, l_Name.constData(), AT_REMOVEDIR) != 0)
                p_Log(l_Path + QStringLiteral(" is left as it is: it cannot be removed (") + ErrorText(errno)
                      + QLatin1Char(')'));
            ::close(l_Folder);
        }
        ::close(l_Parent);
    }

    std::optional<quint64> SettingsWorkFolder::WriteCopy(QByteArray const& p_Content)
    {
        if (!Ensure())
        {
            m_Failure =
                QStringLiteral("no folder can be made for its working copy (") + ErrorText(errno) + QLatin1Char(')');
            return std::nullopt;
        }
        // The folder is owner-only: the copy takes the mode a new file takes, which Qt's save
        // keeps and a new settings file then has.
        int const l_File =
            ::openat(m_Folder, m_CopyName.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
        struct stat l_Status = {};
        bool const l_Written = l_File >= 0 && OwnFile::WriteAll(l_File, p_Content.constData(), p_Content.size())
            && StampAsNew(l_File) && ::fstat(l_File, &l_Status) == 0;
        OwnFile::CloseKeepingErrno(l_File);
        if (l_Written)
            return static_cast<quint64>(l_Status.st_ino);
        m_Failure = QStringLiteral("its working copy cannot be written (") + ErrorText(errno) + QLatin1Char(')');
        return std::nullopt;
    }

    bool SettingsWorkFolder::ReadInMemory(QByteArray const& p_Content, std::function<void(QSettings const&)> const& p_Read)
    {
        int const l_File = ::memfd_create("settings", MFD_CLOEXEC);
        if (l_File < 0)
            return false;
        // QSettings reads only files by their names: the anonymous file's name in /proc, which
        // must be checked, since QSettings takes a name that leads nowhere for an empty file.
        QString const l_Name = QStringLiteral("/proc/self/fd/%1").arg(l_File);
        bool l_Read = OwnFile::WriteAll(l_File, p_Content.constData(), p_Content.size()) && StampAsNew(l_File)
            && IsAtItsName(l_File, QFile::encodeName(l_Name), /*p_FollowLink*/ true);
        if (l_Read)
        {
            QSettings const l_Settings(l_Name, QSettings::IniFormat);
            l_Read = l_Settings.status() != QSettings::AccessError;
            if (l_Read)
                p_Read(l_Settings);
        }
        ::close(l_File);
        return l_Read;
    }

    QString SettingsWorkFolder::CopyPath() const
    {
        return m_Path + QLatin1Char('/') + QFile::decodeName(m_CopyName);
    }

    void SettingsWorkFolder::Empty() const
    {
        if (m_Folder >= 0)
            ::unlinkat(m_Folder, m_CopyName.constData(), 0);
    }

    void SettingsWorkFolder::Discard()
    {
        if (m_Folder < 0)
            return;
        if (EmptyFolder(m_Folder, m_CopyName) && StillAtItsName())
            ::rmdir(QFile::encodeName(m_Path).constData());
        ::close(m_Folder);
        m_Folder = -1;
    }

    bool SettingsWorkFolder::Ensure()
    {
        if (m_Folder >= 0 && StillAtItsName())
            return true;
        // Gone, or something else at its name, which is left as it is.
        OwnFile::CloseKeepingErrno(m_Folder);
        m_Folder = -1;
        return MakeNew();
    }

    bool SettingsWorkFolder::StillAtItsName() const
    {
        return IsAtItsName(m_Folder, QFile::encodeName(m_Path));
    }

    bool SettingsWorkFolder::MakeNew()
    {
        for (int l_Try = 0; l_Try < s_MaxNameTries; ++l_Try)
        {
            QString const l_Path = m_Parent + QLatin1Char('/') + m_NamePrefix + QString::fromLatin1(RandomPart());
            QByteArray const l_Encoded = QFile::encodeName(l_Path);
            if (::mkdir(l_Encoded.constData(), s_FolderMode) != 0)
            {
                if (errno == EEXIST)
                    continue;
                return false;
            }
            int const l_Folder = ::open(l_Encoded.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (l_Folder < 0)
                continue;
            // A launcher starting meanwhile may take the lock for a moment, and remove the
            // folder while it is still empty and unlocked: a new one is made then.
            int l_Locked = 0;
            do
                l_Locked = ::flock(l_Folder, LOCK_EX);
            while (l_Locked != 0 && errno == EINTR);
            if (l_Locked != 0 || !IsAtItsName(l_Folder, l_Encoded))
            {
                OwnFile::CloseKeepingErrno(l_Folder);
                continue;
            }
            // Owner-only, whatever the umask left of it.
            if (::fchmod(l_Folder, s_FolderMode) != 0)
            {
                int const l_Error = errno;
                ::close(l_Folder);
                ::rmdir(l_Encoded.constData());
                errno = l_Error;
                return false;
            }
            m_Path = l_Path;
            m_Folder = l_Folder;
            return true;
        }
        errno = EEXIST;
        return false;
    }
}
