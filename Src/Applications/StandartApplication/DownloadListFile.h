#pragma once

#include <QLatin1String>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace Kestavorn::Launcher
{
    /// A download list in the install folder: UTF-8 text, one entry path per line, each line
    /// ended by "\n". It is read whole or not at all, and every change rewrites it through a
    /// temporary file and a rename, so a crash never leaves it half-written and a list is
    /// never rewritten from a partial read. A symbolic link at its name is no list: it is
    /// never read, and a rewrite replaces it, what it leads to untouched. Not thread-safe; one
    /// writer per file.
    class DownloadListFile
    {
    public:
        /// The list of base entries flagged 32 found bad by the last full verification.
        static constexpr QLatin1String BaseListName{ "ToDownloadBase.db" };
        /// The list of streamed entries found bad by the last full verification.
        static constexpr QLatin1String StreamedListName{ "ToDownload.db" };
        /// The list of damaged entries of the game's storage archives.
        static constexpr QLatin1String CASCListName{ "ToDownloadCASC.db" };
        /// A larger list is taken as unreadable rather than read into memory.
        static constexpr qint64 MaximumSize = 64 * 1024 * 1024;

        explicit DownloadListFile(QString p_File);

        /// The lines, without their line ends ("\r\n" read as "\n"); none when the file is
        /// missing, a link, cannot be read or is larger than MaximumSize.
        std::optional<QStringList> Read() const;
        /// Replaces the whole list. Fails, leaving the old file as it was, when it cannot be
        /// written or when a line holds a line break.
        bool Write(QStringList const& p_Lines) const;
        /// Removes every line equal to one of p_Lines, in one rewrite. A missing file stays
        /// missing, a file that holds none of them is not touched; a file that cannot be read
        /// is left as it was and the call fails.
        bool RemoveLines(QSet<QString> const& p_Lines) const;
        /// Appends p_Line, creating the list when it is missing; a file that cannot be read
        /// is left as it was and the call fails.
        bool AppendLine(QString const& p_Line) const;

    private:
        /// The current lines for a rewrite: empty for a missing file, none for one that
        /// exists but cannot be read.
        std::optional<QStringList> LinesToRewrite() const;

        QString m_File;
    };
}
