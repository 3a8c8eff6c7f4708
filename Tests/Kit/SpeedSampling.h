#pragma once

#include "ApplicationAsyncHttpDownloader.h"
#include "ApplicationUISetting.h"
#include "FakeHttpServer.h"

#include <QScopeGuard>
#include <QString>

#include <vector>

namespace Kestavorn::TestKit
{
    /// Download speed samples every p_SampleMs, and a host that falls silent left to be
    /// watched: neither the stall time-out nor the low-speed floor ends its download. The
    /// download limits before come back when the returned guard goes.
    inline auto SampleSpeedEvery(int p_SampleMs)
    {
        using Launcher::ApplicationAsyncHttpDownloader;
        Launcher::DownloadTuning const l_Before = ApplicationAsyncHttpDownloader::Tuning();
        Launcher::DownloadTuning l_Tuning = l_Before;
        l_Tuning.StallTimeoutMs = 60000;
        l_Tuning.LowSpeedBytesPerSecond = 0;
        l_Tuning.SpeedSampleMs = p_SampleMs;
        ApplicationAsyncHttpDownloader::SetTuning(l_Tuning);
        return qScopeGuard([l_Before] { ApplicationAsyncHttpDownloader::SetTuning(l_Before); });
    }

    /// A run of downloads from a host that paces every answer at BytesPerSecond, its speed
    /// sampled every SampleMs: SmallCount files of SmallSize bytes, enough to fill the speed
    /// ring, then a large one of which the host sends LargeBeforeSilence bytes and falls
    /// silent.
    struct PacedRun
    {
        qint64 BytesPerSecond = 128 * 1024;
        int SampleMs = 250;
        int SmallCount = Launcher::ApplicationUISetting::RateSampleCount;
        int SmallSize = 6 * 1024;
        qint64 LargeBeforeSilence = 5 * 128 * 1024;

        quint64 SmallBytes() const { return quint64(SmallCount) * quint64(SmallSize); }

        /// Each small file is smaller than a pace slice: the host sends it whole at once, as a
        /// content host sends a small file.
        bool SmallFilesGoWhole() const { return SmallSize < Fault::PaceSliceBytes(BytesPerSecond); }
    };

    /// Follows the speed ring of a UI record, sample by sample, and holds the speed shown after
    /// each sample to the bytes a host has sent: at most 10 % above the bytes sent over the
    /// ring's span.
    ///
    /// A meter's sample stands for the bytes written in a window of at least the interval W,
    /// so sample k took at least Rate_k * W / 1000 bytes, and the speed shown after sample m,
    /// the mean of the ring's N latest samples, stands for at least Shown_m * N * W / 1000 bytes
    /// written in the ring's windows. No byte is written before the host has sent it, and none
    /// counts twice: those bytes are at most what the host sent by the sample less what the
    /// samples that have left the ring took. That difference is the bytes sent over the ring's
    /// span (N * W, more when samples come late), with those still in the buffers between host
    /// and meter as it began: a bound that also holds for a late sample, a late look and a
    /// loaded machine.
    class ShownSpeedCheck
    {
    public:
        static constexpr double Tolerance = 1.1;

        ShownSpeedCheck(FakeHttpServer const& p_Host, int p_SampleMs) : m_Host(p_Host), m_SampleMs(p_SampleMs) {}

        /// Takes the samples that came into p_Record's ring since the last look, each judged
        /// against the host's bytes read now, after the record. To be called from the start of
        /// one stretch of samples (a ring never cleared in between), at least once every N
        /// samples.
        void Look(Launcher::ApplicationUISetting const& p_Record)
        {
            quint64 const l_Sent = m_Host.BodyBytesSent();
            auto const& l_Status = p_Record.Status;
            int const l_Next = int(m_Rates.size() % s_RingSize);
            int const l_New = (l_Status.RateSampleIndex - l_Next + s_RingSize) % s_RingSize;
            for (int l_Taken = 0; l_Taken < l_New; ++l_Taken)
            {
                m_Rates.push_back(l_Status.RateSamples[m_Rates.size() % s_RingSize]);
                Judge(l_Sent);
            }
        }

        int Samples() const { return int(m_Rates.size()); }
        quint64 MostShown() const { return m_MostShown; }
        /// The first sample whose speed shown went past its bound; empty while none did.
        QString const& Offence() const { return m_Offence; }

    private:
        static constexpr int s_RingSize = Launcher::ApplicationUISetting::RateSampleCount;

        void Judge(quint64 p_Sent)
        {
            std::size_t const l_Count = m_Rates.size();
            std::size_t const l_RingStart = l_Count > std::size_t(s_RingSize) ? l_Count - s_RingSize : 0;
            quint64 l_Left = 0;
            for (std::size_t l_Index = 0; l_Index < l_RingStart; ++l_Index)
                l_Left += m_Rates[l_Index];
            quint64 l_Ring = 0;
            for (std::size_t l_Index = l_RingStart; l_Index < l_Count; ++l_Index)
                l_Ring += m_Rates[l_Index];
            quint64 const l_Shown = l_Ring / s_RingSize;
            m_MostShown = qMax(m_MostShown, l_Shown);

            double const l_ShownBytes = double(l_Shown) * s_RingSize * m_SampleMs / 1000.0;
            double const l_SentInRing = double(p_Sent) - double(l_Left) * m_SampleMs / 1000.0;
            if (m_Offence.isEmpty() && l_ShownBytes > Tolerance * l_SentInRing)
                m_Offence =
                    QStringLiteral("after sample %1, %2 B/s shown stand for %3 bytes; the host sent %4 over the "
                                   "ring's span")
                        .arg(l_Count)
                        .arg(l_Shown)
                        .arg(l_ShownBytes, 0, 'f', 0)
                        .arg(l_SentInRing, 0, 'f', 0);
        }

        FakeHttpServer const& m_Host;
        int m_SampleMs;
        std::vector<quint64> m_Rates; ///< every sample taken, oldest first
        quint64 m_MostShown = 0;
        QString m_Offence;
    };
}
