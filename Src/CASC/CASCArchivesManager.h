#pragma once

#include "CASCTypes.h"
#include "HttpTransfer.h"
#include "TransferFile.h"

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

class QFile;
class QFileDevice;
class QNetworkAccessManager;

namespace Kestavorn::Launcher
{
    class OnceFlag;
}

namespace Kestavorn::CASC
{
    class BLTEWorkspace;
    class CASCApplication;

    /// The total size and the free space, in bytes, of the file system that holds path; false,
    /// both left unchanged, when it cannot be queried.
    bool GetFreeTotalSpace(QString const& path, quint64& total, quint64& free);

    /// How the manager reaches the disk where a failure must be seen: the free-space query and
    /// the writes into archives and downloaded files, and the repair's reads of the entry
    /// headers it looks at before a write. Tests replace it (full disk, failed write, the reads
    /// counted).
    struct CASCDiskAccess
    {
        /// Bytes an unprivileged user may still write on the file system of the path; none when
        /// unknown (the free-space test is then skipped and the checked writes decide).
        std::function<std::optional<quint64>(QString const& p_Path)> FreeBytes;
        /// Writes all p_Size bytes at the device's position; false when it could not.
        std::function<bool(QFileDevice& p_Device, char const* p_Data, qint64 p_Size)> Write;
        /// Reads p_Size bytes at the device's position; false when it could not read them all.
        std::function<bool(QFileDevice& p_Device, char* p_Data, qint64 p_Size)> Read;

        static CASCDiskAccess System();
    };

    /// The engine's work on the game client's local data archives: the
    /// encoding file (`Init`), the verification of every archive entry (`ScanInstall`), the list
    /// of damaged entries ("ToDownloadCASC.db", `LoadMissingFilesList`) and their repair by
    /// ranged downloads (`FixInstall`).
    ///
    /// Outcomes: `Init` ends in exactly one m_OnInitComplete or one error report through the
    /// application; `FixInstall` in exactly one m_OnFixComplete or one error report (entries
    /// that could not be repaired and what the local index left unchecked are reported
    /// together, once, at the end or with the error that stops it); `ScanInstall` and
    /// `LoadMissingFilesList` return when done and report nothing through the application.
    ///
    /// Threads: the object, its network work, `Init` and `FixInstall` belong to the thread that
    /// created it (the GUI thread); `ScanInstall` and `LoadMissingFilesList` block the thread
    /// that calls them (a worker), `ScanInstall` with one task per archive on the global
    /// thread pool. Callbacks run on the thread of the operation that calls them.
    ///
    /// Stopping it (before deleting it, or before a new pass):
    /// - `Stop()`, on the object's thread: aborts the current download or size probe, makes the
    ///   running scan's pool tasks end early, and keeps every later call of the seven callbacks
    ///   and of the application's error report from happening (none runs once Stop returns; a
    ///   callback running on another thread at that moment finishes first, so callbacks must not
    ///   wait for the object's thread). The list of damaged entries is not rewritten after it.
    ///   Final: the stopped manager starts nothing any more.
    /// - `IsBusy()`, any thread: true while `ScanInstall` or `LoadMissingFilesList` still runs
    ///   (on its worker, pool tasks included). Once stopped and not busy, nothing of the manager
    ///   runs or will run: the owner may delete it, on the object's thread.
    class CASCArchivesManager : public QObject
    {
        Q_OBJECT

    public:
        explicit CASCArchivesManager(CASCApplication* p_Application);
        ~CASCArchivesManager() override;

        /// p_ToDownloadListPath: the install folder + "ToDownloadCASC.db".
        void Init(QString toDownloadListPath);
        /// Parses a decoded encoding file into the encoding map; false for a file whose header
        /// or pages do not fit its size.
        bool ParseEncodingFile(QByteArray* data);
        /// The announced length of url (0 when none); a failed probe is reported as error 2.
        void GetRemoteFileSize(QString url, std::function<void(QString, quint64)> callback);
        /// Downloads a byte range (rangeEnd -1: to the end) of url into localPath; done runs only
        /// for the whole range as asked. Failures are reported (error 2, error 1 for the disk).
        void DownloadFile(QString url, QString localPath, quint64 rangeStart, qint64 rangeEnd, std::function<void()> done);
        /// Abort the current download silently; ResumeDownload fetches its range again.
        void SuspendDownload();
        void ResumeDownload();

        /// Local index files, at most one per bucket, in bucket order.
        QStringList GetIdxFiles() const;
        /// The entries of one ".idx" file whose storage key the CDN indices know, in file order.
        std::vector<CASCArchiveFileEntry> ParseIdxFile(QString path) const;
        /// The full verification: lists the damaged entries in m_MissingFiles and in the list file.
        void ScanInstall();
        /// The check of one archive; returns its damaged entries. Adds 1 to counter per entry.
        std::vector<CASCArchiveFileEntry> VerifyArchive(quint16 archive, std::vector<CASCArchiveFileEntry> entries,
                                                        std::atomic<quint32>& counter);

        /// Rebuilds m_MissingFiles from the list file and the local index files.
        void LoadMissingFilesList();
        /// Repairs every entry of m_MissingFiles; returns after starting the first download.
        void FixInstall();

        void Stop();
        bool IsBusy() const;

        std::vector<CASCArchiveFileEntry> const& GetMissingFiles() const { return m_MissingFiles; }
        std::map<CASCFast72Key, CASCEncodingEntry> const& GetEncodingEntries() const { return m_EncodingEntries; }
        /// Tests: the disk as the manager sees it.
        void SetDiskAccess(CASCDiskAccess p_Disk) { m_Disk = std::move(p_Disk); }

        CompletionCallback m_OnInitComplete;
        CompletionCallback m_OnFixComplete;
        CompletionCallback m_OnEncodingParse;
        ScanProgressCallback m_OnScanProgress;
        ProgressCallback m_OnSizeProgress;
        ProgressCallback m_OnDownloadProgress;
        ProgressCallback m_OnDownloadDone;

    public slots:
        void HTTP_OnReadyRead();
        void HTTP_DownloadFinished();

    private:
        /// How a download ended. Refused: the host answered other bytes than those asked.
        enum class DownloadEnd
        {
            Done,
            Refused,
            NetworkFailed,
            DiskFailed
        };
        using DownloadHandler = std::function<void(DownloadEnd, QString)>;

        enum class Growth
        {
            Grown,
            Refused,
            WriteFailed
        };

        /// One record of a local index file, as the file says it.
        struct IdxRecord
        {
            CASCFast72Key Key;
            quint16 Archive;
            quint32 Offset;
            quint32 Size;
            bool AfterOrderBreak; ///< at or behind the file's first record out of key order
        };
        /// The records of one index file, as far as the file holds them.
        struct IdxFileRecords
        {
            std::vector<IdxRecord> Records;
            bool Short = false; ///< unreadable, or holding fewer records than its count says
        };
        /// What the local index leaves unchecked: records in doubt (of keys the CDN indices
        /// know), index files not read whole, and the listed entries that no record read holds,
        /// which a list load drops.
        struct IndexDoubts
        {
            int Records = 0;
            int ShortFiles = 0;
            int DroppedListed = 0;
            bool Any() const { return Records > 0 || ShortFiles > 0 || DroppedListed > 0; }
        };
        /// A place a record of the local index names (archive << 32 | offset) and the key it
        /// names there.
        struct NamedPlace
        {
            quint64 Place;
            CASCFast72Key Key;
        };
        /// Places records name, by archive, in the order of their places.
        using Places = std::map<quint16, std::vector<NamedPlace>>;
        /// What the scan and the list load take from the local index: the entries of the
        /// consistent records, in bucket and file order, what was left out, and the place every
        /// record read names, whatever its key, size or standing, in order.
        struct LocalIndex
        {
            std::vector<CASCArchiveFileEntry> Entries;
            IndexDoubts Doubts;
            std::vector<NamedPlace> Named;
        };
        /// What the repair found at a place a record names.
        struct PlaceVerdict
        {
            QByteArray Header; ///< the entry header there; empty where it is not inside the archive
            std::optional<bool> ChecksOut; ///< decided only where its header alone does not settle the look
        };

        // Init and downloads (CASCArchivesManager.cpp)
        QString EncodingCachePath(QString const& p_Key) const;
        void LoadEncodingFile(QString const& p_Path, QString const& p_Key, bool p_Fresh);
        /// p_KnownTotal: the whole file's size when an earlier answer told it (open ranges).
        void StartDownload(QString const& p_Url, QString const& p_LocalPath, quint64 p_RangeStart, qint64 p_RangeEnd,
                           DownloadHandler p_OnEnd, std::optional<quint64> p_KnownTotal = std::nullopt);
        void StartCurrentRequest();
        void EndDownload(DownloadEnd p_End, QString const& p_Message);
        void DetachReply();
        void DropFile();
        void TakeSpeedSample();
        /// The stop guard: runs p_Call unless stopped, and Stop waits for it.
        template <typename Callback, typename... Args>
        void Notify(Callback const& p_Callback, Args... p_Args)
        {
            std::lock_guard<std::recursive_mutex> l_Lock(m_CallLock);
            if (!m_Stopped.load() && p_Callback)
                p_Callback(p_Args...);
        }
        void Report(Errors::Type p_Type, QString const& p_Message);

        // Local index and scan (CASCArchivesScan.cpp)
        QString ArchivePath(quint16 p_Archive) const;
        IdxFileRecords ReadIdxRecords(QString const& p_Path) const;
        /// Every index file, judged record by record. A record is in doubt when the CDN indices
        /// know its key but its size is not the CDN's blob and its header, or it ends beyond
        /// the archive's reach (2^30); among the others, two that overlap in their archive or
        /// repeat a key are both in doubt (see StaleRecords for the copies behind a break of
        /// the key order). Records in doubt still hold the room of their entry, and so do
        /// records of unknown keys (left out unchecked, as always) where the header at their
        /// place names their key and size: a record overlapping it is in doubt too. The entries
        /// kept never overlap anything and never repeat a key. p_Listed: the keys of the list
        /// of damaged entries, for the count of those that no record read holds. An archive is
        /// read only for the headers of unknown keys' rooms that meet a candidate's.
        LocalIndex ReadLocalIndex(std::set<CASCFast72Key> const& p_Listed = {}) const;
        /// The scan's checks of one entry read from an open archive of p_FileSize bytes.
        /// p_Bytes and p_Space: buffers the archive's task reuses from one entry to the next.
        bool IsEntryIntact(QFile& p_Archive, quint64 p_FileSize, CASCArchiveFileEntry const& p_Entry, QByteArray& p_Bytes,
                           BLTEWorkspace& p_Space) const;
        /// A BLTE blob of an entry: its header key's 9 bytes are the entry's, its chunks and
        /// the content key of the encoding map verify it. p_HeaderKey: the 16-byte key it must
        /// have, or empty to take the one computed.
        bool IsBlobIntact(char const* p_Blob, quint64 p_Size, QByteArray const& p_HeaderKey, CASCFast72Key const& p_Key,
                          BLTEWorkspace& p_Space) const;
        /// The places of p_Named (LocalIndex::Named) in the archives of p_ToRepair, in order.
        static Places PlacesToLookAt(std::vector<NamedPlace> const& p_Named,
                                     std::vector<CASCArchiveFileEntry> const& p_ToRepair);
        /// The repair's last check: whether an entry that checks out by itself (see ChecksOut)
        /// overlaps the range p_Entry is to be written to, where a record of the index names its
        /// start. Looked at: the places named inside the range, then those before it, nearest
        /// first, up to the first whose entry checks out or whose header ends at or before the
        /// range's start and names the key of a record that names that place. The header at the
        /// range's start naming p_Entry's key is the damaged entry itself.
        bool MeetsEntryThatChecksOut(QFile& p_Archive, CASCArchiveFileEntry const& p_Entry, BLTEWorkspace& p_Space);
        /// The place p_Offset of the open archive p_Archive (number p_Number), read once a pass.
        PlaceVerdict& VerdictAt(QFile& p_Archive, quint16 p_Number, quint32 p_Offset);
        /// Whether the entry at p_Offset checks out without the CDN indices: its size above its
        /// header and inside the archive, its blob's header hashing to the key it names, its
        /// chunks intact and filling its blob to the last byte. Decided once a pass.
        static bool ChecksOut(QFile& p_Archive, quint32 p_Offset, PlaceVerdict& p_Verdict, BLTEWorkspace& p_Space);
        /// Forgets the verdicts on the places whose header meets bytes [p_From, p_To) of an
        /// archive, which the repair has just written: read again, the entry written there
        /// ends the look back from the ranges behind it at once.
        void ForgetVerdicts(quint16 p_Archive, quint64 p_From, quint64 p_To);
        /// Writes the keys of p_Entries through a temporary file and a rename.
        bool WriteList(std::vector<CASCArchiveFileEntry> const& p_Entries) const;
        static void SortByLocation(std::vector<CASCArchiveFileEntry>& p_Entries);
        /// p_Count followed by p_One for 1, by p_Many otherwise: "1 entry", "2 entries".
        static QString CountText(int p_Count, char const* p_One, char const* p_Many);

        // Repair (CASCArchivesRepair.cpp)
        void FixInstall_DownloadNextFile();
        void WriteRepairedEntry();
        void SkipCurrentEntry(QString const& p_Why, Errors::Type p_Cause);
        void LeaveCurrentEntryInDoubt(QString const& p_Why);
        void EndRepair();
        void StopRepair(Errors::Type p_Type, QString const& p_Message);
        /// What the repair leaves undone that the player must hear of, once: p_Failed entries
        /// not repaired and the local index's doubts (then forgotten). Empty when none.
        QStringList TakeUndone(int p_Failed);
        void SaveRepairList();
        Growth ExpandLocalArchive(QFile* archive, quint64 size);

        CASCApplication* m_Application;
        QNetworkAccessManager* m_NetworkManager = nullptr;
        std::map<CASCFast72Key, CASCEncodingEntry> m_EncodingEntries;
        std::vector<CASCArchiveFileEntry> m_MissingFiles;
        QString m_ToDownloadListPath;
        QElapsedTimer m_ListSaveClock;
        int m_CurrentFileIndex = 0;
        quint64 m_TotalBytes = 0;
        quint64 m_DownloadedBytes = 0;
        quint64 m_LastSpeedBytes = 0;
        quint64 m_BytesPerSecond = 0;
        QElapsedTimer m_SpeedClock;
        HTTP_DownloadFileRequest* m_CurrentRequest;

        CASCDiskAccess m_Disk = CASCDiskAccess::System();
        /// Entries that count in the download progress (1 for the encoding file).
        int m_ProgressCount = 0;
        std::unique_ptr<Launcher::TransferFile> m_File;
        std::unique_ptr<Launcher::TransferSink> m_Sink; ///< m_File through m_Disk
        Launcher::HttpTransfer* m_Transfer = nullptr;
        Launcher::TransferOutcome m_LastOutcome;
        std::optional<quint64> m_DownloadTotal;
        std::unique_ptr<Launcher::OnceFlag> m_DownloadEnd;
        DownloadHandler m_OnDownloadEnd;
        /// Entries of the running repair that could not be repaired, and the gravest cause.
        std::vector<CASCArchiveFileEntry> m_Failed;
        Errors::Type m_FailedCause = Errors::Network;
        /// Found by the last scan or list load, told once by the repair's end or stop.
        IndexDoubts m_IndexDoubts;
        /// Found by the last scan or list load: the places its records name in the archives the
        /// repair writes into, which the repair's last check looks at (PlacesToLookAt).
        Places m_IndexPlaces;
        /// The running repair's verdicts on those places, by archive and offset.
        std::map<quint16, std::map<quint32, PlaceVerdict>> m_PlaceVerdicts;

        std::atomic<bool> m_Stopped{ false };
        std::atomic<int> m_ActiveCalls{ 0 };
        mutable std::recursive_mutex m_CallLock;
    };
}
