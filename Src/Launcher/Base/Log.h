#pragma once

#include <QString>
#include <QtGlobal>

namespace Kestavorn::Launcher
{
    /// One line of "Launcher.log" for a message ("Warning: text"; unknown types give ""). Every
    /// control character of the message (C0, DEL, C1) is written as a backslash escape (a line
    /// feed as a backslash and "n", an escape character as a backslash and "x1b"), so a message
    /// is always exactly one line.
    QString FormatLogLine(QtMsgType p_Type, QString const& p_Message);

    /// Qt message handler, any thread: formats and queues; the writer thread does the disk work.
    /// A fatal message is written to the file synchronously, after every line queued before it,
    /// and the process aborts.
    void QtCustomMessageHandler(QtMsgType p_Type, QMessageLogContext const& p_Context, QString const& p_Message);

    /// Starts the writer thread on the given absolute path; it appends every 200 ms.
    void StartLogWriter(QString const& p_AbsoluteLogPath);

    /// Stops the writer after it has written everything queued so far, and joins it.
    void StopLogWriter();
}
