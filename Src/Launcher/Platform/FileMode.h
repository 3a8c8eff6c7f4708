#pragma once

#include <QString>

#include <optional>

namespace Kestavorn::Platform
{
    /// Sets the permission bits of one file with chmod(2) (symbolic links are followed).
    /// Answers 0, or the errno value of the failure.
    int SetFileMode(QString const& p_Path, unsigned p_Mode);

    /// The permission bits (07777) of a file, symbolic links followed; none when the file
    /// cannot be examined.
    std::optional<unsigned> FileMode(QString const& p_Path);
}
