/*
 * Batches line removals for several download lists and writes them once a save interval has
 * passed. Remove records a line under its list in m_Pending, and the first pending removal sets
 * m_OldestAt. When that oldest removal has waited the interval, Remove saves at once; otherwise
 * the first removal arms m_DueTimer through ArmClock. The timer calls m_WhenDue, whose owner
 * answers with SaveDue, which either saves or arms the timer again.
 */
#include "DownloadListRemovals.h"

#include "DownloadListFile.h"

#include <QDebug>

#include <algorithm>
#include <chrono>
#include <limits>

namespace Kestavorn::Launcher
{
    namespace
    {
        qint64 SteadyMs()
        {
            using namespace std::chrono;
            return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
        }
    }

    DownloadListRemovals::DownloadListRemovals(Clock p_Clock, std::function<void()> p_WhenDue)
        : m_Clock(p_Clock ? std::move(p_Clock) : Clock(SteadyMs)), m_WhenDue(std::move(p_WhenDue))
    {
        m_DueTimer.setSingleShot(true);
        if (m_WhenDue)
            QObject::connect(&m_DueTimer, &QTimer::timeout, &m_DueTimer, [this] { m_WhenDue(); });
    }

    void DownloadListRemovals::Remove(QString const& p_List, QString const& p_Line)
    {
        qint64 const l_Now = m_Clock();
        bool const l_First = m_Pending.empty();
        if (l_First)
            m_OldestAt = l_Now;
        m_Pending[p_List].insert(p_Line);
        // Example: with the interval at 5000, a first removal at 1000 arms the clock and one at
        // 6000 saves everything at once. With the interval at 0, every removal saves immediately.
        if (l_Now - m_OldestAt >= m_SaveIntervalMs)
            Save();
        else if (l_First)
            ArmClock();
    }

    void DownloadListRemovals::Save()
    {
        // Each list is rewritten once for all its lines; a failure is logged, and its lines are
        // dropped from memory as well.
        for (auto const& [l_List, l_Lines] : m_Pending)
        {
            if (!DownloadListFile(l_List).RemoveLines(l_Lines))
                qWarning().nospace() << "DownloadListRemovals::Save: " << l_Lines.size() << " lines stay in " << l_List;
        }
        m_Pending.clear();
    }

    void DownloadListRemovals::SaveDue()
    {
        if (m_Pending.empty())
            return;
        if (m_Clock() - m_OldestAt >= m_SaveIntervalMs)
            Save();
        else
            ArmClock();
    }

    void DownloadListRemovals::SetSaveInterval(qint64 p_Ms)
    {
        m_SaveIntervalMs = p_Ms;
    }

    void DownloadListRemovals::ArmClock()
    {
        if (!m_WhenDue)
            return;
        // Only the timer's own thread may start it, and a removal may be recorded on another:
        // the wait is reckoned there from the moment the save falls due, not from this call.
        qint64 const l_DueAt = m_OldestAt + m_SaveIntervalMs;
        // With the timer as context, the lambda is queued to the timer's thread when called from
        // another thread, and runs at once when called on that thread.
        QMetaObject::invokeMethod(&m_DueTimer, [this, l_DueAt] {
            // The wait is clamped to 0 when the due time has already passed, and to QTimer's int
            // range at the top.
            qint64 const l_Wait = std::clamp<qint64>(l_DueAt - m_Clock(), 0, std::numeric_limits<int>::max());
            m_DueTimer.start(static_cast<int>(l_Wait));
        });
    }
}
