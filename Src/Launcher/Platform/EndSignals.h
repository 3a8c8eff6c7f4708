#pragma once

#include <QObject>

class QSocketNotifier;

namespace Kestavorn::Platform
{
    /// The system's requests that the program end: SIGTERM (kill, a system's shut-down),
    /// SIGINT (Ctrl+C) and SIGHUP (the terminal or the session gone). The desktop platform the
    /// launcher was first written for hands a session's end to the program as a quit; here
    /// these signals are handed over the same way, as EndAsked on the thread that made this
    /// object, from its event loop.
    ///
    /// The first such signal is written to a pipe by the handler and emitted once the event
    /// loop reads it; any further one, while the program ends, ends the process at once
    /// (_exit, code 128 + the signal's number). At most one object catches at a time: a second
    /// one catches nothing (IsCatching). Destroying it gives the signals their default action
    /// back. Processes the program starts get the default actions and none of its pipe.
    class EndSignals : public QObject
    {
        Q_OBJECT

    public:
        explicit EndSignals(QObject* p_Parent = nullptr);
        ~EndSignals() override;

        EndSignals(EndSignals const&) = delete;
        EndSignals& operator=(EndSignals const&) = delete;

        bool IsCatching() const { return m_Notifier != nullptr; }

    signals:
        void EndAsked(int p_Signal);

    private:
        void OnSignalWritten();

        QSocketNotifier* m_Notifier = nullptr;
    };
}
