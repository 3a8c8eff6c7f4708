/*
 * Sends Qt log messages into one queue guarded by a single mutex, and a single writer thread
 * appends them to a file in batches. The handler formats and queues each message; the writer wakes
 * at most every 200 ms, or on stop, swaps out the whole queue under the lock and writes it without
 * the lock, so logging never waits on disk. Messages logged before StartLogWriter stay queued
 * until the writer's first batch. StopLogWriter wakes the writer, joins it after its last batch
 * and clears the path. A fatal message flushes the queue from the calling thread and aborts.
 */
#include "Log.h"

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
            QMutex Mutex;
            QWaitCondition WakeWriter;
            std::deque<QString> Queue;
            QString FilePath;
            bool StopRequested = false;
            bool Unwritable = false; // nothing drains the queue: stop filling it
            QThread* Writer = nullptr;
        };

        // Function-local static initialisation is thread-safe, so concurrent first callers all get
        // the same object.
        LogState& State()
        {
            static LogState* s_State = new LogState();
            return *s_State;
        }

        constexpr int s_WritePeriodMs = 200;

        // Reopens the file in append mode for each batch, so the file is closed between batches;
        // each line is written as UTF-8 followed by a newline.
        bool AppendLines(QString const& p_Path, std::deque<QString> const& p_Lines)
        {
            QFile l_File(p_Path);
            if (!l_File.open(QIODevice::WriteOnly | QIODevice::Append))
                return false;
            for (QString const& l_Line : p_Lines)
            {
                l_File.write(l_Line.toUtf8());
                l_File.write("\n", 1);
            }
            l_File.flush();
            return true;
        }

        /// Writes what is queued; answers false once the writer should end.
        bool WriteQueuedLines(QString const& p_Path)
        {
            std::deque<QString> l_Lines;
            bool l_Stop = false;
            {
                QMutexLocker l_Lock(&State().Mutex);
                // Sleeps up to 200 ms unless a stop is already pending; wait releases the mutex
                // while sleeping, so the handler can keep queueing. A wake from StopLogWriter and
                // a timeout both fall through.
                if (!State().StopRequested)
                    State().WakeWriter.wait(&State().Mutex, s_WritePeriodMs);
                // The swap takes every queued line in one step and leaves the shared queue empty.
                l_Lines.swap(State().Queue);
                // Read under the same lock as the swap, so lines queued before StopLogWriter set
                // the flag are part of this last batch.
                l_Stop = State().StopRequested;
            }
            if (!l_Lines.empty())
                AppendLines(p_Path, l_Lines);
            return !l_Stop;
        }

        void ProcessLogQueue(QString p_Path)
        {
            // If the path cannot be opened once, the writer ends and Unwritable makes the handler
            // stop queueing, so the queue cannot grow with nothing draining it.
            QFile l_Probe(p_Path);
            if (!l_Probe.open(QIODevice::WriteOnly | QIODevice::Append))
            {
                QMutexLocker l_Lock(&State().Mutex);
                State().Unwritable = true;
                State().Queue.clear();
                return;
            }
            l_Probe.close();

            while (WriteQueuedLines(p_Path))
            {
            }
        }
    }

    // Types not listed, such as QtInfoMsg, give an empty string, which the handler still queues
    // and which is written as an empty line.
    QString FormatLogLine(QtMsgType p_Type, QString const& p_Message)
    {
        switch (p_Type)
        {
            case QtDebugMsg:    return QStringLiteral("Debug: %1").arg(p_Message);
            case QtWarningMsg:  return QStringLiteral("Warning: %1").arg(p_Message);
            case QtCriticalMsg: return QStringLiteral("Critical: %1").arg(p_Message);
            case QtFatalMsg:    return QStringLiteral("Fatal: %1").arg(p_Message);
            default:            return QString();
        }
    }

    void QtCustomMessageHandler(QtMsgType p_Type, QMessageLogContext const&, QString const& p_Message)
    {
        QString l_Line = FormatLogLine(p_Type, p_Message);
        QMutexLocker l_Lock(&State().Mutex);
        if (!State().Unwritable)
            State().Queue.push_back(l_Line);
        // A fatal message falls through with the mutex still held, so no other thread can queue or
        // write while the queue is flushed here. FilePath is empty before StartLogWriter and after
        // StopLogWriter, and then nothing is written.
        if (p_Type != QtFatalMsg)
            return;

        // The writer may never run again: put everything still queued on disk ourselves.
        if (!State().FilePath.isEmpty() && !State().Unwritable)
            AppendLines(State().FilePath, State().Queue);
        State().Queue.clear();
        std::abort();
    }

    void StartLogWriter(QString const& p_AbsoluteLogPath)
    {
        QMutexLocker l_Lock(&State().Mutex);
        // A second call while a writer exists is ignored, including the new path.
        if (State().Writer)
            return;
        State().FilePath = p_AbsoluteLogPath;
        State().StopRequested = false;
        State().Unwritable = false;
        // QThread::create stores its own copy of the path argument for the thread function.
        State().Writer = QThread::create(ProcessLogQueue, p_AbsoluteLogPath);
        State().Writer->start(QThread::InheritPriority);
    }

    void StopLogWriter()
    {
        QThread* l_Writer = nullptr;
        {
            QMutexLocker l_Lock(&State().Mutex);
            l_Writer = State().Writer;
            // Set under the lock and followed by wakeAll, so the writer cannot miss the stop
            // between its flag check and its wait.
            State().StopRequested = true;
            State().WakeWriter.wakeAll();
        }
        // With no writer, the stop flag simply stays set until StartLogWriter clears it.
        if (!l_Writer)
            return;
        // Joined outside the lock, because the writer needs the mutex for its last batch.
        l_Writer->wait();
        delete l_Writer;

        QMutexLocker l_Lock(&State().Mutex);
        State().Writer = nullptr;
        State().FilePath.clear();
    }
}
