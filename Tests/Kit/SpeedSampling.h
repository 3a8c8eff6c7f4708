#pragma once

#include "ApplicationAsyncHttpDownloader.h"
#include "ApplicationUISetting.h"
#include "FakeHttpServer.h"

#include <QScopeGuard>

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

        /// The most speed a correct meter can show of the run. Each sample spans at least the
        /// sample interval W. Within a span T the paced host sends at most BytesPerSecond * T,
        /// two slices of the large file more (the one its answer starts with, and one that a
        /// late pace tick may catch up), and the small files it holds, each whole and once. A
        /// sample is thus at most BytesPerSecond + 2 * slice / W plus its small files over W,
        /// and the speed shown, the mean of the ring's samples, at most BytesPerSecond +
        /// 2 * slice / W plus all the small files over the ring's span.
        quint64 MostSpeedShown() const
        {
            quint64 const l_Slice = quint64(Fault::PaceSliceBytes(BytesPerSecond));
            return quint64(BytesPerSecond) + 2 * l_Slice * 1000 / quint64(SampleMs)
                   + SmallBytes() * 1000 / quint64(Launcher::ApplicationUISetting::RateSampleCount * SampleMs);
        }
    };
}
