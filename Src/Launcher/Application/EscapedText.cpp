/*
 * Makes text fit for one log line: it first looks for any control character and, finding none,
 * hands back the input unchanged; otherwise it builds a copy where each control character becomes
 * its escape and everything else is kept as it was.
 */
#include "EscapedText.h"

#include <algorithm>

namespace Kestavorn::Launcher
{
    namespace
    {
        QString EscapedControlCharacter(QChar p_Char)
        {
            switch (p_Char.unicode())
            {
                case '\n': return QStringLiteral("\\n");
                case '\r': return QStringLiteral("\\r");
                case '\t': return QStringLiteral("\\t");
                // Codes reaching here lie between 0x00 and 0x9f, so two digits always suffice:
                // code 27 becomes "\x1b", code 133 becomes "\x85".
                default:   return QStringLiteral("\\x%1").arg(p_Char.unicode(), 2, 16, QLatin1Char('0'));
            }
        }

        /// C0 controls, DEL and the C1 controls (NEL among them, a line end to some readers).
        bool IsControlCharacter(QChar p_Char)
        {
            ushort const l_Code = p_Char.unicode();
            return l_Code < 0x20 || (l_Code >= 0x7f && l_Code <= 0x9f);
        }
    }

    QString WithControlCharactersEscaped(QString const& p_Text)
    {
        auto const l_First = std::find_if(p_Text.begin(), p_Text.end(), IsControlCharacter);
        if (l_First == p_Text.end())
            return p_Text;
        QString l_Escaped;
        l_Escaped.reserve(p_Text.size() + 16);
        for (QChar const l_Char : p_Text)
            l_Escaped += IsControlCharacter(l_Char) ? EscapedControlCharacter(l_Char) : QString(l_Char);
        return l_Escaped;
    }
}
