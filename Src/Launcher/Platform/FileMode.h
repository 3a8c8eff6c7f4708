#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace Kestavorn::Platform
{
    /// Sets the permission bits of one file with chmod(2) (symbolic links are followed).
    /// Answers 0, or the errno value of the failure.
    int SetFileMode(QString const& p_Path, unsigned p_Mode);

    /// The permission bits (07777) of a file, symbolic links followed; none when the file
    /// cannot be examined.
    std::optional<unsigned> FileMode(QString const& p_Path);

    /// Gives the regular file at p_Path the mode that p_NewMode makes of its present mode.
    /// A symbolic link at p_Path is left as it is, and so is what it leads to (ELOOP); so is
    /// anything but a regular file (EINVAL). Answers 0, or the errno value of the failure.
    int ChangeOwnFileMode(QString const& p_Path, std::function<unsigned(unsigned p_Mode)> const& p_NewMode);
}
