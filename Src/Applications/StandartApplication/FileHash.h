#pragma once

#include <QCryptographicHash>
#include <QFile>
#include <QString>

#include <functional>

namespace Kestavorn::Launcher
{
    /// Whether a long file operation may go on; it carries the pass token of the work it
    /// belongs to. An empty predicate never stops anything.
    using KeepGoingPredicate = std::function<bool()>;

    inline bool ShouldGoOn(KeepGoingPredicate const& p_KeepGoing)
    {
        return !p_KeepGoing || p_KeepGoing();
    }

    /// How the hashing of one file ended.
    enum class HashOutcome
    {
        Hashed,
        Unreadable,  ///< missing, not a readable file, or a read failed
        Interrupted  ///< the predicate turned false between two blocks
    };

    struct FileMd5
    {
        HashOutcome Outcome = HashOutcome::Unreadable;
        QString Md5; ///< 32 upper-case hexadecimal digits, when hashed
    };

    /// Hashes files by MD5 one after the other through one buffer of fixed size, so memory
    /// never grows with the size of a file. One reader per thread; it keeps no file open
    /// between calls.
    class Md5Reader
    {
    public:
        /// Reads of 64 KiB: the verification benchmark measured 8 KiB reads a few per cent
        /// slower than md5sum on large files, and larger reads no faster than this.
        static constexpr qint64 DefaultBlockSize = 64 * 1024;

        explicit Md5Reader(qint64 p_BlockSize = DefaultBlockSize);

        /// The MD5 of the file at p_Path; the predicate is asked after every block.
        FileMd5 HashFile(QString const& p_Path, KeepGoingPredicate const& p_KeepGoing);
        /// The MD5 of the rest of a file opened for reading by the caller.
        FileMd5 HashOpenFile(QFile& p_File, KeepGoingPredicate const& p_KeepGoing);

    private:
        QByteArray m_Buffer;
        QCryptographicHash m_Hash;
    };
}
