#pragma once

#include <QtGlobal>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

// How an asynchronous operation ends exactly once, and how the work of a pass that has ended
// (paused, aborted, replaced by a new pass) learns that it must do nothing.
namespace Kestavorn::Launcher
{
    /// The right to end one operation. Whoever claims it first (complete, fail, abort,
    /// time-out) decides the outcome; every later claim is refused. Any thread.
    class OnceFlag
    {
    public:
        /// True for the first caller only.
        bool Claim()
        {
            bool l_Expected = false;
            return m_Claimed.compare_exchange_strong(l_Expected, true, std::memory_order_acq_rel);
        }

        bool IsClaimed() const { return m_Claimed.load(std::memory_order_acquire); }

    private:
        std::atomic<bool> m_Claimed{ false };
    };

    /// The end of one operation with an outcome of type Outcome: the handler runs once, for the
    /// first Finish, on the thread that calls it; later calls return false and do nothing. The
    /// handler is released before it runs, so whatever it captured goes with the operation.
    template <typename Outcome>
    class Completion
    {
    public:
        using Handler = std::function<void(Outcome)>;

        Completion() = default;
        explicit Completion(Handler p_Handler) : m_Handler(std::move(p_Handler)) {}

        Completion(Completion const&) = delete;
        Completion& operator=(Completion const&) = delete;

        /// Sets the handler; only before anything can finish the operation.
        void SetHandler(Handler p_Handler) { m_Handler = std::move(p_Handler); }

        bool Finish(Outcome p_Outcome)
        {
            if (!m_Flag.Claim())
                return false;
            Handler l_Handler = std::move(m_Handler);
            m_Handler = nullptr;
            if (l_Handler)
                l_Handler(std::move(p_Outcome));
            return true;
        }

        bool IsFinished() const { return m_Flag.IsClaimed(); }

    private:
        OnceFlag m_Flag;
        Handler m_Handler;
    };

    /// Names one pass of a long job (a verification, a download run, a repair). It stays valid
    /// after its PassGeneration is destroyed: it then reads as ended. Cheap to copy; any thread.
    class PassToken
    {
    public:
        PassToken() = default;

        /// Whether the pass this token names is still the current one.
        bool IsLive() const { return m_Counter && m_Counter->load(std::memory_order_acquire) == m_Generation; }

        /// The task runs only while the pass is live; queued after its end, it does nothing.
        std::function<void()> Guard(std::function<void()> p_Task) const
        {
            return [l_Token = *this, l_Task = std::move(p_Task)] {
                if (l_Token.IsLive() && l_Task)
                    l_Task();
            };
        }

        bool operator==(PassToken const& p_Other) const
        {
            return m_Counter == p_Other.m_Counter && m_Generation == p_Other.m_Generation;
        }
        bool operator!=(PassToken const& p_Other) const { return !(*this == p_Other); }

    private:
        friend class PassGeneration;
        PassToken(std::shared_ptr<std::atomic<quint64>> p_Counter, quint64 p_Generation)
            : m_Counter(std::move(p_Counter)), m_Generation(p_Generation)
        {
        }

        std::shared_ptr<std::atomic<quint64>> m_Counter;
        quint64 m_Generation = 0;
    };

    /// The succession of passes of one owner. Beginning a pass ends the previous one; ending
    /// the current pass (pause, abort, uninstall, shut-down) turns every token of it stale.
    class PassGeneration
    {
    public:
        PassGeneration() : m_Counter(std::make_shared<std::atomic<quint64>>(1)) {}
        ~PassGeneration() { End(); }

        PassGeneration(PassGeneration const&) = delete;
        PassGeneration& operator=(PassGeneration const&) = delete;

        /// Ends the current pass and starts a new one, whose token is returned.
        PassToken Begin()
        {
            quint64 const l_Generation = m_Counter->fetch_add(1, std::memory_order_acq_rel) + 1;
            return PassToken(m_Counter, l_Generation);
        }

        /// Ends the current pass without starting another.
        void End() { m_Counter->fetch_add(1, std::memory_order_acq_rel); }

    private:
        std::shared_ptr<std::atomic<quint64>> m_Counter;
    };
}
