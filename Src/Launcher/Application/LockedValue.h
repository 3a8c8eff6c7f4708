#pragma once

#include <QMutex>
#include <QMutexLocker>

namespace Kestavorn::Launcher
{
    /// A value that any thread may read or replace whole, such as the process-wide limits of
    /// the network requests: a reader never sees half of a new value.
    template <typename Value>
    class LockedValue
    {
    public:
        void Set(Value const& p_Value)
        {
            QMutexLocker l_Lock(&m_Mutex);
            m_Value = p_Value;
        }

        Value Get() const
        {
            QMutexLocker l_Lock(&m_Mutex);
            return m_Value;
        }

    private:
        mutable QMutex m_Mutex;
        Value m_Value{};
    };
}
