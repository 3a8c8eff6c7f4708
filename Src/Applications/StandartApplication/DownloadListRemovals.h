#pragma once

#include <QSet>
#include <QString>
#include <QTimer>

#include <functional>
#include <map>

namespace Kestavorn::Launcher
{
    /// The lines that leave the download lists once their files are in place, kept in memory
    /// and written into the list files at most once every save interval, so that a pass of
    /// many files rewrites its list a few times instead of once a file. A clock of its own
    /// writes them once the oldest has waited the interval, whether or not another removal
    /// comes; whoever ends a list, a pass or the launcher calls Save. A crash loses at most
    /// the removals of one interval: those files stay named, and the next pass fetches them
    /// again.
    ///
    /// Not thread-safe: the owner serialises every call, from whichever thread. The clock runs
    /// on the thread that made the object, which must run an event loop: when a save falls
    /// due it calls the owner's p_WhenDue there, and the owner answers, serialised with its
    /// other calls (on that thread or another), with SaveDue.
    class DownloadListRemovals
    {
    public:
        /// Milliseconds of a clock that never goes back.
        using Clock = std::function<qint64()>;

        static constexpr qint64 DefaultSaveIntervalMs = 5000;

        /// An empty p_Clock is the system's steady clock; an empty p_WhenDue leaves the saves
        /// to Remove and Save.
        explicit DownloadListRemovals(Clock p_Clock = {}, std::function<void()> p_WhenDue = {});

        DownloadListRemovals(DownloadListRemovals const&) = delete;
        DownloadListRemovals& operator=(DownloadListRemovals const&) = delete;

        /// Records that p_Line leaves the list file p_List, and saves once the oldest removal
        /// not yet written has waited the save interval.
        void Remove(QString const& p_List, QString const& p_Line);
        /// Writes every recorded removal into its list (DownloadListFile::RemoveLines) and
        /// forgets them, also those a list refused (logged: their lines stay, and their files
        /// are fetched again). With nothing recorded, no file is touched.
        void Save();
        /// Saves when the oldest removal not yet written has waited the save interval; with a
        /// younger one, the clock is set again for its turn.
        void SaveDue();
        /// 0: every removal is written as it is recorded.
        void SetSaveInterval(qint64 p_Ms);

    private:
        /// Has the clock call p_WhenDue once the oldest pending removal has waited the interval.
        void ArmClock();

        Clock m_Clock;
        std::function<void()> m_WhenDue;
        qint64 m_SaveIntervalMs = DefaultSaveIntervalMs;
        /// When the oldest removal not yet written was recorded.
        qint64 m_OldestAt = 0;
        /// The lines to remove, by list file.
        std::map<QString, QSet<QString>> m_Pending;
        /// Started and stopped on its own thread only.
        QTimer m_DueTimer;
    };
}
