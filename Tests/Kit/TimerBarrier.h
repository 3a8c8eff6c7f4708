#pragma once

#include <QSignalSpy>
#include <QTimer>

namespace Kestavorn::TestKit
{
    /// Spins the event loop until a precise timer started now has fired. Qt fires timers in
    /// the order they fall due, so every timer due within p_Ms that was started before the
    /// call has fired by then: the proof that a timer which should be gone (a time-out, a
    /// poll) did nothing. False when the barrier itself never fired.
    inline bool RunPast(int p_Ms)
    {
        QTimer l_Barrier;
        l_Barrier.setSingleShot(true);
        l_Barrier.setTimerType(Qt::PreciseTimer);
        QSignalSpy l_Fired(&l_Barrier, &QTimer::timeout);
        l_Barrier.start(p_Ms);
        return l_Fired.wait(p_Ms + 60000);
    }
}
