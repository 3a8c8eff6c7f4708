#pragma once

#include <QString>
#include <QtGlobal>

namespace Kestavorn::Launcher
{
    enum ApplicationViewType : quint32
    {
        Loading         = 0,
        InstallOrLocate = 1,
        Main            = 2
    };

    enum ApplicationState : quint32
    {
        WaitingForOtherUpdate = 0,
        GameRunning           = 1,
        FetchingInformation   = 2,
        Downloading           = 3,
        DownloadPaused        = 4,
        Analysing             = 5,
        Repairing             = 6
    };

    /// What the launcher shows for one plug-in. Plain value, copied whole on every redraw;
    /// Application guards it so the copy never races a writer on the plug-in's worker thread.
    struct ApplicationUISetting
    {
        static constexpr int RateSampleCount = 20;

        quint32 View = Loading;

        struct
        {
            quint32 State = WaitingForOtherUpdate;
            bool IsBusy = false;
            int Percent = 0;
            quint64 DownloadedBytes = 0;
            quint64 TotalBytes = 0;
            quint64 BytesPerSecond = 0;
            QString Version;
            bool IsPlayDisabled = false;
            QString InfoText = QStringLiteral("");
            quint64 RateSamples[RateSampleCount] = {};
            int RateSampleIndex = 0;

            /// Records one speed sample; BytesPerSecond becomes the mean of the whole ring.
            void LogDownloadRate(quint64 p_BytesPerSecond)
            {
                if (RateSampleIndex >= RateSampleCount)
                    RateSampleIndex = 0;
                RateSamples[RateSampleIndex++] = p_BytesPerSecond;

                quint64 l_Sum = 0;
                for (quint64 l_Sample : RateSamples)
                    l_Sum += l_Sample;
                BytesPerSecond = l_Sum / RateSampleCount;
            }

            /// Forgets every sample: BytesPerSecond is 0 until the next one.
            void ClearDownloadRate()
            {
                for (quint64& l_Sample : RateSamples)
                    l_Sample = 0;
                RateSampleIndex = 0;
                BytesPerSecond = 0;
            }
        } Status;
    };
}
