// The archives manager's object, its stop, its downloads and `Init` with the encoding file.
// The encoding parse is in CASCEncoding.cpp, the scan in CASCArchivesScan.cpp,
// the repair in CASCArchivesRepair.cpp.
#include "CASCArchivesManager.h"

#include "BLTEHandler.h"
#include "CASCApplication.h"
#include "CASCHttp.h"
#include "CASCVersion.h"
#include "Completion.h"
#include "HttpAnswer.h"
#include "HttpTransfer.h"
#include "Platform.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QThread>

namespace Kestavorn::CASC
{
    namespace HttpAnswer = Launcher::HttpAnswer;

    namespace
    {
        /// The downloaded bytes reach the file through the manager's disk access, where tests
        /// make a write fail.
        class DiskSink final : public Launcher::TransferSink
        {
        public:
            DiskSink(Launcher::TransferFile& p_File, CASCDiskAccess const& p_Disk) : m_File(p_File), m_Disk(p_Disk) {}

            bool Write(char const* p_Data, qint64 p_Size) override
            {
                // A failed write returns false and counts nothing, so Size() is always what the
                // file holds since the last Restart.
                if (!m_Disk.Write(m_File.Device(), p_Data, p_Size))
                    return false;
                m_Size += static_cast<quint64>(p_Size);
                return true;
            }
            bool Restart() override
            {
                // The count is emptied together with the file, so the progress matches a body that
                // starts over.
                m_Size = 0;
                return m_File.Restart();
            }
            quint64 Size() const override { return m_Size; }

        private:
            Launcher::TransferFile& m_File;
            CASCDiskAccess const& m_Disk;
            quint64 m_Size = 0;
        };
    }

    bool GetFreeTotalSpace(QString const& path, quint64& total, quint64& free)
    {
        return Platform::FileSystemSpace(path, total, free);
    }

    CASCDiskAccess CASCDiskAccess::System()
    {
        CASCDiskAccess l_Disk;
        // A failed query gives none rather than 0. Callers then skip the free-space test instead
        // of seeing a full disk.
        l_Disk.FreeBytes = [](QString const& p_Path) -> std::optional<quint64> {
            quint64 l_Total = 0;
            quint64 l_Free = 0;
            if (!GetFreeTotalSpace(p_Path, l_Total, l_Free))
                return std::nullopt;
            return l_Free;
        };
        // A short write or read counts as a failure. Only moving every byte is success.
        l_Disk.Write = [](QFileDevice& p_Device, char const* p_Data, qint64 p_Size) {
            return p_Device.write(p_Data, p_Size) == p_Size;
        };
        l_Disk.Read = [](QFileDevice& p_Device, char* p_Data, qint64 p_Size) {
            return p_Device.read(p_Data, p_Size) == p_Size;
        };
        return l_Disk;
    }

    CASCArchivesManager::CASCArchivesManager(CASCApplication* p_Application)
        : QObject(nullptr), m_Application(p_Application), m_CurrentRequest(new HTTP_DownloadFileRequest())
    {
    }

    CASCArchivesManager::~CASCArchivesManager()
    {
        // Stop runs first, so no callback fires and any unfinished transfer is cancelled before
        // the network manager and request are deleted.
        Stop();
        delete m_NetworkManager;
        delete m_CurrentRequest;
    }

    void CASCArchivesManager::Stop()
    {
        {
            // The flag is set under the call lock, so Stop waits for a Notify or Report already
            // running on another thread. Every later one sees the flag and does nothing.
            std::lock_guard<std::recursive_mutex> l_Lock(m_CallLock);
            m_Stopped.store(true);
        }
        // Called off the object's thread, Stop only sets the flag here. The transfer and file
        // belong to the object's thread, so a queued second call tears them down.
        if (QThread::currentThread() != thread())
        {
            QMetaObject::invokeMethod(this, [this] { Stop(); }, Qt::QueuedConnection);
            return;
        }
        // Claiming the end flag means only an unfinished download is cancelled and its partial
        // file removed; one that already ended keeps its file. The handler is cleared either way,
        // so it never runs afterwards.
        if (m_DownloadEnd && m_DownloadEnd->Claim())
        {
            DetachReply();
            DropFile();
        }
        m_OnDownloadEnd = nullptr;
        // Size probes end with the network access that carries them; later, as Stop may run
        // inside one of its replies' signals.
        if (m_NetworkManager)
            m_NetworkManager->deleteLater();
        m_NetworkManager = nullptr;
    }

    bool CASCArchivesManager::IsBusy() const
    {
        // Only ScanInstall and LoadMissingFilesList count here; downloads and size probes do not.
        return m_ActiveCalls.load() > 0;
    }

    void CASCArchivesManager::Report(Errors::Type p_Type, QString const& p_Message)
    {
        std::lock_guard<std::recursive_mutex> l_Lock(m_CallLock);
        // The check runs under the lock, so a report racing with Stop either finishes before Stop
        // returns or never happens.
        if (!m_Stopped.load())
            m_Application->_OnError(p_Type, p_Message);
    }

    QString CASCArchivesManager::EncodingCachePath(QString const& p_Key) const
    {
        // The lowered key names the cache file, so a key "ABCD…" is kept as data/kestavorn/abcd…
        // below the application path. Init and LoadEncodingFile build the same name, which is how
        // a cached file is found again.
        return m_Application->GetApplicationPath() + QStringLiteral("data/kestavorn/") + p_Key.toLower();
    }

    void CASCArchivesManager::Init(QString toDownloadListPath)
    {
        if (m_Stopped.load())
            return;
        m_ToDownloadListPath = std::move(toDownloadListPath);
        CASCHttp::RenewNetworkManager(m_NetworkManager);
        CASCVersion const* const l_Version = m_Application->GetVersion();
        QString const l_Key = l_Version ? l_Version->GetEncodingKey() : QString();
        qWarning().noquote() << QStringLiteral("CASCArchivesManager::Init() encoding file : ") + l_Key;
        // The key goes into a local path and a URL, so anything that is not a hash name is refused
        // before either is built. A missing version gives an empty key, which is refused the same
        // way.
        if (!IsHashName(l_Key))
        {
            Report(Errors::CorruptedData, QStringLiteral("CASCArchivesManager::Init() refused encoding key : ") + l_Key);
            return;
        }
        QString const l_CachePath = EncodingCachePath(l_Key);
        // A cached file skips the download but is still checked against the key in
        // LoadEncodingFile. If it is damaged it is removed there, so the next Init downloads it
        // again.
        if (QFileInfo::exists(l_CachePath))
        {
            LoadEncodingFile(l_CachePath, l_Key, false);
            return;
        }
        CDNsEntry const* const l_Host = m_Application->HostForSelectedRegionOrReport();
        if (!l_Host)
            return;
        std::optional<QString> const l_Url = m_Application->ContentUrl(*l_Host, QStringLiteral("data"), l_Key);
        if (!l_Url)
        {
            Report(Errors::Network, QStringLiteral("CASCArchivesManager::Init() refused content host ") + l_Host->Host);
            return;
        }
        GetRemoteFileSize(*l_Url, [this, l_Key, l_CachePath](QString p_Url, quint64 p_Size) {
            // The probed size sets the total that progress percentages divide by. Every counter is
            // reset for this one-file pass.
            m_TotalBytes = p_Size;
            m_CurrentFileIndex = 1;
            m_ProgressCount = 1;
            m_DownloadedBytes = 0;
            m_LastSpeedBytes = 0;
            m_BytesPerSecond = 0;
            m_SpeedClock.start();
            Notify(m_OnSizeProgress, 1, 1, 0, quint64(0), p_Size, quint64(0));
            // A temporary name: the cache holds only a whole file whose key is the encoding key.
            QString const l_Partial = l_CachePath + QStringLiteral(".download");
            auto l_OnEnd = [this, l_Key, l_Partial](DownloadEnd p_End, QString p_Message) {
                // Only a complete download is loaded. EndDownload has already removed the partial
                // file for any other end, which is reported as FileSystem for the disk and as
                // Network for the rest.
                if (p_End != DownloadEnd::Done)
                {
                    Report(p_End == DownloadEnd::DiskFailed ? Errors::FileSystem : Errors::Network, p_Message);
                    return;
                }
                Notify(m_OnDownloadDone, 1, 1, 100, m_DownloadedBytes, m_TotalBytes, quint64(0));
                LoadEncodingFile(l_Partial, l_Key, true);
            };
            // The announced size tells a body cut short that Qt would end cleanly.
            StartDownload(p_Url, l_Partial, 0, -1, std::move(l_OnEnd), p_Size > 0 ? std::optional<quint64>(p_Size) : std::nullopt);
        });
    }

    void CASCArchivesManager::LoadEncodingFile(QString const& p_Path, QString const& p_Key, bool p_Fresh)
    {
        QFile l_File(p_Path);
        if (!l_File.open(QIODevice::ReadOnly))
        {
            Report(Errors::FileSystem, QStringLiteral("CASCArchivesManager::Init() cannot open encoding file ") + p_Path);
            return;
        }
        // The key in hex is the 16-byte key ExtractData checks the blob against. A wrong body or a
        // truncated cached file therefore fails here. No ceiling is passed, so the handler's
        // default ceiling applies.
        QByteArray const l_Expected = QByteArray::fromHex(p_Key.toLatin1());
        QByteArray l_Decoded;
        BLTEHandlerExtractError::Type l_Result;
        {
            QDataStream l_Stream(&l_File);
            l_Stream.setByteOrder(QDataStream::LittleEndian);
            l_Result = BLTEHandler::ExtractData(l_Stream, static_cast<quint64>(l_File.size()),
                                                reinterpret_cast<quint8 const*>(l_Expected.constData()), l_Decoded);
        }
        l_File.close();
        if (l_Result != BLTEHandlerExtractError::Success)
        {
            // Any failed check removes the file, whether fresh or cached, so a bad file is never
            // kept under the key's name.
            QFile::remove(p_Path);
            Report(Errors::CorruptedData, QStringLiteral("CASCArchivesManager::Init() Encoding extracting error : ")
                                              + QString::number(l_Result) + QStringLiteral(" removing file"));
            return;
        }
        QString const l_CachePath = EncodingCachePath(p_Key);
        // Only a fresh file that passed the checks is moved to the cache name. The old file is
        // removed first because QFile::rename does not replace an existing file. A failed rename
        // drops the download.
        if (p_Fresh)
        {
            QFile::remove(l_CachePath);
            if (!QFile::rename(p_Path, l_CachePath))
            {
                QFile::remove(p_Path);
                Report(Errors::FileSystem, QStringLiteral("CASCArchivesManager::Init() cannot keep encoding file ") + l_CachePath);
                return;
            }
        }
        // A file that decodes but does not parse is removed from the cache as well; for a fresh
        // download this is the file just renamed.
        if (!ParseEncodingFile(&l_Decoded))
        {
            QFile::remove(l_CachePath);
            Report(Errors::CorruptedData, QStringLiteral("CASCArchivesManager::Init() Encoding reading error, removing file"));
            return;
        }
        Notify(m_OnInitComplete);
    }

    void CASCArchivesManager::GetRemoteFileSize(QString url, std::function<void(QString, quint64)> callback)
    {
        // After Stop there is no network manager, so the probe is skipped silently. The reply
        // handler checks the flag again, so the callback never runs after a later Stop.
        if (m_Stopped.load() || !m_NetworkManager)
            return;
        CASCHttp::ProbeSize(m_NetworkManager, url, this, [this, url, callback](CASCHttp::Outcome p_Outcome) {
            if (m_Stopped.load())
                return;
            if (!p_Outcome.Ok)
            {
                Report(Errors::Network, CASCHttp::FailureMessage(p_Outcome.Code, url));
                return;
            }
            callback(url, p_Outcome.Size);
        });
    }

    void CASCArchivesManager::DownloadFile(QString url, QString localPath, quint64 rangeStart, qint64 rangeEnd,
                                           std::function<void()> done)
    {
        StartDownload(url, localPath, rangeStart, rangeEnd, [this, done](DownloadEnd p_End, QString p_Message) {
            // done runs only for a Done end; every other end is reported through the application
            // instead, so the caller hears exactly one of the two.
            if (p_End == DownloadEnd::Done)
            {
                if (done)
                    done();
                return;
            }
            Report(p_End == DownloadEnd::DiskFailed ? Errors::FileSystem : Errors::Network, p_Message);
        });
    }

    void CASCArchivesManager::StartDownload(QString const& p_Url, QString const& p_LocalPath, quint64 p_RangeStart,
                                            qint64 p_RangeEnd, DownloadHandler p_OnEnd, std::optional<quint64> p_KnownTotal)
    {
        if (m_Stopped.load())
            return;
        if (!m_NetworkManager)
            CASCHttp::RenewNetworkManager(m_NetworkManager);
        m_CurrentRequest->Url = p_Url;
        m_CurrentRequest->LocalPath = p_LocalPath;
        m_CurrentRequest->RangeStart = p_RangeStart;
        m_CurrentRequest->RangeEnd = p_RangeEnd;
        // The known total and the end handler stay with the request across a suspend, so
        // ResumeDownload can restart it from these fields.
        m_DownloadTotal = p_KnownTotal;
        m_OnDownloadEnd = std::move(p_OnEnd);
        StartCurrentRequest();
    }

    void CASCArchivesManager::StartCurrentRequest()
    {
        // Each attempt gets a new once-flag, so the late end of a cancelled attempt cannot claim
        // the new one.
        m_DownloadEnd = std::make_unique<Launcher::OnceFlag>();
        m_CurrentRequest->Reply = nullptr;
        m_CurrentRequest->ReceivedBytes = 0;
        m_CurrentRequest->Aborted = false;
        // Written only below the install folder, never through a link at its own name: the
        // staging file of a repair and the encoding file's download.
        Launcher::WriteFailure l_Failure;
        m_File = Launcher::TransferFile::Open({ m_Application->GetApplicationPath(), Launcher::FolderOwner::Player },
                                              m_CurrentRequest->LocalPath, Launcher::TransferFile::Mode::Empty, &l_Failure);
        if (!m_File)
        {
            qWarning().noquote() << QStringLiteral("CASCArchivesManager::DownloadFile refused ") + m_CurrentRequest->LocalPath
                                        + QStringLiteral(": ") + l_Failure.Detail;
            EndDownload(DownloadEnd::DiskFailed,
                        QStringLiteral("CASCArchivesManager::DownloadFile cannot write ") + m_CurrentRequest->LocalPath);
            return;
        }
        m_Sink = std::make_unique<DiskSink>(*m_File, m_Disk);
        Launcher::TransferRequest l_Request;
        l_Request.Url = QUrl(m_CurrentRequest->Url);
        l_Request.RangeStart = m_CurrentRequest->RangeStart;
        l_Request.AskRangeFromStart = true;
        // A closed range gives its last byte. An open range instead passes the total an earlier
        // answer told, so a shorter body is not taken as complete.
        if (m_CurrentRequest->RangeEnd >= 0)
            l_Request.RangeLast = static_cast<quint64>(m_CurrentRequest->RangeEnd);
        else
            l_Request.KnownTotal = m_DownloadTotal;
        l_Request.Limits = CASCHttp::Limits();
        m_Transfer = new Launcher::HttpTransfer(*m_NetworkManager, l_Request, m_Sink.get(), this);
        // Progress is read from the sink's count, not from the size passed here, so bytes that
        // failed to reach the disk are never counted.
        m_Transfer->OnBytes([this](quint64) { HTTP_OnReadyRead(); });
        m_Transfer->Start([this](Launcher::TransferOutcome const& p_Outcome) {
            m_LastOutcome = p_Outcome;
            HTTP_DownloadFinished();
        });
    }

    void CASCArchivesManager::HTTP_OnReadyRead()
    {
        if (!m_Sink || !m_DownloadEnd || m_DownloadEnd->IsClaimed())
            return;
        quint64 const l_Held = m_Sink->Size();
        // The sink holds the running total, and the change since the last call is what is new. For
        // example, 5000 held after 3000 adds 2000 to the pass's count.
        m_DownloadedBytes += l_Held - m_CurrentRequest->ReceivedBytes;
        m_CurrentRequest->ReceivedBytes = l_Held;
        // Samples are taken at most once a second, so the progress callback does not run for every
        // chunk.
        if (m_SpeedClock.isValid() && m_SpeedClock.elapsed() >= 1000)
            TakeSpeedSample();
    }

    void CASCArchivesManager::HTTP_DownloadFinished()
    {
        // deleteLater is used because this runs inside the transfer's own completion callback.
        m_Transfer->deleteLater();
        m_Transfer = nullptr;
        Launcher::TransferOutcome const& l_Outcome = m_LastOutcome;
        switch (l_Outcome.Error)
        {
        case Launcher::TransferError::None:
            EndDownload(DownloadEnd::Done, QString());
            return;
        // These two errors mean the host sent other bytes than the range asked. Only LocalFile is
        // a disk failure; everything else ends as a network failure with Qt's error code.
        case Launcher::TransferError::MisplacedRange:
        case Launcher::TransferError::Overlong:
            EndDownload(DownloadEnd::Refused, QStringLiteral("CASCArchivesManager::DownloadFile other bytes than asked from ")
                                                  + HttpAnswer::LoggableUrl(m_CurrentRequest->Url));
            return;
        case Launcher::TransferError::LocalFile:
            EndDownload(DownloadEnd::DiskFailed,
                        QStringLiteral("CASCArchivesManager::DownloadFile cannot write ") + m_CurrentRequest->LocalPath);
            return;
        default:
            EndDownload(DownloadEnd::NetworkFailed,
                        CASCHttp::FailureMessage(Launcher::QtErrorOf(l_Outcome), m_CurrentRequest->Url));
            return;
        }
    }

    void CASCArchivesManager::DetachReply()
    {
        if (!m_Transfer)
            return;
        // Aborted marks the request as one that ResumeDownload may start again.
        m_CurrentRequest->Aborted = true;
        m_Transfer->Cancel();
        m_Transfer->deleteLater();
        m_Transfer = nullptr;
    }

    void CASCArchivesManager::DropFile()
    {
        m_Sink.reset();
        // The partial file is removed before its handle goes, so no cut-short download stays on
        // disk.
        if (m_File)
            m_File->Remove();
        m_File.reset();
    }

    void CASCArchivesManager::EndDownload(DownloadEnd p_End, QString const& p_Message)
    {
        // Only the first end of an attempt acts here. A cancel, a failure and a completion may
        // each try, and the later ones return at once.
        if (!m_DownloadEnd->Claim())
            return;
        DetachReply();
        // Done still needs a successful flush. If the flush fails, the end becomes DiskFailed and
        // the file is removed; on Done the file is closed but kept.
        if (p_End == DownloadEnd::Done && m_File && !m_File->Device().flush())
            p_End = DownloadEnd::DiskFailed;
        if (p_End != DownloadEnd::Done)
            DropFile();
        m_Sink.reset();
        m_File.reset();
        if (p_End == DownloadEnd::Done && m_SpeedClock.isValid() && m_SpeedClock.elapsed() >= 1000)
            TakeSpeedSample();
        if (p_End != DownloadEnd::Done)
            qWarning().noquote() << QStringLiteral("CASCArchivesManager::DownloadFile ") + p_Message;
        // The handler is moved out before it runs, so a handler that starts another download can
        // set a new handler without having it cleared afterwards.
        DownloadHandler const l_Handler = std::move(m_OnDownloadEnd);
        m_OnDownloadEnd = nullptr;
        if (l_Handler && !m_Stopped.load())
            l_Handler(p_End, p_End == DownloadEnd::DiskFailed && p_Message.isEmpty()
                                 ? QStringLiteral("CASCArchivesManager::DownloadFile cannot write ") + m_CurrentRequest->LocalPath
                                 : p_Message);
    }

    void CASCArchivesManager::TakeSpeedSample()
    {
        // Speed is measured over the interval since the last sample, and the clock restarts so
        // each sample covers only its own interval. A zero total divides by 1 instead of 0.
        m_BytesPerSecond = Launcher::SpeedOf(m_DownloadedBytes - m_LastSpeedBytes, m_SpeedClock.elapsed());
        m_LastSpeedBytes = m_DownloadedBytes;
        m_SpeedClock.restart();
        float const l_Total = m_TotalBytes > 0 ? static_cast<float>(m_TotalBytes) : 1.0f;
        int const l_Percent = static_cast<int>(static_cast<float>(m_DownloadedBytes) / l_Total * 100.0f);
        Notify(m_OnDownloadProgress, m_CurrentFileIndex, m_ProgressCount, l_Percent, m_DownloadedBytes, m_TotalBytes,
               m_BytesPerSecond);
    }

    void CASCArchivesManager::SuspendDownload()
    {
        if (!m_Transfer || !m_DownloadEnd || m_DownloadEnd->IsClaimed())
            return;
        // Claiming the flag keeps the cancelled transfer's end from reaching the handler.
        // m_OnDownloadEnd is kept for ResumeDownload.
        m_DownloadEnd->Claim();
        DetachReply();
        DropFile();
    }

    void CASCArchivesManager::ResumeDownload()
    {
        // This resumes only a suspended download: aborted, with no open file and a handler still
        // waiting. Stop clears the handler, so after it this does nothing.
        if (m_Stopped.load() || !m_CurrentRequest->Aborted || m_File || !m_OnDownloadEnd)
            return;
        // The abandoned attempt's bytes are taken back out of the progress because the range is
        // fetched again from its start. For example, 2000 received leaves the count 2000 lower.
        m_DownloadedBytes -= m_CurrentRequest->ReceivedBytes;
        m_LastSpeedBytes = m_DownloadedBytes;
        m_SpeedClock.start();
        StartCurrentRequest();
    }
}
