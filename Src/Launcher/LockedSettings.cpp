/*
 * Wraps one INI-format QSettings behind a mutex, so each read, write, removal, key listing and
 * sync runs as one call that no other thread can interleave with. Every public method except
 * fileName holds m_Mutex for exactly one QSettings call.
 */
#include "LockedSettings.h"

#include <QMutexLocker>

namespace Kestavorn::Launcher
{
    // The file is read and written in INI format whatever its extension; a missing file simply
    // gives an empty store.
    LockedSettings::LockedSettings(QString const& p_FilePath) : m_Settings(p_FilePath, QSettings::IniFormat)
    {
    }

    QVariant LockedSettings::value(QString const& p_Key, QVariant const& p_Default) const
    {
        QMutexLocker l_Lock(&m_Mutex);
        return m_Settings.value(p_Key, p_Default);
    }

    void LockedSettings::setValue(QString const& p_Key, QVariant const& p_Value)
    {
        QMutexLocker l_Lock(&m_Mutex);
        m_Settings.setValue(p_Key, p_Value);
    }

    void LockedSettings::remove(QString const& p_Key)
    {
        QMutexLocker l_Lock(&m_Mutex);
        m_Settings.remove(p_Key);
    }

    QStringList LockedSettings::allKeys() const
    {
        QMutexLocker l_Lock(&m_Mutex);
        return m_Settings.allKeys();
    }

    bool LockedSettings::contains(QString const& p_Key) const
    {
        QMutexLocker l_Lock(&m_Mutex);
        return m_Settings.contains(p_Key);
    }

    // sync writes pending changes to disk and rereads the file; holding the lock keeps other
    // threads from changing values during it.
    void LockedSettings::sync()
    {
        QMutexLocker l_Lock(&m_Mutex);
        m_Settings.sync();
    }

    QString LockedSettings::fileName() const
    {
        return m_Settings.fileName();
    }
}
