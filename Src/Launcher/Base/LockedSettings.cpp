#include "LockedSettings.h"

#include "FileMode.h"

#include <QFile>
#include <QMutexLocker>

namespace Kestavorn::Launcher
{
    LockedSettings::LockedSettings(QString const& p_FilePath, bool p_OwnerOnly)
        : m_Settings(p_FilePath, QSettings::IniFormat), m_OwnerOnly(p_OwnerOnly)
    {
        RestrictToOwner();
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

    void LockedSettings::sync()
    {
        QMutexLocker l_Lock(&m_Mutex);
        m_Settings.sync();
        RestrictToOwner();
    }

    QString LockedSettings::fileName() const
    {
        return m_Settings.fileName();
    }

    void LockedSettings::RestrictToOwner()
    {
        // QSettings writes a new file and renames it over the old one; the check catches a
        // rewrite (or an outside chmod) that did not keep the mode.
        constexpr unsigned l_OwnerReadWrite = 0600;
        QString const l_Path = m_Settings.fileName();
        if (m_OwnerOnly && QFile::exists(l_Path) && Platform::FileMode(l_Path) != l_OwnerReadWrite)
            Platform::SetFileMode(l_Path, l_OwnerReadWrite);
    }
}
