#pragma once

#include <QString>

namespace Kestavorn::Launcher
{
    /// p_Text with every control character (C0, DEL, C1) written as a backslash escape: a line
    /// feed as a backslash and "n", a carriage return as "\r", a tab as "\t", any other as a
    /// backslash, "x" and two hexadecimal digits (a NUL as "\x00"). For text from files and the
    /// network shown in a log line or a message: nothing in it can end a line, or cut the text
    /// short where a NUL would. Any thread.
    QString WithControlCharactersEscaped(QString const& p_Text);
}
