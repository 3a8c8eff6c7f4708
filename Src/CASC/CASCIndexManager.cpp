/*
 * Builds an in-memory map from 9-byte storage-key prefixes to archive locations by reading each
 * archive index named in the version's CDN configuration, regular archives first and then patch
 * archives. Each index file gets the next archive number, which is the position of its name in
 * m_Archives, and its entries record that number. Loading stops at the first problem and reports
 * it through the application; damaged content also has its file deleted. Later lookups go through
 * GetEntry, and GetIndex turns an entry's archive number back into the archive name.
 */
#include "CASCIndexManager.h"

#include "CASCApplication.h"
#include "CASCVersion.h"

#include <QFile>
#include <QtEndian>

#include <cctype>
#include <limits>

namespace Kestavorn::CASC
{
    namespace
    {
        // Each entry is 16 key bytes, then a big-endian 32-bit size, then a big-endian 32-bit
        // offset.
        constexpr int s_EntryBytes = 24;
        constexpr int s_KeyBytes = 16;
        // The footer is the file's last 12 bytes, and its first four bytes hold the entry count in
        // little-endian order.
        constexpr int s_FooterBytes = 12;

        // This tests all 16 key bytes, not just the 9 that the map key keeps.
        bool IsZeroBlock(char const* p_Bytes)
        {
            for (int l_Index = 0; l_Index < s_KeyBytes; ++l_Index)
                if (p_Bytes[l_Index] != 0)
                    return false;
            return true;
        }
    }

    CASCIndexManager::CASCIndexManager(CASCApplication* p_Application) : QObject(nullptr), m_Application(p_Application) {}

    CASCIndexManager::~CASCIndexManager() = default;

    bool CASCIndexManager::Load()
    {
        CDNConfiguration const l_Configuration = m_Application->GetVersion()->GetCDNConfiguration();
        for (QString const& l_Name : l_Configuration.Archives)
            if (!LoadIndexFile(l_Name, false))
                return false;
        for (QString const& l_Name : l_Configuration.PatchArchives)
            if (!LoadIndexFile(l_Name, true))
                return false;
        qWarning().noquote() << QStringLiteral("CASCIndexManager::Load() ") + QString::number(m_Entries.size())
                                    + QStringLiteral(" entries loaded ");
        return true;
    }

    bool CASCIndexManager::RefuseDamaged(QString const& p_Name, QString const& p_Path, QString const& p_Message)
    {
        QFile::remove(p_Path);
        m_Application->_OnError(Errors::CorruptedData, p_Message + p_Name);
        return false;
    }

    bool CASCIndexManager::LoadIndexFile(QString name, bool isPatch)
    {
        // Only a 32-digit hexadecimal name is turned into a path; any other name takes the refusal
        // below.
        std::optional<QString> const l_Path =
            IsHashName(name) ? m_Application->LocalPath(QStringLiteral("data/indices/") + name + QStringLiteral(".index")) : std::nullopt;
        if (!l_Path)
        {
            m_Application->_OnError(Errors::CorruptedData, QStringLiteral("Error CASCIndexManager::Load refused index name : ") + name);
            return false;
        }
        QFile l_File(*l_Path);
        if (!l_File.open(QIODevice::ReadOnly))
        {
            m_Application->_OnError(Errors::FileSystem, QStringLiteral("Error CASCIndexManager::Load missing index : ") + name
                                                            + QLatin1Char(' ') + *l_Path);
            return false;
        }
        // The check runs before the push. At size 65535 the push still fits and gives number
        // 65535; at size 65536 the next number would not fit in 16 bits, so the name is refused.
        if (m_Archives.size() > std::numeric_limits<quint16>::max())
        {
            m_Application->_OnError(Errors::CorruptedData, QStringLiteral("Error CASCIndexManager::Load too many archives at ") + name);
            return false;
        }
        m_Archives.push_back({ name });
        // The archive's number is its index in m_Archives, which is what GetIndex relies on.
        quint16 const l_Number = static_cast<quint16>(m_Archives.size() - 1);
        QByteArray const l_Bytes = l_File.readAll();
        l_File.close();
        if (l_Bytes.size() < s_FooterBytes)
            return RefuseDamaged(name, *l_Path, QStringLiteral("Error CASCIndexManager::Load index shorter than its footer : "));
        // Take a 60-byte file: the count may be at most 2, since 2 × 24 = 48 fills the 48 bytes
        // before the footer but 3 × 24 = 72 does not. The product is taken in 64 bits so that a
        // huge count cannot wrap around.
        quint32 const l_Count = qFromLittleEndian<quint32>(l_Bytes.constData() + l_Bytes.size() - s_FooterBytes);
        // The entries lie before the footer: a count they cannot fill is a lie.
        if (quint64(l_Count) * s_EntryBytes > quint64(l_Bytes.size() - s_FooterBytes))
            return RefuseDamaged(name, *l_Path, QStringLiteral("Error CASCIndexManager::Load entry count beyond the file : "));
        int l_Position = 0;
        for (quint32 l_Read = 0; l_Read < l_Count; ++l_Read)
        {
            // A 16-byte all-zero block in front of an entry is skipped as padding. Only one block
            // is skipped per entry, so a second zero block in a row reaches the zeroed-key error
            // below.
            if (l_Position + s_EntryBytes <= l_Bytes.size() && IsZeroBlock(l_Bytes.constData() + l_Position))
                l_Position += s_KeyBytes;
            // Skipped padding can push an entry past the end even though the count check passed,
            // so the bound is checked again here.
            if (l_Position + s_EntryBytes > l_Bytes.size())
                return RefuseDamaged(name, *l_Path, QStringLiteral("Error CASCIndexManager::Load entries beyond the file : "));
            char const* const l_Entry = l_Bytes.constData() + l_Position;
            if (IsZeroBlock(l_Entry))
            {
                QFile::remove(*l_Path);
                m_Application->_OnError(Errors::CorruptedData, QStringLiteral("Error CASCIndexManager::Load Zeroed key in index ") + name
                                                                   + QStringLiteral(" at offset") + QString::number(l_Position - 16));
                return false;
            }
            CASCIndexEntry l_Index{};
            // Only the first 9 of the 16 key bytes are kept as the map key.
            l_Index.Key = CASCFast72Key(reinterpret_cast<quint8 const*>(l_Entry));
            l_Index.Archive = l_Number;
            // The top bit of the size field is masked off so the value fits the 31-bit Size field.
            l_Index.Size = qFromBigEndian<quint32>(l_Entry + 16) & 0x7FFFFFFFu;
            l_Index.Offset = qFromBigEndian<quint32>(l_Entry + 20);
            l_Index.IsPatch = isPatch ? 1 : 0;
            // All archives share one map, so a 9-byte key already seen in any earlier index also
            // fails the load.
            if (m_Entries.count(l_Index.Key) > 0)
            {
                m_Application->_OnError(Errors::FileSystem, QStringLiteral("Error CASCIndexManager::Load duplicate index entry : ")
                                                                + QString::fromLatin1(QByteArray(l_Entry, s_KeyBytes).toHex()));
                return false;
            }
            // Entries live in std::map nodes, whose addresses do not move when other entries are
            // inserted. This is why GetEntry can hand out pointers.
            m_Entries[l_Index.Key] = l_Index;
            l_Position += s_EntryBytes;
        }
        return true;
    }

    CASCIndexArchive const* CASCIndexManager::GetIndex(quint16 number) const
    {
        // An out-of-range number gives null rather than an invalid reference.
        return number < m_Archives.size() ? &m_Archives[number] : nullptr;
    }

    CASCIndexEntry const* CASCIndexManager::GetEntry(CASCFast72Key key) const
    {
        auto const l_Found = m_Entries.find(key);
        return l_Found == m_Entries.end() ? nullptr : &l_Found->second;
    }

    CASCIndexEntry const* CASCIndexManager::GetEntryByStrHash(QString hex) const
    {
        // 18 digits decode to exactly the 9 key bytes. For example, "0123456789abcdef01ff" looks
        // up the key "0123456789abcdef01".
        QByteArray const l_Digits = hex.left(18).toLatin1();
        if (l_Digits.size() < 18)
            return nullptr;
        // The digits are checked first because QByteArray::fromHex skips invalid characters.
        // Skipping them would yield a key shorter than 9 bytes.
        for (char const l_Digit : l_Digits)
            if (!std::isxdigit(static_cast<unsigned char>(l_Digit)))
                return nullptr;
        QByteArray const l_Key = QByteArray::fromHex(l_Digits);
        return GetEntry(CASCFast72Key(reinterpret_cast<quint8 const*>(l_Key.constData())));
    }
}
