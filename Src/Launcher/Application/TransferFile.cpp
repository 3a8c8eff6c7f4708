#include "TransferFile.h"

#include "FileHash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kestavorn::Launcher
{
    namespace
    {
        constexpr int s_FolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

        /// The folders from the root to the file, and the file's name; none when the path does
        /// not lead strictly below the root.
        std::optional<QStringList> StepsBelow(QString const& p_Root, QString const& p_Path)
        {
            QString const l_Relative = QDir(QFileInfo(p_Root).absoluteFilePath())
                                           .relativeFilePath(QDir::cleanPath(QFileInfo(p_Path).absoluteFilePath()));
            if (l_Relative.isEmpty() || QDir::isAbsolutePath(l_Relative) || l_Relative == QLatin1String("..")
                || l_Relative.startsWith(QLatin1String("../")) || l_Relative == QLatin1String("."))
                return std::nullopt;
            return l_Relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        }

        /// Opens (creating it when missing) a folder of the way; a link or anything but a real
        /// folder is refused. Closes p_Parent.
        int OpenFolderStep(int p_Parent, QByteArray const& p_Name)
        {
            int const l_Folder = ::mkdirat(p_Parent, p_Name.constData(), 0755) != 0 && errno != EEXIST
                                     ? -1
                                     : ::openat(p_Parent, p_Name.constData(), s_FolderFlags);
            OwnFile::CloseKeepingErrno(p_Parent);
            return l_Folder;
        }

        /// Makes every missing folder of p_Folder, links on the way followed; on failure errno
        /// tells why (QDir::mkpath keeps no reason).
        bool MakeFolders(QString const& p_Folder)
        {
            QByteArray const l_Path = QFile::encodeName(p_Folder);
            for (int l_End = l_Path.indexOf('/', 1); ; l_End = l_Path.indexOf('/', l_End + 1))
            {
                QByteArray const l_Part = l_End < 0 ? l_Path : l_Path.left(l_End);
                if (::mkdir(l_Part.constData(), 0755) != 0 && errno != EEXIST)
                    return false;
                if (l_End < 0)
                    return true;
            }
        }

        /// The folder of the file below a root of the launcher's own: neither the root nor a
        /// folder on the way is a link, since a staging or cache folder swapped for one would
        /// carry everything below it elsewhere.
        int OpenLaunchersFolder(QString const& p_Root, QStringList const& p_Steps)
        {
            // Without its trailing slash: "link/" would be followed.
            QString const l_Root = QDir::cleanPath(QFileInfo(p_Root).absoluteFilePath());
            if (!MakeFolders(l_Root))
                return -1;
            int l_Folder = ::open(QFile::encodeName(l_Root).constData(), s_FolderFlags);
            for (int l_Index = 0; l_Folder >= 0 && l_Index + 1 < p_Steps.size(); ++l_Index)
                l_Folder = OpenFolderStep(l_Folder, QFile::encodeName(p_Steps.at(l_Index)));
            return l_Folder;
        }

        /// The folder of the file below a folder of the player's, reached as the player's links
        /// lead (the game, or its data, moved to another disk).
        int OpenPlayersFolder(QString const& p_Path)
        {
            if (!MakeFolders(QFileInfo(QDir::cleanPath(QFileInfo(p_Path).absoluteFilePath())).path()))
                return -1;
            return OwnFile::OpenFolderOf(p_Path);
        }

        /// Opens the file in its folder without following a link and without blocking on a
        /// FIFO. A file that is not wholly ours (a hard link, or, below a folder of the
        /// player's, a symbolic link) is removed and made anew; anything but a regular file
        /// is refused.
        int OpenOwnFile(int p_Folder, QByteArray const& p_Name, FolderOwner p_Owner)
        {
            return OwnFile::OpenAt(p_Folder, p_Name,
                                   p_Owner == FolderOwner::Player ? OwnFile::LinkRule::Replace
                                                                  : OwnFile::LinkRule::Refuse,
                                   OwnFile::Access::ReadWrite, 0644);
        }
    }

    std::unique_ptr<TransferFile> TransferFile::Open(WriteRoot const& p_Root, QString const& p_Path, Mode p_Mode,
                                                     WriteFailure* p_Failure)
    {
        std::optional<QStringList> const l_Steps = StepsBelow(p_Root.Folder, p_Path);
        if (!l_Steps || l_Steps->isEmpty())
        {
            FailWith(p_Failure, 0, QStringLiteral("the path does not lead below ") + p_Root.Folder);
            return nullptr;
        }
        int const l_Folder = p_Root.Owner == FolderOwner::Player ? OpenPlayersFolder(p_Path)
                                                                  : OpenLaunchersFolder(p_Root.Folder, *l_Steps);
        if (l_Folder < 0)
        {
            FailWith(p_Failure, errno, QStringLiteral("a folder on the way is a link, no folder, or cannot be made"));
            return nullptr;
        }
        QByteArray const l_Name = QFile::encodeName(l_Steps->last());
        int const l_File = OpenOwnFile(l_Folder, l_Name, p_Root.Owner);
        if (l_File < 0)
        {
            FailWith(p_Failure, errno, QStringLiteral("the file is a link, no regular file or cannot be opened"));
            OwnFile::CloseKeepingErrno(l_Folder);
            return nullptr;
        }
        std::unique_ptr<TransferFile> l_Opened(new TransferFile(l_Folder, l_File, p_Path, l_Name, 0));
        struct stat l_Stat{};
        bool const l_Ready = p_Mode == Mode::Empty ? l_Opened->Restart() : ::fstat(l_File, &l_Stat) == 0;
        if (!l_Ready)
        {
            FailWith(p_Failure, errno, QStringLiteral("the file cannot be prepared"));
            return nullptr;
        }
        if (p_Mode == Mode::Keep)
            l_Opened->m_Size = l_Opened->m_WriteBackFrom = static_cast<quint64>(l_Stat.st_size);
        return l_Opened;
    }

    TransferFile::TransferFile(int p_FolderFd, int p_FileFd, QString p_Path, QByteArray p_Name, quint64 p_Size)
        : m_FolderFd(p_FolderFd), m_FileFd(p_FileFd), m_Path(std::move(p_Path)), m_Name(std::move(p_Name)),
          m_Size(p_Size), m_WriteBackFrom(p_Size)
    {
        m_Device.open(m_FileFd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle);
    }

    TransferFile::~TransferFile()
    {
        m_Device.close();
        OwnFile::CloseKeepingErrno(m_FileFd);
        OwnFile::CloseKeepingErrno(m_FolderFd);
    }

    bool TransferFile::Write(char const* p_Data, qint64 p_Size)
    {
        // write(2) itself rather than the device: the reason of a failure (a full disk, a
        // folder that cannot be written) is what the player is told.
        if (!OwnFile::WriteAll(m_FileFd, p_Data, p_Size))
        {
            m_LastError = errno;
            return false;
        }
        m_Size += static_cast<quint64>(p_Size);
        if (m_Md5)
        {
            m_WrittenIdentity = IdentityOf(m_FileFd);
            AddToMd5(p_Data, p_Size);
        }
        StartWriteBack();
        return true;
    }

    bool TransferFile::TrackMd5()
    {
        m_Md5 = std::make_unique<QCryptographicHash>(QCryptographicHash::Md5);
        QByteArray l_Block(64 * 1024, Qt::Uninitialized);
        for (quint64 l_Offset = 0; l_Offset < m_Size;)
        {
            quint64 const l_Want = qMin<quint64>(static_cast<quint64>(l_Block.size()), m_Size - l_Offset);
            ssize_t const l_Read =
                ::pread(m_FileFd, l_Block.data(), static_cast<size_t>(l_Want), static_cast<off_t>(l_Offset));
            if (l_Read <= 0)
            {
                m_Md5.reset();
                return false;
            }
            AddToMd5(l_Block.constData(), l_Read);
            l_Offset += static_cast<quint64>(l_Read);
        }
        m_WrittenIdentity = IdentityOf(m_FileFd);
        return true;
    }

    QString TransferFile::Md5() const
    {
        return m_Md5 ? Md5Digits(*m_Md5) : QString();
    }

    void TransferFile::AddToMd5(char const* p_Data, qint64 p_Size)
    {
        // addData takes an int.
        for (qint64 l_Done = 0; l_Done < p_Size;)
        {
            int const l_Piece = static_cast<int>(qMin<qint64>(p_Size - l_Done, 1 << 30));
            m_Md5->addData(p_Data + l_Done, l_Piece);
            l_Done += l_Piece;
        }
    }

    void TransferFile::StartWriteBack()
    {
        // The install flushes each downloaded file before putting it in place: the disk starts
        // on the bytes while the rest arrives, so that the flush waits for the last stretch
        // only, and a large download does not pile up unwritten pages. A hint: a failure
        // changes nothing.
        if (m_Size - m_WriteBackFrom < s_WriteBackStep)
            return;
        ::sync_file_range(m_FileFd, static_cast<off_t>(m_WriteBackFrom), static_cast<off_t>(m_Size - m_WriteBackFrom),
                          SYNC_FILE_RANGE_WRITE);
        m_WriteBackFrom = m_Size;
    }

    bool TransferFile::Restart()
    {
        if (::ftruncate(m_FileFd, 0) != 0)
        {
            m_LastError = errno;
            return false;
        }
        m_Size = 0;
        m_WriteBackFrom = 0;
        if (m_Md5)
        {
            m_Md5->reset();
            m_WrittenIdentity = IdentityOf(m_FileFd);
        }
        return true;
    }

    bool TransferFile::SetMode(unsigned p_Mode)
    {
        return ::fchmod(m_FileFd, static_cast<mode_t>(p_Mode)) == 0;
    }

    bool TransferFile::RenameTo(QString const& p_Name)
    {
        QByteArray const l_Name = QFile::encodeName(p_Name);
        if (l_Name.isEmpty() || l_Name.contains('/') || ::renameat(m_FolderFd, m_Name.constData(), m_FolderFd, l_Name.constData()) != 0)
            return false;
        m_Name = l_Name;
        m_Path = QFileInfo(m_Path).dir().filePath(p_Name);
        return true;
    }

    bool TransferFile::Remove()
    {
        return ::unlinkat(m_FolderFd, m_Name.constData(), 0) == 0 || errno == ENOENT;
    }
}
