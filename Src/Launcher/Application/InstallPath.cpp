#include "InstallPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kestavorn::Launcher
{
    namespace
    {
        bool IsPlainRelativePath(QString const& p_Path)
        {
            // A NUL ends the path for the system calls below: they would judge another file
            // than the one named.
            if (p_Path.isEmpty() || QDir::isAbsolutePath(p_Path) || p_Path.contains(QChar(0)))
                return false;
            return !p_Path.split(QLatin1Char('/')).contains(QStringLiteral(".."));
        }

        bool IsStrictlyInside(QString const& p_Folder, QString const& p_Path)
        {
            QString l_Prefix = p_Folder.endsWith(QLatin1Char('/')) ? p_Folder : p_Folder + QLatin1Char('/');
            return p_Path.size() > l_Prefix.size() && p_Path.startsWith(l_Prefix);
        }

        /// The deepest part of p_Path (p_Path itself included) that exists below p_Folder, or
        /// is a link; empty when nothing below the folder exists yet.
        QString DeepestExistingPart(QString const& p_Folder, QString p_Path)
        {
            while (IsStrictlyInside(p_Folder, p_Path))
            {
                // A dangling link counts: whatever is written through it lands at its target.
                QFileInfo l_Info(p_Path);
                if (l_Info.exists() || l_Info.isSymLink())
                    return p_Path;
                p_Path = QFileInfo(p_Path).path();
            }
            return QString();
        }

        enum class PartKind
        {
            Missing, ///< not there, or not to be seen: holds no link yet
            Link,
            Folder,
            Other
        };

        PartKind KindOf(QString const& p_Part)
        {
            struct stat l_Status;
            if (::lstat(QFile::encodeName(p_Part).constData(), &l_Status) != 0)
                return PartKind::Missing;
            if (S_ISLNK(l_Status.st_mode))
                return PartKind::Link;
            return S_ISDIR(l_Status.st_mode) ? PartKind::Folder : PartKind::Other;
        }

        /// Whether a component of p_Path below p_Folder, down to the deepest one that exists,
        /// is a symbolic link. One lstat per component not yet known as a plain folder: checks
        /// run over tens of thousands of files, and canonicalising every path cost more than
        /// hashing a small file. Plain folders met on the way are added to p_PlainFolders.
        bool HasLinkBelow(QString const& p_Folder, QString const& p_Path, QSet<QString>& p_PlainFolders)
        {
            int l_End = p_Folder.size();
            do
            {
                l_End = p_Path.indexOf(QLatin1Char('/'), l_End + 1);
                QString const l_Part = l_End < 0 ? p_Path : p_Path.left(l_End);
                if (l_End >= 0 && p_PlainFolders.contains(l_Part))
                    continue;
                switch (KindOf(l_Part))
                {
                    case PartKind::Missing:
                        return false;
                    case PartKind::Link:
                        return true;
                    case PartKind::Folder:
                        if (l_End >= 0)
                            p_PlainFolders.insert(l_Part);
                        break;
                    case PartKind::Other:
                        break;
                }
            } while (l_End >= 0);
            return false;
        }

        /// A symbolic link inside the folder may point anywhere; what already exists must
        /// still resolve inside the folder's real location.
        bool StaysInsideThroughLinks(QString const& p_Folder, QString const& p_Path, QSet<QString>& p_PlainFolders)
        {
            if (!HasLinkBelow(p_Folder, p_Path, p_PlainFolders))
                return true;
            QString l_Existing = DeepestExistingPart(p_Folder, p_Path);
            if (l_Existing.isEmpty())
                return true;
            QString l_RealFolder = QFileInfo(p_Folder).canonicalFilePath();
            QString l_RealPath = QFileInfo(l_Existing).canonicalFilePath();
            return !l_RealFolder.isEmpty() && IsStrictlyInside(l_RealFolder, l_RealPath);
        }
    }

    std::optional<QString> ResolveFolderPath(QString const& p_Folder, QString const& p_Path, FolderOwner p_Owner)
    {
        return InstallPathResolver(p_Folder, p_Owner).Resolve(p_Path);
    }

    std::optional<QString> ResolveInstallPath(QString const& p_InstallFolder, QString const& p_ManifestPath)
    {
        return ResolveFolderPath(p_InstallFolder, p_ManifestPath, FolderOwner::Player);
    }

    InstallPathResolver::InstallPathResolver(QString const& p_Folder, FolderOwner p_Owner) : m_Owner(p_Owner)
    {
        if (!p_Folder.isEmpty())
            m_Folder = QDir::cleanPath(QFileInfo(p_Folder).absoluteFilePath());
    }

    InstallPathResolver::~InstallPathResolver()
    {
        if (m_OpenFolder >= 0)
            ::close(m_OpenFolder);
    }

    std::optional<QString> InstallPathResolver::CheckedPath(QString const& p_ManifestPath) const
    {
        if (m_Folder.isEmpty() || !IsPlainRelativePath(p_ManifestPath))
            return std::nullopt;
        QString l_Path = QDir::cleanPath(m_Folder + QLatin1Char('/') + p_ManifestPath);
        if (!IsStrictlyInside(m_Folder, l_Path))
            return std::nullopt;
        return l_Path;
    }

    std::optional<QString> InstallPathResolver::Resolve(QString const& p_ManifestPath)
    {
        std::optional<QString> l_Path = CheckedPath(p_ManifestPath);
        if (!l_Path || m_Owner == FolderOwner::Player)
            return l_Path;
        if (!StaysInsideThroughLinks(m_Folder, *l_Path, m_PlainFolders))
            return std::nullopt;
        return l_Path;
    }

    int InstallPathResolver::OpenFolder(QString const& p_Folder, bool p_Follow)
    {
        if (m_OpenFolder >= 0 && m_OpenFolderPath == p_Folder)
            return m_OpenFolder;
        if (m_OpenFolder >= 0)
            ::close(m_OpenFolder);
        m_OpenFolderPath = p_Folder;
        int const l_Flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (p_Follow ? 0 : O_NOFOLLOW);
        do
            m_OpenFolder = ::open(QFile::encodeName(p_Folder).constData(), l_Flags);
        while (m_OpenFolder < 0 && errno == EINTR);
        return m_OpenFolder;
    }

    InstallFileOpening InstallPathResolver::OpenForReading(QString const& p_ManifestPath)
    {
        std::optional<QString> const l_Path = CheckedPath(p_ManifestPath);
        if (!l_Path)
            return {};
        if (m_Owner == FolderOwner::Player)
            return OpenInPlayersFolder(*l_Path);
        return OpenInLaunchersFolder(p_ManifestPath, *l_Path);
    }

    InstallFileOpening InstallPathResolver::OpenInPlayersFolder(QString const& p_Path)
    {
        int const l_Cut = p_Path.lastIndexOf(QLatin1Char('/'));
        int const l_Descriptor = OpenFolder(p_Path.left(l_Cut), true);
        auto l_File = l_Descriptor >= 0 ? std::make_unique<ReadOnlyFile>(l_Descriptor, p_Path.mid(l_Cut + 1), false)
                                        : std::make_unique<ReadOnlyFile>(p_Path);
        return { p_Path, std::move(l_File) };
    }

    InstallFileOpening InstallPathResolver::OpenInLaunchersFolder(QString const& p_ManifestPath, QString const& p_Path)
    {
        int const l_Cut = p_Path.lastIndexOf(QLatin1Char('/'));
        QString const l_Folder = p_Path.left(l_Cut);
        // The folder itself may be a link; only what lies below it has to be free of links.
        if (l_Folder == m_Folder || m_PlainFolders.contains(l_Folder) || !HasLinkBelow(m_Folder, l_Folder, m_PlainFolders))
        {
            int const l_Descriptor = OpenFolder(l_Folder, l_Folder == m_Folder);
            // Opened without following, as a folder: a real folder from now on.
            if (l_Descriptor >= 0 && l_Folder != m_Folder)
                m_PlainFolders.insert(l_Folder);
            auto l_File = l_Descriptor >= 0 ? std::make_unique<ReadOnlyFile>(l_Descriptor, p_Path.mid(l_Cut + 1), true)
                                            : std::make_unique<ReadOnlyFile>(p_Path, true);
            if (l_File->OpenError() != ELOOP)
                return { p_Path, std::move(l_File) };
        }
        // A link on the way or at the file itself: followed only where it stays inside.
        std::optional<QString> const l_Resolved = Resolve(p_ManifestPath);
        if (!l_Resolved)
            return {};
        return { l_Resolved, std::make_unique<ReadOnlyFile>(*l_Resolved) };
    }
}
