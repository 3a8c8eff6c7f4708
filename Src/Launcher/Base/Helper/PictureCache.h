#pragma once

#include <QByteArray>
#include <QString>

namespace Kestavorn::Launcher::Helper
{
    /// The permanent disk cache of the web site's pictures: one file per picture address,
    /// "Cache/" + key + ".cache" under the working folder, holding the picture's bytes as the
    /// web site sent them. A file is named only by the key, whatever the address holds, so no
    /// address can reach another file. GUI-free; any thread, one writer per key at a time
    /// (each write replaces the whole file through a rename).
    namespace PictureCache
    {
        /// MD5 of the address, 32 lower-case hexadecimal digits.
        QString Key(QString const& p_Url);
        /// "Cache/" + key + ".cache", relative to the working folder.
        QString FilePath(QString const& p_Key);
        /// The cached bytes; empty when the file is missing, unreadable or above p_MaxBytes.
        QByteArray Read(QString const& p_Key, qint64 p_MaxBytes);
        /// Replaces the cached bytes through a temporary file and a rename, creating "Cache"
        /// when missing. False when nothing was written; the former file, if any, then stays.
        bool Store(QString const& p_Key, QByteArray const& p_Bytes);
    }

    /// The address with every occurrence of the web site's base address replaced by the
    /// picture host's: pictures addressed to the web site are fetched from the picture host.
    QString OnPictureHost(QString p_Url);
}
