/*
 * Turns end signals into a Qt signal with a pipe. The handler only writes the signal's number as
 * one byte to the pipe's write end. A QSocketNotifier on the read end wakes the event loop, which
 * reads the byte and emits EndAsked. The pipe, the saved previous actions and the counters are
 * file-level statics, so s_Taken lets only one object own them at a time. Within the owning
 * object, the constructor builds the pipe and notifier before installing handlers, and the
 * destructor restores the previous actions before closing the pipe.
 */
#include "EndSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

namespace Kestavorn::Platform
{
    namespace
    {
        constexpr int s_EndSignals[] = { SIGTERM, SIGINT, SIGHUP };

        // What the handler touches: lock-free atomics and a descriptor, nothing else.
        static_assert(std::atomic<int>::is_always_lock_free);
        std::atomic<int> s_WriteEnd{ -1 };
        std::atomic<int> s_SignalsSeen{ 0 };
        std::atomic<bool> s_Taken{ false };
        int s_ReadEnd = -1;
        struct sigaction s_Previous[std::size(s_EndSignals)];
        bool s_Caught[std::size(s_EndSignals)] = {};

        /// Async-signal-safe: a write or an _exit.
        void OnEndSignal(int p_Signal)
        {
            // fetch_add answers the count before this signal. The first signal sees 0 and writes;
            // any later one exits at once, for example 128 + 15 = 143 for SIGTERM.
            if (s_SignalsSeen.fetch_add(1) > 0)
                _exit(128 + p_Signal);
            // The interrupted code may be reading errno, so the write's errno is hidden from it.
            int const l_Errno = errno;
            unsigned char const l_Byte = static_cast<unsigned char>(p_Signal);
            // The write end is non-blocking, so a full pipe cannot stall the handler; the result
            // is ignored because a handler has no way to report it.
            [[maybe_unused]] ssize_t const l_Written = ::write(s_WriteEnd.load(), &l_Byte, 1);
            errno = l_Errno;
        }

        /// A signal the program was started with ignored stays ignored (nohup, a job a
        /// non-interactive shell runs in the background).
        bool StartedIgnored(int p_Signal)
        {
            struct sigaction l_Current = {};
            // A null new action only reads the current one.
            return ::sigaction(p_Signal, nullptr, &l_Current) == 0 && l_Current.sa_handler == SIG_IGN;
        }

        void CatchEndSignals()
        {
            struct sigaction l_Action = {};
            l_Action.sa_handler = OnEndSignal;
            // Not interrupted by one another, and no system call of the program fails for them.
            l_Action.sa_flags = SA_RESTART;
            sigemptyset(&l_Action.sa_mask);
            for (int const l_Signal : s_EndSignals)
                sigaddset(&l_Action.sa_mask, l_Signal);
            for (std::size_t l_Index = 0; l_Index < std::size(s_EndSignals); ++l_Index)
            {
                int const l_Signal = s_EndSignals[l_Index];
                // Each entry records whether its handler was installed, so ReleaseEndSignals
                // restores only those. A signal that was ignored at start is never touched.
                s_Caught[l_Index] =
                    !StartedIgnored(l_Signal) && ::sigaction(l_Signal, &l_Action, &s_Previous[l_Index]) == 0;
            }
        }

        void ReleaseEndSignals()
        {
            for (std::size_t l_Index = 0; l_Index < std::size(s_EndSignals); ++l_Index)
            {
                if (s_Caught[l_Index])
                    ::sigaction(s_EndSignals[l_Index], &s_Previous[l_Index], nullptr);
                s_Caught[l_Index] = false;
            }
        }
    }

    EndSignals::EndSignals(QObject* p_Parent) : QObject(p_Parent)
    {
        // exchange answers the previous flag. A second object sees true and returns with no
        // notifier, so IsCatching answers false and its destructor does nothing.
        if (s_Taken.exchange(true))
            return;
        int l_Pipe[2];
        if (::pipe2(l_Pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        {
            // The claim is dropped when the pipe fails, so a later object may try again.
            s_Taken = false;
            return;
        }
        s_ReadEnd = l_Pipe[0];
        s_WriteEnd = l_Pipe[1];
        s_SignalsSeen = 0;
        m_Notifier = new QSocketNotifier(s_ReadEnd, QSocketNotifier::Read, this);
        connect(m_Notifier, &QSocketNotifier::activated, this, &EndSignals::OnSignalWritten);
        // Handlers are installed last, once s_WriteEnd holds the pipe, so a handler never writes
        // to -1.
        CatchEndSignals();
    }

    EndSignals::~EndSignals()
    {
        if (!m_Notifier)
            return;
        // The previous actions come back before the pipe closes, so no handler can run against a
        // closed descriptor.
        ReleaseEndSignals();
        delete m_Notifier;
        ::close(s_WriteEnd.exchange(-1));
        ::close(s_ReadEnd);
        s_ReadEnd = -1;
        s_Taken = false;
    }

    void EndSignals::OnSignalWritten()
    {
        unsigned char l_Byte = 0;
        // Only one byte is read per activation; any further byte keeps the descriptor readable for
        // the next activation.
        if (::read(s_ReadEnd, &l_Byte, 1) == 1)
            emit EndAsked(l_Byte);
    }
}
