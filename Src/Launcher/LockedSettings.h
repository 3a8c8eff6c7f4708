#pragma once

#include <QMutex>
#include <QSettings>
#include <QStringList>
#include <QVariant>

namespace Kestavorn::Launcher
{
    /// "Launcher.ini". The GUI thread and every plug-in worker reach the same object through
    /// the host services, so each access takes the lock. QSettings itself writes the file
    /// through a temporary file and a rename.
    class LockedSettings
    {
    public:
        explicit LockedSettings(QString const& p_FilePath);

        QVariant value(QString const& p_Key, QVariant const& p_Default = QVariant()) const;
        void setValue(QString const& p_Key, QVariant const& p_Value);
        void remove(QString const& p_Key);
        QStringList allKeys() const;
        bool contains(QString const& p_Key) const;
        void sync();
        QString fileName() const;

    private:
        mutable QMutex m_Mutex;
        QSettings m_Settings;
    };
}
