/*
 * Fills a client template with account values, writes the result, then removes that written file
 * once it has served. Write reads the template, capped at MaxTemplateSize. Filled replaces tokens
 * in one left-to-right pass, finding them with NextToken and escaping each value through Escaped.
 * Write then records the output path in m_Written. WatchGame starts m_Poll; each Poll asks
 * m_IsGameRunning, and once the game has been seen and then gone, or never seen within
 * m_PollsUntilSeen polls, RemoveWritten deletes the file. Discard stops the watch and removes both
 * the given output and the recorded file.
 */
#include "AutoSignInFile.h"

#include "OwnFile.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <optional>
#include <utility>

namespace Kestavorn::Launcher
{
    namespace
    {
        // Each of the five XML special characters becomes its entity, so a value like a<b becomes
        // a&lt;b; every other character is copied as it is.
        QString EscapedForXml(QString const& p_Value)
        {
            QString l_Escaped;
            l_Escaped.reserve(p_Value.size());
            for (QChar const l_Char : p_Value)
            {
                switch (l_Char.unicode())
                {
                    case '&':
                        l_Escaped += QStringLiteral("&amp;");
                        break;
                    case '<':
                        l_Escaped += QStringLiteral("&lt;");
                        break;
                    case '>':
                        l_Escaped += QStringLiteral("&gt;");
                        break;
                    case '"':
                        l_Escaped += QStringLiteral("&quot;");
                        break;
                    case '\'':
                        l_Escaped += QStringLiteral("&apos;");
                        break;
                    default:
                        l_Escaped += l_Char;
                }
            }
            return l_Escaped;
        }

        /// Backslash escapes for a Lua string in either quotes; control characters as decimal
        /// escapes, so that the value stays on its line.
        QString EscapedForLuaString(QString const& p_Value)
        {
            QString l_Escaped;
            l_Escaped.reserve(p_Value.size());
            for (QChar const l_Char : p_Value)
            {
                // Backslash and both quote kinds get a backslash in front; control characters and
                // DEL become three-digit decimal escapes, so a tab (9) becomes \009 and a line
                // feed \010.
                ushort const l_Code = l_Char.unicode();
                if (l_Code == '\\' || l_Code == '"' || l_Code == '\'')
                    l_Escaped += QLatin1Char('\\') + QString(l_Char);
                else if (l_Code < 0x20 || l_Code == 0x7f)
                    l_Escaped += QStringLiteral("\\%1").arg(l_Code, 3, 10, QLatin1Char('0'));
                else
                    l_Escaped += l_Char;
            }
            return l_Escaped;
        }

        /// Whether p_At lies between tags rather than inside one.
        bool IsInElementText(QString const& p_Text, int p_At)
        {
            // A negative position, meaning a token at the very start of the text, lies before any
            // tag, so it counts as element text.
            if (p_At < 0)
                return true;
            // The position is between tags when the last '>' at or before it comes after the last
            // '<'. With neither present, both searches give -1 and the answer is true. In <a
            // x="T"> at T, '<' is at 0 and no '>' precedes, so 0 <= -1 is false: an attribute.
            return p_Text.lastIndexOf(QLatin1Char('<'), p_At) <= p_Text.lastIndexOf(QLatin1Char('>'), p_At);
        }

        /// The first placeholder whose token occurs at or after p_From, with its position;
        /// none (null pointer) when no token occurs any more.
        std::pair<AutoSignInFile::Placeholder const*, int> NextToken(
            QString const& p_Text, int p_From, std::vector<AutoSignInFile::Placeholder> const& p_Placeholders)
        {
            std::pair<AutoSignInFile::Placeholder const*, int> l_Next{ nullptr, -1 };
            for (AutoSignInFile::Placeholder const& l_Placeholder : p_Placeholders)
            {
                // Empty tokens are skipped because indexOf would find an empty token at p_From
                // every time, and the fill loop would never advance.
                if (l_Placeholder.Token.isEmpty())
                    continue;
                int const l_At = p_Text.indexOf(l_Placeholder.Token, p_From);
                // The earliest position wins; on a tie the placeholder listed first is kept, since
                // a later one must be strictly earlier to replace it.
                if (l_At >= 0 && (!l_Next.first || l_At < l_Next.second))
                    l_Next = { &l_Placeholder, l_At };
            }
            return l_Next;
        }

        /// The whole file as text; none when it cannot be read or is too large to read.
        std::optional<QString> ReadTemplate(QString const& p_Path)
        {
            QFile l_File(p_Path);
            // Checking the size before reading refuses a large file without reading it; reading
            // one byte beyond the limit then catches a file that grew after the check.
            if (!l_File.open(QIODevice::ReadOnly) || l_File.size() > AutoSignInFile::MaxTemplateSize)
                return std::nullopt;
            QByteArray const l_Bytes = l_File.read(AutoSignInFile::MaxTemplateSize + 1);
            if (l_File.error() != QFileDevice::NoError || l_Bytes.size() > AutoSignInFile::MaxTemplateSize)
                return std::nullopt;
            return QString::fromUtf8(l_Bytes);
        }

        void RemoveIfPresent(QString const& p_Path)
        {
            QFileInfo const l_Info(p_Path);
            // Checking for a link as well as for existence means a dangling link is removed too;
            // an empty path means nothing was recorded.
            if (!p_Path.isEmpty() && (l_Info.exists() || l_Info.isSymLink()) && !QFile::remove(p_Path))
                qWarning().noquote() << QStringLiteral("AutoSignInFile: cannot remove ") + p_Path;
        }
    }

    // The timer is connected once here and WatchGame only restarts it, so every tick runs Poll on
    // this object's thread.
    AutoSignInFile::AutoSignInFile(std::function<bool()> p_IsGameRunning, int p_PollIntervalMs, int p_PollsUntilSeen)
        : m_IsGameRunning(std::move(p_IsGameRunning)), m_PollsUntilSeen(p_PollsUntilSeen)
    {
        m_Poll.setInterval(p_PollIntervalMs);
        connect(&m_Poll, &QTimer::timeout, this, &AutoSignInFile::Poll);
    }

    AutoSignInFile::~AutoSignInFile() = default;

    QString AutoSignInFile::Escaped(QString const& p_Value, Escaping p_Escaping)
    {
        switch (p_Escaping)
        {
            case Escaping::Xml:
                return EscapedForXml(p_Value);
            case Escaping::XmlWithScripts:
                // Lua escaping comes first so that XML escaping keeps its backslashes as text: a
                // quote becomes \&quot; in the file, which the XML reader turns back into \" for
                // the script.
                return EscapedForXml(EscapedForLuaString(p_Value));
        }
        // Reached only for a value outside the enumeration, which falls back to plain XML
        // escaping.
        return EscapedForXml(p_Value);
    }

    QString AutoSignInFile::Filled(QString const& p_Template, std::vector<Placeholder> const& p_Placeholders,
                                   Escaping p_Escaping)
    {
        QString l_Filled;
        int l_From = 0;
        // Each round copies the text up to the next token, appends the escaped value and resumes
        // after the token, so a value's own text is never searched for tokens. Example: "a=$U;"
        // with $U set to x&y, escaped as Xml, gives "a=x&amp;y;".
        for (auto l_Next = NextToken(p_Template, l_From, p_Placeholders); l_Next.first;
             l_Next = NextToken(p_Template, l_From, p_Placeholders))
        {
            l_Filled += p_Template.midRef(l_From, l_Next.second - l_From);
            // The character just before the token decides the context: inside a tag the value is
            // an attribute and gets XML escaping only.
            bool const l_InAttribute = p_Escaping == Escaping::XmlWithScripts
                                       && !IsInElementText(p_Template, l_Next.second - 1);
            l_Filled += Escaped(l_Next.first->Value, l_InAttribute ? Escaping::Xml : p_Escaping);
            l_From = l_Next.second + l_Next.first->Token.size();
        }
        l_Filled += p_Template.midRef(l_From);
        return l_Filled;
    }

    bool AutoSignInFile::Write(QString const& p_Template, QString const& p_Output,
                               std::vector<Placeholder> const& p_Placeholders, Escaping p_Escaping)
    {
        // Nothing is written when the template cannot be read, so an earlier output stays as it
        // was.
        std::optional<QString> const l_Template = ReadTemplate(p_Template);
        if (!l_Template)
        {
            qWarning().noquote() << QStringLiteral("AutoSignInFile::Write: cannot read the template ") + p_Template;
            return false;
        }
        QByteArray const l_Content = Filled(*l_Template, p_Placeholders, p_Escaping).toUtf8();
        // It holds the player's password: owner-only from its first byte.
        WriteFailure l_Failure;
        if (!WriteFileAtomically(p_Output, l_Content, AtomicWrite{ 0600u }, &l_Failure))
        {
            qWarning().noquote() << QStringLiteral("AutoSignInFile::Write: cannot write ") + p_Output
                                        + QStringLiteral(": ") + l_Failure.Detail;
            return false;
        }
        // Only a successful write is recorded; it replaces the earlier path without removing that
        // earlier file.
        m_Written = p_Output;
        return true;
    }

    void AutoSignInFile::WatchGame()
    {
        Q_ASSERT(QThread::currentThread() == thread());
        // Without a recorded file there is nothing to watch, and the timer is not started.
        if (m_Written.isEmpty())
            return;
        m_SeenRunning = false;
        // The count restarts with each watch, so the game must show up within m_PollsUntilSeen
        // ticks of this call.
        m_PollsLeft = m_PollsUntilSeen;
        m_Poll.start();
    }

    void AutoSignInFile::Discard(QString const& p_Output)
    {
        Q_ASSERT(QThread::currentThread() == thread());
        // p_Output is removed even when it differs from the recorded file, and the recorded one is
        // removed after it.
        m_Poll.stop();
        RemoveIfPresent(p_Output);
        RemoveWritten();
    }

    void AutoSignInFile::Poll()
    {
        // While the game runs, the file stays and the remaining polls are not spent.
        if (m_IsGameRunning())
        {
            m_SeenRunning = true;
            return;
        }
        // Once the game has been seen, the first poll that finds it gone ends the watch. Before
        // that, each poll spends one of m_PollsLeft: with the defaults of 30 polls every 2000 ms,
        // a game that never shows loses its file about a minute after WatchGame.
        if (m_SeenRunning || --m_PollsLeft <= 0)
        {
            m_Poll.stop();
            RemoveWritten();
        }
    }

    void AutoSignInFile::RemoveWritten()
    {
        RemoveIfPresent(m_Written);
        // Clearing the path makes a later WatchGame do nothing until the next successful Write.
        m_Written.clear();
    }
}
