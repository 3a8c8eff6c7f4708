/*
 * Resolves the launcher's folder, service hosts, instance key and module cache, most of them from
 * an environment variable with a built-in default. A set but empty variable counts as unset. Host
 * addresses lose every trailing slash, and the update and content hosts then get exactly one back.
 * The remaining functions check a service address, report two fixed platform answers and measure a
 * file system's space.
 */
#include "Platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QStandardPaths>
#include <QUrl>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace Kestavorn::Platform
{
    namespace
    {
        QString FromEnvironment(char const* p_Name, QString const& p_Default)
        {
            QString l_Value = qEnvironmentVariable(p_Name);
            // An empty value, set or not, falls back to the default.
            return l_Value.isEmpty() ? p_Default : l_Value;
        }

        QString WithoutTrailingSlash(QString p_Url)
        {
            while (p_Url.endsWith(QLatin1Char('/')))
                p_Url.chop(1);
            return p_Url;
        }
    }

    QString WorkingFolder()
    {
        QString l_Override = qEnvironmentVariable("KESTAVORN_HOME");
        if (!l_Override.isEmpty())
            return QDir(l_Override).absolutePath();
        return QDir(QCoreApplication::applicationDirPath()).absolutePath();
    }

    QString MissingHomeOverride()
    {
        QString l_Override = qEnvironmentVariable("KESTAVORN_HOME");
        // Answers the override only when it is set but is not an existing directory, so the caller
        // can report it; otherwise answers an empty string.
        if (l_Override.isEmpty() || QFileInfo(l_Override).isDir())
            return QString();
        return l_Override;
    }

    QString PluginFileName(QString const& p_BaseName)
    {
        // A relative path: "Foo" gives "Apps/libFoo.so".
        return QStringLiteral("Apps/lib") + p_BaseName + QStringLiteral(".so");
    }

    QString InstanceKey()
    {
        // The segment and the semaphore are visible machine-wide; without the user in the key,
        // another user's launcher would hold ours off.
        QString const l_Name =
            FromEnvironment("KESTAVORN_INSTANCE_KEY", QStringLiteral("KestavornLauncherSharedMemoryID42"));
        // The user's numeric id is appended, for example "<name>-1000".
        return QStringLiteral("%1-%2").arg(l_Name).arg(getuid());
    }

    QString ApiEndpoint()
    {
        return FromEnvironment("KESTAVORN_API_URL", QStringLiteral("https://api.kestavorn.com/jsonrpc"));
    }

    QString UpdateHostBase()
    {
        return WithoutTrailingSlash(FromEnvironment("KESTAVORN_UPDATE_URL", QStringLiteral("https://update.kestavorn.com")))
            + QLatin1Char('/');
    }

    QString WebSite()
    {
        return WithoutTrailingSlash(FromEnvironment("KESTAVORN_WEB_URL", QStringLiteral("https://www.kestavorn.com")));
    }

    QString ForumsUrl()
    {
        return FromEnvironment("KESTAVORN_FORUMS_URL", QStringLiteral("https://forums.kestavorn.com"));
    }

    QString PictureHost()
    {
        return WithoutTrailingSlash(FromEnvironment("KESTAVORN_PICTURE_URL", QStringLiteral("https://launcher.kestavorn.com")));
    }

    QString DownloadSite()
    {
        return WithoutTrailingSlash(FromEnvironment("KESTAVORN_DOWNLOAD_URL", QStringLiteral("https://download.kestavorn.com")));
    }

    QString CascContentHost()
    {
        return WithoutTrailingSlash(FromEnvironment("KESTAVORN_CASC_URL", QStringLiteral("https://casc.kestavorn.com")))
            + QLatin1Char('/');
    }

    QString OrganisationDomain()
    {
        return QStringLiteral("kestavorn.com");
    }

    QString ModuleCacheFolder()
    {
        QString l_Folder = qEnvironmentVariable("KESTAVORN_MODULE_CACHE");
        if (l_Folder.isEmpty())
        {
            QString const l_Data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
            // With no writable data location the answer is empty, and callers must handle that.
            if (l_Data.isEmpty())
                return QString();
            l_Folder = l_Data + QStringLiteral("/Kestavorn/ModuleCache");
        }
        // Always absolute, with exactly one trailing slash.
        return WithoutTrailingSlash(QDir(l_Folder).absolutePath()) + QLatin1Char('/');
    }

    bool IsAllowedServiceUrl(QString const& p_Url)
    {
        QUrl l_Url(p_Url);
        if (!l_Url.isValid())
            return false;
        if (l_Url.scheme() == QLatin1String("https"))
            return true;
        if (l_Url.scheme() != QLatin1String("http"))
            return false;
        QString l_Host = l_Url.host();
        // A host name other than localhost does not parse as an address, so isLoopback answers
        // false for it.
        return l_Host == QLatin1String("localhost") || QHostAddress(l_Host).isLoopback();
    }

    bool UsesSierraFileList()
    {
        // Always true on this platform.
        return true;
    }

    bool IsSystemTooOld()
    {
        // Always false on this platform.
        return false;
    }

    bool FileSystemSpace(QString const& p_Path, quint64& p_Total, quint64& p_Free)
    {
        QByteArray const l_Path = QFile::encodeName(p_Path);
        struct stat l_Status{};
        struct statvfs l_System{};
        // On failure, p_Total and p_Free keep the values the caller passed.
        if (::stat(l_Path.constData(), &l_Status) != 0 || ::statvfs(l_Path.constData(), &l_System) != 0)
            return false;
        // Both totals count fragments of f_frsize bytes: 1000 blocks × 4096 gives 4,096,000 bytes.
        p_Total = static_cast<quint64>(l_System.f_blocks) * l_System.f_frsize;
        // f_bavail counts the blocks available to unprivileged users, which can be fewer than the
        // blocks that are free.
        p_Free = static_cast<quint64>(l_System.f_bavail) * l_System.f_frsize;
        return true;
    }
}
