#include "ProcessList.h"

#include <QDir>
#include <QFile>

namespace Kestavorn::Platform
{
    namespace
    {
        /// A NUL-separated /proc record as one line; empty when it cannot be read.
        QString ReadProcRecord(QString const& p_Path)
        {
            QFile l_File(p_Path);
            if (!l_File.open(QIODevice::ReadOnly))
                return QString();
            QByteArray l_Bytes = l_File.readAll();
            l_Bytes.replace('\0', ' ');
            return QString::fromUtf8(l_Bytes).trimmed();
        }
    }

    std::vector<ProcessInfo> RunningProcesses()
    {
        std::vector<ProcessInfo> l_Processes;
        QDir l_Proc(QStringLiteral("/proc"));
        for (QString const& l_Entry : l_Proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        {
            bool l_IsPid = false;
            l_Entry.toUInt(&l_IsPid);
            if (!l_IsPid)
                continue;

            // Kernel threads have no command line, and a process may end while we read.
            QString l_CommandLine = ReadProcRecord(l_Proc.filePath(l_Entry + QStringLiteral("/cmdline")));
            if (l_CommandLine.isEmpty())
                continue;
            l_Processes.push_back({ l_CommandLine, ReadProcRecord(l_Proc.filePath(l_Entry + QStringLiteral("/environ"))) });
        }
        return l_Processes;
    }
}
