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
        /// p_OwnerOnly: the file holds secrets (the sign-in token); it is made readable and
        /// writable by its owner only now and again after every sync().
        explicit LockedSettings(QString const& p_FilePath, bool p_OwnerOnly = false);

        QVariant value(QString const& p_Key, QVariant const& p_Default = QVariant()) const;
        void setValue(QString const& p_Key, QVariant const& p_Value);
        void remove(QString const& p_Key);
        QStringList allKeys() const;
        bool contains(QString const& p_Key) const;
        void sync();
        QString fileName() const;

    private:
        void RestrictToOwner();

        mutable QMutex m_Mutex;
        QSettings m_Settings;
        bool const m_OwnerOnly;
    };
}
