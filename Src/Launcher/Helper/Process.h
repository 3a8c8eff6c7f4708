#pragma once

#include "ProcessList.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace Kestavorn::Launcher::Helper
{
    /// Searching the process list for a program started from a given folder.
    class Process
    {
    public:
        /// Whether a process of the system mentions p_Folder and one of p_Names (first match
        /// wins). An empty folder answers false without reading anything. p_Candidate (may be
        /// null) receives the normalised command line of the match: never its environment,
        /// because callers log it.
        static bool IsProcessRunningIn(QString p_Folder, QStringList p_Names, QString* p_Candidate);

        /// The same search over a given list, so that the matching rules can be exercised
        /// without real processes.
        static bool IsProcessRunningIn(std::vector<Platform::ProcessInfo> const& p_Processes, QString const& p_Folder,
                                       QStringList const& p_Names, QString* p_Candidate);

        /// Quotes dropped, backslashes turned into "/", lower case, trimmed.
        static QString NormaliseLine(QString p_Line);
    };
}
