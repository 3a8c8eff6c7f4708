// The engine's front half against a local content host: the Init chain, the configuration
// and index check, and the CDN archive indices, each ending in exactly one outcome.
#include "BLTEHandler.h"
#include "CASCApplication.h"
#include "CASCBaseVerifier.h"
#include "CASCHttp.h"
#include "CASCIndexManager.h"
#include "CASCLists.h"
#include "CASCVersion.h"
#include "CascContentService.h"
#include "CascFixtures.h"
#include "FakeHttpServer.h"
#include "Platform.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using namespace Kestavorn::CASC;
using namespace Kestavorn::CascKit;
using Kestavorn::TestKit::FakeHttpServer;
using Kestavorn::TestKit::Fault;

// Registering both types with the meta-type system lets the Fault data columns hold them, and lets
// the error type be read back out of a QSignalSpy argument with value<Errors::Type>().
Q_DECLARE_METATYPE(Kestavorn::CASC::Errors::Type)
Q_DECLARE_METATYPE(Kestavorn::TestKit::Fault)

namespace
{
    /// A content host serving one build: lists, both configurations, and p_Archives archives.
    struct ContentHost
    {
        // The single local host: every list, configuration and index is served from here, with
        // files and faults set per request path.
        FakeHttpServer Server;
        // Both configuration names appear in the versions row and in the config paths below, so an
        // Init against this host fetches exactly these two.
        QString CDNConfig = HashName(1);
        QString BuildConfig = HashName(2);
        // ArchiveNames[i] and Archives[i] describe the same archive; tests index both with the
        // same number.
        std::vector<QString> ArchiveNames;
        std::vector<CdnArchive> Archives;

        // Only "eu" rows are written, so any other region finds no CDN row; p_PatchConfig, when
        // not empty, adds a patch-config line to the build configuration.
        explicit ContentHost(int p_Archives, QString const& p_PatchConfig = QString())
        {
            Server.Start();
            QString const l_Host = QStringLiteral("127.0.0.1:") + QString::number(Server.Port());
            // The cdns row names this same server's host and port, so content requests made from
            // it come back to the server that served the lists.
            Server.SetFile(QStringLiteral("/wow/cdns"), CdnsList({ { QStringLiteral("eu"), CdnPath, { l_Host } } }));
            Server.SetFile(QStringLiteral("/wow/versions"),
                           VersionsList({ { QStringLiteral("eu"), BuildConfig, CDNConfig, 4242, QStringLiteral("6.2.4") } }));
            QStringList l_Names;
            for (int l_Index = 0; l_Index < p_Archives; ++l_Index)
            {
                // Archive names start at HashName(100) so they never collide with the small hash
                // numbers the tests use for configurations.
                ArchiveNames.push_back(HashName(100 + static_cast<quint32>(l_Index)));
                Archives.push_back(BuildCdnArchive(static_cast<quint32>(l_Index + 1), 4));
                l_Names << ArchiveNames.back();
                // Only the .index of each archive is served; the archives themselves are never
                // requested by these tests.
                Server.SetFile(PathOf(QStringLiteral("data"), ArchiveNames.back(), QStringLiteral(".index")), Archives.back().Index);
            }
            // Archives are listed space-separated in creation order, and that order is the archive
            // number the index manager reports, so the third index loads as archive 2.
            Server.SetFile(PathOf(QStringLiteral("config"), CDNConfig), ConfigText({ { QStringLiteral("archives"), l_Names.join(QLatin1Char(' ')) } }));
            // The encoding line holds two hashes; the engine's encoding key is the second one,
            // HashName(4), as the Init test checks.
            std::vector<std::pair<QString, QString>> l_Build{ { QStringLiteral("encoding"), HashName(3) + QLatin1Char(' ') + HashName(4) } };
            if (!p_PatchConfig.isEmpty())
                l_Build.push_back({ QStringLiteral("patch-config"), p_PatchConfig });
            Server.SetFile(PathOf(QStringLiteral("config"), BuildConfig), ConfigText(l_Build));
        }

        // Appends p_Suffix to the shared path layout, so tests can build the expected request
        // path, for example the .index of an archive, without a running host.
        static QString PathOf(QString const& p_Folder, QString const& p_Hash, QString const& p_Suffix = QString())
        {
            return Kestavorn::CascKit::PathOf(p_Folder, p_Hash) + p_Suffix;
        }
    };

    /// An engine on the host, its signals counted.
    struct Engine
    {
        // Folder is declared before Application, and members are built in declaration order, so
        // Folder.path() is already valid when Application is constructed.
        QTemporaryDir Folder;
        CASCApplication Application;
        // The spies are declared after Application, so they attach to a built object and are
        // destroyed before it.
        QSignalSpy Errors{ &Application, &CASCApplication::OnError };
        QSignalSpy Complete{ &Application, &CASCApplication::InitComplete };

        explicit Engine(QString const& p_BaseUrl) : Application(Application::WoW, Folder.path(), p_BaseUrl) {}
        explicit Engine(FakeHttpServer const& p_Server) : Engine(p_Server.BaseUrl().toString()) {}

        /// Init for the region; true once exactly one outcome came and nothing followed.
        bool InitOnce(Region::Type p_Region)
        {
            Application.Init(p_Region);
            if (!QTest::qWaitFor([this] { return Errors.count() + Complete.count() > 0; }, 20000))
                return false;
            // Settled runs before the count is checked, so an outcome emitted by a late reply is
            // counted too.
            return Settled() && Errors.count() + Complete.count() == 1;
        }

        /// Waits until the engine holds no reply any more, each one's end handled: no answer
        /// is left that could bring another outcome.
        bool Settled()
        {
            // Replies are looked for among the children of the application, its base verifier and,
            // once it exists, its version object; GetVersion may return null before Init has
            // reached the versions step.
            auto const l_OpenReplies = [this] {
                int l_Count = Application.findChildren<QNetworkReply*>().size()
                              + Application.GetBaseVerifier()->findChildren<QNetworkReply*>().size();
                if (CASCVersion const* l_Version = Application.GetVersion())
                    l_Count += l_Version->findChildren<QNetworkReply*>().size();
                return l_Count;
            };
            // qWaitFor keeps the event loop running, so replies finish and delete themselves while
            // the count is polled.
            return QTest::qWaitFor([&] { return l_OpenReplies() == 0; }, 20000);
        }
    };

    /// Sets an environment variable for the scope, then restores it.
    class ScopedEnvironment
    {
    public:
        // A null p_Value unsets the variable, while an empty but non-null one sets it to empty;
        // the "unset" and "empty" rows of ContentHostOverride rely on this difference.
        ScopedEnvironment(char const* p_Name, QByteArray const& p_Value)
            : m_Name(p_Name), m_Had(qEnvironmentVariableIsSet(p_Name)), m_Old(qgetenv(p_Name))
        {
            if (p_Value.isNull())
                qunsetenv(p_Name);
            else
                qputenv(p_Name, p_Value);
        }
        ~ScopedEnvironment()
        {
            if (m_Had)
                qputenv(m_Name, m_Old);
            else
                qunsetenv(m_Name);
        }
        // Copying is deleted so the old value is restored exactly once.
        ScopedEnvironment(ScopedEnvironment const&) = delete;
        ScopedEnvironment& operator=(ScopedEnvironment const&) = delete;

    private:
        char const* m_Name;
        bool m_Had;
        QByteArray m_Old;
    };

    /// Files written into p_Folder are limited to p_Bytes for the scope: a write beyond fails
    /// as on a full disk (EFBIG, the signal ignored), and nothing else of the test is touched.
    class ScopedFileSizeLimit
    {
    public:
        // Only the soft limit is lowered; the hard limit is copied from m_Old and left as it was.
        // The limit covers every file the process writes, not one folder.
        explicit ScopedFileSizeLimit(rlim_t p_Bytes)
        {
            getrlimit(RLIMIT_FSIZE, &m_Old);
            // SIGXFSZ is ignored so that a write beyond the limit fails with EFBIG instead of
            // terminating the test process.
            m_OldHandler = std::signal(SIGXFSZ, SIG_IGN);
            rlimit l_Limit = m_Old;
            l_Limit.rlim_cur = p_Bytes;
            setrlimit(RLIMIT_FSIZE, &l_Limit);
        }
        // The limit is restored before the handler, so no write can exceed the lowered limit while
        // the default SIGXFSZ action, which ends the process, is back in place.
        ~ScopedFileSizeLimit()
        {
            setrlimit(RLIMIT_FSIZE, &m_Old);
            std::signal(SIGXFSZ, m_OldHandler);
        }
        ScopedFileSizeLimit(ScopedFileSizeLimit const&) = delete;
        ScopedFileSizeLimit& operator=(ScopedFileSizeLimit const&) = delete;

    private:
        rlimit m_Old{};
        void (*m_OldHandler)(int) = nullptr;
    };

    /// Every file below p_Folder, temporary ones included.
    QStringList FilesBelow(QString const& p_Folder)
    {
        QStringList l_Files;
        // QDir::Hidden also counts dot-files, so temporary files left with a leading dot still
        // show up; Subdirectories makes the walk recursive.
        QDirIterator l_It(p_Folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (l_It.hasNext())
            l_Files << l_It.next();
        return l_Files;
    }

    /// Sizes of the files this process holds open below p_Folder. Saved files are written
    /// unnamed until they are committed, so only their open descriptors show them.
    QList<qint64> OpenFileSizesBelow(QString const& p_Folder)
    {
        QList<qint64> l_Sizes;
        // The folder is made canonical because the /proc descriptor links hold resolved paths; the
        // trailing slash keeps a sibling such as "indices2" from matching.
        QString const l_Prefix = QFileInfo(p_Folder).canonicalFilePath() + QLatin1Char('/');
        // Relies on Linux /proc: each entry of /proc/self/fd is a link to a file this process
        // holds open.
        QDir const l_Descriptors(QStringLiteral("/proc/self/fd"));
        // QDir::System is needed because the descriptor entries are links whose targets may have
        // no name on disk; size() follows the link to the open file itself.
        for (QFileInfo const& l_Link : l_Descriptors.entryInfoList(QDir::System | QDir::Files))
            if (l_Link.symLinkTarget().startsWith(l_Prefix))
                l_Sizes << l_Link.size();
        return l_Sizes;
    }
}

class TestCascEngine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qRegisterMetaType<Errors::Type>();
        // A short silence timeout makes the silent and stalled rows fail within seconds;
        // SuspendAndResumeStartTheFileAgain raises it for its own run and sets it back afterwards.
        CASCHttp::SetSilenceTimeoutMs(1500);
    }

    void ListsAndConfigurations()
    {
        std::map<Region::Type, std::vector<CDNsEntry>> l_CDNs;
        // Worked example: the first line is a header and is skipped even though it begins with
        // "us"; "EU" is accepted in upper case; the xx, zz and kr rows add nothing. The "a b"
        // hosts split into two entries and the second eu row appends "c", giving 3 EU hosts: a, b,
        // c.
        CASCLists::ReadCDNsList(QStringLiteral("us|skipped header|h\nEU|p|a b\r\nxx||x\neu|p|c\nzz|p|z\nkr|p|k|extra\n"), l_CDNs);
        QCOMPARE(l_CDNs.size(), std::size_t(1));
        QCOMPARE(l_CDNs[Region::EU].size(), std::size_t(3));
        QCOMPARE(l_CDNs[Region::EU][1].Host, QStringLiteral("b"));
        QCOMPARE(l_CDNs[Region::EU][2].Host, QStringLiteral("c"));

        std::map<Region::Type, VersionsEntry> l_Versions;
        // The later eu row replaces the earlier one, a non-numeric build id reads as 0, and the
        // carriage return before the newline stays in the last field.
        CASCLists::ReadVersionsList(QStringLiteral("h\neu|b1|c1|12|v1\neu|b2|c2|x|v2\r\n"), l_Versions);
        QCOMPARE(l_Versions[Region::EU].BuildConfig, QStringLiteral("b2"));
        QCOMPARE(l_Versions[Region::EU].BuildId, 0u);
        QCOMPARE(l_Versions[Region::EU].VersionsName, QStringLiteral("v2\r"));

        BuildConfiguration l_Build;
        // Values split on whitespace, so "a  b" gives two entries; a repeated key keeps its last
        // value (3 4); "nope" reads as 0; " root" with a leading space and upper-case "ROOT" are
        // not taken as root; "n = m" stops at the first field; an empty value leaves Install
        // empty.
        CASCLists::ReadBuildConfiguration(QStringLiteral("encoding = a  b\nencoding-size = 1 2\nencoding-size = 3 4\n"
                                                         "patch-size = nope\n root = x\nROOT = y\nbuild-name = n = m\ninstall = \n"),
                                          l_Build);
        QCOMPARE(l_Build.Encoding, (std::vector<QString>{ QStringLiteral("a"), QStringLiteral("b") }));
        QCOMPARE(l_Build.EncodingSize, (std::vector<quint64>{ 3, 4 }));
        QCOMPARE(l_Build.PatchSize, qint64(0));
        QVERIFY(l_Build.Root.isEmpty());
        QCOMPARE(l_Build.BuildName, QStringLiteral("n"));
        QVERIFY(l_Build.Install.isEmpty());
    }

    void InitChainReadsBothConfigurationsFromOneHost()
    {
        // Two archives, so the CDN configuration read during Init should list exactly 2.
        ContentHost l_Host(2);
        Engine l_Engine(l_Host.Server);
        QVERIFY(l_Engine.InitOnce(Region::EU));
        QCOMPARE(l_Engine.Complete.count(), 1);
        QStringList l_Paths;
        for (auto const& l_Request : l_Host.Server.Requests())
            l_Paths << l_Request.Path;
        // Init makes exactly these four requests, in this order, and fetches no index.
        QCOMPARE(l_Paths, (QStringList{ QStringLiteral("/wow/cdns"), QStringLiteral("/wow/versions"),
                                        ContentHost::PathOf(QStringLiteral("config"), l_Host.CDNConfig),
                                        ContentHost::PathOf(QStringLiteral("config"), l_Host.BuildConfig) }));
        CASCVersion const* l_Version = l_Engine.Application.GetVersion();
        QCOMPARE(l_Version->GetCDNConfiguration().Archives.size(), std::size_t(2));
        QCOMPARE(l_Version->GetEncodingKey(), HashName(4));
    }

    void InitEndsInOneError_data()
    {
        QTest::addColumn<int>("region");
        QTest::addColumn<QString>("path");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("message"); // the text before the URL; empty: not compared
        Fault const l_None;
        // The host only has "eu" rows, so US finds no CDN entry and ends in NoCDN without a
        // request for a fault to hit.
        QTest::newRow("no host") << int(Region::US) << QString() << l_None << int(Errors::NoCDN) << QString();
        QTest::newRow("cdns 404") << int(Region::EU) << QStringLiteral("/wow/cdns") << Fault::AnswerStatus(404) << int(Errors::Network)
                                  << QStringLiteral("QtHttp error 203 when retrieving file ");
        QTest::newRow("versions 500") << int(Region::EU) << QStringLiteral("/wow/versions") << Fault::AnswerStatus(500) << int(Errors::Network)
                                      << QString();
        // "cdn" and "build" are placeholders; the test function turns them into the real
        // configuration paths once the host exists.
        QTest::newRow("cdn config 404") << int(Region::EU) << QStringLiteral("cdn") << Fault::AnswerStatus(404) << int(Errors::Network)
                                        << QString();
        // The lists and configurations tell every failure by its code, a cut body as well.
        QTest::newRow("build config cut") << int(Region::EU) << QStringLiteral("build") << Fault::CloseAfter(5) << int(Errors::Network)
                                          << QStringLiteral("QtHttp error 2 when retrieving file ");
        QTest::newRow("cdns cut") << int(Region::EU) << QStringLiteral("/wow/cdns") << Fault::CloseAfter(5) << int(Errors::Network)
                                  << QStringLiteral("QtHttp error 2 when retrieving file ");
        QTest::newRow("build config silent") << int(Region::EU) << QStringLiteral("build") << Fault::Silence() << int(Errors::Network)
                                             << QString();
        QTest::newRow("cdn config stalls") << int(Region::EU) << QStringLiteral("cdn") << Fault::StallAfter(3) << int(Errors::Network)
                                           << QString();
        // A 200 answer one byte over MaxContentBytes must be refused as a Network error instead of
        // being read.
        Fault l_Large = Fault::AnswerStatus(200, QByteArray(CASCHttp::MaxContentBytes + 1, 'a'));
        QTest::newRow("versions too large") << int(Region::EU) << QStringLiteral("/wow/versions") << l_Large << int(Errors::Network)
                                            << QStringLiteral("QtHttp error 299 when retrieving file ");
        // A 204 with an empty body is still a failed configuration fetch.
        QTest::newRow("build config empty body") << int(Region::EU) << QStringLiteral("build") << Fault::AnswerStatus(204, "")
                                                 << int(Errors::Network) << QString();
    }

    void InitEndsInOneError()
    {
        QFETCH(int, region);
        QFETCH(QString, path);
        QFETCH(Fault, fault);
        QFETCH(int, error);
        QFETCH(QString, message);
        ContentHost l_Host(1);
        // Replaces the placeholder path names from the data rows with the real configuration paths
        // of this host.
        if (path == QLatin1String("cdn"))
            path = ContentHost::PathOf(QStringLiteral("config"), l_Host.CDNConfig);
        else if (path == QLatin1String("build"))
            path = ContentHost::PathOf(QStringLiteral("config"), l_Host.BuildConfig);
        // The "no host" row leaves path empty, so no fault is set.
        if (!path.isEmpty())
            l_Host.Server.SetFault(path, fault);
        Engine l_Engine(l_Host.Server);
        QVERIFY(l_Engine.InitOnce(static_cast<Region::Type>(region)));
        QCOMPARE(l_Engine.Errors.count(), 1);
        QCOMPARE(l_Engine.Errors.first().at(0).value<Errors::Type>(), static_cast<Errors::Type>(error));
        // An empty message column means only the error type is compared; otherwise the text is the
        // prefix plus the full URL of the failed request.
        if (!message.isEmpty())
            QCOMPARE(l_Engine.Errors.first().at(1).toString(), message + QStringLiteral("http://127.0.0.1:%1").arg(l_Host.Server.Port()) + path);
    }

    void RegionWithoutVersionsRowIsNotFetched()
    {
        ContentHost l_Host(1);
        // The versions list now has only a us row, while the cdns list still has eu.
        l_Host.Server.SetFile(QStringLiteral("/wow/versions"), VersionsList({ { QStringLiteral("us"), HashName(7), HashName(8), 1, QStringLiteral("v") } }));
        Engine l_Engine(l_Host.Server);
        QVERIFY(l_Engine.InitOnce(Region::EU));
        // With a CDN row but no version row for EU, Init ends in CorruptedData.
        QCOMPARE(l_Engine.Errors.first().at(0).value<Errors::Type>(), Errors::CorruptedData);
        // Only the cdns and versions lists are requested; no configuration is fetched for the
        // missing row.
        QCOMPARE(l_Host.Server.Requests().size(), 2);
    }

    void UnsafeConfigurationNameIsRefused()
    {
        ContentHost l_Host(1);
        // A build configuration "name" holding parent-folder steps must be refused with
        // CorruptedData before it is used to form a path.
        l_Host.Server.SetFile(QStringLiteral("/wow/versions"),
                              VersionsList({ { QStringLiteral("eu"), QStringLiteral("../../../../etc"), HashName(1), 1, QStringLiteral("v") } }));
        Engine l_Engine(l_Host.Server);
        QVERIFY(l_Engine.InitOnce(Region::EU));
        QCOMPARE(l_Engine.Errors.first().at(0).value<Errors::Type>(), Errors::CorruptedData);
    }

    // The check fetches exactly what is missing, reports first to last, and ends once.
    void CheckFetchesMissingFiles()
    {
        // Three archives; below, the CDN configuration and index 1 are placed locally and index 2
        // is left empty, so the build configuration and indices 0 and 2 are missing: 3 files.
        ContentHost l_Host(3);
        Engine l_Engine(l_Host.Server);
        QVERIFY(l_Engine.InitOnce(Region::EU));
        QString const l_Root = l_Engine.Application.GetApplicationPath();
        // HashFolderForm gives the local layout for a hash name, the same layout the verifier
        // looks up.
        QVERIFY(WriteFile(l_Root + QStringLiteral("data/config/") + HashFolderForm(l_Host.CDNConfig), "present"));
        QVERIFY(WriteFile(l_Root + QStringLiteral("data/indices/") + l_Host.ArchiveNames[1] + QStringLiteral(".index"),
                          l_Host.Archives[1].Index));
        // An empty file is what a failed fetch leaves: fetched again.
        QVERIFY(WriteFile(l_Root + QStringLiteral("data/indices/") + l_Host.ArchiveNames[2] + QStringLiteral(".index"), ""));

        CASCBaseVerifier* l_Verifier = l_Engine.Application.GetBaseVerifier();
        QStringList l_Calls;
        int l_Finished = 0;
        // The size callback records index, count, percent, bytes done and bytes total; its last
        // argument is ignored.
        l_Verifier->m_OnSizeProgress = [&](int i, int n, int p, quint64 d, quint64 t, quint64) {
            l_Calls << QStringLiteral("size %1/%2 %3 %4 %5").arg(i).arg(n).arg(p).arg(d).arg(t);
        };
        // Download progress is set to a no-op, so only the size and done reports are recorded.
        l_Verifier->m_OnDownloadProgress = [&](int, int, int, quint64, quint64, quint64) {};
        l_Verifier->m_OnDownloadDone = [&](int i, int n, int p, quint64 d, quint64 t, quint64 s) {
            l_Calls << QStringLiteral("done %1/%2 %3 %4 %5 %6").arg(i).arg(n).arg(p).arg(d).arg(t).arg(s);
        };
        l_Verifier->m_OnFinished = [&] { ++l_Finished; };
        l_Verifier->Scan();
        QCOMPARE(l_Verifier->GetMissingFiles().size(), std::size_t(3));
        // Requests are cleared after Scan so that only the install's requests are counted.
        l_Host.Server.ClearRequests();
        l_Verifier->InstallMissingFiles();
        QTRY_COMPARE_WITH_TIMEOUT(l_Finished, 1, 20000);
        // The build configuration's size is read from the file the install just wrote;
        // Archives[0]'s index size is counted twice, standing for the two fetched indices.
        quint64 const l_Total = quint64(QFile(l_Root + QStringLiteral("data/config/") + HashFolderForm(l_Host.BuildConfig)).size())
                                + 2 * quint64(l_Host.Archives[0].Index.size());
        // Exactly one size report, at the start (1 of 3, 0 percent, 0 done), and one completion (3
        // of 3, 100 percent, done equal to total, last value 0).
        QCOMPARE(l_Calls, (QStringList{ QStringLiteral("size 1/3 0 0 %1").arg(l_Total),
                                        QStringLiteral("done 3/3 100 %1 %1 0").arg(l_Total) }));
        // Six requests: each of the 3 missing files is asked for twice, a size probe and then the
        // download.
        QCOMPARE(l_Host.Server.Requests().size(), 6);
        QFile l_Index(l_Root + QStringLiteral("data/indices/") + l_Host.ArchiveNames[2] + QStringLiteral(".index"));
        QVERIFY(l_Index.open(QIODevice::ReadOnly));
        // The empty index 2 was replaced by the full index served by the host.
        QCOMPARE(l_Index.readAll(), l_Host.Archives[2].Index);
        // After every reply has ended, finished still fired only once and no error was reported.
        QVERIFY(l_Engine.Settled());
        QCOMPARE(l_Finished, 1);
        QCOMPARE(l_Engine.Errors.count(), 0);

        QVERIFY(l_Engine.Application.GetIndexManager()->Load());
        CASCIndexManager* l_Indices = l_Engine.Application.GetIndexManager();
        // A full hex key from the third archive is found and reported as archive 2 (zero-based).
        CASCIndexEntry const* l_Entry = l_Indices->GetEntryByStrHash(QString::fromLatin1(l_Host.Archives[2].Keys[1].toHex()));
        QVERIFY(l_Entry);
        QCOMPARE(int(l_Entry->Archive), 2);
        // The first 17 hex characters of the same key find nothing.
        QCOMPARE(l_Indices->GetEntryByStrHash(QString::fromLatin1(l_Host.Archives[2].Keys[1].toHex().left(17))), nullptr);
    }

    void CheckRefusesErrorPages_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("message"); // the text before the URL
        // The two 404 rows differ only in their data tag: the "probe" tag faults every request,
        // the other lets the size probe through and faults the download.
        QTest::newRow("404 on the size probe") << Fault::AnswerStatus(404) << QStringLiteral("QtHttp error 203 when retrieving file ");
        QTest::newRow("404 on the download") << Fault::AnswerStatus(404) << QStringLiteral("QtHttp error 203 when retrieving file ");
        QTest::newRow("cut download") << Fault::CloseAfter(10) << QStringLiteral("Error RemoteHostClosedError for file : ");
        // A silent download is cut by the 1500 ms silence timeout set in initTestCase.
        QTest::newRow("silent download") << Fault::StallAfter(10) << QStringLiteral("QtHttp error 4 when retrieving file ");
    }

    void CheckRefusesErrorPages()
    {
        QFETCH(Fault, fault);
        QFETCH(QString, message);
        ContentHost l_Host(1);
        Engine l_Engine(l_Host.Server);
        QVERIFY(l_Engine.InitOnce(Region::EU));
        QString const l_IndexPath = l_Engine.Application.GetApplicationPath() + QStringLiteral("data/indices/")
                                    + l_Host.ArchiveNames[0] + QStringLiteral(".index");
        QString const l_Url = ContentHost::PathOf(QStringLiteral("data"), l_Host.ArchiveNames[0], QStringLiteral(".index"));
        if (QByteArray(QTest::currentDataTag()).contains("probe"))
            l_Host.Server.SetFault(l_Url, fault);
        else
        {
            // The first request, the size probe, gets a normal answer; -1 applies the fault to
            // every request after it.
            l_Host.Server.QueueFault(l_Url, Fault(), 1);
            l_Host.Server.QueueFault(l_Url, fault, -1);
        }
        CASCBaseVerifier* l_Verifier = l_Engine.Application.GetBaseVerifier();
        int l_Finished = 0;
        l_Verifier->m_OnFinished = [&] { ++l_Finished; };
        l_Verifier->Scan();
        // Errors from Init and Scan are dropped, so the counts below cover the install alone.
        l_Engine.Errors.clear();
        l_Verifier->InstallMissingFiles();
        QTRY_COMPARE_WITH_TIMEOUT(l_Engine.Errors.count(), 1, 20000);
        QCOMPARE(l_Engine.Errors.first().at(0).value<Errors::Type>(), Errors::Network);
        QCOMPARE(l_Engine.Errors.first().at(1).toString(), message + QStringLiteral("http://127.0.0.1:%1").arg(l_Host.Server.Port()) + l_Url);
        QVERIFY(l_Engine.Settled());
        // A failed install never calls m_OnFinished and leaves no index file behind.
        QCOMPARE(l_Finished, 0);
        QCOMPARE(l_Engine.Errors.count(), 1);
        QVERIFY(!QFile::exists(l_IndexPath));
    }

    void PatchConfigurationOnlyWhenNamed_data()
    {
        QTest::addColumn<QString>("patchConfig");
        QTest::addColumn<int>("missing");
        QTest::addColumn<int>("error");
        // Absent: the CDN configuration, the build configuration and the one index are missing, 3
        // files; named: the patch configuration makes 4.
        QTest::newRow("absent") << QString() << 3 << -1;
        QTest::newRow("named") << HashName(9) << 4 << -1;
        // A patch configuration name with parent-folder steps lists nothing and ends in one
        // CorruptedData error.
        QTest::newRow("unsafe") << QStringLiteral("../../x") << 0 << int(Errors::CorruptedData);
    }

    void PatchConfigurationOnlyWhenNamed()
    {
        QFETCH(QString, patchConfig);
        QFETCH(int, missing);
        QFETCH(int, error);
        ContentHost l_Host(1, patchConfig);
        Engine l_Engine(l_Host.Server);
        QVERIFY(l_Engine.InitOnce(Region::EU));
        // Scan is what adds the patch configuration to the missing list, so its count is checked
        // right after it.
        l_Engine.Application.GetBaseVerifier()->Scan();
        QCOMPARE(int(l_Engine.Application.GetBaseVerifier()->GetMissingFiles().size()), missing);
        QCOMPARE(l_Engine.Errors.count(), error < 0 ? 0 : 1);
    }

    void IndexFiles_data()
    {
        QTest::addColumn<QByteArray>("index");
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("entries");
        QTest::addColumn<bool>("deleted");
        QByteArray const l_KeyA = Md5("a");
        QByteArray const l_KeyB = Md5("b");
        // An index holding no entries loads without error.
        QTest::newRow("count 0") << IndexFile({}) << -1 << 0 << false;
        // With one zero block the two entries still load; with two, Load fails with CorruptedData,
        // keeps 1 entry and deletes the file.
        QTest::newRow("one zero block skipped") << IndexFile({ { l_KeyA, 1, 2 }, { l_KeyB, 3, 4 } }, { 0, 1 }) << -1 << 2 << false;
        QTest::newRow("two zero blocks") << IndexFile({ { l_KeyA, 1, 2 }, { l_KeyB, 3, 4 } }, { 0, 2 }) << int(Errors::CorruptedData) << 1 << true;
        // The same key twice in one file is a FileSystem error, and the file is kept.
        QTest::newRow("duplicate in one file") << IndexFile({ { l_KeyA, 1, 2 }, { l_KeyA, 3, 4 } }) << int(Errors::FileSystem) << 1 << false;
        // Eleven bytes are too short to read at all: CorruptedData, and the file is deleted.
        QTest::newRow("under 12 bytes") << QByteArray(11, 'x') << int(Errors::CorruptedData) << 0 << true;
        // Overwrites the 32-bit little-endian value at byte 24 with 1000000.
        QTest::newRow("count beyond the file") << WithLittleEndian32(IndexFile({ { l_KeyA, 1, 2 } }), 24, 1000000) << int(Errors::CorruptedData) << 0 << true;
        // 48 zero bytes, a 12-byte zero tail, and the value 2 written at byte 48.
        QTest::newRow("zero blocks eat the footer") << WithLittleEndian32(QByteArray(16 * 3, '\0') + QByteArray(12, '\0'), 48, 2) << int(Errors::CorruptedData) << 0 << true;
    }

    void IndexFiles()
    {
        QFETCH(QByteArray, index);
        QFETCH(int, error);
        QFETCH(int, entries);
        QFETCH(bool, deleted);
        ContentHost l_Host(1);
        Engine l_Engine(l_Host.Server);
        QVERIFY(l_Engine.InitOnce(Region::EU));
        QString const l_Path = l_Engine.Application.GetApplicationPath() + QStringLiteral("data/indices/") + l_Host.ArchiveNames[0]
                               + QStringLiteral(".index");
        // The test's index replaces the archive's only index before loading.
        QVERIFY(WriteFile(l_Path, index));
        CASCIndexManager* l_Indices = l_Engine.Application.GetIndexManager();
        // Load returns true exactly when the row expects no error.
        QCOMPARE(l_Indices->Load(), error < 0);
        QCOMPARE(l_Engine.Errors.count(), error < 0 ? 0 : 1);
        if (error >= 0)
            QCOMPARE(l_Engine.Errors.first().at(0).value<Errors::Type>(), static_cast<Errors::Type>(error));
        QCOMPARE(QFile::exists(l_Path), !deleted);
        // With one archive there is one index slot, which exists even after a failed load; slot 1
        // does not exist.
        QVERIFY(l_Indices->GetIndex(0));
        QVERIFY(!l_Indices->GetIndex(1));
        if (entries > 0)
            QVERIFY(l_Indices->GetEntry(CASCFast72Key(reinterpret_cast<quint8 const*>(Md5("a").constData()))));
    }

    // The lists' host comes from the environment so that tests and local runs use the
    // loopback; content URLs never go out in plain http elsewhere.
    void ContentHostOverride_data()
    {
        QTest::addColumn<QByteArray>("environment");
        QTest::addColumn<QString>("host");
        // Unset and empty both fall back to the built-in default host.
        QTest::newRow("unset") << QByteArray() << QStringLiteral("https://casc.kestavorn.com/");
        QTest::newRow("empty") << QByteArray("") << QStringLiteral("https://casc.kestavorn.com/");
        // A trailing slash is added when missing.
        QTest::newRow("loopback") << QByteArray("http://127.0.0.1:8080") << QStringLiteral("http://127.0.0.1:8080/");
        // A doubled trailing slash is folded into one.
        QTest::newRow("slashes folded") << QByteArray("https://h.example/casc//") << QStringLiteral("https://h.example/casc/");
    }

    void ContentHostOverride()
    {
        QFETCH(QByteArray, environment);
        QFETCH(QString, host);
        // The variable is set only for this row and restored when the test function returns.
        ScopedEnvironment const l_Environment("KESTAVORN_CASC_URL", environment);
        QCOMPARE(Kestavorn::Platform::CascContentHost(), host);
    }

    void EngineUsesTheOverriddenHost()
    {
        ContentHost l_Host(1);
        // The variable must be set before the engine is built, since CascContentHost is read to
        // construct it.
        ScopedEnvironment const l_Environment("KESTAVORN_CASC_URL", l_Host.Server.BaseUrl().toString().toUtf8());
        Engine l_Engine(Kestavorn::Platform::CascContentHost());
        QVERIFY(l_Engine.InitOnce(Region::EU));
        QCOMPARE(l_Engine.Complete.count(), 1);
    }

    void PlainHttpOnlyToTheLoopback_data()
    {
        QTest::addColumn<QString>("baseUrl");
        QTest::addColumn<QString>("cdnHost");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("http, loopback") << QStringLiteral("http://127.0.0.1:1") << QStringLiteral("127.0.0.1:8080") << true;
        QTest::newRow("http, localhost") << QStringLiteral("http://127.0.0.1:1") << QStringLiteral("localhost") << true;
        QTest::newRow("http, elsewhere") << QStringLiteral("http://127.0.0.1:1") << QStringLiteral("cdn.example.com") << false;
        QTest::newRow("http, private address") << QStringLiteral("http://127.0.0.1:1") << QStringLiteral("10.0.0.1") << false;
        // With an https base URL, any CDN host is allowed.
        QTest::newRow("https, elsewhere") << QStringLiteral("https://casc.example.com") << QStringLiteral("cdn.example.com") << true;
    }

    void PlainHttpOnlyToTheLoopback()
    {
        QFETCH(QString, baseUrl);
        QFETCH(QString, cdnHost);
        QFETCH(bool, allowed);
        // No server is needed: ContentUrl only builds the address and returns no value when it is
        // refused.
        Engine l_Engine(baseUrl);
        std::optional<QString> const l_Url =
            l_Engine.Application.ContentUrl(CDNsEntry{ Region::EU, CdnPath, cdnHost }, QStringLiteral("config"), HashName(1));
        QCOMPARE(l_Url.has_value(), allowed);
        if (allowed)
            QVERIFY(l_Url->endsWith(QLatin1Char('/') + CdnPath + QStringLiteral("/config/") + HashFolderForm(HashName(1))));
    }

    void PlainHttpListsAwayFromTheLoopbackAreRefused()
    {
        // A plain-http lists host away from the loopback ends Init in one Network error.
        Engine l_Engine(QStringLiteral("http://casc.example.com"));
        QVERIFY(l_Engine.InitOnce(Region::EU));
        QCOMPARE(l_Engine.Errors.first().at(0).value<Errors::Type>(), Errors::Network);
    }

    // A port nobody listens on refuses the connection before any header.
    void RefusedConnectionEndsInitOnce_data()
    {
        QTest::addColumn<bool>("listsHostDown");
        QTest::newRow("lists host") << true;
        QTest::newRow("content host") << false;
    }

    void RefusedConnectionEndsInitOnce()
    {
        QFETCH(bool, listsHostDown);
        // Starting and then stopping a server yields a port that nothing listens on any more.
        FakeHttpServer l_Closed;
        QVERIFY(l_Closed.Start());
        QString const l_ClosedUrl = l_Closed.BaseUrl().toString();
        QString const l_ClosedHost = QStringLiteral("127.0.0.1:") + QString::number(l_Closed.Port());
        l_Closed.Stop();
        ContentHost l_Host(1);
        // In the "content host" row the lists are served, but the cdns row points at the closed
        // port, so the configuration fetch is the one refused.
        if (!listsHostDown)
            l_Host.Server.SetFile(QStringLiteral("/wow/cdns"), CdnsList({ { QStringLiteral("eu"), CdnPath, { l_ClosedHost } } }));
        Engine l_Engine(listsHostDown ? l_ClosedUrl : l_Host.Server.BaseUrl().toString());
        QVERIFY(l_Engine.InitOnce(Region::EU));
        QCOMPARE(l_Engine.Complete.count(), 0);
        QCOMPARE(l_Engine.Errors.first().at(0).value<Errors::Type>(), Errors::Network);
    }

    // A disk that fills during a download: reported as a file system error, nothing kept.
    void FailedLocalWriteLeavesNoFile()
    {
        ContentHost l_Host(1);
        QString const l_Url = ContentHost::PathOf(QStringLiteral("data"), l_Host.ArchiveNames[0], QStringLiteral(".index"));
        // The index body is a block of noise bytes, and the file size limit below cuts the write
        // short.
        l_Host.Server.SetFile(l_Url, NoiseBytes(5, 1024 * 1024));
        Engine l_Engine(l_Host.Server);
        QVERIFY(l_Engine.InitOnce(Region::EU));
        QString const l_Root = l_Engine.Application.GetApplicationPath();
        // Both configurations are placed locally, so the one index is the only missing file.
        QVERIFY(WriteFile(l_Root + QStringLiteral("data/config/") + HashFolderForm(l_Host.CDNConfig), "present"));
        QVERIFY(WriteFile(l_Root + QStringLiteral("data/config/") + HashFolderForm(l_Host.BuildConfig), "present"));
        CASCBaseVerifier* l_Verifier = l_Engine.Application.GetBaseVerifier();
        int l_Finished = 0;
        l_Verifier->m_OnFinished = [&] { ++l_Finished; };
        l_Verifier->Scan();
        QCOMPARE(l_Verifier->GetMissingFiles().size(), std::size_t(1));
        {
            // The limit lives only in this inner scope, so it is lifted before the checks below
            // run.
            ScopedFileSizeLimit const l_Limit(64 * 1024);
            l_Verifier->InstallMissingFiles();
            QTRY_COMPARE_WITH_TIMEOUT(l_Engine.Errors.count(), 1, 20000);
        }
        QCOMPARE(l_Engine.Errors.first().at(0).value<Errors::Type>(), Errors::FileSystem);
        QVERIFY(l_Engine.Settled());
        QCOMPARE(l_Finished, 0);
        QCOMPARE(l_Engine.Errors.count(), 1);
        // Neither a named file nor an unnamed open one is left in the indices folder.
        QCOMPARE(FilesBelow(l_Root + QStringLiteral("data/indices")), QStringList());
        QCOMPARE(OpenFileSizesBelow(l_Root + QStringLiteral("data/indices")), QList<qint64>());
    }

    void PlayersLinksAreFollowedNotWrittenThrough_data()
    {
        QTest::addColumn<QString>("plant"); // below the install folder: "hard:" or "symbolic:" link to the outside file, else a link to the outside folder
        QTest::addColumn<QString>("lands"); // where the index ends up: "install" or "outside"
        // "symbolic:" and "hard:" plant a link at the download's .part path that points to the
        // outside file; a bare path turns that folder into a link to the outside folder.
        QTest::newRow("symbolic link at the download's file") << "symbolic:data/indices/INDEX.index.part" << "install";
        QTest::newRow("hard link at the download's file") << "hard:data/indices/INDEX.index.part" << "install";
        // Through a folder link the index is written in the outside folder, next to keep.bin.
        QTest::newRow("a folder of the path moved by the player") << "data/indices" << "outside";
    }

    void PlayersLinksAreFollowedNotWrittenThrough()
    {
        QFETCH(QString, plant);
        QFETCH(QString, lands);
        ContentHost l_Host(1);
        Engine l_Engine(l_Host.Server);
        QVERIFY(l_Engine.InitOnce(Region::EU));
        // Errors from Init are dropped so that the zero-error check below covers the install
        // alone.
        l_Engine.Errors.clear();
        QString const l_Root = l_Engine.Application.GetApplicationPath();
        QVERIFY(WriteFile(l_Root + QStringLiteral("data/config/") + HashFolderForm(l_Host.CDNConfig), "present"));
        QVERIFY(WriteFile(l_Root + QStringLiteral("data/config/") + HashFolderForm(l_Host.BuildConfig), "present"));
        QTemporaryDir l_Outside;
        QString const l_Name = l_Host.ArchiveNames[0] + QStringLiteral(".index");
        // Through a folder link, the index lands beside the player's own file.
        QString const l_OutsideFile =
            l_Outside.filePath(plant.contains(QLatin1Char(':')) ? l_Name + QStringLiteral(".part") : QStringLiteral("keep.bin"));
        QVERIFY(WriteFile(l_OutsideFile, "outside"));
        // Takes the part after the colon, if any, and replaces INDEX with the archive name.
        QString const l_Planted =
            l_Root + plant.section(QLatin1Char(':'), -1).replace(QStringLiteral("INDEX"), l_Host.ArchiveNames[0]);
        // The parent folder is created first; removeRecursively then clears any existing folder at
        // the planted path so the folder row's link can take its place.
        QVERIFY(QDir().mkpath(QFileInfo(l_Planted).absolutePath()));
        QDir(l_Planted).removeRecursively();
        if (plant.startsWith(QLatin1String("hard:")))
            QCOMPARE(::link(QFile::encodeName(l_OutsideFile).constData(), QFile::encodeName(l_Planted).constData()), 0);
        else
            QVERIFY(QFile::link(plant.contains(QLatin1Char(':')) ? l_OutsideFile : l_Outside.path(), l_Planted));
        CASCBaseVerifier* l_Verifier = l_Engine.Application.GetBaseVerifier();
        int l_Finished = 0;
        l_Verifier->m_OnFinished = [&] { ++l_Finished; };
        l_Verifier->Scan();
        l_Verifier->InstallMissingFiles();
        QTRY_COMPARE_WITH_TIMEOUT(l_Finished, 1, 20000);
        QCOMPARE(l_Engine.Errors.count(), 0);
        // The install never writes through the planted link, so the outside file keeps its
        // content.
        QCOMPARE(ReadFile(l_OutsideFile), QByteArray("outside"));
        QString const l_Index = lands == QLatin1String("outside") ? l_Outside.filePath(l_Name)
                                                                  : l_Root + QStringLiteral("data/indices/") + l_Name;
        // The index must end up as a regular file, not as the planted link.
        QVERIFY2(QFileInfo(l_Index).isFile() && !QFileInfo(l_Index).isSymLink(), qPrintable(l_Index));
    }

    // Suspended mid-file, the part received is thrown away; resumed, the file is fetched
    // again from its first byte and the run ends once.
    void SuspendAndResumeStartTheFileAgain()
    {
        ContentHost l_Host(1);
        QString const l_Url = ContentHost::PathOf(QStringLiteral("data"), l_Host.ArchiveNames[0], QStringLiteral(".index"));
        QByteArray const l_Body = NoiseBytes(6, 1024 * 1024);
        l_Host.Server.SetFile(l_Url, l_Body);
        // The queued faults apply in order: the size probe gets a normal answer, the first
        // download stalls after 300000 bytes, and later requests get the plain file.
        l_Host.Server.QueueFault(l_Url, Fault(), 1); // the size probe
        l_Host.Server.QueueFault(l_Url, Fault::StallAfter(300000), 1);
        Engine l_Engine(l_Host.Server);
        QVERIFY(l_Engine.InitOnce(Region::EU));
        QString const l_Root = l_Engine.Application.GetApplicationPath();
        QVERIFY(WriteFile(l_Root + QStringLiteral("data/config/") + HashFolderForm(l_Host.CDNConfig), "present"));
        QVERIFY(WriteFile(l_Root + QStringLiteral("data/config/") + HashFolderForm(l_Host.BuildConfig), "present"));
        QString const l_Indices = l_Root + QStringLiteral("data/indices");
        CASCBaseVerifier* l_Verifier = l_Engine.Application.GetBaseVerifier();
        int l_Finished = 0;
        l_Verifier->m_OnFinished = [&] { ++l_Finished; };
        l_Verifier->Scan();
        // Requests are cleared after Scan so that the three counted below belong to the install.
        l_Host.Server.ClearRequests();
        l_Verifier->InstallMissingFiles();
        // The stall must outlast the wait for the part already sent.
        CASCHttp::SetSilenceTimeoutMs(CASCHttp::DefaultSilenceMs);
        auto const l_Restore = qScopeGuard([] { CASCHttp::SetSilenceTimeoutMs(1500); });
        // One open file with some bytes under indices is the unnamed part being written.
        auto const l_PartWritten = [&] {
            QList<qint64> const l_Sizes = OpenFileSizesBelow(l_Indices);
            return l_Sizes.size() == 1 && l_Sizes.first() > 0;
        };
        QTRY_VERIFY_WITH_TIMEOUT(l_PartWritten(), 20000);

        // Suspending closes and throws away the part: no open file and no named file remains.
        l_Verifier->SuspendDownload();
        QCOMPARE(OpenFileSizesBelow(l_Indices), QList<qint64>());
        QCOMPARE(FilesBelow(l_Indices), QStringList());
        l_Verifier->ResumeDownload();
        QTRY_COMPARE_WITH_TIMEOUT(l_Finished, 1, 20000);

        QFile l_Index(l_Indices + QLatin1Char('/') + l_Host.ArchiveNames[0] + QStringLiteral(".index"));
        QVERIFY(l_Index.open(QIODevice::ReadOnly));
        QVERIFY(l_Index.readAll() == l_Body);
        QList<Kestavorn::TestKit::RecordedRequest> const l_Requests = l_Host.Server.Requests();
        // Three requests: the probe, the stalled download and the new download after the resume.
        QCOMPARE(l_Requests.size(), 3);
        // The new download carries no Range header, so it starts again from the first byte.
        QVERIFY(l_Requests.last().Header("range").isEmpty());
        QVERIFY(l_Engine.Settled());
        QCOMPARE(l_Finished, 1);
        QCOMPARE(l_Engine.Errors.count(), 0);
        // Only the finished index is left in the folder.
        QCOMPARE(FilesBelow(l_Indices).size(), 1);
    }

    void MissingIndexStopsLoad()
    {
        // Two archives whose indices were never fetched, so Load finds no file.
        ContentHost l_Host(2);
        Engine l_Engine(l_Host.Server);
        QVERIFY(l_Engine.InitOnce(Region::EU));
        QVERIFY(!l_Engine.Application.GetIndexManager()->Load());
        QCOMPARE(l_Engine.Errors.first().at(0).value<Errors::Type>(), Errors::FileSystem);
    }
};

// Runs the tests with a QCoreApplication, since nothing here needs a GUI.
QTEST_GUILESS_MAIN(TestCascEngine)
#include "tst_casc_engine.moc"
