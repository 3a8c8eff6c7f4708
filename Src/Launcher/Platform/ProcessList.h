#pragma once

#include <QString>

#include <vector>

namespace Kestavorn::Platform
{
    /// One process as the system shows it: its command line (arguments joined by blanks) and,
    /// when this user may read it, its environment (entries joined by blanks).
    struct ProcessInfo
    {
        QString CommandLine;
        QString Environment;
    };

    /// Every process that can be read right now. Read straight from the kernel's process
    /// table, so no helper program and no shell is involved.
    std::vector<ProcessInfo> RunningProcesses();
}
