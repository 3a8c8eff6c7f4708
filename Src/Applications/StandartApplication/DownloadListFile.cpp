/*
 * Reads and rewrites a list file of entry paths, always as a whole. Read goes through ReadWhole
 * with a size cap and splits the content with LinesOf. RemoveLines and AppendLine take the current
 * lines from LinesToRewrite, change them in memory and hand them to Write. Write refuses lines
 * holding breaks and writes the joined UTF-8 text atomically.
 */
#include "DownloadListFile.h"

#include "FileHash.h"
#include "OwnFile.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace Kestavorn::Launcher
{
    namespace
    {
        QStringList LinesOf(QByteArray const& p_Content)
        {
            // Example: "a\r\nb\n" splits into "a\r", "b" and an empty last piece; that piece is
            // dropped and the \r chopped, giving a and b. An empty file splits into one empty
            // piece, which is dropped, so it has no lines.
            QList<QByteArray> l_Raw = p_Content.split('\n');
            // The line end of the last line leaves one empty piece behind it.
            if (l_Raw.last().isEmpty())
                l_Raw.removeLast();

            QStringList l_Lines;
            l_Lines.reserve(l_Raw.size());
            for (QByteArray& l_Line : l_Raw)
            {
                if (l_Line.endsWith('\r'))
                    l_Line.chop(1);
                l_Lines << QString::fromUtf8(l_Line);
            }
            return l_Lines;
        }

        bool HasLineBreak(QString const& p_Line)
        {
            return p_Line.contains(QLatin1Char('\n')) || p_Line.contains(QLatin1Char('\r'));
        }
    }

    DownloadListFile::DownloadListFile(QString p_File) : m_File(std::move(p_File))
    {
    }

    std::optional<QStringList> DownloadListFile::Read() const
    {
        // A link at the list's name is no list of ours: it is never read, and the next rewrite
        // replaces it.
        std::optional<WholeFile> const l_File = ReadWhole(ReadOnlyFile(m_File, true), MaximumSize);
        if (!l_File)
        {
            // A read refused for its size is told apart by errno EFBIG and logged; every other
            // failure returns none without a message.
            if (errno == EFBIG)
                qWarning().nospace() << "DownloadListFile::Read: " << m_File << " is larger than " << MaximumSize
                                     << " bytes, taken as unreadable";
            return std::nullopt;
        }
        return LinesOf(l_File->Content);
    }

    bool DownloadListFile::Write(QStringList const& p_Lines) const
    {
        // Every line, the last included, ends with \n, so an empty list writes an empty file.
        QByteArray l_Content;
        for (QString const& l_Line : p_Lines)
        {
            // A line break inside a path would turn one entry into two others.
            if (HasLineBreak(l_Line))
            {
                qWarning().nospace() << "DownloadListFile::Write: refused line " << l_Line << " for " << m_File;
                return false;
            }
            l_Content += l_Line.toUtf8();
            l_Content += '\n';
        }

        WriteFailure l_Failure;
        if (WriteFileAtomically(m_File, l_Content, {}, &l_Failure))
            return true;
        qWarning().nospace() << "DownloadListFile::Write: " << m_File << ": " << l_Failure.Detail;
        return false;
    }

    bool DownloadListFile::RemoveLines(QSet<QString> const& p_Lines) const
    {
        std::optional<QStringList> l_Lines = LinesToRewrite();
        if (!l_Lines)
            return false;
        auto const l_Removed = std::remove_if(l_Lines->begin(), l_Lines->end(),
                                              [&p_Lines](QString const& p_Line) { return p_Lines.contains(p_Line); });
        // Nothing to remove (a missing file included): the file is not touched.
        if (l_Removed == l_Lines->end())
            return true;
        l_Lines->erase(l_Removed, l_Lines->end());
        return Write(*l_Lines);
    }

    bool DownloadListFile::AppendLine(QString const& p_Line) const
    {
        // No check for duplicates is made: appending a line already present adds a second copy.
        std::optional<QStringList> l_Lines = LinesToRewrite();
        if (!l_Lines)
            return false;
        *l_Lines << p_Line;
        return Write(*l_Lines);
    }

    std::optional<QStringList> DownloadListFile::LinesToRewrite() const
    {
        QFileInfo const l_Info(m_File);
        // A missing file or a link reads as an empty list, so the rewrite builds the file afresh
        // and a link is replaced instead of read.
        if (!l_Info.exists() || l_Info.isSymLink())
            return QStringList();
        std::optional<QStringList> l_Lines = Read();
        if (!l_Lines)
            qWarning().nospace() << "DownloadListFile::LinesToRewrite: " << m_File << " cannot be read, left as it is";
        return l_Lines;
    }
}
