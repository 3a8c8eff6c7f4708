#pragma once

#include "FileHash.h"
#include "InstallPath.h"
#include "OwnFile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QString>

#include <memory>
#include <optional>

namespace Kestavorn::Launcher
{
    /// Whether a download hashes the bytes it writes (TransferFile::TrackMd5).
    enum class DownloadDigest
    {
        None,
        Md5
    };

    /// Where the bytes of one transfer go: a file or memory. One thread at a time: the thread of
    /// the transfer writing into it.
    class TransferSink
    {
    public:
        virtual ~TransferSink() = default;

        /// Takes the next bytes of the body; false when they could not be kept whole.
        virtual bool Write(char const* p_Data, qint64 p_Size) = 0;
        /// Drops everything held: the body starts again from its first byte.
        virtual bool Restart() = 0;
        /// Bytes held, from the first byte of the file (a resumed file starts with those on disk).
        virtual quint64 Size() const = 0;
    };

    /// A file of the launcher's making (a download, a staged or cached file), written so that
    /// nothing is ever written through a link or a second name. The file itself is never a
    /// link, and never has another name while it is written: a hard link at its name (someone
    /// else's file under it) is removed, and the file starts empty. Below a folder of the
    /// player's, the folders on the way are reached as the player's links lead, and a
    /// symbolic link at the file's name is removed too (the file starts empty). Below a folder
    /// of the launcher's own, the root, every folder on the way and the file must be what they
    /// seem (real folders, a regular file): a link there refuses the file, and nothing is
    /// written. Missing folders below the root are created; a missing root is created too.
    /// Anything but a regular file at the file's name refuses it.
    ///
    /// The file stays open for the whole transfer, restarts included, and is written at its end.
    class TransferFile final : public TransferSink
    {
    public:
        enum class Mode
        {
            Keep,  ///< keep what the file holds: the transfer resumes from its end
            Empty  ///< empty the file first
        };

        /// Opens p_Path below p_Root. Null when it is refused or cannot be opened; p_Failure then
        /// says why.
        static std::unique_ptr<TransferFile> Open(WriteRoot const& p_Root, QString const& p_Path, Mode p_Mode,
                                                  WriteFailure* p_Failure = nullptr);
        ~TransferFile() override;

        TransferFile(TransferFile const&) = delete;
        TransferFile& operator=(TransferFile const&) = delete;

        bool Write(char const* p_Data, qint64 p_Size) override;
        bool Restart() override;
        quint64 Size() const override { return m_Size; }

        /// Starts an MD5 of the file's bytes: those it holds now, read back, then every Write;
        /// Restart starts it again. Bytes written through Device() are not in it. False when
        /// the bytes held cannot be read back: the file then has no digest.
        bool TrackMd5();
        /// The MD5 of the bytes held, as 32 upper-case hexadecimal digits; empty when untracked.
        QString Md5() const;

        /// The errno value of the last Write or Restart that failed (0: none failed).
        int LastError() const { return m_LastError; }
        /// Kept with the MD5 (TrackMd5), which it vouches for: the file as it stood right after
        /// the last byte the digest holds was written (or the file emptied), so that a change by
        /// anyone else afterwards shows against it. None without a digest, or when the file
        /// could not be examined.
        std::optional<FileIdentity> const& WrittenIdentity() const { return m_WrittenIdentity; }

        /// Gives the open file the mode p_Mode (for example 0644).
        bool SetMode(unsigned p_Mode);
        /// Removes the file from its folder (the name it was opened under, links never followed).
        bool Remove();
        /// Gives the file p_Name in the same folder, in one rename that replaces whatever had
        /// that name (a link itself, never what it leads to).
        bool RenameTo(QString const& p_Name);
        QString const& Path() const { return m_Path; }
        /// The open file, for writers that must go through a QFileDevice; bytes written there
        /// are counted only by them.
        QFileDevice& Device() { return m_Device; }

    private:
        TransferFile(int p_FolderFd, int p_FileFd, QString p_Path, QByteArray p_Name, quint64 p_Size);
        void StartWriteBack();
        void AddToMd5(char const* p_Data, qint64 p_Size);

        static constexpr quint64 s_WriteBackStep = 1024 * 1024;

        int m_FolderFd = -1;
        int m_FileFd = -1;
        QFile m_Device; ///< on m_FileFd, unbuffered
        QString m_Path;
        QByteArray m_Name; ///< in the folder, in the file system's encoding
        quint64 m_Size = 0;
        quint64 m_WriteBackFrom = 0; ///< bytes before it were handed to the disk already
        int m_LastError = 0;
        std::unique_ptr<QCryptographicHash> m_Md5; ///< of the bytes held, when tracked
        std::optional<FileIdentity> m_WrittenIdentity;
    };

    /// A body kept in memory.
    class MemorySink final : public TransferSink
    {
    public:
        bool Write(char const* p_Data, qint64 p_Size) override
        {
            m_Data.append(p_Data, static_cast<int>(p_Size));
            return true;
        }
        bool Restart() override
        {
            m_Data.clear();
            return true;
        }
        quint64 Size() const override { return static_cast<quint64>(m_Data.size()); }

        QByteArray& Data() { return m_Data; }

    private:
        QByteArray m_Data;
    };
}
