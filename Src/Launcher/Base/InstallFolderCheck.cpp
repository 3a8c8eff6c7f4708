/*
 * Detects install folders that coincide or nest. Each path is turned into a cleaned,
 * slash-terminated prefix, and the prefixes are tested both ways. The settings are then scanned
 * for any install-folder key whose folder overlaps the chosen one.
 */
#include "InstallFolderCheck.h"

#include "LauncherSetting.h"
#include "LockedSettings.h"

#include <QDir>

namespace Kestavorn::Launcher
{
    namespace
    {
        /// The cleaned path with exactly one trailing "/", so that a prefix test stops at a
        /// segment boundary.
        QString SegmentPrefix(QString const& p_Path)
        {
            // For example, "C:\Games\WoW\" becomes "C:/Games/WoW" after cleaning and then
            // "C:/Games/WoW/"; the root "/" already ends with a slash and stays as it is.
            QString l_Clean = QDir::cleanPath(QDir::fromNativeSeparators(p_Path));
            if (!l_Clean.endsWith(QLatin1Char('/')))
                l_Clean += QLatin1Char('/');
            return l_Clean;
        }
    }

    bool FoldersOverlap(QString const& p_First, QString const& p_Second)
    {
        // Blank paths never overlap, so empty install-folder values in the settings cannot clash.
        if (p_First.trimmed().isEmpty() || p_Second.trimmed().isEmpty())
            return false;

        QString const l_First = SegmentPrefix(p_First);
        QString const l_Second = SegmentPrefix(p_Second);
        // Equal paths match both ways. "/Games/WoW/" is not a prefix of "/Games/WoWLegion/", so
        // folders whose names merely start alike do not match.
        return l_First.startsWith(l_Second, Qt::CaseInsensitive) || l_Second.startsWith(l_First, Qt::CaseInsensitive);
    }

    QString FindInstallFolderClash(LockedSettings const& p_Settings, QString const& p_Chosen)
    {
        for (QString const& l_Key : p_Settings.allKeys())
        {
            if (!l_Key.contains(LauncherSetting::InstallFolderPart, Qt::CaseInsensitive))
                continue;
            if (FoldersOverlap(p_Settings.value(l_Key).toString(), p_Chosen))
                return l_Key;
        }
        return QString();
    }
}
