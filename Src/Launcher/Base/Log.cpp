#include "Log.h"

#include "EscapedText.h"
#include "OwnFile.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QWaitCondition>

#include <cstdlib>
#include <deque>

namespace Kestavorn::Launcher
{
    namespace
    {
        /// Everything the writer shares with the handler. Never destroyed, so a thread that
        /// logs during process exit never touches a dead queue.
        struct LogState
        {
            /// Held for every write to the file, so that the fatal path waits for a batch the
            /// writer has taken but not yet written. Taken before Mutex, never while holding it.
            QMutex FileMutex;
            QMutex Mutex; ///< guards everything below
            QWaitCondition WakeWriter;
            std::deque<QString> Queue;
            QString FilePath;
            bool StopRequested = false;
            bool Unwritable = false; // nothing drains the queue: stop filling it
            QThread* Writer = nullptr;
        };

        LogState& State()
        {
            static LogState* s_State = new LogState();
            return *s_State;
        }

        constexpr int s_WritePeriodMs = 200;

        /// Opened anew for every batch, never through a link at its name: a link planted there
        /// while the launcher runs is replaced by a new log rather than written through.
        bool AppendLines(QString const& p_Path, std::deque<QString> const& p_Lines)
        {
            int const l_Fd = OpenForAppending(p_Path);
            if (l_Fd < 0)
                return false;
            // Buffered and written as it goes: a batch can hold a great many lines.
            QFile l_File;
            l_File.open(l_Fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle);
            for (QString const& l_Line : p_Lines)
            {
                l_File.write(l_Line.toUtf8());
                l_File.write("\n", 1);
            }
            return l_File.flush();
        }

        void WaitForNextPeriod()
        {
            QMutexLocker l_Lock(&State().Mutex);
            if (!State().StopRequested)
                State().WakeWriter.wait(&State().Mutex, s_WritePeriodMs);
        }

        /// Writes what is queued; answers false once the writer should end.
        bool WriteQueuedLines(QString const& p_Path)
        {
            WaitForNextPeriod();
            QMutexLocker l_FileLock(&State().FileMutex);
            std::deque<QString> l_Lines;
            bool l_Stop = false;
            {
                QMutexLocker l_Lock(&State().Mutex);
                l_Lines.swap(State().Queue);
                l_Stop = State().StopRequested;
            }
            if (!l_Lines.empty())
                AppendLines(p_Path, l_Lines);
            return !l_Stop;
        }

        /// The last act of the process: the line goes to the file after everything queued
        /// before it (a batch the writer is writing included), then the process aborts.
        [[noreturn]] void WriteFatalLineAndAbort(QString const& p_Line)
        {
            QMutexLocker l_FileLock(&State().FileMutex);
            std::deque<QString> l_Lines;
            QString l_Path;
            {
                QMutexLocker l_Lock(&State().Mutex);
                State().Queue.push_back(p_Line);
                l_Lines.swap(State().Queue);
                if (!State().Unwritable)
                    l_Path = State().FilePath;
            }
            if (!l_Path.isEmpty())
                AppendLines(l_Path, l_Lines);
            std::abort();
        }

        void ProcessLogQueue(QString p_Path)
        {
            if (!AppendLines(p_Path, {}))
            {
                QMutexLocker l_Lock(&State().Mutex);
                State().Unwritable = true;
                State().Queue.clear();
                return;
            }

            while (WriteQueuedLines(p_Path))
            {
            }
        }
    }

    QString FormatLogLine(QtMsgType p_Type, QString const& p_Message)
    {
        // Messages carry text from files and the network (manifest paths, server answers):
        // escaping every control character here means no message can ever make two lines, so
        // none can forge a line of its own.
        QString const l_Message = WithControlCharactersEscaped(p_Message);
        switch (p_Type)
        {
            case QtDebugMsg:    return QStringLiteral("Debug: %1").arg(l_Message);
            case QtWarningMsg:  return QStringLiteral("Warning: %1").arg(l_Message);
            case QtCriticalMsg: return QStringLiteral("Critical: %1").arg(l_Message);
            case QtFatalMsg:    return QStringLiteral("Fatal: %1").arg(l_Message);
            default:            return QString();
        }
    }

    void QtCustomMessageHandler(QtMsgType p_Type, QMessageLogContext const&, QString const& p_Message)
    {
        QString l_Line = FormatLogLine(p_Type, p_Message);
        if (p_Type == QtFatalMsg)
            WriteFatalLineAndAbort(l_Line); // the writer may never run again

        QMutexLocker l_Lock(&State().Mutex);
        if (!State().Unwritable)
            State().Queue.push_back(l_Line);
    }

    void StartLogWriter(QString const& p_AbsoluteLogPath)
    {
        QMutexLocker l_Lock(&State().Mutex);
        if (State().Writer)
            return;
        State().FilePath = p_AbsoluteLogPath;
        State().StopRequested = false;
        State().Unwritable = false;
        State().Writer = QThread::create(ProcessLogQueue, p_AbsoluteLogPath);
        State().Writer->start(QThread::InheritPriority);
    }

    void StopLogWriter()
    {
        QThread* l_Writer = nullptr;
        {
            QMutexLocker l_Lock(&State().Mutex);
            l_Writer = State().Writer;
            State().StopRequested = true;
            State().WakeWriter.wakeAll();
        }
        if (!l_Writer)
            return;
        l_Writer->wait();
        delete l_Writer;

        QMutexLocker l_Lock(&State().Mutex);
        State().Writer = nullptr;
        State().FilePath.clear();
    }
}
