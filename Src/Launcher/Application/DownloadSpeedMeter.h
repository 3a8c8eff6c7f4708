#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>

namespace Kestavorn::Launcher
{
    /// The bytes the downloads of one stretch have written since the meter last took them.
    /// Any thread.
    class DownloadByteTally
    {
    public:
        void Add(quint64 p_Bytes) { m_Bytes.fetch_add(p_Bytes, std::memory_order_relaxed); }
        quint64 Take() { return m_Bytes.exchange(0, std::memory_order_relaxed); }

    private:
        std::atomic<quint64> m_Bytes{ 0 };
    };

    /// One sample of a DownloadSpeedMeter: the bytes written in a window of time, and how long
    /// the window was (never shorter than the meter's interval).
    struct DownloadSpeedSample
    {
        quint64 Bytes = 0;
        qint64 ElapsedMs = 0;

        quint64 BytesPerSecond() const;
    };

    /// The speed of a run of downloads, such as those of a pass or of the self-update: each
    /// download of the run adds the bytes it writes to the meter's tally, whichever file they
    /// go to, and the meter takes a sample on a clock of its own, bytes or not, so that a run of
    /// files each shorter than the interval is sampled as steadily as one large file, and a
    /// host that falls silent shows as samples of 0.
    ///
    /// Created, started, stopped and destroyed on one thread (the owner's), where the samples
    /// are handed over; the tallies it gives out may be fed from any thread.
    class DownloadSpeedMeter
    {
    public:
        explicit DownloadSpeedMeter(std::function<void(DownloadSpeedSample const&)> p_OnSample);

        /// Starts a new stretch: the first sample comes an interval (the downloads' tuning's
        /// SpeedSampleMs) from now, each later one an interval or more after the one before.
        /// Nothing written before counts, so the time the meter stood still never does.
        void Start();
        /// Ends the stretch: no more samples, and bytes written since the last one count nowhere.
        void Stop();
        /// Where a download of the running stretch adds the bytes it writes; null when the meter
        /// stands still. A download that goes on after the stretch has ended adds to a tally
        /// nobody takes any more.
        std::shared_ptr<DownloadByteTally> Tally() const { return m_Tally; }

    private:
        void TakeSample();

        std::function<void(DownloadSpeedSample const&)> m_OnSample;
        QTimer m_Clock;
        QElapsedTimer m_Window;
        std::shared_ptr<DownloadByteTally> m_Tally;
    };
}
