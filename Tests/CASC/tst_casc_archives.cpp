// The archives manager against a generated local storage and a local content host: the
// encoding file, the scan, the list of damaged entries, the ranged repair with a host that
// behaves and with one that does not, the disk failures through the manager's seam, and its stop.
#include "CASCApplication.h"
#include "CASCArchivesManager.h"
#include "CASCBaseVerifier.h"
#include "CASCHttp.h"
#include "CASCIndexManager.h"
#include "CascContentService.h"
#include "CascFixtures.h"
#include "DownloadCommit.h"
#include "FakeHttpServer.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <sys/inotify.h>
#include <unistd.h>

using namespace Kestavorn::CASC;
using namespace Kestavorn::CascKit;
using Kestavorn::TestKit::FakeHttpServer;
using Kestavorn::TestKit::Fault;

Q_DECLARE_METATYPE(Kestavorn::CASC::Errors::Type)
Q_DECLARE_METATYPE(Kestavorn::TestKit::Fault)
Q_DECLARE_METATYPE(std::vector<int>)
Q_DECLARE_METATYPE(std::function<Kestavorn::CascKit::LocalStorage(Kestavorn::CascKit::LocalStorage)>)
Q_DECLARE_METATYPE(Kestavorn::CascKit::Damage)

namespace
{
    /// A build served by a local content host, with its local storage on disk and an engine.
    struct Rig : ContentBuild
    {
        FakeHttpServer Server;
        QTemporaryDir Folder;
        QString Root = Folder.path() + QLatin1Char('/');
        std::unique_ptr<CASCApplication> App;
        CASCArchivesManager* Manager = nullptr;
        std::unique_ptr<QSignalSpy> Errors;
        int InitComplete = 0;
        int FixComplete = 0;
        int DownloadDone = 0;
        std::vector<std::pair<unsigned, unsigned>> ScanProgress;

        explicit Rig(Damage const& p_Damage = {}, std::function<LocalStorage(LocalStorage)> const& p_Shape = {})
            : ContentBuild(p_Damage, p_Shape)
        {
            Server.Start();
            Serve(Server);
            WriteInstall(Root, p_Damage);
        }

        QString ArchivePath(int p_Archive) const { return ContentBuild::ArchivePath(Root, p_Archive); }
        QString ListPath() const { return Root + QStringLiteral("ToDownloadCASC.db"); }
        QString EncodingCache() const { return Root + QStringLiteral("data/kestavorn/") + Encoding.Key; }

        /// The engine up to the CDN indices, with the manager's callbacks counted.
        bool Start()
        {
            App = std::make_unique<CASCApplication>(Application::WoW, Folder.path(), Server.BaseUrl().toString());
            Errors = std::make_unique<QSignalSpy>(App.get(), &CASCApplication::OnError);
            QSignalSpy l_Ready(App.get(), &CASCApplication::InitComplete);
            App->Init(Region::EU);
            if (!l_Ready.wait(10000) || !App->GetIndexManager()->Load())
                return false;
            Manager = App->GetAchivesManager();
            Manager->m_OnInitComplete = [this] { ++InitComplete; };
            Manager->m_OnFixComplete = [this] { ++FixComplete; };
            Manager->m_OnScanProgress = [this](unsigned p_Done, unsigned p_Total) { ScanProgress.emplace_back(p_Done, p_Total); };
            Manager->m_OnDownloadDone = [this](int, int, int, quint64, quint64, quint64) { ++DownloadDone; };
            Server.ClearRequests();
            return true;
        }

        /// Init of the manager; true once it ended in one outcome, whichever.
        bool InitManager()
        {
            Manager->Init(ListPath());
            if (!QTest::qWaitFor([this] { return InitComplete + Errors->count() > 0; }, 10000))
                return false;
            return InitComplete + Errors->count() == 1;
        }

        /// The engine ready for a scan; the encoding download's requests and progress forgotten.
        bool StartAndInit()
        {
            bool const l_Ready = Start() && InitManager() && InitComplete == 1;
            DownloadDone = 0;
            Server.ClearRequests();
            return l_Ready;
        }

        /// The repair; true once it ended in one outcome, whichever.
        bool Repair()
        {
            Manager->FixInstall();
            if (!QTest::qWaitFor([this] { return FixComplete + Errors->count() > 0; }, 20000))
                return false;
            return FixComplete + Errors->count() == 1;
        }

        int RequestsFor(QString const& p_Path) const
        {
            int l_Count = 0;
            for (auto const& l_Request : Server.Requests())
                l_Count += l_Request.Path == p_Path ? 1 : 0;
            return l_Count;
        }

        QString KeyOf(int p_Entry) const { return QString::fromLatin1(Intact.Entries[static_cast<std::size_t>(p_Entry)].Blob.Key.left(9).toHex()); }
        std::set<QString> KeysOf(std::vector<int> const& p_Entries) const
        {
            std::set<QString> l_Keys;
            for (int const l_Entry : p_Entries)
                l_Keys.insert(KeyOf(l_Entry));
            return l_Keys;
        }
        std::set<QString> MissingKeys() const
        {
            std::set<QString> l_Keys;
            for (CASCArchiveFileEntry const& l_Entry : Manager->GetMissingFiles())
                l_Keys.insert(l_Entry.CDNEntry->Key.ToHexStr());
            return l_Keys;
        }
        std::set<QString> ListedKeys() const
        {
            std::set<QString> l_Keys;
            for (QByteArray const& l_Line : ReadFile(ListPath()).split('\n'))
                if (!l_Line.isEmpty())
                    l_Keys.insert(QString::fromLatin1(l_Line));
            return l_Keys;
        }
        bool ArchivesAre(LocalStorage const& p_Storage) const { return ContentBuild::ArchivesAre(Root, p_Storage); }
        std::map<int, QByteArray> ArchivesOnDisk() const
        {
            std::map<int, QByteArray> l_Files;
            for (auto const& l_Archive : Intact.Archives)
                l_Files[l_Archive.first] = ReadFile(ArchivePath(l_Archive.first));
            return l_Files;
        }
    };

    /// Entry p_Entry, the last of its archive, stored in the single-chunk form (no chunk table).
    LocalStorage WithSingleChunk(LocalStorage p_Storage, int p_Entry)
    {
        LocalEntry& l_Entry = p_Storage.Entries[static_cast<std::size_t>(p_Entry)];
        l_Entry.Blob = BuildBlte({ { 'Z', l_Entry.Blob.Decoded } }, false);
        QByteArray l_ReversedKey = l_Entry.Blob.Key;
        std::reverse(l_ReversedKey.begin(), l_ReversedKey.end());
        QByteArray& l_Archive = p_Storage.Archives[l_Entry.Archive];
        l_Archive = l_Archive.left(static_cast<int>(l_Entry.Offset)) + l_ReversedKey
                    + WithLittleEndian32(QByteArray(4, '\0'), 0, l_Entry.Size()) + QByteArray(10, '\0') + l_Entry.Blob.Bytes;
        RebuildIdxFiles(p_Storage);
        return p_Storage;
    }

    Damage const s_Mixed{ { { 1, 40 }, { 5, 100 }, { 9, 3 } }, { { 11, 50 } }, {}, {} };
    std::vector<int> const s_MixedDamaged{ 1, 5, 9, 11 };

    /// The index file whose keys end lowest gets, after its own records, a copy of a record of
    /// another file whose key sorts after them, placed past the end of its archive: the order
    /// holds and nothing overlaps, but two files hold one key.
    LocalStorage WithKeyInTwoFiles(LocalStorage p_Storage)
    {
        auto const l_LastKey = [](QByteArray const& p_Idx) { return p_Idx.mid(p_Idx.size() - LocalStorage::IdxRecordSize, 9); };
        auto l_Lowest = p_Storage.IdxFiles.begin();
        for (auto l_File = p_Storage.IdxFiles.begin(); l_File != p_Storage.IdxFiles.end(); ++l_File)
            if (l_LastKey(l_File->second) < l_LastKey(l_Lowest->second))
                l_Lowest = l_File;
        for (LocalEntry const& l_Entry : p_Storage.Entries)
        {
            if (l_Entry.IdxName == l_Lowest->first || l_Entry.Blob.Key.left(9) <= l_LastKey(l_Lowest->second))
                continue;
            QByteArray const l_Copy =
                p_Storage.IdxFiles[l_Entry.IdxName].mid(l_Entry.IdxRecord, LocalStorage::IdxRecordSize);
            QByteArray& l_Idx = l_Lowest->second;
            l_Idx = WithRecordsCounted(l_Idx
                                       + WithIdxLocation(l_Copy, 0, l_Entry.Archive,
                                                         quint32(p_Storage.Archives[l_Entry.Archive].size() + 64)));
            return p_Storage;
        }
        return p_Storage;
    }

    /// One record of key ff..ff, unknown to the CDN indices, at archive 0, offset p_Offset, of
    /// p_Size bytes, appended to the first index file: at offset 0, junk over every entry of
    /// archive 0 for a size large enough.
    std::function<LocalStorage(LocalStorage)> WithJunkRecord(quint32 p_Size, quint32 p_Offset = 0)
    {
        return [p_Size, p_Offset](LocalStorage p_Storage) {
            QByteArray& l_Idx = p_Storage.IdxFiles.begin()->second;
            QByteArray const l_Record =
                QByteArray(9, '\xff') + QByteArray(5, '\0') + WithLittleEndian32(QByteArray(4, '\0'), 0, p_Size);
            l_Idx = WithRecordsCounted(l_Idx + WithIdxLocation(l_Record, 0, 0, p_Offset));
            return p_Storage;
        };
    }

    /// The first place inside entry p_Entry, past its start, where its own bytes read as an
    /// entry header naming a size of 1 to 64 bytes: a header that no entry wrote.
    quint32 SmallSizeInside(LocalStorage const& p_Storage, int p_Entry)
    {
        LocalEntry const& l_Entry = p_Storage.Entries[std::size_t(p_Entry)];
        QByteArray const& l_Archive = p_Storage.Archives.at(l_Entry.Archive);
        for (quint32 l_Place = l_Entry.Offset + 1; l_Place + 30 <= l_Entry.Offset + l_Entry.Size(); ++l_Place)
        {
            quint32 const l_Size = qFromLittleEndian<quint32>(l_Archive.constData() + l_Place + 16);
            if (l_Size >= 1 && l_Size <= 64)
                return l_Place;
        }
        return 0;
    }

    /// The record of entry p_Entry naming a key the CDN indices do not know: the last byte of
    /// its key inverted, its location and size still right.
    LocalStorage WithRecordKeyFlipped(LocalStorage p_Storage, int p_Entry)
    {
        LocalEntry const& l_Entry = p_Storage.Entries[std::size_t(p_Entry)];
        QByteArray& l_Idx = p_Storage.IdxFiles[l_Entry.IdxName];
        l_Idx = FlipByte(l_Idx, l_Entry.IdxRecord + 8);
        return p_Storage;
    }

    /// In front of entry p_Entry's record, in its file, a copy of it p_Further bytes further on.
    LocalStorage WithCopyInFront(LocalStorage p_Storage, int p_Entry, quint32 p_Further)
    {
        LocalEntry const l_Entry = p_Storage.Entries[std::size_t(p_Entry)];
        QByteArray& l_Idx = p_Storage.IdxFiles[l_Entry.IdxName];
        QByteArray const l_Copy = WithIdxLocation(l_Idx.mid(l_Entry.IdxRecord, LocalStorage::IdxRecordSize), 0,
                                                  l_Entry.Archive, l_Entry.Offset + p_Further);
        l_Idx = WithRecordsCounted(l_Idx.insert(l_Entry.IdxRecord, l_Copy));
        for (LocalEntry& l_Behind : p_Storage.Entries)
            if (l_Behind.IdxName == l_Entry.IdxName && l_Behind.IdxRecord >= l_Entry.IdxRecord)
                l_Behind.IdxRecord += LocalStorage::IdxRecordSize;
        return p_Storage;
    }

    /// The entries p_Entries loose files: the CDN indices do not know their keys.
    std::function<LocalStorage(LocalStorage)> Loose(std::vector<int> p_Entries,
                                                    std::function<LocalStorage(LocalStorage)> p_Then = {})
    {
        return [p_Entries, p_Then](LocalStorage p_Storage) {
            for (int const l_Entry : p_Entries)
                p_Storage.Entries[std::size_t(l_Entry)].Loose = true;
            return p_Then ? p_Then(std::move(p_Storage)) : p_Storage;
        };
    }

    /// The opens of files in p_Folder, by name, from when it is made to when Opened is asked.
    class OpenWatch
    {
    public:
        explicit OpenWatch(QString const& p_Folder) : m_Watch(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
        {
            m_Watching =
                m_Watch >= 0 && inotify_add_watch(m_Watch, QFile::encodeName(p_Folder).constData(), IN_OPEN) >= 0;
        }
        ~OpenWatch()
        {
            if (m_Watch >= 0)
                ::close(m_Watch);
        }
        OpenWatch(OpenWatch const&) = delete;
        OpenWatch& operator=(OpenWatch const&) = delete;

        bool IsWatching() const { return m_Watching; }

        /// The names of the files opened so far (the kernel queues each open as it happens).
        std::set<QString> Opened()
        {
            std::set<QString> l_Names;
            alignas(inotify_event) char l_Buffer[4096];
            for (ssize_t l_Read; (l_Read = ::read(m_Watch, l_Buffer, sizeof(l_Buffer))) > 0;)
                for (char const* l_At = l_Buffer; l_At < l_Buffer + l_Read;)
                {
                    auto const* const l_Event = reinterpret_cast<inotify_event const*>(l_At);
                    if (l_Event->len > 0)
                        l_Names.insert(QFile::decodeName(l_Event->name));
                    l_At += sizeof(inotify_event) + l_Event->len;
                }
            return l_Names;
        }

    private:
        int m_Watch;
        bool m_Watching = false;
    };

    QString LongestIdxFile(LocalStorage const& p_Storage)
    {
        return std::max_element(p_Storage.IdxFiles.begin(), p_Storage.IdxFiles.end(),
                                [](auto const& p_A, auto const& p_B) { return p_A.second.size() < p_B.second.size(); })
            ->first;
    }

    /// The index file p_Idx with its records p_Record and p_Record + 1 trading places: out of
    /// key order, each location still right.
    QByteArray WithRecordsSwapped(QByteArray const& p_Idx, int p_Record)
    {
        int const l_First = LocalStorage::IdxEntriesStart + p_Record * LocalStorage::IdxRecordSize;
        int const l_Size = LocalStorage::IdxRecordSize;
        return p_Idx.left(l_First) + p_Idx.mid(l_First + l_Size, l_Size) + p_Idx.mid(l_First, l_Size) + p_Idx.mid(l_First + 2 * l_Size);
    }

    /// The first two records of the longest index file swapped.
    LocalStorage WithSwappedRecords(LocalStorage p_Storage)
    {
        QByteArray& l_Idx = p_Storage.IdxFiles[LongestIdxFile(p_Storage)];
        l_Idx = WithRecordsSwapped(l_Idx, 0);
        return p_Storage;
    }

    /// {X, E}: E an entry behind the swap of WithSwappedRecords, X one of another index file
    /// in E's archive; empty when the standard storage has none.
    std::vector<int> EntryOfAnotherFileOntoTheSwapped()
    {
        LocalStorage const l_Plain = BuildLocalStorage(7, StandardLayout);
        QString const l_Swapped = LongestIdxFile(l_Plain);
        for (std::size_t l_Onto = 0; l_Onto < l_Plain.Entries.size(); ++l_Onto)
        {
            LocalEntry const& l_E = l_Plain.Entries[l_Onto];
            // The second record comes first once swapped: every other one is behind the break.
            if (l_E.IdxName != l_Swapped || l_E.IdxRecord == LocalStorage::IdxEntriesStart + LocalStorage::IdxRecordSize)
                continue;
            for (std::size_t l_Moved = 0; l_Moved < l_Plain.Entries.size(); ++l_Moved)
                if (l_Plain.Entries[l_Moved].IdxName != l_Swapped && l_Plain.Entries[l_Moved].Archive == l_E.Archive)
                    return { int(l_Moved), int(l_Onto) };
        }
        return {};
    }

    /// Index files whose count claims more records than they hold.
    int ShortIdxFiles(LocalStorage const& p_Storage)
    {
        int l_Short = 0;
        for (auto const& l_File : p_Storage.IdxFiles)
        {
            quint32 const l_Claimed = qFromLittleEndian<quint32>(l_File.second.constData() + LocalStorage::IdxEntriesStart - 8);
            l_Short += quint64(l_Claimed) > quint64(l_File.second.size() - LocalStorage::IdxEntriesStart) ? 1 : 0;
        }
        return l_Short;
    }

    /// Records in all index files, as far as they hold them.
    int IdxRecords(LocalStorage const& p_Storage)
    {
        int l_Records = 0;
        for (auto const& l_File : p_Storage.IdxFiles)
        {
            quint32 const l_Claimed = qFromLittleEndian<quint32>(l_File.second.constData() + LocalStorage::IdxEntriesStart - 8);
            l_Records += int(std::min<quint64>(l_Claimed, quint64(l_File.second.size() - LocalStorage::IdxEntriesStart))
                             / LocalStorage::IdxRecordSize);
        }
        return l_Records;
    }

    /// One random mix of damage over a generated storage of 40 entries in five archives.
    struct DamageMix
    {
        LocalStorage Plain; ///< some of its entries loose
        Damage Faults;
        std::vector<std::pair<int, quint32>> IdxSizes; ///< sizes the index files give instead of the entries'
        std::vector<int> FlippedKeys; ///< entries whose record names a key the CDN indices do not know
        QString Swapped; ///< the index file whose record SwappedAt and the next one trade places
        int SwappedAt = 0;
        QString Emptied;

        LocalStorage Shaped() const
        {
            LocalStorage l_Storage = Plain;
            for (auto const& [l_Entry, l_Size] : IdxSizes)
                l_Storage = WithIdxSize(std::move(l_Storage), l_Entry, l_Size);
            for (int const l_Entry : FlippedKeys)
                l_Storage = WithRecordKeyFlipped(std::move(l_Storage), l_Entry);
            return l_Storage;
        }

        bool KeyFlipped(int p_Entry) const { return std::count(FlippedKeys.begin(), FlippedKeys.end(), p_Entry) > 0; }

        /// The index files that differ on disk from p_Local's, damaged as they are.
        std::map<QString, QByteArray> IdxFilesOnDisk(LocalStorage const& p_Local) const
        {
            std::map<QString, QByteArray> l_Files;
            if (!Swapped.isEmpty())
                l_Files[Swapped] = WithRecordsSwapped(p_Local.IdxFiles.at(Swapped), SwappedAt);
            if (!Emptied.isEmpty())
                l_Files[Emptied] = QByteArray();
            return l_Files;
        }
    };

    DamageMix DrawDamageMix(quint32 p_Seed)
    {
        DamageMix l_Mix;
        QRandomGenerator l_Random(p_Seed);
        int const l_Archives[] = { 0, 1, 2, 5, 300 };
        std::vector<int> l_Layout;
        for (int l_Entry = 0; l_Entry < 40; ++l_Entry)
            l_Layout.push_back(l_Archives[l_Random.bounded(5)]);
        LocalStorage& l_Plain = l_Mix.Plain;
        l_Plain = BuildLocalStorage(p_Seed, l_Layout);
        Damage& l_Damage = l_Mix.Faults;
        for (int l_Entry = 0; l_Entry < int(l_Layout.size()); ++l_Entry)
        {
            quint32 const l_Size = l_Plain.Entries[std::size_t(l_Entry)].Size();
            if (l_Random.bounded(100) < 15) // the 10 bytes behind the size are never read
            {
                int const l_Byte = int(l_Random.bounded(l_Size - 10));
                l_Damage.Flips.push_back({ l_Entry, l_Byte < 20 ? l_Byte : l_Byte + 10 });
            }
            if (l_Random.bounded(100) < 10) // too large: reaching into what follows
                l_Mix.IdxSizes.push_back({ l_Entry, l_Size + 1 + l_Random.bounded(300u) });
        }
        if (l_Random.bounded(2) == 0)
        {
            int const l_Entry = int(l_Random.bounded(quint32(l_Layout.size())));
            l_Damage.Truncated.push_back({ l_Entry, int(l_Random.bounded(l_Plain.Entries[std::size_t(l_Entry)].Size())) });
        }
        if (l_Random.bounded(3) == 0)
            l_Damage.RemovedArchives.push_back(l_Archives[l_Random.bounded(5)]);
        if (l_Random.bounded(3) == 0)
        {
            int const l_Entry = int(l_Random.bounded(quint32(l_Layout.size())));
            for (LocalEntry const& l_Onto : l_Plain.Entries)
                if (l_Onto.Archive == l_Layout[std::size_t(l_Entry)] && l_Onto.Offset != l_Plain.Entries[std::size_t(l_Entry)].Offset)
                {
                    l_Damage.Moved.push_back({ l_Entry, l_Onto.Offset + 1 });
                    break;
                }
        }
        // Drawn apart, so that the draws above stay those of the first mixes: loose entries, a
        // known record moved onto the very place of another entry (one of them a loose entry
        // whose record says another size), two records swapped in an index file, an index
        // file emptied.
        QRandomGenerator l_More(p_Seed + 1000);
        std::vector<int> l_Loose;
        for (int l_Entry = 0; l_Entry < int(l_Layout.size()); ++l_Entry)
        {
            l_Plain.Entries[std::size_t(l_Entry)].Loose = l_More.bounded(100) < 20;
            if (l_Plain.Entries[std::size_t(l_Entry)].Loose)
                l_Loose.push_back(l_Entry);
        }
        // A known record no larger than the entry it is moved onto: it reaches nothing beyond.
        auto const l_MoveOnto = [&](int p_Onto) {
            LocalEntry const& l_Onto = l_Plain.Entries[std::size_t(p_Onto)];
            std::vector<int> l_Others;
            for (int l_Entry = 0; l_Entry < int(l_Layout.size()); ++l_Entry)
            {
                LocalEntry const& l_Other = l_Plain.Entries[std::size_t(l_Entry)];
                if (l_Other.Archive == l_Onto.Archive && l_Entry != p_Onto && !l_Other.Loose && l_Other.Size() <= l_Onto.Size())
                    l_Others.push_back(l_Entry);
            }
            if (!l_Others.empty())
                l_Damage.Moved.push_back({ l_Others[l_More.bounded(quint32(l_Others.size()))], l_Onto.Offset });
        };
        if (l_More.bounded(2) == 0)
            l_MoveOnto(int(l_More.bounded(quint32(l_Layout.size()))));
        if (!l_Loose.empty() && l_More.bounded(2) == 0)
        {
            int const l_Onto = l_Loose[l_More.bounded(quint32(l_Loose.size()))];
            l_Mix.IdxSizes.push_back({ l_Onto, l_Plain.Entries[std::size_t(l_Onto)].Size() + 1 });
            l_MoveOnto(l_Onto);
        }
        std::vector<QString> l_IdxNames;
        for (auto const& l_File : l_Plain.IdxFiles)
            l_IdxNames.push_back(l_File.first);
        if (l_More.bounded(3) == 0)
        {
            l_Mix.Swapped = l_IdxNames[l_More.bounded(quint32(l_IdxNames.size()))];
            int const l_Records = (l_Plain.IdxFiles.at(l_Mix.Swapped).size() - LocalStorage::IdxEntriesStart) / LocalStorage::IdxRecordSize;
            if (l_Records < 2)
                l_Mix.Swapped.clear();
            else
                l_Mix.SwappedAt = int(l_More.bounded(quint32(l_Records - 1)));
        }
        if (l_More.bounded(4) == 0)
            l_Mix.Emptied = l_IdxNames[l_More.bounded(quint32(l_IdxNames.size()))];
        // Drawn apart again: an entry whose header names a larger size, over what follows it,
        // sometimes with the entry behind it damaged too; a known record moved 1 to 100 bytes
        // into an entry whose own record the judge leaves out (its key byte flipped or, a loose
        // entry's, its size one byte off).
        QRandomGenerator l_Third(p_Seed + 2000);
        if (l_Third.bounded(2) == 0)
        {
            int const l_Onto = int(l_Third.bounded(quint32(l_Layout.size())));
            LocalEntry const& l_Entry = l_Plain.Entries[std::size_t(l_Onto)];
            std::vector<int> l_Others;
            for (int l_Other = 0; l_Other < int(l_Layout.size()); ++l_Other)
                if (l_Plain.Entries[std::size_t(l_Other)].Archive == l_Entry.Archive && l_Other != l_Onto
                    && !l_Plain.Entries[std::size_t(l_Other)].Loose)
                    l_Others.push_back(l_Other);
            if (!l_Others.empty())
            {
                if (l_Entry.Loose)
                    l_Mix.IdxSizes.push_back({ l_Onto, l_Entry.Size() + 1 });
                else
                    l_Mix.FlippedKeys.push_back(l_Onto);
                l_Damage.Moved.push_back({ l_Others[l_Third.bounded(quint32(l_Others.size()))],
                                           l_Entry.Offset + 1 + l_Third.bounded(100u) });
            }
        }
        if (l_Third.bounded(2) == 0)
        {
            int const l_Entry = int(l_Third.bounded(quint32(l_Layout.size())));
            LocalEntry const& l_Grown = l_Plain.Entries[std::size_t(l_Entry)];
            l_Damage.HeaderSizes.push_back({ l_Entry, l_Grown.Size() + 1 + l_Third.bounded(300u) });
            auto const l_Behind =
                std::find_if(l_Plain.Entries.begin() + l_Entry + 1, l_Plain.Entries.end(),
                             [&l_Grown](LocalEntry const& p_E) { return p_E.Archive == l_Grown.Archive; });
            if (l_Behind != l_Plain.Entries.end() && l_Third.bounded(2) == 0)
                l_Damage.Flips.push_back({ int(l_Behind - l_Plain.Entries.begin()), int(l_Behind->Size()) - 1 });
        }
        return l_Mix;
    }

    /// Whether an entry of p_Intact lies whole at p_At in p_Bytes, as the header there names it:
    /// what the repair's last check finds to check out.
    bool ChecksOutAt(LocalStorage const& p_Intact, QByteArray const& p_Bytes, quint32 p_At)
    {
        QByteArray l_Key = p_Bytes.mid(int(p_At), 16);
        std::reverse(l_Key.begin(), l_Key.end());
        for (LocalEntry const& l_Entry : p_Intact.Entries)
            if (l_Entry.Blob.Key == l_Key)
                return p_Bytes.mid(int(p_At), int(l_Entry.Size()))
                    == p_Intact.Archives.at(l_Entry.Archive).mid(int(l_Entry.Offset), int(l_Entry.Size()));
        return false;
    }

    /// The places records name in an archive, in order, each with the 9 bytes of key its record
    /// names.
    using NamedPlaces = std::vector<std::pair<quint32, QByteArray>>;

    /// The repair's last check before it writes p_Entry at p_Start of an archive holding
    /// p_Bytes, p_Places those records name there: an entry that checks out where a record
    /// names its start inside the range, or before it, nearest first, up to the first one that
    /// checks out or that ends at or before the range's start by a header naming the key of a
    /// record of its place. The entry's own header at its start never refuses.
    bool LastCheckRefuses(LocalStorage const& p_Intact, QByteArray const& p_Bytes, NamedPlaces const& p_Places,
                          quint32 p_Start, LocalEntry const& p_Entry)
    {
        if (p_Start >= quint32(p_Bytes.size()))
            return false;
        auto const l_NamedKey = [&p_Bytes](quint32 p_Place) {
            QByteArray l_Named = p_Bytes.mid(int(p_Place), 16);
            std::reverse(l_Named.begin(), l_Named.end());
            return l_Named.left(9);
        };
        for (auto const& [l_Place, l_Key] : p_Places)
        {
            bool const l_Itself = l_Place == p_Start && l_Place + 30 <= quint32(p_Bytes.size())
                && l_NamedKey(l_Place) == p_Entry.Blob.Key.left(9);
            if (l_Place >= p_Start && l_Place < p_Start + p_Entry.Size() && !l_Itself
                && ChecksOutAt(p_Intact, p_Bytes, l_Place))
                return true;
        }
        for (auto l_Place = p_Places.rbegin(); l_Place != p_Places.rend(); ++l_Place)
        {
            quint32 const l_At = l_Place->first;
            if (l_At >= p_Start)
                continue;
            bool const l_EndsBefore = l_At + 30 <= quint32(p_Bytes.size())
                && l_At + quint64(qFromLittleEndian<quint32>(p_Bytes.constData() + l_At + 16)) <= p_Start;
            bool const l_Vouched = std::any_of(p_Places.begin(), p_Places.end(), [&](auto const& p_Named) {
                return p_Named.first == l_At && p_Named.second == l_NamedKey(l_At);
            });
            if (l_EndsBefore && l_Vouched)
                return false;
            if (ChecksOutAt(p_Intact, p_Bytes, l_At))
                return !l_EndsBefore;
        }
        return false;
    }

    /// What the repair of a mix must leave.
    struct MixOutcome
    {
        std::map<int, QByteArray> Archives;
        int Scanned = 0;
        int Downloads = 0;
        int Doubts = 0;
    };

    /// The rule, record by record. The records read are those of the files not emptied. A
    /// record of a known key holds the room of its entry (the CDN's blob and its header); one
    /// of an unknown key (a loose entry's, or one whose key byte was flipped) holds the room
    /// its record says only where the header at its place names its key and that size. A record of a known key whose
    /// size is that room is consistent unless it overlaps the room another record holds. The damaged consistent entries
    /// are written in archive and offset order, each whole at its record's place (the archive grown with zeros to reach
    /// it), unless an entry that checks out overlaps the range where a record names its start (LastCheckRefuses).
    MixOutcome ExpectedOutcome(DamageMix const& p_Mix, ContentBuild const& p_Build)
    {
        std::vector<LocalEntry> const& l_Records = p_Build.Local.Entries;
        auto const l_IdxSize = [&](LocalEntry const& p_Entry) {
            return qFromLittleEndian<quint32>(p_Build.Local.IdxFiles.at(p_Entry.IdxName).constData() + p_Entry.IdxRecord + 14);
        };
        auto const l_Damaged = [&](int p_Archive) {
            std::vector<int> const& l_Removed = p_Mix.Faults.RemovedArchives;
            return std::count(l_Removed.begin(), l_Removed.end(), p_Archive) > 0 ? QByteArray() : p_Build.Local.Archives.at(p_Archive);
        };
        auto const l_Known = [&](LocalEntry const& p_Entry) {
            return !p_Entry.Loose && !p_Mix.KeyFlipped(int(&p_Entry - l_Records.data()));
        };
        auto const l_Room = [&](LocalEntry const& p_Entry) -> quint32 {
            if (p_Entry.IdxName == p_Mix.Emptied || p_Mix.KeyFlipped(int(&p_Entry - l_Records.data())))
                return 0;
            if (!p_Entry.Loose)
                return p_Entry.Size();
            QByteArray l_Header = l_Damaged(p_Entry.Archive).mid(int(p_Entry.Offset), LocalEntry::HeaderSize);
            if (l_Header.size() < LocalEntry::HeaderSize || qFromLittleEndian<quint32>(l_Header.constData() + 16) != l_IdxSize(p_Entry))
                return 0;
            std::reverse(l_Header.begin(), l_Header.begin() + 16);
            return l_Header.left(9) == p_Entry.Blob.Key.left(9) ? l_IdxSize(p_Entry) : 0;
        };
        MixOutcome l_Outcome;
        for (auto const& l_Archive : p_Build.Intact.Archives)
            l_Outcome.Archives[l_Archive.first] = l_Damaged(l_Archive.first);
        std::map<int, NamedPlaces> l_Places;
        std::vector<std::size_t> l_ToWrite;
        for (std::size_t l_Index = 0; l_Index < l_Records.size(); ++l_Index)
        {
            LocalEntry const& l_Record = l_Records[l_Index];
            if (l_Record.IdxName == p_Mix.Emptied)
                continue;
            QByteArray l_Key = l_Record.Blob.Key.left(9);
            if (p_Mix.KeyFlipped(int(l_Index)))
                l_Key = FlipByte(l_Key, 8);
            l_Places[l_Record.Archive].emplace_back(l_Record.Offset, l_Key);
            if (!l_Known(l_Record))
                continue;
            bool l_Consistent = l_IdxSize(l_Record) == l_Record.Size();
            for (LocalEntry const& l_Other : l_Records)
            {
                quint32 const l_Held = &l_Other != &l_Record && l_Other.Archive == l_Record.Archive ? l_Room(l_Other) : 0;
                if (l_Held > 0 && l_Other.Offset < l_Record.Offset + l_Record.Size() && l_Record.Offset < l_Other.Offset + l_Held)
                    l_Consistent = false;
            }
            if (!l_Consistent)
            {
                ++l_Outcome.Doubts;
                continue;
            }
            ++l_Outcome.Scanned;
            LocalEntry const& l_Intact = p_Build.Intact.Entries[l_Index];
            QByteArray const l_Right = p_Build.Intact.Archives.at(l_Intact.Archive).mid(int(l_Intact.Offset), int(l_Intact.Size()));
            if (l_Damaged(l_Intact.Archive).mid(int(l_Record.Offset), int(l_Intact.Size())) == l_Right)
                continue;
            ++l_Outcome.Downloads;
            l_ToWrite.push_back(l_Index);
        }
        for (auto& l_Offsets : l_Places)
            std::sort(l_Offsets.second.begin(), l_Offsets.second.end());
        std::stable_sort(l_ToWrite.begin(), l_ToWrite.end(), [&l_Records](std::size_t p_A, std::size_t p_B) {
            return std::make_pair(l_Records[p_A].Archive, l_Records[p_A].Offset)
                < std::make_pair(l_Records[p_B].Archive, l_Records[p_B].Offset);
        });
        for (std::size_t const l_Index : l_ToWrite)
        {
            LocalEntry const& l_Record = l_Records[l_Index];
            LocalEntry const& l_Intact = p_Build.Intact.Entries[l_Index];
            QByteArray& l_Bytes = l_Outcome.Archives[l_Intact.Archive];
            if (LastCheckRefuses(p_Build.Intact, l_Bytes, l_Places[l_Record.Archive], l_Record.Offset, l_Intact))
            {
                ++l_Outcome.Doubts;
                continue;
            }
            if (l_Bytes.size() < int(l_Record.Offset + l_Intact.Size()))
                l_Bytes += QByteArray(int(l_Record.Offset + l_Intact.Size()) - l_Bytes.size(), '\0');
            l_Bytes.replace(
                int(l_Record.Offset), int(l_Intact.Size()),
                p_Build.Intact.Archives.at(l_Intact.Archive).mid(int(l_Intact.Offset), int(l_Intact.Size())));
        }
        return l_Outcome;
    }

    /// p_Count and the words that follow it, singular for 1.
    QString Counted(int p_Count, char const* p_One, char const* p_Many)
    {
        return QString::number(p_Count) + QLatin1Char(' ') + QLatin1String(p_Count == 1 ? p_One : p_Many);
    }

    /// The report of a repair that left p_Doubts records in doubt and p_Short index files
    /// unread, with p_Dropped listed entries that were in them.
    QString UndoneText(int p_Doubts, int p_Short, int p_Dropped = 0)
    {
        QStringList l_Parts;
        if (p_Doubts > 0)
            l_Parts << Counted(p_Doubts, "entry of the local index is in doubt and was left out",
                               "entries of the local index are in doubt and were left out");
        if (p_Short > 0)
            l_Parts << Counted(p_Short, "local index file could not be read whole", "local index files could not be read whole");
        if (p_Dropped > 0)
            l_Parts << Counted(p_Dropped, "listed damaged entry was not found in the local index and was dropped",
                               "listed damaged entries were not found in the local index and were dropped");
        return l_Parts.join(QStringLiteral("; "));
    }
}

class TestCascArchives : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qRegisterMetaType<Errors::Type>();
        CASCHttp::SetSilenceTimeoutMs(1500);
    }

    void EncodingParse_data()
    {
        QTest::addColumn<QByteArray>("decoded");
        QTest::addColumn<int>("entries"); // -1: refused
        EncodingFile const l_Full = BuildEncodingFile(9, EncodingEntries(9, 150, 9));
        QVERIFY(l_Full.Used.size() == 2 && l_Full.Used[0] == EncodingFile::PageSize);
        EncodingFile const l_TwoLeft = BuildEncodingFile(9, EncodingEntries(9, 150, 16));
        QVERIFY(l_TwoLeft.Used[0] == EncodingFile::PageSize - 2);
        QTest::newRow("page filled to its end") << l_Full.Decoded << 150;
        QTest::newRow("page ending 2 bytes early") << l_TwoLeft.Decoded << 150;
        QTest::newRow("string block beyond the file") << WithBigEndian32(l_Full.Decoded, 18, 0x7FFFFFF0u) << -1;
        QTest::newRow("page count beyond the file") << WithBigEndian32(l_Full.Decoded, 9, 3) << -1;
        QTest::newRow("huge page count") << WithBigEndian32(l_Full.Decoded, 9, 0xFFFFFFFFu) << -1;
        QTest::newRow("second table beyond the file") << WithBigEndian32(l_Full.Decoded, 13, 2) << -1;
        QByteArray l_Checksum = l_Full.Decoded;
        l_Checksum[3] = 15;
        QTest::newRow("checksum size 15") << l_Checksum << -1;
        QTest::newRow("header cut") << Truncated(l_Full.Decoded, 20) << -1;
        // A record that claims more keys than its page holds.
        QByteArray l_Overflow = l_Full.Decoded;
        l_Overflow[l_Full.PagesStart + EncodingFile::PageSize] = char(0xFF);
        QTest::newRow("record beyond its page") << l_Overflow << -1;
    }

    void EncodingParse()
    {
        QFETCH(QByteArray, decoded);
        QFETCH(int, entries);
        CASCApplication l_App(Application::WoW, QDir::tempPath(), QStringLiteral("http://127.0.0.1:1/"));
        int l_Parses = 0;
        l_App.GetAchivesManager()->m_OnEncodingParse = [&l_Parses] { ++l_Parses; };
        bool const l_Parsed = l_App.GetAchivesManager()->ParseEncodingFile(&decoded);
        QCOMPARE(l_Parsed, entries >= 0);
        if (entries >= 0)
        {
            QCOMPARE(int(l_App.GetAchivesManager()->GetEncodingEntries().size()), entries);
            QCOMPARE(l_Parses, 2);
            // The last record of the full page maps its content.
            std::vector<EncodingEntrySpec> const l_Specs = EncodingEntries(9, 150, 9);
            EncodingEntrySpec const& l_Last = l_Specs.back();
            auto const& l_Map = l_App.GetAchivesManager()->GetEncodingEntries();
            auto const l_Found = l_Map.find(CASCFast72Key(reinterpret_cast<quint8 const*>(l_Last.EncodingKey.constData())));
            QVERIFY(l_Found != l_Map.end());
            QCOMPARE(l_Found->second.Size, l_Last.Size);
        }
    }

    void EncodingInit_data()
    {
        QTest::addColumn<QString>("cache");  // "", "intact", "other", "folder"
        QTest::addColumn<QString>("served"); // "right", "other"
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<int>("error"); // -1: complete
        QTest::addColumn<int>("requests");
        QTest::addColumn<bool>("cached");
        QTest::newRow("downloaded") << "" << "right" << Fault() << -1 << 2 << true;
        QTest::newRow("cache reused") << "intact" << "right" << Fault() << -1 << 0 << true;
        QTest::newRow("cache of another key") << "other" << "right" << Fault() << int(Errors::CorruptedData) << 0 << false;
        QTest::newRow("download of another key") << "" << "other" << Fault() << int(Errors::CorruptedData) << 2 << false;
        QTest::newRow("cache unreadable") << "folder" << "right" << Fault() << int(Errors::FileSystem) << 0 << true;
        QTest::newRow("probe without headers") << "" << "right" << Fault::Silence() << int(Errors::Network) << 1 << false;
        QTest::newRow("download cut") << "" << "right" << Fault::CloseAfter(100) << int(Errors::Network) << -1 << false;
        QTest::newRow("error page") << "" << "right" << Fault::AnswerStatus(404) << int(Errors::Network) << -1 << false;
    }

    void EncodingInit()
    {
        QFETCH(QString, cache);
        QFETCH(QString, served);
        QFETCH(Fault, fault);
        QFETCH(int, error);
        QFETCH(int, requests);
        QFETCH(bool, cached);
        Rig l_Rig;
        QByteArray const l_Other = BuildEncodingFile(10, EncodingEntries(10, 5, 0)).Blob.Bytes;
        if (cache == QLatin1String("intact"))
            QVERIFY(WriteFile(l_Rig.EncodingCache(), l_Rig.Encoding.Blob.Bytes));
        else if (cache == QLatin1String("other"))
            QVERIFY(WriteFile(l_Rig.EncodingCache(), l_Other));
        else if (cache == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(l_Rig.EncodingCache()));
        QString const l_Path = PathOf(QStringLiteral("data"), l_Rig.Encoding.Key);
        if (served == QLatin1String("other"))
            l_Rig.Server.SetFile(l_Path, l_Other);
        l_Rig.Server.SetFault(l_Path, fault);
        QVERIFY(l_Rig.Start());
        QVERIFY(l_Rig.InitManager());
        if (error < 0)
        {
            QCOMPARE(l_Rig.InitComplete, 1);
            QCOMPARE(int(l_Rig.Manager->GetEncodingEntries().size()), int(l_Rig.Intact.Entries.size()));
        }
        else
            QCOMPARE(l_Rig.Errors->at(0).at(0).value<Errors::Type>(), Errors::Type(error));
        if (requests >= 0)
            QCOMPARE(l_Rig.RequestsFor(l_Path), requests);
        QCOMPARE(QFileInfo::exists(l_Rig.EncodingCache()), cached);
        QVERIFY(!QFileInfo::exists(l_Rig.EncodingCache() + QStringLiteral(".download")));
    }

    void RoundTrip_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("flipped bytes and a truncated entry") << "mixed";
        QTest::newRow("missing archive") << "missing";
    }

    void RoundTrip()
    {
        QFETCH(QString, damage);
        bool const l_Missing = damage == QLatin1String("missing");
        Damage const l_Damage = l_Missing ? Damage{ {}, {}, { 256 }, {} } : s_Mixed;
        std::vector<int> const l_Damaged = l_Missing ? std::vector<int>{ 7, 8 } : s_MixedDamaged;
        Rig l_Rig(l_Damage);
        QVERIFY(l_Rig.StartAndInit());

        l_Rig.Manager->ScanInstall();
        QCOMPARE(l_Rig.MissingKeys(), l_Rig.KeysOf(l_Damaged));
        QCOMPARE(l_Rig.ListedKeys(), l_Rig.KeysOf(l_Damaged));
        QCOMPARE(l_Rig.ScanProgress.back(), std::make_pair(unsigned(StandardLayout.size()), unsigned(StandardLayout.size())));
        // The full archive number, sorted by archive and offset.
        std::vector<CASCArchiveFileEntry> const& l_Missing2 = l_Rig.Manager->GetMissingFiles();
        for (std::size_t l_Index = 0; l_Index < l_Missing2.size(); ++l_Index)
        {
            int const l_Entry = l_Damaged[l_Index];
            QCOMPARE(int(l_Missing2[l_Index].Archive), l_Rig.Intact.Entries[std::size_t(l_Entry)].Archive);
            QCOMPARE(l_Missing2[l_Index].Offset, l_Rig.Intact.Entries[std::size_t(l_Entry)].Offset);
        }

        QVERIFY(l_Rig.Repair());
        QCOMPARE(l_Rig.Errors->count(), 0);
        QCOMPARE(l_Rig.FixComplete, 1);
        QVERIFY(l_Rig.ArchivesAre(l_Rig.Intact));
        QVERIFY(l_Rig.ListedKeys().empty());
        QCOMPARE(l_Rig.RequestsFor(PathOf(QStringLiteral("data"), l_Rig.CdnName)), int(l_Damaged.size()));

        l_Rig.Manager->ScanInstall();
        QVERIFY(l_Rig.MissingKeys().empty());
        QVERIFY(l_Rig.ListedKeys().empty());
    }

    void MisbehavingHost_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<bool>("chainGoesOn"); // refused answers skip the entry; a broken transfer stops
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("message"); // the start of the report; empty: not compared
        Fault l_Corrupt;
        l_Corrupt.CorruptBytes = true;
        QString const l_NotRepaired = QStringLiteral("CASCArchivesManager::FixInstall() 4 damaged entries could not be repaired");
        int const l_FromHost = int(Errors::CorruptedData);
        QTest::newRow("ignores Range") << [] { Fault l_Fault; l_Fault.IgnoreRange = true; return l_Fault; }() << true << l_FromHost
                                       << l_NotRepaired;
        QTest::newRow("closes mid-body") << Fault::CloseAfter(20) << false << int(Errors::Network)
                                         << QStringLiteral("Error RemoteHostClosedError for file : http://127.0.0.1:");
        QTest::newRow("serves a wrong key") << l_Corrupt << true << l_FromHost << l_NotRepaired;
        QTest::newRow("shifted range") << Fault::RangeShiftedBy(1) << true << l_FromHost << l_NotRepaired;
        QTest::newRow("range from elsewhere") << Fault::RangeFrom(3) << true << l_FromHost << l_NotRepaired;
        // An error page is told by Qt's code for its status.
        QTest::newRow("404 page") << Fault::AnswerStatus(404) << false << int(Errors::Network)
                                  << QStringLiteral("QtHttp error 203 when retrieving file http://127.0.0.1:");
        QTest::newRow("500 page") << Fault::AnswerStatus(500) << false << int(Errors::Network)
                                  << QStringLiteral("QtHttp error 401 when retrieving file http://127.0.0.1:");
        QTest::newRow("stalls mid-body") << Fault::StallAfter(5) << false << int(Errors::Network) << QString();
        QTest::newRow("slow") << Fault::Throttle(20) << false << int(Errors::Network) << QString();
    }

    void MisbehavingHost()
    {
        QFETCH(Fault, fault);
        QFETCH(bool, chainGoesOn);
        QFETCH(int, error);
        QFETCH(QString, message);
        Rig l_Rig(s_Mixed);
        QVERIFY(l_Rig.StartAndInit());
        l_Rig.Manager->ScanInstall();
        QCOMPARE(l_Rig.MissingKeys(), l_Rig.KeysOf(s_MixedDamaged));
        QString const l_Path = PathOf(QStringLiteral("data"), l_Rig.CdnName);
        l_Rig.Server.SetFault(l_Path, fault);
        // A small window only against the crawling host, where the floor is the one way out.
        if (fault.BytesPerSecond > 0)
            CASCHttp::SetLowSpeedLimit(4096, 500);

        bool const l_Repaired = l_Rig.Repair();
        CASCHttp::SetLowSpeedLimit(Kestavorn::Launcher::TransferLimits().LowSpeedBytesPerSecond,
                                   Kestavorn::Launcher::TransferLimits().LowSpeedWindowMs);
        QVERIFY(l_Repaired);
        QCOMPARE(l_Rig.FixComplete, 0);
        QCOMPARE(l_Rig.Errors->count(), 1);
        QCOMPARE(l_Rig.Errors->at(0).at(0).value<Errors::Type>(), Errors::Type(error));
        QVERIFY2(l_Rig.Errors->at(0).at(1).toString().startsWith(message), qPrintable(l_Rig.Errors->at(0).at(1).toString()));
        QVERIFY(l_Rig.ArchivesAre(l_Rig.Local)); // nothing written, intact or not
        QCOMPARE(l_Rig.ListedKeys(), l_Rig.KeysOf(s_MixedDamaged));
        std::set<QString> l_Asked;
        for (auto const& l_Request : l_Rig.Server.Requests())
            if (l_Request.Path == l_Path)
                l_Asked.insert(QString::fromLatin1(l_Request.Header("range")));
        QCOMPARE(int(l_Asked.size()), chainGoesOn ? int(s_MixedDamaged.size()) : 1);

        // The host mended, the next pass repairs from the list.
        l_Rig.Server.ClearFaults();
        l_Rig.Errors->clear();
        l_Rig.Manager->LoadMissingFilesList();
        QVERIFY(l_Rig.Repair());
        QCOMPARE(l_Rig.FixComplete, 1);
        QVERIFY(l_Rig.ArchivesAre(l_Rig.Intact));
    }

    void TransferFaults_data()
    {
        QTest::addColumn<QString>("download"); // "repair", "encoding" or "verifier"
        QTest::addColumn<Fault>("fault");      // met by the download, not by a size probe before it
        QTest::newRow("repair: slow") << "repair" << Fault::Throttle(200);
        QTest::newRow("repair: cut chunked") << "repair" << Fault::ChunkedCutAfter(100);
        QTest::newRow("encoding: cut") << "encoding" << Fault::CloseAfter(100);
        QTest::newRow("encoding: cut chunked") << "encoding" << Fault::ChunkedCutAfter(100);
        QTest::newRow("encoding: 206 at the wrong offset") << "encoding" << Fault::RangeFrom(3);
        QTest::newRow("encoding: stall") << "encoding" << Fault::StallAfter(100);
        QTest::newRow("verifier: drip") << "verifier" << Fault::StallAfter(50);
        QTest::newRow("verifier: cut chunked") << "verifier" << Fault::ChunkedCutAfter(50);
    }

    void TransferFaults()
    {
        QFETCH(QString, download);
        QFETCH(Fault, fault);
        if (QByteArray(QTest::currentDataTag()).contains("slow"))
            CASCHttp::SetLowSpeedLimit(1000, 300);
        auto const l_Restore = qScopeGuard([] { CASCHttp::SetLowSpeedLimit(1024, 60000); });
        Rig l_Rig(s_Mixed);
        QString const l_IndexFile = QStringLiteral("data/indices/") + l_Rig.CdnName + QStringLiteral(".index");
        QString const l_IndexUrl = PathOf(QStringLiteral("data"), l_Rig.CdnName) + QStringLiteral(".index");
        QString const l_EncodingUrl = PathOf(QStringLiteral("data"), l_Rig.Encoding.Key);
        int l_Completions = 0;
        if (download == QLatin1String("repair"))
        {
            QVERIFY(l_Rig.StartAndInit());
            l_Rig.Manager->ScanInstall();
            l_Rig.Server.SetFault(PathOf(QStringLiteral("data"), l_Rig.CdnName), fault);
            QVERIFY(l_Rig.Repair());
            QVERIFY(l_Rig.ArchivesAre(l_Rig.Local)); // nothing written, intact or not
            l_Completions = l_Rig.FixComplete;
        }
        else if (download == QLatin1String("encoding"))
        {
            QVERIFY(l_Rig.Start());
            l_Rig.Server.QueueFault(l_EncodingUrl, Fault(), 1); // the size probe
            l_Rig.Server.QueueFault(l_EncodingUrl, fault, -1);
            QVERIFY(l_Rig.InitManager());
            QVERIFY(!QFileInfo::exists(l_Rig.EncodingCache()));
            l_Completions = l_Rig.InitComplete;
        }
        else
        {
            QVERIFY(l_Rig.Start());
            QVERIFY(QFile::remove(l_Rig.Root + l_IndexFile));
            l_Rig.Server.SetFile(l_IndexUrl, IndexFile(l_Rig.CdnIndex));
            l_Rig.Server.QueueFault(l_IndexUrl, Fault(), 1); // the size probe
            l_Rig.Server.QueueFault(l_IndexUrl, fault, -1);
            CASCBaseVerifier* const l_Verifier = l_Rig.App->GetBaseVerifier();
            l_Verifier->m_OnFinished = [&l_Completions] { ++l_Completions; };
            l_Verifier->Scan();
            l_Verifier->InstallMissingFiles();
            QVERIFY(QTest::qWaitFor([&] { return l_Completions + l_Rig.Errors->count() > 0; }, 20000));
            QVERIFY(!QFileInfo(l_Rig.Root + l_IndexFile).isFile());
        }
        QCoreApplication::processEvents();
        QCOMPARE(l_Completions, 0);
        QCOMPARE(l_Rig.Errors->count(), 1);
        QCOMPARE(l_Rig.Errors->at(0).at(0).value<Errors::Type>(), Errors::Network);
    }

    void PlayersLinksAreFollowedNotWrittenThrough_data()
    {
        QTest::addColumn<QString>("plant"); // below the install folder: "hard:" or "symbolic:" link to a file outside, else a link to the outside folder
        QTest::addColumn<bool>("repair");   // the repair's staging download, else the encoding file's
        QTest::newRow("symbolic link at the staging file") << "symbolic:data/kestavorn/temp.download" << true;
        QTest::newRow("hard link at the staging file") << "hard:data/kestavorn/temp.download" << true;
        QTest::newRow("staging folder moved by the player") << "data/kestavorn" << true;
        QTest::newRow("encoding download's folder moved by the player") << "data/kestavorn" << false;
    }

    /// The player's links lead where the player moved things; a file of the engine's making is
    /// never written while it has another name: the other file stays as it was.
    void PlayersLinksAreFollowedNotWrittenThrough()
    {
        QFETCH(QString, plant);
        QFETCH(bool, repair);
        Rig l_Rig(s_Mixed);
        QTemporaryDir l_Outside;
        // Through a folder link, the staging file lands beside the player's own file.
        QString const l_OutsideFile =
            l_Outside.filePath(plant.contains(QLatin1Char(':')) ? QStringLiteral("temp.download") : QStringLiteral("keep.bin"));
        QVERIFY(WriteFile(l_OutsideFile, "outside"));
        auto const l_Plant = [&] {
            QString const l_Planted = l_Rig.Root + plant.section(QLatin1Char(':'), -1);
            QVERIFY(QDir().mkpath(QFileInfo(l_Planted).absolutePath()));
            QDir(l_Planted).removeRecursively();
            if (plant.startsWith(QLatin1String("hard:")))
                QCOMPARE(::link(QFile::encodeName(l_OutsideFile).constData(), QFile::encodeName(l_Planted).constData()), 0);
            else
                QVERIFY(QFile::link(plant.contains(QLatin1Char(':')) ? l_OutsideFile : l_Outside.path(), l_Planted));
        };
        if (repair)
        {
            QVERIFY(l_Rig.StartAndInit());
            l_Rig.Manager->ScanInstall();
            l_Plant();
            QVERIFY(l_Rig.Repair());
            QCOMPARE(l_Rig.FixComplete, 1);
            QVERIFY(l_Rig.ArchivesAre(l_Rig.Intact));
        }
        else
        {
            l_Plant();
            QVERIFY(l_Rig.Start());
            QVERIFY(l_Rig.InitManager());
            QCOMPARE(l_Rig.InitComplete, 1);
        }
        QCOMPARE(l_Rig.Errors->count(), 0);
        QCOMPARE(ReadFile(l_OutsideFile), QByteArray("outside"));
    }

    void QuickPass()
    {
        Rig l_Rig;
        QVERIFY(l_Rig.StartAndInit());
        QByteArray const l_List = l_Rig.KeyOf(7).toLatin1() + "\n" + "zz\n" + l_Rig.KeyOf(2).left(17).toLatin1() + "\n"
                                  + "xyxyxyxyxyxyxyxyxy\n" + l_Rig.KeyOf(5).toLatin1() + "00\n" + "0123456789abcdef01\n"
                                  + l_Rig.KeyOf(2).toUpper().toLatin1() + "\r\n";
        QVERIFY(WriteFile(l_Rig.ListPath(), l_List));
        l_Rig.Manager->LoadMissingFilesList();
        std::vector<CASCArchiveFileEntry> const& l_Missing = l_Rig.Manager->GetMissingFiles();
        QCOMPARE(int(l_Missing.size()), 2);
        QCOMPARE(l_Missing[0].CDNEntry->Key.ToHexStr(), l_Rig.KeyOf(2));
        QCOMPARE(l_Missing[1].CDNEntry->Key.ToHexStr(), l_Rig.KeyOf(7));
        QCOMPARE(int(l_Missing[1].Archive), 256);

        QFile::remove(l_Rig.ListPath());
        l_Rig.Manager->LoadMissingFilesList();
        QVERIFY(l_Rig.Manager->GetMissingFiles().empty());
        // Nothing to repair: the repair ends at once, without a request.
        QVERIFY(l_Rig.Repair());
        QCOMPARE(l_Rig.FixComplete, 1);
        QCOMPARE(l_Rig.DownloadDone, 1);
        QCOMPARE(l_Rig.Server.Requests().size(), 0);
    }

    void DiskFailure_data()
    {
        QTest::addColumn<QString>("seam");
        QTest::addColumn<int>("downloads");
        QTest::addColumn<std::vector<int>>("listed");
        QTest::newRow("entry write fails") << "write" << 1 << std::vector<int>{ 1, 11 };
        QTest::newRow("full disk while growing") << "full" << 2 << std::vector<int>{ 11 };
        QTest::newRow("entries reaching past 1 GiB") << "refused" << 0 << std::vector<int>();
        QTest::newRow("written entries read back wrong") << "garbled" << 2 << std::vector<int>{ 1, 11 };
        QTest::newRow("one written entry reads back wrong") << "garbled once" << 2 << std::vector<int>{ 1 };
    }

    void DiskFailure()
    {
        QFETCH(QString, seam);
        QFETCH(int, downloads);
        QFETCH(std::vector<int>, listed);
        // Entry 1 flipped (rewritten in place), entry 11 cut (its archive must grow); entries 3
        // and 6 moved to just below 1 GiB, past their archives' ends, reach beyond an archive's
        // 30-bit offsets: their records are in doubt, and no archive grows past 1 GiB for them.
        bool const l_Refused = seam == QLatin1String("refused");
        Damage const l_Damage = l_Refused ? Damage{ {}, {}, {}, { { 3, (1u << 30) - 64 }, { 6, (1u << 30) - 64 } } }
                                          : Damage{ { { 1, 40 } }, { { 11, 50 } }, {}, {} };
        std::vector<int> const l_Damaged = l_Refused ? std::vector<int>() : std::vector<int>{ 1, 11 };
        Rig l_Rig(l_Damage);
        QVERIFY(l_Rig.StartAndInit());
        CASCDiskAccess l_Disk = CASCDiskAccess::System();
        auto const l_Written = std::make_shared<qint64>(0);
        // The first entry's rewrite fits; the growth of the cut entry's archive does not.
        auto const l_Budget = std::make_shared<qint64>(l_Rig.Intact.Entries[1].Size() + 10);
        if (seam == QLatin1String("write"))
            l_Disk.Write = [](QFileDevice& p_Device, char const* p_Data, qint64 p_Size) {
                return !p_Device.fileName().contains(QLatin1String("/data/data/")) && p_Device.write(p_Data, p_Size) == p_Size;
            };
        else if (seam == QLatin1String("full"))
            l_Disk.Write = [l_Written, l_Budget](QFileDevice& p_Device, char const* p_Data, qint64 p_Size) {
                if (p_Device.fileName().contains(QLatin1String("/data/data/")) && (*l_Written += p_Size) > *l_Budget)
                    return false;
                return p_Device.write(p_Data, p_Size) == p_Size;
            };
        else if (seam.startsWith(QLatin1String("garbled")))
            l_Disk.Write = [l_Written, l_Once = seam.endsWith(QLatin1String("once"))](QFileDevice& p_Device, char const* p_Data,
                                                                                     qint64 p_Size) {
                QByteArray l_Data(p_Data, static_cast<int>(p_Size));
                if (p_Device.fileName().contains(QLatin1String("/data/data/")) && p_Size > 100 && (!l_Once || (*l_Written)++ == 0))
                    l_Data = FlipByte(l_Data, 100);
                return p_Device.write(l_Data) == p_Size;
            };
        else
            l_Disk.FreeBytes = [](QString const&) { return std::optional<quint64>(4096); };
        l_Rig.Manager->SetDiskAccess(l_Disk);
        l_Rig.Manager->ScanInstall();
        QCOMPARE(l_Rig.MissingKeys(), l_Rig.KeysOf(l_Damaged));
        std::map<int, QByteArray> const l_Before = l_Rig.ArchivesOnDisk();

        QVERIFY(l_Rig.Repair());
        QCOMPARE(l_Rig.FixComplete, 0);
        QCOMPARE(l_Rig.Errors->count(), 1);
        QCOMPARE(l_Rig.Errors->at(0).at(0).value<Errors::Type>(), Errors::FileSystem);
        if (l_Refused)
        {
            QCOMPARE(l_Rig.Errors->at(0).at(1).toString(), QStringLiteral("CASCArchivesManager::FixInstall() ") + UndoneText(2, 0));
            QVERIFY(l_Rig.ArchivesOnDisk() == l_Before);
        }
        if (seam.startsWith(QLatin1String("garbled")))
            QCOMPARE(l_Rig.Errors->at(0).at(1).toString(),
                     QStringLiteral("CASCArchivesManager::FixInstall() ")
                         + Counted(int(listed.size()), "damaged entry could not be repaired", "damaged entries could not be repaired"));
        QCOMPARE(l_Rig.RequestsFor(PathOf(QStringLiteral("data"), l_Rig.CdnName)), downloads);
        // What failed or was not reached stays listed, for the next pass.
        QCOMPARE(l_Rig.ListedKeys(), l_Rig.KeysOf(listed));
    }

    void SingleChunkBlob()
    {
        auto const l_Shape = [](LocalStorage p_Storage) { return WithSingleChunk(std::move(p_Storage), 11); };
        Rig l_Intact({}, l_Shape);
        QVERIFY(l_Intact.StartAndInit());
        l_Intact.Manager->ScanInstall();
        QVERIFY(l_Intact.MissingKeys().empty()); // its keys verify it: not fetched again

        Rig l_Flipped(Damage{ { { 11, 40 } }, {}, {}, {} }, l_Shape);
        QVERIFY(l_Flipped.StartAndInit());
        l_Flipped.Manager->ScanInstall();
        QCOMPARE(l_Flipped.MissingKeys(), l_Flipped.KeysOf({ 11 }));
        QVERIFY(l_Flipped.Repair());
        QCOMPARE(l_Flipped.FixComplete, 1);
        QVERIFY(l_Flipped.ArchivesAre(l_Flipped.Intact));
    }

    void IdxBounds_data()
    {
        QTest::addColumn<int>("headerSize");  // -1: kept
        QTest::addColumn<int>("entriesSize"); // -1: kept
        QTest::addColumn<int>("entries");     // read from the file of entry 0
        QTest::newRow("header beyond the file") << 0x7FFFFFF0 << -1 << 0;
        QTest::newRow("header of 4 GiB") << -2 << -1 << 0;
        QTest::newRow("entries beyond the file") << -1 << 0x7FFFFFF0 << -3;
        QTest::newRow("entries of 4 GiB") << -1 << -2 << -3;
        QTest::newRow("entries cut to one record and a half") << -1 << 27 << 1;
    }

    void IdxBounds()
    {
        QFETCH(int, headerSize);
        QFETCH(int, entriesSize);
        QFETCH(int, entries);
        Rig l_Rig;
        QVERIFY(l_Rig.Start());
        QString const l_Name = l_Rig.Intact.Entries[0].IdxName;
        QByteArray l_Idx = l_Rig.Intact.IdxFiles[l_Name];
        int const l_Records = (l_Idx.size() - LocalStorage::IdxEntriesStart) / LocalStorage::IdxRecordSize;
        if (headerSize != -1)
            l_Idx = WithLittleEndian32(l_Idx, 0, headerSize == -2 ? 0xFFFFFFFFu : quint32(headerSize));
        if (entriesSize != -1)
            l_Idx = WithLittleEndian32(l_Idx, LocalStorage::IdxEntriesStart - 8, entriesSize == -2 ? 0xFFFFFFFFu : quint32(entriesSize));
        QString const l_Path = l_Rig.Root + QStringLiteral("data/data/") + l_Name;
        QVERIFY(WriteFile(l_Path, l_Idx));
        QCOMPARE(int(l_Rig.Manager->ParseIdxFile(l_Path).size()), entries == -3 ? l_Records : entries);
    }

    void EntrySizeBounds_data()
    {
        QTest::addColumn<quint32>("size");
        QTest::newRow("beyond the archive") << quint32(0x7FFFFFF0u);
        QTest::newRow("4 GiB") << quint32(0xFFFFFFFFu);
        QTest::newRow("below its header") << quint32(12);
        QTest::newRow("zero") << quint32(0);
    }

    void EntrySizeBounds()
    {
        QFETCH(quint32, size);
        // The index and the entry's header both say the size: the entry is damaged, never read
        // beyond its archive, and, as the repair cannot write it, not listed but reported.
        Rig l_Rig(Damage{}, [size](LocalStorage p_Storage) {
            LocalEntry const& l_Entry = p_Storage.Entries[10];
            p_Storage = WithIdxSize(std::move(p_Storage), 10, size);
            p_Storage.Archives[l_Entry.Archive] =
                WithLittleEndian32(p_Storage.Archives[l_Entry.Archive], static_cast<int>(l_Entry.Offset) + 16, size);
            return p_Storage;
        });
        QVERIFY(l_Rig.StartAndInit());
        l_Rig.Manager->ScanInstall();
        QVERIFY(l_Rig.MissingKeys().empty());
        QVERIFY(l_Rig.ListedKeys().empty());
        QVERIFY(l_Rig.Repair());
        QCOMPARE(l_Rig.Errors->count(), 1);
        QCOMPARE(l_Rig.Errors->at(0).at(0).value<Errors::Type>(), Errors::FileSystem);
        QCOMPARE(l_Rig.Server.Requests().size(), 0);
        QVERIFY(l_Rig.ArchivesAre(l_Rig.Local));
        QVERIFY(l_Rig.ListedKeys().empty());
    }

    void IndexSizeAlone_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::newRow("intact entry") << false;
        QTest::newRow("damaged entry") << true;
    }

    void IndexSizeAlone()
    {
        QFETCH(bool, damaged);
        // Only the local index gives entry 4 another size than its header and the CDN do: its
        // record is in doubt, left out of the scan and the repair whether the entry is intact
        // or not, and told.
        Rig l_Rig(damaged ? Damage{ { { 4, 60 } }, {}, {}, {} } : Damage{}, [](LocalStorage p_Storage) {
            quint32 const l_Size = p_Storage.Entries[4].Size();
            return WithIdxSize(std::move(p_Storage), 4, l_Size - 16); // smaller: no overlap with entry 5
        });
        QVERIFY(l_Rig.StartAndInit());
        l_Rig.Manager->ScanInstall();
        QVERIFY(l_Rig.MissingKeys().empty());
        QVERIFY(l_Rig.ListedKeys().empty());
        QCOMPARE(l_Rig.ScanProgress.back(), std::make_pair(unsigned(StandardLayout.size() - 1), unsigned(StandardLayout.size() - 1)));
        QVERIFY(l_Rig.Repair());
        QCOMPARE(l_Rig.Server.Requests().size(), 0);
        QCOMPARE(l_Rig.FixComplete, 0);
        QCOMPARE(l_Rig.Errors->at(0).at(0).value<Errors::Type>(), Errors::FileSystem);
        QCOMPARE(l_Rig.Errors->at(0).at(1).toString(), QStringLiteral("CASCArchivesManager::FixInstall() ") + UndoneText(1, 0));
        QVERIFY(l_Rig.ArchivesAre(l_Rig.Local));
        // A list that still names it from an older scan loads nothing the repair cannot write.
        QVERIFY(WriteFile(l_Rig.ListPath(), l_Rig.KeyOf(4).toLatin1() + '\n'));
        l_Rig.Manager->LoadMissingFilesList();
        QVERIFY(l_Rig.MissingKeys().empty());
    }

    // Crafted faults of the local index: each record is judged, so the real damage is repaired,
    // nothing is written where a stale or doubtful record points, and what was left out is told.
    void UntrustedIndex_data()
    {
        using Shape = std::function<LocalStorage(LocalStorage)>;
        QTest::addColumn<Shape>("shape");
        QTest::addColumn<bool>("mixedDamage");
        QTest::addColumn<std::vector<int>>("moved"); // entry moved one byte into the next one
        QTest::addColumn<int>("doubts");             // records in doubt; -1: every record beyond the storage's own
        QTest::newRow("claims one record more") << Shape([](LocalStorage p_S) { return WithStaleIdxRecords(std::move(p_S), { 0 }, 1); })
                                                << true << std::vector<int>() << -1;
        QTest::newRow("count field at its maximum")
            << Shape([](LocalStorage p_S) { return WithStaleIdxRecords(std::move(p_S), { -1, 0, 1 }, -1); }) << true << std::vector<int>()
            << -1;
        QTest::newRow("stale records repeat keys")
            << Shape([](LocalStorage p_S) { return WithStaleIdxRecords(std::move(p_S), { -2, -1 }, 2); }) << true << std::vector<int>()
            << -1;
        QTest::newRow("a key in two index files") << Shape(&WithKeyInTwoFiles) << false << std::vector<int>() << 2;
        QTest::newRow("an entry overlapping its neighbour") << Shape() << true << std::vector<int>{ 2, 3 } << 2;
        QTest::newRow("one junk record") << WithJunkRecord(0xFFFFFFFFu) << true << std::vector<int>() << 0;
        // A record whose key the CDN indices do not know holds its room only where the entry
        // there is its own: this one covers all of archive 0 and is the first entry's.
        QTest::newRow("an unknown record over archive 0") << WithJunkRecord((1u << 30) - 1) << true << std::vector<int>() << 0;
        QTest::newRow("two records swapped") << Shape(&WithSwappedRecords) << true << std::vector<int>() << 0;
        // Behind the swap, a record that meets one of another key is no stale copy: both are
        // in doubt, and the intact entry stays as it is.
        std::vector<int> const l_OntoSwapped = EntryOfAnotherFileOntoTheSwapped();
        QVERIFY(l_OntoSwapped.size() == 2);
        QTest::newRow("two records swapped, another moved onto one behind them")
            << Shape(&WithSwappedRecords) << false << l_OntoSwapped << 2;
    }

    void UntrustedIndex()
    {
        QFETCH(std::function<LocalStorage(LocalStorage)>, shape);
        QFETCH(bool, mixedDamage);
        QFETCH(std::vector<int>, moved);
        QFETCH(int, doubts);
        Damage l_Damage = mixedDamage ? s_Mixed : Damage{};
        if (!moved.empty())
        {
            // Entry moved[0]'s record points one byte into entry moved[1], in the same archive.
            LocalStorage const l_Plain = BuildLocalStorage(7, StandardLayout);
            LocalEntry const& l_Onto = l_Plain.Entries[std::size_t(moved[1])];
            QCOMPARE(l_Plain.Entries[std::size_t(moved[0])].Archive, l_Onto.Archive);
            l_Damage.Moved.push_back({ moved[0], l_Onto.Offset + 1 });
        }
        Rig l_Rig(l_Damage, shape);
        if (doubts < 0)
            doubts = IdxRecords(l_Rig.Local) - int(l_Rig.Intact.Entries.size());
        QVERIFY(l_Rig.StartAndInit());
        l_Rig.Manager->ScanInstall();
        QCOMPARE(l_Rig.MissingKeys(), l_Rig.KeysOf(mixedDamage ? s_MixedDamaged : std::vector<int>()));

        QVERIFY(l_Rig.Repair());
        // Every byte of the storage is the intact one: the damage repaired, nothing written
        // where a stale or doubtful record points.
        QVERIFY(l_Rig.ArchivesAre(l_Rig.Intact));
        QString const l_Undone = UndoneText(doubts, ShortIdxFiles(l_Rig.Local));
        QCOMPARE(l_Rig.FixComplete, l_Undone.isEmpty() ? 1 : 0);
        QCOMPARE(l_Rig.Errors->count(), l_Undone.isEmpty() ? 0 : 1);
        if (!l_Undone.isEmpty())
        {
            QCOMPARE(l_Rig.Errors->at(0).at(0).value<Errors::Type>(), Errors::FileSystem);
            QCOMPARE(l_Rig.Errors->at(0).at(1).toString(), QStringLiteral("CASCArchivesManager::FixInstall() ") + l_Undone);
        }
        QVERIFY(l_Rig.ListedKeys().empty());

        // The quick pass reads the index the same way.
        QByteArray l_Every;
        for (std::size_t l_Entry = 0; l_Entry < l_Rig.Intact.Entries.size(); ++l_Entry)
            l_Every += l_Rig.KeyOf(int(l_Entry)).toLatin1() + '\n';
        QVERIFY(WriteFile(l_Rig.ListPath(), l_Every));
        l_Rig.Manager->LoadMissingFilesList();
        for (CASCArchiveFileEntry const& l_Entry : l_Rig.Manager->GetMissingFiles())
        {
            auto const l_Intact = std::find_if(l_Rig.Intact.Entries.begin(), l_Rig.Intact.Entries.end(), [&l_Entry](LocalEntry const& p_E) {
                return p_E.Blob.Key.left(9) == QByteArray(reinterpret_cast<char const*>(l_Entry.CDNEntry->Key.Bytes), 9);
            });
            QVERIFY(l_Intact != l_Rig.Intact.Entries.end());
            QCOMPARE(l_Entry.Offset, l_Intact->Offset); // never a stale location
        }
    }

    // Before the repair writes at a place, it reads the header there: where it names another
    // key whose entry checks out, the record is in doubt and nothing is written. A record whose
    // key the CDN indices do not know holds its room only where the entry there is its own.
    void NothingWrittenOverAnotherIntactEntry_data()
    {
        QTest::addColumn<QString>("onto"); // the entry the record is moved onto, exactly at its place
        QTest::addColumn<bool>("scanned"); // the moved record is consistent, hence scanned and fetched
        QTest::newRow("an entry of an emptied index file") << "emptied" << true;
        QTest::newRow("a loose entry whose record's size is wrong") << "loose, size wrong" << true;
        QTest::newRow("a loose entry") << "loose" << false;
    }

    void NothingWrittenOverAnotherIntactEntry()
    {
        QFETCH(QString, onto);
        QFETCH(bool, scanned);
        // Entries 0 and 2 lie in archive 0 and in two index files.
        int const l_Moved = 0;
        int const l_Onto = 2;
        bool const l_Loose = onto.startsWith(QLatin1String("loose"));
        Rig l_Rig(Damage{ {}, {}, {}, { { l_Moved, BuildLocalStorage(7, StandardLayout).Entries[l_Onto].Offset } } },
                  [&](LocalStorage p_Storage) {
                      p_Storage.Entries[l_Onto].Loose = l_Loose;
                      quint32 const l_WrongSize = p_Storage.Entries[l_Onto].Size() + 1;
                      return onto.endsWith(QLatin1String("size wrong")) ? WithIdxSize(std::move(p_Storage), l_Onto, l_WrongSize) : p_Storage;
                  });
        QCOMPARE(l_Rig.Local.Entries[l_Moved].Archive, l_Rig.Local.Entries[l_Onto].Archive);
        QVERIFY(l_Rig.Local.Entries[l_Moved].IdxName != l_Rig.Local.Entries[l_Onto].IdxName);
        bool const l_Emptied = onto == QLatin1String("emptied");
        if (l_Emptied)
            QVERIFY(WriteFile(l_Rig.Root + QStringLiteral("data/data/") + l_Rig.Local.Entries[l_Onto].IdxName, QByteArray()));
        QVERIFY(l_Rig.StartAndInit());
        l_Rig.Manager->ScanInstall();
        QCOMPARE(l_Rig.MissingKeys(), scanned ? l_Rig.KeysOf({ l_Moved }) : std::set<QString>());

        QVERIFY(l_Rig.Repair());
        QVERIFY(l_Rig.ArchivesAre(l_Rig.Intact));
        QCOMPARE(l_Rig.RequestsFor(PathOf(QStringLiteral("data"), l_Rig.CdnName)), scanned ? 1 : 0);
        QCOMPARE(l_Rig.FixComplete, 0);
        QCOMPARE(l_Rig.Errors->count(), 1);
        QCOMPARE(l_Rig.Errors->at(0).at(0).value<Errors::Type>(), Errors::FileSystem);
        QCOMPARE(l_Rig.Errors->at(0).at(1).toString(), QStringLiteral("CASCArchivesManager::FixInstall() ") + UndoneText(1, l_Emptied ? 1 : 0));
        QVERIFY(l_Rig.ListedKeys().empty());
    }

    // Before every write the repair looks at the places records name inside the range and
    // before it: an entry that checks out there is never written over, whatever key its header
    // names and whatever the judge made of its record, and the record written for is told in
    // doubt, at every pass. An entry whose header claims more room than its chunks fill holds
    // none of it, and the damaged entry behind it is repaired.
    void NothingThatChecksOutIsOverwritten_data()
    {
        using Shape = std::function<LocalStorage(LocalStorage)>;
        QTest::addColumn<Shape>("shape");
        QTest::addColumn<Damage>("damage");
        QTest::addColumn<Damage>("left"); // the damage that stays
        QTest::addColumn<int>("doubts");
        // Archive 0 holds entries 0 to 3, entry 3 last.
        LocalStorage const l_Plain = BuildLocalStorage(7, StandardLayout);
        auto const l_At = [&l_Plain](int p_Entry, quint32 p_Further) {
            return l_Plain.Entries[std::size_t(p_Entry)].Offset + p_Further;
        };
        auto const l_Size = [&l_Plain](int p_Entry) { return l_Plain.Entries[std::size_t(p_Entry)].Size(); };
        // The record of p_Entry says p_Size bytes, or p_Off more than its entry's.
        auto const l_IdxSize = [](int p_Entry, int p_Off, quint32 p_Size = 0) {
            return Shape([=](LocalStorage p_S) {
                quint32 const l_Said =
                    p_Size > 0 ? p_Size : quint32(int(p_S.Entries[std::size_t(p_Entry)].Size()) + p_Off);
                return WithIdxSize(std::move(p_S), p_Entry, l_Said);
            });
        };
        QTest::newRow("a key byte flipped in an intact entry's record, a record moved 1 byte into it")
            << Shape([](LocalStorage p_S) { return WithRecordKeyFlipped(std::move(p_S), 3); })
            << Damage{ {}, {}, {}, { { 0, l_At(3, 1) } } } << Damage{} << 1;
        QTest::newRow("a loose entry's record one byte too large, a record moved 64 bytes into it")
            << Loose({ 3 }, l_IdxSize(3, 1)) << Damage{ {}, {}, {}, { { 1, l_At(3, 64) } } } << Damage{} << 1;
        QTest::newRow("a loose entry's record one byte too small, a record moved 30 bytes into it")
            << Loose({ 3 }, l_IdxSize(3, -1)) << Damage{ {}, {}, {}, { { 2, l_At(3, 30) } } } << Damage{} << 1;
        QTest::newRow("a loose entry's record of 31 bytes, a record moved 100 bytes into it")
            << Loose({ 3 }, l_IdxSize(3, 0, 31)) << Damage{ {}, {}, {}, { { 0, l_At(3, 100) } } } << Damage{} << 1;
        // Its room beyond the archive's reach, the judge weighs this record not at all.
        QTest::newRow("a loose entry's record of 4 GiB, a record moved 16 bytes into it")
            << Loose({ 3 }, l_IdxSize(3, 0, 0xFFFFFFF0u)) << Damage{ {}, {}, {}, { { 1, l_At(3, 16) } } } << Damage{}
            << 1;
        // The true record, behind the copy, is taken for the copy's stale leftover.
        QTest::newRow("a copy of a record 1 byte further on, in front of it")
            << Shape([](LocalStorage p_S) { return WithCopyInFront(std::move(p_S), 3, 1); }) << Damage{} << Damage{}
            << 2;
        QTest::newRow("a copy of a record 64 bytes further on, in front of it")
            << Shape([](LocalStorage p_S) { return WithCopyInFront(std::move(p_S), 3, 64); }) << Damage{} << Damage{}
            << 2;
        // Loose entry 1's header names another key (its byte 15 is the key's first), so its
        // record holds no room; entry 3's record, moved onto it, runs on into loose entry 2,
        // whose record's size is wrong.
        QVERIFY(l_Size(3) > l_Size(1));
        QTest::newRow("a record moved onto a damaged entry, running into an intact one whose record is left out")
            << Loose({ 1, 2 }, l_IdxSize(2, 1)) << Damage{ { { 1, 15 } }, {}, {}, { { 3, l_At(1, 0) } } }
            << Damage{ { { 1, 15 } }, {}, {}, {} } << 1;
        Damage const l_Grown{ { { 2, int(l_Size(2)) - 1 } }, {}, {}, {}, { { 1, l_Size(1) + 200 } } };
        QTest::newRow("an entry whose header's size grew, a damaged entry behind it")
            << Shape() << l_Grown << Damage{} << 0;
        QTest::newRow("an entry whose header's size grew, its record in doubt, a damaged entry behind it")
            << l_IdxSize(1, 200) << l_Grown << Damage{ {}, {}, {}, {}, l_Grown.HeaderSizes } << 1;
        // Entry 3, the last of archive 0, is intact but its record holds no room; a record of
        // archive 0 from another index file is moved into it, behind a place a third record
        // names inside it, where its own bytes read as a header of a few bytes: the look back
        // from the moved record passes that place and meets entry 3.
        for (quint32 const l_Seed : { 7u, 11u })
        {
            LocalStorage const l_Storage = BuildLocalStorage(l_Seed, StandardLayout);
            int const l_V = 3;
            auto const l_Entry = [&l_Storage](int p_Entry) -> LocalEntry const& {
                return l_Storage.Entries[std::size_t(p_Entry)];
            };
            // The smaller of entries 0 and 1 fits between the third place and the end of entry 3;
            // another entry of archive 0 is moved behind it, or 100 bytes behind the third place.
            int const l_Third = l_Entry(0).Size() <= l_Entry(1).Size() ? 0 : 1;
            int const l_Moved = l_Entry(2).IdxName != l_Entry(l_V).IdxName ? 2 : 1 - l_Third;
            quint32 const l_Place = SmallSizeInside(l_Storage, l_V);
            QVERIFY(l_Place > 0 && l_Entry(l_Moved).IdxName != l_Entry(l_V).IdxName && l_Moved != l_Third);
            QVERIFY(l_Place + qMax<quint32>(l_Entry(l_Third).Size(), 100) < l_Entry(l_V).Offset + l_Entry(l_V).Size());
            std::pair<QString, Shape> const l_FirstFaults[] = {
                { QStringLiteral("a key byte flipped in its record"),
                  [l_Seed](LocalStorage) {
                      return WithRecordKeyFlipped(BuildLocalStorage(l_Seed, StandardLayout), 3);
                  } },
                { QStringLiteral("a loose entry, its record one byte too large"),
                  [l_Seed, l_IdxSize](LocalStorage) {
                      return Loose({ 3 }, l_IdxSize(3, 1))(BuildLocalStorage(l_Seed, StandardLayout));
                  } },
            };
            for (auto const& [l_Fault, l_Shape] : l_FirstFaults)
            {
                QTest::addRow("seed %u, %s, a record of an unknown key at a small size inside it", l_Seed,
                              qPrintable(l_Fault))
                    << Shape([l_Shape, l_Place](LocalStorage p_S) {
                           return WithJunkRecord(64, l_Place)(l_Shape(std::move(p_S)));
                       })
                    << Damage{ {}, {}, {}, { { l_Moved, l_Place + 100 } } } << Damage{} << 1;
                QTest::addRow("seed %u, %s, a real record moved to a small size inside it", l_Seed, qPrintable(l_Fault))
                    << l_Shape
                    << Damage{ {}, {}, {}, { { l_Third, l_Place }, { l_Moved, l_Place + l_Entry(l_Third).Size() } } }
                    << Damage{} << 2;
            }
        }
    }

    void NothingThatChecksOutIsOverwritten()
    {
        QFETCH(std::function<LocalStorage(LocalStorage)>, shape);
        QFETCH(Damage, damage);
        QFETCH(Damage, left);
        QFETCH(int, doubts);
        Rig l_Rig(damage, shape);
        QVERIFY(l_Rig.StartAndInit());
        LocalStorage const l_Expected = ContentBuild(left, shape).Local;
        for (int l_Pass = 0; l_Pass < 2; ++l_Pass)
        {
            l_Rig.Errors->clear();
            l_Rig.FixComplete = 0;
            l_Rig.Manager->ScanInstall();
            QVERIFY(l_Rig.Repair());
            QVERIFY(l_Rig.ArchivesAre(l_Expected));
            QString const l_Undone = UndoneText(doubts, 0);
            QCOMPARE(l_Rig.FixComplete, l_Undone.isEmpty() ? 1 : 0);
            QCOMPARE(l_Rig.Errors->count(), l_Undone.isEmpty() ? 0 : 1);
            if (!l_Undone.isEmpty())
                QCOMPARE(l_Rig.Errors->at(0).at(1).toString(),
                         QStringLiteral("CASCArchivesManager::FixInstall() ") + l_Undone);
        }
    }

    // Bytes that no record read points at are free space to the repair: the entries of an
    // emptied or deleted index file, which the game cannot reach either, are written over.
    void UnindexedBytesAreFreeSpace_data()
    {
        QTest::addColumn<bool>("deleted"); // the index file, else emptied
        QTest::newRow("emptied index file") << false;
        QTest::newRow("deleted index file") << true;
    }

    void UnindexedBytesAreFreeSpace()
    {
        QFETCH(bool, deleted);
        // Entry 3, the last of archive 0, loses its record with its file; the record of an
        // entry of archive 0 in another file is moved 16 bytes into it.
        LocalStorage const l_Plain = BuildLocalStorage(7, StandardLayout);
        LocalEntry const& l_Lost = l_Plain.Entries[3];
        auto const l_Other =
            std::find_if(l_Plain.Entries.begin(), l_Plain.Entries.end(), [&l_Lost](LocalEntry const& p_E) {
                return p_E.Archive == l_Lost.Archive && p_E.IdxName != l_Lost.IdxName;
            });
        QVERIFY(l_Other != l_Plain.Entries.end());
        quint32 const l_Place = l_Lost.Offset + 16;
        Rig l_Rig(Damage{ {}, {}, {}, { { int(l_Other - l_Plain.Entries.begin()), l_Place } } });
        QString const l_IdxPath = l_Rig.Root + QStringLiteral("data/data/") + l_Lost.IdxName;
        QVERIFY(deleted ? QFile::remove(l_IdxPath) : WriteFile(l_IdxPath, QByteArray()));
        QVERIFY(l_Rig.StartAndInit());
        l_Rig.Manager->ScanInstall();
        QVERIFY(l_Rig.Repair());

        LocalStorage l_Expected = l_Rig.Intact;
        QByteArray& l_Archive = l_Expected.Archives[l_Lost.Archive];
        l_Archive.replace(int(l_Place), int(l_Other->Size()),
                          l_Archive.mid(int(l_Other->Offset), int(l_Other->Size())));
        QVERIFY(l_Rig.ArchivesAre(l_Expected));
        QCOMPARE(l_Rig.FixComplete, deleted ? 1 : 0);
        QCOMPARE(l_Rig.Errors->count(), deleted ? 0 : 1);
        if (!deleted)
            QCOMPARE(l_Rig.Errors->at(0).at(1).toString(),
                     QStringLiteral("CASCArchivesManager::FixInstall() ") + UndoneText(0, 1));
    }

    // Reading the index reads an archive only for the header of a record of an unknown key
    // whose room meets a record the repair may write: records apart from one another leave
    // every archive unopened, and a junk record over a whole archive costs that one header.
    void IndexReadOpensOnlyArchivesItMust_data()
    {
        QTest::addColumn<bool>("junk");
        QTest::newRow("loose entries apart from the others") << false;
        QTest::newRow("a junk record over archive 0") << true;
    }

    void IndexReadOpensOnlyArchivesItMust()
    {
        QFETCH(bool, junk);
        Rig l_Rig(Damage{}, Loose({ 2, 5, 9 }, junk ? WithJunkRecord((1u << 30) - 1) : nullptr));
        QVERIFY(l_Rig.StartAndInit());
        QVERIFY(WriteFile(l_Rig.ListPath(), l_Rig.KeyOf(1).toLatin1() + '\n'));
        OpenWatch l_Watch(l_Rig.Root + QStringLiteral("data/data"));
        QVERIFY(l_Watch.IsWatching());
        l_Rig.Manager->LoadMissingFilesList();
        std::set<QString> l_Archives;
        for (QString const& l_Name : l_Watch.Opened())
            if (l_Name.startsWith(QLatin1String("data.")))
                l_Archives.insert(l_Name);
        QCOMPARE(l_Archives, junk ? std::set<QString>{ LocalStorage::ArchiveName(0) } : std::set<QString>());
        QCOMPARE(l_Rig.MissingKeys(), l_Rig.KeysOf({ 1 }));
    }

    // The look back before a write passes a run of loose entries whose headers are zeroed,
    // which no record vouches for, and reads each header once in the pass: behind the run, the
    // records of entries 1 and 2 name zeroed bytes; entry 1's download comes corrupted, so it
    // stays unrepaired and the look back from entry 2 passes it and the run once more.
    void ZeroedHeadersAreReadOnceAPass()
    {
        int const l_Run = 1000;
        quint32 const l_Step = 64;
        std::vector<quint32> l_Zeroed;
        Rig l_Rig(Damage{}, [&](LocalStorage p_Storage) {
            QByteArray& l_Archive = p_Storage.Archives[0];
            QByteArray& l_Idx = p_Storage.IdxFiles.begin()->second;
            for (int l_Loose = 0; l_Loose < l_Run; ++l_Loose)
            {
                // Keys the CDN indices do not know, in the file's key order.
                QByteArray const l_Key = QByteArray(7, '\xff') + char(l_Loose >> 8) + char(l_Loose);
                l_Zeroed.push_back(quint32(l_Archive.size()));
                l_Idx +=
                    WithIdxLocation(l_Key + QByteArray(5, '\0') + WithLittleEndian32(QByteArray(4, '\0'), 0, l_Step), 0,
                                    0, quint32(l_Archive.size()));
                l_Archive += QByteArray(int(l_Step), '\0');
            }
            l_Idx = WithRecordsCounted(l_Idx);
            for (LocalEntry& l_Entry : { std::ref(p_Storage.Entries[1]), std::ref(p_Storage.Entries[2]) })
            {
                QByteArray& l_EntryIdx = p_Storage.IdxFiles[l_Entry.IdxName];
                l_EntryIdx = WithIdxLocation(l_EntryIdx, l_Entry.IdxRecord, 0, quint32(l_Archive.size()));
                l_Entry.Offset = quint32(l_Archive.size());
                l_Archive += QByteArray(int(l_Entry.Size()), '\0');
            }
            return p_Storage;
        });
        QCOMPARE(l_Rig.Local.Entries[1].Archive, 0);
        QCOMPARE(l_Rig.Local.Entries[2].Archive, 0);
        QByteArray const l_Key1 = l_Rig.Local.Entries[1].Blob.Key;
        auto const l_Cdn1 = std::find_if(l_Rig.CdnIndex.begin(), l_Rig.CdnIndex.end(),
                                         [&l_Key1](IndexEntrySpec const& p_Cdn) { return p_Cdn.Key == l_Key1; });
        QVERIFY(l_Cdn1 != l_Rig.CdnIndex.end());
        Fault l_Corrupt;
        l_Corrupt.CorruptBytes = true;
        l_Rig.Server.SetFault(PathOf(QStringLiteral("data"), l_Rig.CdnName),
                              l_Corrupt.ForRange("bytes=" + QByteArray::number(l_Cdn1->Offset) + '-'
                                                 + QByteArray::number(l_Cdn1->Offset + l_Cdn1->Size - 1)));
        QVERIFY(l_Rig.StartAndInit());
        l_Rig.Manager->ScanInstall();
        QCOMPARE(l_Rig.MissingKeys(), l_Rig.KeysOf({ 1, 2 }));
        auto const l_Reads = std::make_shared<std::map<qint64, int>>();
        CASCDiskAccess l_Disk = CASCDiskAccess::System();
        l_Disk.Read = [l_Reads, l_System = l_Disk.Read](QFileDevice& p_Device, char* p_Data, qint64 p_Size) {
            ++(*l_Reads)[p_Device.pos()];
            return l_System(p_Device, p_Data, p_Size);
        };
        l_Rig.Manager->SetDiskAccess(l_Disk);
        QVERIFY(l_Rig.Repair());
        QCOMPARE(l_Rig.Errors->count(), 1);
        QCOMPARE(l_Rig.Errors->at(0).at(1).toString(),
                 QStringLiteral("CASCArchivesManager::FixInstall() 1 damaged entry could not be repaired"));

        LocalStorage const l_Plain = BuildLocalStorage(7, StandardLayout);
        LocalStorage l_Expected = l_Rig.Local;
        l_Expected.Archives[0].replace(
            int(l_Rig.Local.Entries[2].Offset), int(l_Plain.Entries[2].Size()),
            l_Plain.Archives.at(0).mid(int(l_Plain.Entries[2].Offset), int(l_Plain.Entries[2].Size())));
        QVERIFY(l_Rig.ArchivesAre(l_Expected));
        for (quint32 const l_Zero : l_Zeroed)
            QVERIFY2(l_Reads->count(l_Zero) > 0, qPrintable(QStringLiteral("header at %1 not looked at").arg(l_Zero)));
        for (auto const& [l_At, l_Count] : *l_Reads)
            QVERIFY2(l_Count == 1, qPrintable(QStringLiteral("header at %1 read %2 times").arg(l_At).arg(l_Count)));
    }

    // An ordinary pass drops the listed entries whose index file is missing or cannot be read
    // whole, and says how many; the drop stays, and the pass after it is silent.
    void DroppedListedEntriesAreTold_data()
    {
        QTest::addColumn<int>("keep"); // bytes kept of the index file of two listed entries; -1: the file deleted
        QTest::newRow("deleted") << -1;
        QTest::newRow("emptied") << 0;
        QTest::newRow("cut behind its first record") << LocalStorage::IdxEntriesStart + LocalStorage::IdxRecordSize;
    }

    void DroppedListedEntriesAreTold()
    {
        QFETCH(int, keep);
        Rig l_Rig(s_Mixed);
        QString const l_Cut = l_Rig.Local.Entries[11].IdxName;
        Damage l_Left; // the damage of the entries dropped, which stays
        std::vector<int> l_Loaded;
        for (int const l_Entry : s_MixedDamaged)
        {
            LocalEntry const& l_Local = l_Rig.Local.Entries[std::size_t(l_Entry)];
            if (l_Local.IdxName != l_Cut || l_Local.IdxRecord + LocalStorage::IdxRecordSize <= keep)
            {
                l_Loaded.push_back(l_Entry);
                continue;
            }
            for (auto const& l_Flip : s_Mixed.Flips)
                if (l_Flip.first == l_Entry)
                    l_Left.Flips.push_back(l_Flip);
            for (auto const& l_Truncated : s_Mixed.Truncated)
                if (l_Truncated.first == l_Entry)
                    l_Left.Truncated.push_back(l_Truncated);
        }
        int const l_Dropped = int(s_MixedDamaged.size() - l_Loaded.size());
        QVERIFY(l_Dropped > 0);
        QVERIFY(l_Rig.StartAndInit());
        l_Rig.Manager->ScanInstall();
        QCOMPARE(l_Rig.ListedKeys(), l_Rig.KeysOf(s_MixedDamaged));
        QString const l_CutPath = l_Rig.Root + QStringLiteral("data/data/") + l_Cut;
        QVERIFY(keep < 0 ? QFile::remove(l_CutPath) : WriteFile(l_CutPath, l_Rig.Local.IdxFiles[l_Cut].left(keep)));

        l_Rig.Manager->LoadMissingFilesList();
        QCOMPARE(l_Rig.MissingKeys(), l_Rig.KeysOf(l_Loaded));
        QVERIFY(l_Rig.Repair());
        QCOMPARE(l_Rig.FixComplete, 0);
        QCOMPARE(l_Rig.Errors->count(), 1);
        QCOMPARE(l_Rig.Errors->at(0).at(1).toString(),
                 QStringLiteral("CASCArchivesManager::FixInstall() ") + UndoneText(0, keep < 0 ? 0 : 1, l_Dropped));
        QVERIFY(l_Rig.ArchivesAre(ContentBuild(l_Left).Local));

        l_Rig.Errors->clear();
        QVERIFY(l_Rig.ListedKeys().empty());
        l_Rig.Manager->LoadMissingFilesList();
        QVERIFY(l_Rig.Repair());
        QCOMPARE(l_Rig.FixComplete, 1);
        QCOMPARE(l_Rig.Errors->count(), 0);
    }

    // Generated storages with random mixes of damage, some of their entries loose files whose
    // keys the CDN indices do not know: every damaged entry whose record is consistent is
    // repaired unless an entry that checks out lies where it would be written, every other
    // byte stays as it was, and the records in doubt are told. The expectation is drawn from
    // the rule itself, record by record.
    void RandomDamageMixes_data()
    {
        QTest::addColumn<quint32>("seed");
        for (quint32 l_Seed = 1; l_Seed <= 30; ++l_Seed)
            QTest::newRow(qPrintable(QStringLiteral("mix %1").arg(l_Seed))) << l_Seed;
    }

    void RandomDamageMixes()
    {
        QFETCH(quint32, seed);
        DamageMix const l_Mix = DrawDamageMix(seed);
        Rig l_Rig(l_Mix.Faults, [&l_Mix](LocalStorage) { return l_Mix.Shaped(); });
        for (auto const& [l_Name, l_Bytes] : l_Mix.IdxFilesOnDisk(l_Rig.Local))
            QVERIFY(WriteFile(l_Rig.Root + QStringLiteral("data/data/") + l_Name, l_Bytes));
        MixOutcome const l_Expected = ExpectedOutcome(l_Mix, l_Rig);

        QVERIFY(l_Rig.StartAndInit());
        l_Rig.Manager->ScanInstall();
        QCOMPARE(l_Rig.ScanProgress.back(), std::make_pair(unsigned(l_Expected.Scanned), unsigned(l_Expected.Scanned)));
        QCOMPARE(int(l_Rig.MissingKeys().size()), l_Expected.Downloads);
        QVERIFY(l_Rig.Repair());
        QCOMPARE(l_Rig.RequestsFor(PathOf(QStringLiteral("data"), l_Rig.CdnName)), l_Expected.Downloads);
        for (auto const& [l_Number, l_Bytes] : l_Expected.Archives)
            QVERIFY2(ReadFile(l_Rig.ArchivePath(l_Number)) == l_Bytes, qPrintable(QStringLiteral("archive %1").arg(l_Number)));
        QString const l_Undone = UndoneText(l_Expected.Doubts, l_Mix.Emptied.isEmpty() ? 0 : 1);
        QCOMPARE(l_Rig.FixComplete, l_Undone.isEmpty() ? 1 : 0);
        QCOMPARE(l_Rig.Errors->count(), l_Undone.isEmpty() ? 0 : 1);
        if (!l_Undone.isEmpty())
            QCOMPARE(l_Rig.Errors->at(0).at(1).toString(), QStringLiteral("CASCArchivesManager::FixInstall() ") + l_Undone);
    }

    // An index file that holds fewer records than its count says leaves entries unchecked:
    // every full verification and every repair with something listed says so, once, a repair
    // stopped by its host too; a pass with nothing listed stays silent.
    void ShortIndexFileIsTold_data()
    {
        QTest::addColumn<int>("keep"); // bytes of the file kept; -1: all but its last 5
        QTest::addColumn<bool>("hostFails");
        QTest::newRow("emptied") << 0 << false;
        QTest::newRow("cut to 40 bytes") << 40 << false;
        QTest::newRow("shorter than its count") << -1 << false;
        QTest::newRow("emptied, the repair stopped by its host") << 0 << true;
    }

    void ShortIndexFileIsTold()
    {
        QFETCH(int, keep);
        QFETCH(bool, hostFails);
        QString l_Cut;
        Rig l_Rig(s_Mixed);
        for (auto const& l_File : l_Rig.Local.IdxFiles)
        {
            bool l_Damaged = false;
            for (int const l_Entry : s_MixedDamaged)
                l_Damaged = l_Damaged || l_Rig.Local.Entries[std::size_t(l_Entry)].IdxName == l_File.first;
            if (!l_Damaged)
                l_Cut = l_File.first;
        }
        QVERIFY(!l_Cut.isEmpty());
        QByteArray const l_Idx = l_Rig.Local.IdxFiles[l_Cut];
        QVERIFY(WriteFile(l_Rig.Root + QStringLiteral("data/data/") + l_Cut, l_Idx.left(keep < 0 ? l_Idx.size() - 5 : keep)));
        QVERIFY(l_Rig.StartAndInit());
        QString const l_Told = UndoneText(0, 1);

        l_Rig.Manager->ScanInstall();
        QCOMPARE(l_Rig.MissingKeys(), l_Rig.KeysOf(s_MixedDamaged));
        if (hostFails)
            l_Rig.Server.SetFault(PathOf(QStringLiteral("data"), l_Rig.CdnName), Fault::CloseAfter(20));
        QVERIFY(l_Rig.Repair());
        QCOMPARE(l_Rig.FixComplete, 0);
        QCOMPARE(l_Rig.Errors->count(), 1);
        QString const l_Report = l_Rig.Errors->at(0).at(1).toString();
        if (hostFails)
            QVERIFY2(l_Report.startsWith(QLatin1String("Error RemoteHostClosedError for file : ")) && l_Report.endsWith(QStringLiteral("; ") + l_Told),
                     qPrintable(l_Report));
        else
            QCOMPARE(l_Report, QStringLiteral("CASCArchivesManager::FixInstall() ") + l_Told);

        // The next pass repairs what is listed and says it again; with nothing listed, nothing.
        l_Rig.Server.ClearFaults();
        l_Rig.Errors->clear();
        l_Rig.Manager->LoadMissingFilesList();
        QVERIFY(l_Rig.Repair());
        QVERIFY(l_Rig.ArchivesAre(l_Rig.Intact));
        QCOMPARE(l_Rig.FixComplete, hostFails ? 0 : 1);
        if (hostFails)
            QCOMPARE(l_Rig.Errors->at(0).at(1).toString(), QStringLiteral("CASCArchivesManager::FixInstall() ") + l_Told);
        else
            QCOMPARE(l_Rig.Errors->count(), 0);
    }

    void StopDuringScan()
    {
        Rig l_Rig(s_Mixed);
        QVERIFY(l_Rig.StartAndInit());
        bool l_BusyInside = false;
        int l_Calls = 0;
        l_Rig.Manager->m_OnScanProgress = [&](unsigned, unsigned) {
            ++l_Calls;
            l_BusyInside = l_Rig.Manager->IsBusy();
            l_Rig.Manager->Stop();
        };
        l_Rig.Manager->ScanInstall();
        QVERIFY(l_BusyInside);
        QVERIFY(!l_Rig.Manager->IsBusy());
        QCOMPARE(l_Calls, 1);
        QVERIFY(!QFileInfo::exists(l_Rig.ListPath()));
        // Stopped for good: nothing starts any more.
        l_Rig.Manager->ScanInstall();
        l_Rig.Manager->FixInstall();
        QCOMPARE(l_Calls, 1);
        QCOMPARE(l_Rig.FixComplete + l_Rig.Errors->count(), 0);
    }

    void StopDuringRepair()
    {
        Rig l_Rig(s_Mixed);
        QVERIFY(l_Rig.StartAndInit());
        l_Rig.Manager->ScanInstall();
        std::set<QString> const l_Listed = l_Rig.ListedKeys();
        QString const l_Path = PathOf(QStringLiteral("data"), l_Rig.CdnName);
        l_Rig.Server.SetFault(l_Path, Fault::Delay(800));
        l_Rig.Manager->FixInstall();
        QVERIFY(l_Rig.Server.WaitForRequests(1));
        l_Rig.Manager->Stop();
        QVERIFY(!l_Rig.Manager->IsBusy());
        // The delayed answer goes out after the stop and must change nothing.
        QVERIFY(l_Rig.Server.WaitForAnswers(1));
        QCoreApplication::processEvents();
        QCOMPARE(l_Rig.FixComplete + l_Rig.Errors->count() + l_Rig.DownloadDone, 0);
        QCOMPARE(l_Rig.RequestsFor(l_Path), 1);
        QCOMPARE(l_Rig.ListedKeys(), l_Listed);
        QVERIFY(l_Rig.ArchivesAre(l_Rig.Local));
        l_Rig.App.reset(); // deleted once stopped and idle
    }

    void StopDuringInit()
    {
        Rig l_Rig;
        l_Rig.Server.SetFault(PathOf(QStringLiteral("data"), l_Rig.Encoding.Key), Fault::Delay(500));
        QVERIFY(l_Rig.Start());
        l_Rig.Manager->Init(l_Rig.ListPath());
        QVERIFY(l_Rig.Server.WaitForRequests(1));
        l_Rig.Manager->Stop();
        // The size probe's delayed answer goes out after the stop and must start nothing.
        QVERIFY(l_Rig.Server.WaitForAnswers(1));
        QCoreApplication::processEvents();
        QCOMPARE(l_Rig.Server.Requests().size(), 1);
        QCOMPARE(l_Rig.InitComplete + l_Rig.Errors->count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestCascArchives)
#include "tst_casc_archives.moc"
