#pragma once

#include <QObject>
#include <QSet>

class QSocketNotifier;

namespace Kestavorn::Launcher
{
    /// For the benchmarks of bench/, which time the start and measure the idle launcher from
    /// outside: with KESTAVORN_BENCH_WINDOWS set, each top-level window prints
    /// "window shown: <class>" on the standard output when it is first shown on screen, and
    /// the launcher quits once its standard input reaches its end, so that the benchmark ends
    /// it cleanly. Does nothing otherwise. GUI thread; lives as long as the application.
    class WindowReport : public QObject
    {
    public:
        /// Starts reporting when the environment asks for it; the report is a child of qApp.
        static void StartWhenAsked();

    protected:
        bool eventFilter(QObject* p_Watched, QEvent* p_Event) override;

    private:
        WindowReport();
        void ReadInput();

        QSet<QString> m_Shown;
        QSocketNotifier* m_Input;
    };
}
