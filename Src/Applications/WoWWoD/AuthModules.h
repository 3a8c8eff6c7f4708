#pragma once

#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>

// The game's authentication modules, which the Warlords of Draenor edition installs into the
// game maker's shared module cache (Platform::ModuleCacheFolder). Their names come from a data
// file compiled into the plug-in; the local test service reads the same file.
namespace Kestavorn::Launcher::AuthModules
{
    /// Larger answers are taken for a failed request rather than kept in memory.
    inline constexpr int MaxModuleSize = 4 * 1024 * 1024;

    /// The names of a module list, in order: one per line, blanks around it ignored; blank
    /// lines and lines starting with "#" are skipped. Not validated here (see IsValidName).
    inline QStringList NamesOf(QByteArray const& p_List)
    {
        QStringList l_Names;
        for (QByteArray const& l_Line : p_List.split('\n'))
        {
            QString const l_Name = QString::fromUtf8(l_Line).trimmed();
            if (!l_Name.isEmpty() && !l_Name.startsWith(QLatin1Char('#')))
                l_Names << l_Name;
        }
        return l_Names;
    }

    /// Exactly 64 lower-case hexadecimal digits and ".auth": the only names that may become a
    /// path in the cache or a URL.
    inline bool IsValidName(QString const& p_Name)
    {
        static QRegularExpression const s_Form(QStringLiteral("\\A[0-9a-f]{64}\\.auth\\z"));
        return s_Form.match(p_Name).hasMatch();
    }

    /// The shipped list (resource ":/play_wod/auth_modules.txt"), in its order.
    QStringList ShippedNames();

    /// Where a module lives in the cache: the folder named by its first two digits, below it
    /// the folder of the next two, and the file with its full name. None for a name that is
    /// not valid or a place that leads out of the cache.
    std::optional<QString> PathIn(QString const& p_CacheFolder, QString const& p_Name);

    /// Whether the module is in place: a file that is not empty.
    bool IsPresent(QString const& p_Path);

    /// Puts a module in place below p_CacheFolder, creating its folders: written beside its
    /// name and renamed, mode 0644 (code the game loads is writable by its owner only), never
    /// through a link (the cache folder itself included). Answers whether it is in place.
    bool Write(QString const& p_CacheFolder, QString const& p_Path, QByteArray const& p_Content);

    /// Gives a module in place the mode 0644.
    bool FixMode(QString const& p_Path);
}
