/*
 * Maps a relative path onto the spelling found on disk, one component at a time. Each existing
 * folder is reached through ResolveInstallPath before its entries are searched. Once a component
 * is missing, the rest keep the given spelling. The whole spelled path is checked again at the
 * end.
 */
#include "CaseInsensitivePath.h"

#include "InstallPath.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace Kestavorn::Launcher
{
    namespace
    {
        bool IsPresent(QFileInfo const& p_Info)
        {
            // exists() follows links, so a dangling link reads as absent. isSymLink still counts
            // it as an entry.
            return p_Info.exists() || p_Info.isSymLink();
        }

        /// The spelling of p_Name among the entries of p_Folder, none when it has no such entry.
        std::optional<QString> SpellingIn(QString const& p_Folder, QString const& p_Name)
        {
            // Checking the exact name first makes it win over entries that differ only by case.
            if (IsPresent(QFileInfo(p_Folder + QLatin1Char('/') + p_Name)))
                return p_Name;

            // Sorting by name makes the first case-insensitive match the first by name. Hidden and
            // system entries are searched too.
            QStringList const l_Entries = QDir(p_Folder).entryList(
                QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
            for (QString const& l_Entry : l_Entries)
            {
                if (l_Entry.compare(p_Name, Qt::CaseInsensitive) == 0)
                    return l_Entry;
            }
            return std::nullopt;
        }

        QString Joined(QString const& p_Head, QString const& p_Tail)
        {
            // An empty head gives the tail alone, so the spelled path never starts with a slash.
            return p_Head.isEmpty() ? p_Tail : p_Head + QLatin1Char('/') + p_Tail;
        }
    }

    std::optional<QString> ResolveCaseInsensitivePath(QString const& p_BaseFolder, QString const& p_RelativePath)
    {
        // The given spelling must pass the gate first: the spelling found on disk differs
        // only by letter case, which the gate's rules do not look at.
        if (!ResolveInstallPath(p_BaseFolder, p_RelativePath))
            return std::nullopt;

        QString const l_Base = QDir::cleanPath(QFileInfo(p_BaseFolder).absoluteFilePath());
        QStringList const l_Components = QDir::cleanPath(p_RelativePath).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        QString l_Spelled;
        // After one component is missing, nothing below it can exist, so later components skip the
        // directory lookups.
        bool l_Existing = true;
        for (QString const& l_Component : l_Components)
        {
            std::optional<QString> l_OnDisk;
            if (l_Existing)
            {
                std::optional<QString> const l_Folder =
                    l_Spelled.isEmpty() ? std::optional<QString>(l_Base) : ResolveInstallPath(l_Base, l_Spelled);
                if (!l_Folder)
                    return std::nullopt;
                l_OnDisk = SpellingIn(*l_Folder, l_Component);
                l_Existing = l_OnDisk.has_value();
            }
            l_Spelled = Joined(l_Spelled, l_OnDisk.value_or(l_Component));
        }
        // For "Interface/GlueXML" with only "interface" on disk, this checks "interface/GlueXML"
        // and answers its absolute path.
        return ResolveInstallPath(l_Base, l_Spelled);
    }
}
