#include "AuthModules.h"

#include "AtomicFile.h"
#include "FileMode.h"
#include "InstallPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Kestavorn::Launcher::AuthModules
{
    namespace
    {
        constexpr QFileDevice::Permissions s_ModuleMode =
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    }

    QStringList ShippedNames()
    {
        QFile l_List(QStringLiteral(":/play_wod/auth_modules.txt"));
        if (!l_List.open(QIODevice::ReadOnly))
            return QStringList();
        return NamesOf(l_List.readAll());
    }

    std::optional<QString> PathIn(QString const& p_CacheFolder, QString const& p_Name)
    {
        if (!IsValidName(p_Name))
            return std::nullopt;
        return ResolveInstallPath(p_CacheFolder, p_Name.left(2) + QLatin1Char('/') + p_Name.mid(2, 2)
                                                     + QLatin1Char('/') + p_Name);
    }

    bool IsPresent(QString const& p_Path)
    {
        QFileInfo const l_Info(p_Path);
        return l_Info.isFile() && l_Info.size() > 0;
    }

    bool Write(QString const& p_Path, QByteArray const& p_Content)
    {
        return QDir().mkpath(QFileInfo(p_Path).path()) && WriteFileAtomically(p_Path, p_Content, s_ModuleMode);
    }

    bool FixMode(QString const& p_Path)
    {
        return Platform::SetFileMode(p_Path, 0644) == 0;
    }
}
