#include "DownloadSpeedMeter.h"

#include "ApplicationAsyncHttpDownloader.h"
#include "HttpTransfer.h"

namespace Kestavorn::Launcher
{
    quint64 DownloadSpeedSample::BytesPerSecond() const
    {
        return SpeedOf(Bytes, ElapsedMs);
    }

    DownloadSpeedMeter::DownloadSpeedMeter(std::function<void(DownloadSpeedSample const&)> p_OnSample)
        : m_OnSample(std::move(p_OnSample))
    {
        // Armed again after each sample rather than repeating: a sample that comes late never
        // makes the next one come early, so no burst of bytes is divided by a sliver of time.
        m_Clock.setSingleShot(true);
        m_Clock.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_Clock, &QTimer::timeout, &m_Clock, [this] { TakeSample(); });
    }

    void DownloadSpeedMeter::Start()
    {
        m_Tally = std::make_shared<DownloadByteTally>();
        m_Window.start();
        m_Clock.start(qMax(1, ApplicationAsyncHttpDownloader::Tuning().SpeedSampleMs));
    }

    void DownloadSpeedMeter::Stop()
    {
        m_Clock.stop();
        m_Tally.reset();
    }

    void DownloadSpeedMeter::TakeSample()
    {
        DownloadSpeedSample l_Sample;
        l_Sample.Bytes = m_Tally->Take();
        // The window restarts before the clock does, so the next one lasts at least the interval.
        l_Sample.ElapsedMs = m_Window.restart();
        m_Clock.start();
        m_OnSample(l_Sample);
    }
}
