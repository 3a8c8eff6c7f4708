/*
 * Searches a list of processes for one started from a given folder. The normalised command line
 * and environment of each process must contain the folder and one of the wanted names, and must
 * mention none of the older launchers. The first process that passes wins. Only its command line
 * is handed back. The overload without a list reads the system's processes and applies the same
 * rules.
 */
#include "Process.h"

namespace Kestavorn::Launcher::Helper
{
    namespace
    {
        // Older launchers of the service run from the same folders and are never the game.
        QStringList const s_OtherLaunchers = { QStringLiteral("MerivaldtLauncher.exe"),
                                               QStringLiteral("UlvendLauncher.exe") };

        bool MentionsAny(QString const& p_Line, QStringList const& p_Texts)
        {
            for (QString const& l_Text : p_Texts)
            {
                if (p_Line.contains(l_Text, Qt::CaseInsensitive))
                    return true;
            }
            return false;
        }
    }

    // Quotes are removed first, then backslashes are swapped and the text is lower-cased and
    // trimmed: "\"C:\\Games\\App.EXE\" -x " becomes "c:/games/app.exe -x".
    QString Process::NormaliseLine(QString p_Line)
    {
        p_Line.remove(QLatin1Char('"'));
        p_Line.replace(QLatin1Char('\\'), QLatin1Char('/'));
        return p_Line.toLower().trimmed();
    }

    bool Process::IsProcessRunningIn(QString p_Folder, QStringList p_Names, QString* p_Candidate)
    {
        // An empty folder answers false before the system's process list is read.
        if (p_Folder.isEmpty())
            return false;
        return IsProcessRunningIn(Platform::RunningProcesses(), p_Folder, p_Names, p_Candidate);
    }

    bool Process::IsProcessRunningIn(std::vector<Platform::ProcessInfo> const& p_Processes, QString const& p_Folder,
                                     QStringList const& p_Names, QString* p_Candidate)
    {
        if (p_Folder.isEmpty())
            return false;

        for (Platform::ProcessInfo const& l_Process : p_Processes)
        {
            // A program run through a compatibility layer may show its folder only in its
            // environment, so both are searched.
            QString l_Line = NormaliseLine(l_Process.CommandLine + QLatin1Char(' ') + l_Process.Environment);
            // The folder and the names are matched as given, case-insensitively, as substrings of
            // the normalised line. A folder written with backslashes therefore never matches,
            // because the line holds "/" instead. Lines shorter than four characters are skipped.
            if (l_Line.size() < 4 || !l_Line.contains(p_Folder, Qt::CaseInsensitive)
                || MentionsAny(l_Line, s_OtherLaunchers) || !MentionsAny(l_Line, p_Names))
                continue;

            // The candidate is normalised from the command line alone, so the environment never
            // reaches the caller.
            if (p_Candidate)
                *p_Candidate = NormaliseLine(l_Process.CommandLine);
            return true;
        }
        // When nothing matches, *p_Candidate is left untouched.
        return false;
    }
}
