#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

#include <functional>
#include <optional>

namespace Kestavorn::Launcher
{
    /// Whether a long file operation may go on; it carries the pass token of the work it
    /// belongs to. An empty predicate never stops anything.
    using KeepGoingPredicate = std::function<bool()>;

    inline bool ShouldGoOn(KeepGoingPredicate const& p_KeepGoing)
    {
        return !p_KeepGoing || p_KeepGoing();
    }

    /// A file as the disk holds it: the same identity twice is the same file, its size and its
    /// last change the same.
    struct FileIdentity
    {
        quint64 Device = 0;
        quint64 Inode = 0;
        quint64 Size = 0;
        qint64 ModifiedNs = 0; ///< time of the last change of its content
        /// Time of the last change of the file itself (content or metadata): unlike the
        /// modification time, no process can set it back, so a rewrite always shows.
        qint64 ChangedNs = 0;

        bool operator==(FileIdentity const& p_Other) const
        {
            return Device == p_Other.Device && Inode == p_Other.Inode && Size == p_Other.Size
                   && ModifiedNs == p_Other.ModifiedNs && ChangedNs == p_Other.ChangedNs;
        }
        bool operator!=(FileIdentity const& p_Other) const { return !(*this == p_Other); }
    };

    /// The identity of an open file; none when it cannot be examined.
    std::optional<FileIdentity> IdentityOf(int p_Descriptor);

    /// A file opened for reading with open(2) and closed with its owner. A check opens tens of
    /// thousands of small files: QFile would query each one's metadata twice on top of the
    /// open, which the verification benchmark measured as a tenth of the time. Opened without
    /// blocking, so that a FIFO planted at a file's place cannot stall a check.
    class ReadOnlyFile
    {
    public:
        /// p_NoFollow: a symbolic link at p_Path is refused instead of followed.
        explicit ReadOnlyFile(QString const& p_Path, bool p_NoFollow = false);
        /// p_Name relative to the open folder p_Folder, which stays its caller's.
        ReadOnlyFile(int p_Folder, QString const& p_Name, bool p_NoFollow);
        /// The same, p_Name in the file system's encoding.
        ReadOnlyFile(int p_Folder, QByteArray const& p_Name, bool p_NoFollow);
        ~ReadOnlyFile();
        ReadOnlyFile(ReadOnlyFile const&) = delete;
        ReadOnlyFile& operator=(ReadOnlyFile const&) = delete;

        bool IsOpen() const { return m_Descriptor >= 0; }
        int Descriptor() const { return m_Descriptor; }
        /// The errno value of the failed open, 0 when open.
        int OpenError() const { return m_OpenError; }

    private:
        int m_Descriptor = -1;
        int m_OpenError = 0;
    };

    /// A regular file read whole, and the file as it stood when it was read.
    struct WholeFile
    {
        QByteArray Content;
        FileIdentity Identity;
        unsigned Mode = 0;      ///< its permission bits
        quint64 LinkCount = 0;  ///< its names (hard links)
    };

    /// Reads the file open in p_File whole. None, with errno set, when it is anything but a
    /// regular file (EISDIR for a folder, EINVAL for the rest: a FIFO or a device is never
    /// read), holds more than p_MaxSize bytes (EFBIG), or a read fails.
    std::optional<WholeFile> ReadWhole(ReadOnlyFile const& p_File, qint64 p_MaxSize);

    /// How the hashing of one file ended.
    enum class HashOutcome
    {
        Hashed,
        Unreadable,  ///< missing, not readable as a file, or a read failed
        Interrupted  ///< the predicate turned false between two blocks
    };

    /// An MD5 as the manifests write it: 32 upper-case hexadecimal digits.
    inline QString Md5Digits(QCryptographicHash const& p_Hash)
    {
        return QString::fromLatin1(p_Hash.result().toHex().toUpper());
    }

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
        /// The check reads in 8 KiB blocks by design. The verification benchmark
        /// (bench/verify_install.sh) times what that costs against 64 KiB reads: about a tenth
        /// more time on files of 512 KiB (one core, warm cache), nothing beyond its noise on
        /// files of 4 KiB, which either size reads whole.
        static constexpr int DefaultBlockSize = 8192;

        explicit Md5Reader(int p_BlockSize = DefaultBlockSize);

        /// The MD5 of the file at p_Path; the predicate is asked after every block.
        FileMd5 HashFile(QString const& p_Path, KeepGoingPredicate const& p_KeepGoing);
        /// The MD5 of the rest of a file open for reading; it stays open.
        FileMd5 HashOpenFile(ReadOnlyFile const& p_File, KeepGoingPredicate const& p_KeepGoing);

    private:
        QByteArray m_Buffer;
        QCryptographicHash m_Hash;
    };
}
