#pragma once

#include "Platform.h"
#include "SingleInstanceGuard.h"

#include <QString>
#include <QSystemSemaphore>

namespace Kestavorn::TestKit
{
    /// Removes what the single-instance guard of a launcher that did not end by itself (killed)
    /// leaves behind: its segment and the semaphores, theirs and the segment's own, keyed by
    /// files of the temporary folder, for the instance key of this process's environment
    /// (TMPDIR, KESTAVORN_INSTANCE_KEY). Left there, they would stay until the machine restarts,
    /// where a later key file of another key or user can meet them.
    inline void DropGuardOfThisEnvironment()
    {
        QString const l_Key = Platform::InstanceKey();
        Launcher::SingleInstanceGuard{ l_Key }; // drops a stale segment
        // A semaphore opened for creation is removed, with its key file, as it goes.
        for (char const* l_Salt : { "_memLockKey", "_sharedmemKey" })
            QSystemSemaphore(Launcher::SingleInstanceGuard::GenerateKeyHash(l_Key, QString::fromLatin1(l_Salt)), 1,
                             QSystemSemaphore::Create);
    }
}
