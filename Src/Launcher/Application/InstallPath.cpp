#include "InstallPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace Kestavorn::Launcher
{
    namespace
    {
        bool IsPlainRelativePath(QString const& p_Path)
        {
            if (p_Path.isEmpty() || QDir::isAbsolutePath(p_Path))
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

        /// Whether a component of p_Path below p_Folder, down to the deepest one that exists,
        /// is a symbolic link. One lstat per component: checks run over tens of thousands of
        /// files, and canonicalising every path cost more than hashing a small file.
        bool HasLinkBelow(QString const& p_Folder, QString const& p_Path)
        {
            int l_End = p_Folder.size();
            do
            {
                l_End = p_Path.indexOf(QLatin1Char('/'), l_End + 1);
                struct stat l_Status;
                // Whatever is not there (or cannot be seen) holds no link yet.
                if (::lstat(QFile::encodeName(l_End < 0 ? p_Path : p_Path.left(l_End)).constData(), &l_Status) != 0)
                    return false;
                if (S_ISLNK(l_Status.st_mode))
                    return true;
            } while (l_End >= 0);
            return false;
        }

        /// A symbolic link inside the folder may point anywhere; what already exists must
        /// still resolve inside the folder's real location.
        bool StaysInsideThroughLinks(QString const& p_Folder, QString const& p_Path)
        {
            if (!HasLinkBelow(p_Folder, p_Path))
                return true;
            QString l_Existing = DeepestExistingPart(p_Folder, p_Path);
            if (l_Existing.isEmpty())
                return true;
            QString l_RealFolder = QFileInfo(p_Folder).canonicalFilePath();
            QString l_RealPath = QFileInfo(l_Existing).canonicalFilePath();
            return !l_RealFolder.isEmpty() && IsStrictlyInside(l_RealFolder, l_RealPath);
        }
    }

    std::optional<QString> ResolveInstallPath(QString const& p_InstallFolder, QString const& p_ManifestPath)
    {
        if (p_InstallFolder.isEmpty() || !IsPlainRelativePath(p_ManifestPath))
            return std::nullopt;

        QString l_Folder = QDir::cleanPath(QFileInfo(p_InstallFolder).absoluteFilePath());
        QString l_Path = QDir::cleanPath(l_Folder + QLatin1Char('/') + p_ManifestPath);
        if (!IsStrictlyInside(l_Folder, l_Path) || !StaysInsideThroughLinks(l_Folder, l_Path))
            return std::nullopt;
        return l_Path;
    }
}
