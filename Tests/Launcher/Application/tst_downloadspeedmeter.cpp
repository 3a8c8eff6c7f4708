#include "ApplicationAsyncHttpDownloader.h"
#include "DownloadSpeedMeter.h"

#include <QThread>
#include <QtTest>

#include <atomic>
#include <numeric>
#include <thread>
#include <vector>

using namespace Kestavorn::Launcher;

/// The speed meter alone: which bytes a sample counts, and over how long a window.
class DownloadSpeedMeterTest : public QObject
{
    Q_OBJECT

    static constexpr int s_IntervalMs = 20;
    DownloadTuning m_Before;
    std::vector<DownloadSpeedSample> m_Samples;

    quint64 SampledBytes() const
    {
        return std::accumulate(
            m_Samples.begin(), m_Samples.end(), quint64(0),
            [](quint64 p_Sum, DownloadSpeedSample const& p_Sample) { return p_Sum + p_Sample.Bytes; });
    }

    void VerifyNoWindowShorterThanTheInterval() const
    {
        for (DownloadSpeedSample const& l_Sample : m_Samples)
            QVERIFY2(l_Sample.ElapsedMs >= s_IntervalMs, qPrintable(QString::number(l_Sample.ElapsedMs)));
    }

private slots:
    void init()
    {
        m_Before = ApplicationAsyncHttpDownloader::Tuning();
        DownloadTuning l_Tuning = m_Before;
        l_Tuning.SpeedSampleMs = s_IntervalMs;
        ApplicationAsyncHttpDownloader::SetTuning(l_Tuning);
        m_Samples.clear();
    }

    void cleanup() { ApplicationAsyncHttpDownloader::SetTuning(m_Before); }

    /// Downloads writing at once, each on its own thread, while samples are taken: every byte
    /// counts, and only once.
    void CountsTheBytesOfEveryDownloadOnce()
    {
        DownloadSpeedMeter l_Meter([this](DownloadSpeedSample const& p_Sample) { m_Samples.push_back(p_Sample); });
        l_Meter.Start();
        constexpr int l_Downloads = 3;
        std::atomic<bool> l_Enough{ false };
        std::vector<quint64> l_Written(l_Downloads, 0);
        std::vector<std::thread> l_Threads;
        for (int l_Index = 0; l_Index < l_Downloads; ++l_Index)
        {
            l_Threads.emplace_back([&, l_Index, l_Tally = l_Meter.Tally()] {
                for (quint64 l_Bytes = 1; !l_Enough; ++l_Bytes)
                {
                    l_Tally->Add(l_Bytes);
                    l_Written[l_Index] += l_Bytes;
                    QThread::usleep(100);
                }
            });
        }
        // Writing across a few samples, then done.
        QTRY_VERIFY_WITH_TIMEOUT(m_Samples.size() >= 3, 10000);
        l_Enough = true;
        for (std::thread& l_Thread : l_Threads)
            l_Thread.join();
        quint64 const l_Total = std::accumulate(l_Written.begin(), l_Written.end(), quint64(0));
        QTRY_COMPARE_WITH_TIMEOUT(SampledBytes(), l_Total, 10000);
        VerifyNoWindowShorterThanTheInterval();
    }

    /// A stretch starts from nothing: bytes of an earlier stretch, or of one of its downloads
    /// still writing, never count in it; and it samples on without bytes, at 0.
    void StretchStartsFromNothing()
    {
        DownloadSpeedMeter l_Meter([this](DownloadSpeedSample const& p_Sample) { m_Samples.push_back(p_Sample); });
        QVERIFY(!l_Meter.Tally());
        l_Meter.Start();
        std::shared_ptr<DownloadByteTally> const l_Earlier = l_Meter.Tally();
        l_Earlier->Add(1000);
        l_Meter.Stop();
        QVERIFY(!l_Meter.Tally());

        l_Meter.Start();
        l_Earlier->Add(500);
        l_Meter.Tally()->Add(7);
        QTRY_VERIFY(m_Samples.size() >= 2);
        QCOMPARE(m_Samples.at(0).Bytes, quint64(7));
        QCOMPARE(m_Samples.at(1).Bytes, quint64(0));
        VerifyNoWindowShorterThanTheInterval();
    }
};

QTEST_GUILESS_MAIN(DownloadSpeedMeterTest)
#include "tst_downloadspeedmeter.moc"
