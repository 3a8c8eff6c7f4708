#pragma once

#include "ApplicationAsyncHttpDownloader.h"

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
}
