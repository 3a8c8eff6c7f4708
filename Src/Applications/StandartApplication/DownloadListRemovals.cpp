#include "DownloadListRemovals.h"

#include "DownloadListFile.h"

#include <QDebug>

#include <chrono>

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

    DownloadListRemovals::DownloadListRemovals(Clock p_Clock) : m_Clock(p_Clock ? std::move(p_Clock) : Clock(SteadyMs))
    {
    }

    void DownloadListRemovals::Remove(QString const& p_List, QString const& p_Line)
    {
        qint64 const l_Now = m_Clock();
        if (m_Pending.empty())
            m_OldestAt = l_Now;
        m_Pending[p_List].insert(p_Line);
        if (l_Now - m_OldestAt >= m_SaveIntervalMs)
            Save();
    }

    void DownloadListRemovals::Save()
    {
        for (auto const& [l_List, l_Lines] : m_Pending)
        {
            if (!DownloadListFile(l_List).RemoveLines(l_Lines))
                qWarning().nospace() << "DownloadListRemovals::Save: " << l_Lines.size() << " lines stay in " << l_List;
        }
        m_Pending.clear();
    }

    void DownloadListRemovals::SetSaveInterval(qint64 p_Ms)
    {
        m_SaveIntervalMs = p_Ms;
    }
}
