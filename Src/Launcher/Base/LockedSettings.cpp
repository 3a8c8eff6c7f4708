#include "LockedSettings.h"

#include "FileMode.h"
#include "OwnFile.h"

#include <QDebug>
#include <QFileInfo>
#include <QMutexLocker>

namespace Kestavorn::Launcher
{
    namespace
    {
        constexpr unsigned s_OwnerReadWrite = 0600;

        /// QSettings reads and saves a file through a link at its name, wherever it leads: the
        /// link goes first, so the settings are read from and saved as a file of their own. A
        /// missing owner-only file is made empty with its mode first, since QSettings saves a
        /// new file with the umask's mode but keeps an existing file's.
        QString const& OwnSettingsFile(QString const& p_FilePath, bool p_OwnerOnly)
        {
            if (!RemoveLinkAt(p_FilePath))
                qWarning().noquote() << QStringLiteral("LockedSettings: the link at ") + p_FilePath
                        + QStringLiteral(" cannot be removed");
            WriteFailure l_Failure;
            if (p_OwnerOnly && !QFileInfo::exists(p_FilePath)
                && !WriteFileAtomically(p_FilePath, QByteArray(), AtomicWrite{ s_OwnerReadWrite }, &l_Failure))
                qWarning().noquote() << QStringLiteral("LockedSettings: ") + p_FilePath
                        + QStringLiteral(" cannot be made: ") + l_Failure.Detail;
            return p_FilePath;
        }
    }

    LockedSettings::LockedSettings(QString const& p_FilePath, bool p_OwnerOnly)
        : m_Settings(OwnSettingsFile(p_FilePath, p_OwnerOnly), QSettings::IniFormat), m_OwnerOnly(p_OwnerOnly)
    {
        RestrictToOwner();
    }

    LockedSettings::~LockedSettings()
    {
        sync(); // what QSettings would save when it goes, saved as every other sync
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
        OwnSettingsFile(m_Settings.fileName(), m_OwnerOnly);
        m_Settings.sync();
        RestrictToOwner();
    }

    QString LockedSettings::fileName() const
    {
        return m_Settings.fileName();
    }

    void LockedSettings::RestrictToOwner()
    {
        // QSettings writes a new file and renames it over the old one; this catches a rewrite
        // (or an outside chmod) that did not keep the mode. Never through a link.
        QString const l_Path = m_Settings.fileName();
        if (m_OwnerOnly)
            Platform::ChangeOwnFileMode(l_Path, [](unsigned) { return s_OwnerReadWrite; });
    }
}
