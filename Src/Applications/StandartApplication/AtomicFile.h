#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace Kestavorn::Launcher
{
    /// Writes p_Content to p_Path through a temporary file beside it and one rename: the file
    /// is either what it was or wholly the new content, never half-written. The new file has
    /// mode p_Mode before its first byte is written (an existing file's mode is not carried
    /// over). A symbolic link at p_Path is refused rather than written through. Answers
    /// whether the new content is in place. Blocking; any thread.
    bool WriteFileAtomically(QString const& p_Path, QByteArray const& p_Content, QFileDevice::Permissions p_Mode);
}
