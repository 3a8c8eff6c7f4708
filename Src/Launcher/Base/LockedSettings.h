#pragma once

#include <QMutex>
#include <QSettings>
#include <QStringList>
#include <QVariant>

namespace Kestavorn::Launcher
{
    /// "Launcher.ini". The GUI thread and every plug-in worker reach the same object through
    /// the host services, so each access takes the lock. QSettings itself writes the file
    /// through a temporary file and a rename; a symbolic link at the file's name is removed
    /// before the file is first read and before every sync(), so that the settings (a sign-in
    /// token among them) are neither read from nor saved to wherever it leads.
    class LockedSettings
    {
    public:
        /// p_OwnerOnly: the file holds secrets (the sign-in token); it is created empty when
        /// missing, and made readable and writable by its owner only now and again after every
        /// sync(), without following a link.
        explicit LockedSettings(QString const& p_FilePath, bool p_OwnerOnly = false);
        /// Saves what is left unsaved, as sync() does.
        ~LockedSettings();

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
