/*
 * Implements the shared types' non-inline helpers: the region code lookup, the key order used by
 * the index map, the one-time download abort, and the check and folder form of hash names.
 */
#include "CASCTypes.h"

#include <QtEndian>

namespace Kestavorn::CASC
{
    std::optional<Region::Type> Region::FromCode(QString const& p_Code)
    {
        QString const l_Code = p_Code.toLower();
        if (l_Code == QLatin1String("us"))
            return US;
        if (l_Code == QLatin1String("eu"))
            return EU;
        if (l_Code == QLatin1String("kr"))
            return KR;
        if (l_Code == QLatin1String("cn"))
            return CN;
        if (l_Code == QLatin1String("xx"))
            return XX;
        return std::nullopt;
    }

    bool CASCFast72Key::operator<(CASCFast72Key const& p_Other) const
    {
        // Byte 7 is the most significant byte. So a key whose bytes begin 01 00 sorts before one
        // beginning 00 01, which is the reverse of text order.
        quint64 const l_Mine = qFromLittleEndian<quint64>(Bytes);
        quint64 const l_Theirs = qFromLittleEndian<quint64>(p_Other.Bytes);
        if (l_Mine != l_Theirs)
            return l_Mine < l_Theirs;
        return Bytes[8] < p_Other.Bytes[8];
    }

    QString CASCFast72Key::ToHexStr() const
    {
        return QString::fromLatin1(QByteArray(reinterpret_cast<char const*>(Bytes), sizeof(Bytes)).toHex());
    }

    void HTTP_DownloadFileRequest::Abort()
    {
        if (Aborted)
            return;
        // The flag is set even when no reply exists yet, so a later call still returns at once.
        Aborted = true;
        if (Reply)
            Reply->abort();
    }

    bool IsHashName(QString const& p_Name)
    {
        // The length is tested first, so the character loop only runs on 32-character names.
        if (p_Name.size() != 32)
            return false;
        for (QChar const l_Char : p_Name)
        {
            bool const l_Digit = l_Char >= QLatin1Char('0') && l_Char <= QLatin1Char('9');
            bool const l_Lower = l_Char >= QLatin1Char('a') && l_Char <= QLatin1Char('f');
            bool const l_Upper = l_Char >= QLatin1Char('A') && l_Char <= QLatin1Char('F');
            if (!l_Digit && !l_Lower && !l_Upper)
                return false;
        }
        return true;
    }

    QString HashFolderForm(QString const& p_Name)
    {
        // For example, a name beginning "0a1b" gives "0a/1b/" followed by the whole name.
        return p_Name.left(2) + QLatin1Char('/') + p_Name.mid(2, 2) + QLatin1Char('/') + p_Name;
    }
}
