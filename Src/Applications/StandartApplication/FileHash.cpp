/*
 * Computes a file's MD5 in fixed-size blocks through one reused buffer. It either opens the file
 * itself or continues from one the caller opened, and it can stop between blocks.
 */
#include "FileHash.h"

namespace Kestavorn::Launcher
{
    Md5Reader::Md5Reader(qint64 p_BlockSize)
        : m_Buffer(static_cast<int>(p_BlockSize), Qt::Uninitialized), m_Hash(QCryptographicHash::Md5)
    {
    }

    FileMd5 Md5Reader::HashFile(QString const& p_Path, KeepGoingPredicate const& p_KeepGoing)
    {
        // Unbuffered: the blocks go straight from read(2) into our buffer, without a copy
        // through QIODevice's own.
        QFile l_File(p_Path);
        if (!l_File.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            return FileMd5{ HashOutcome::Unreadable, QString() };
        return HashOpenFile(l_File, p_KeepGoing);
    }

    FileMd5 Md5Reader::HashOpenFile(QFile& p_File, KeepGoingPredicate const& p_KeepGoing)
    {
        // Reset first so a reader reused for many files starts each digest empty, even after an
        // earlier call returned early.
        m_Hash.reset();
        for (;;)
        {
            qint64 const l_Read = p_File.read(m_Buffer.data(), m_Buffer.size());
            if (l_Read < 0)
                return FileMd5{ HashOutcome::Unreadable, QString() };
            if (l_Read == 0)
                break;
            m_Hash.addData(m_Buffer.constData(), static_cast<int>(l_Read));
            // Asked after a block is added, so a stop after the last block still counts the file
            // as interrupted.
            if (!ShouldGoOn(p_KeepGoing))
                return FileMd5{ HashOutcome::Interrupted, QString() };
        }
        return FileMd5{ HashOutcome::Hashed, QString::fromLatin1(m_Hash.result().toHex().toUpper()) };
    }
}
