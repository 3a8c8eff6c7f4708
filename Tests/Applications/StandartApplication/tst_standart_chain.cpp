/*
 * Drives an edition's start-up chain against a local fake HTTP server. The chain fetches a version
 * file that names a build, then that build's manifest, then a list of content hosts. init clears
 * the shared fake host, starts a fresh server and points the update URL variable at it; cleanup
 * restores the default remote-file tuning and stops the server. Chain's rows vary the served
 * bodies and inject a fault on one path, then compare the requested paths, the player messages,
 * and the edition's build, manifest, hosts, base URL, settings and view. Other tests check the
 * size bound on endless bodies and a start on an already installed edition.
 */
#include "FakeHttpServer.h"
#include "FileMode.h"
#include "MessageRecorder.h"
#include "TaskRunner.h"
#include "TestEdition.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace Kestavorn::Launcher;
using namespace Kestavorn::TestKit;

namespace
{
    // The MD5 of an empty file: an installed empty game program needs nothing fetched.
    QByteArray const s_Manifest =
        R"({"build_str":"7.1.5","content":{"base_mac":[{"path":"Game/Wow.exe","flags":6,"md5":"D41D8CD98F00B204E9800998ECF8427E"}]}})";
    // The two player messages the rows expect: the first for a bad version file or host list, the
    // second for a bad build manifest.
    QString const s_ConfigurationFailure = QStringLiteral("Failed to get Test Edition remote configuration.");
    QString const s_BuildFailure = QStringLiteral("Failed to get Test Edition remote build infos.");

    /// An error page whose body would pass for good data.
    Fault ErrorPage(QByteArray const& p_Body)
    {
        // A 404 status carrying a body that would parse, so a row passes only if the status itself
        // is what refuses the answer.
        return Fault::AnswerStatus(404, p_Body);
    }
}

// Registers Fault as a metatype so the data table can hold it in a column.
Q_DECLARE_METATYPE(Kestavorn::TestKit::Fault)

/// The start-up chain against a fake update host: version file, build manifest, content hosts.
class StandartChainTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeHttpServer> m_Server;

    /// Serves a consistent update host: "b1" is the build of version.json, "dev7" the one of
    /// version_dev.json; both builds have a manifest.
    void ServeUpdateHost(QByteArray const& p_Version, QByteArray const& p_Manifest, QByteArray const& p_Hosts)
    {
        // Every path sits under /wow_test/ except the host list at the server root. Both builds
        // share one manifest, so dev mode changes only which files are requested.
        m_Server->SetFile(QStringLiteral("/wow_test/version.json"), p_Version);
        m_Server->SetFile(QStringLiteral("/wow_test/version_dev.json"), R"({"build":"dev7"})");
        m_Server->SetFile(QStringLiteral("/wow_test/builds/b1/info.json"), p_Manifest);
        m_Server->SetFile(QStringLiteral("/wow_test/builds/dev7/info.json"), p_Manifest);
        m_Server->SetFile(QStringLiteral("/cdns.info"), p_Hosts);
    }

    /// Runs Init until the chain has reached the manifest pass or shown a message, then until
    /// the edition is at rest, so that a second ending would have come.
    void RunChain(TestEdition& p_Edition, int p_TimeoutMs = 10000)
    {
        TaskRunner l_Runner(p_Edition);
        // The first wait ends on either outcome: a manifest pass or any player message.
        // RunUntilSettled then keeps running until the edition is idle, so a second pass or
        // message would reach the checks.
        p_Edition.Init();
        QVERIFY(l_Runner.RunUntil(
            [&] { return p_Edition.ManifestPasses > 0 || !FakeHost().MessagesSnapshot().isEmpty(); }, p_TimeoutMs));
        QVERIFY(l_Runner.RunUntilSettled());
    }

    // Paths come back in the order the server received them, duplicates included, so a repeated or
    // extra fetch fails the comparison in Chain.
    QStringList RequestedPaths() const
    {
        QStringList l_Paths;
        for (RecordedRequest const& l_Request : m_Server->Requests())
            l_Paths << l_Request.Path;
        return l_Paths;
    }

private slots:
    void init()
    {
        // FakeHost state outlives each test, so its messages, settings and dev mode flag are
        // cleared first.
        FakeHost().Reset();
        m_Server = std::make_unique<FakeHttpServer>();
        QVERIFY(m_Server->Start());
        // Each new server may listen on a different port, so the variable is set again for every
        // test.
        qputenv("KESTAVORN_UPDATE_URL", m_Server->BaseUrl().toString().toUtf8());
    }

    void cleanup()
    {
        // Tuning applies to the whole process; restoring the defaults keeps one row's short stall
        // time-out from reaching the next row.
        Application::SetRemoteFileTuning(RemoteFileTuning());
        m_Server.reset();
    }

    void Chain_data()
    {
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<QByteArray>("manifest");
        QTest::addColumn<QByteArray>("hosts");
        QTest::addColumn<bool>("devMode");
        QTest::addColumn<QString>("failingPath");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("message");     // empty: the chain succeeds
        QTest::addColumn<QStringList>("requested");
        QTest::addColumn<QStringList>("expectedHosts");

        QByteArray const l_Version = R"({"build":"b1"})";
        // The three fetches in their order. A failing row expects the list cut right after the
        // failed request: the version file only, up to the manifest, or all three.
        QStringList const l_All = { "/wow_test/version.json", "/wow_test/builds/b1/info.json", "/cdns.info" };
        QStringList const l_UpToManifest = l_All.mid(0, 2);
        QStringList const l_VersionOnly = l_All.mid(0, 1);

        QTest::newRow("two hosts, one with a port")
            << l_Version << s_Manifest << QByteArray("a.test b.test:8080") << false << "" << Fault() << "" << l_All
            << QStringList{ "a.test", "b.test:8080" };
        QTest::newRow("dev mode")
            << l_Version << s_Manifest << QByteArray("a.test") << true << "" << Fault() << ""
            << QStringList{ "/wow_test/version_dev.json", "/wow_test/builds/dev7/info.json", "/cdns.info" }
            << QStringList{ "a.test" };
        // Hosts are split on blanks and line ends and empty pieces are dropped, so " a.test
        // b.test \r\n" gives exactly a.test and b.test.
        QTest::newRow("blanks and CRLF around hosts")
            << l_Version << s_Manifest << QByteArray(" a.test  b.test \r\n") << false << "" << Fault() << "" << l_All
            << QStringList{ "a.test", "b.test" };
        QTest::newRow("one host and a line end")
            << l_Version << s_Manifest << QByteArray("a.test\n") << false << "" << Fault() << "" << l_All
            << QStringList{ "a.test" };

        QTest::newRow("version not JSON")
            << QByteArray("<html>oops</html>") << s_Manifest << QByteArray("a.test") << false << "" << Fault()
            << s_ConfigurationFailure << l_VersionOnly << QStringList();
        QTest::newRow("version not an object")
            << QByteArray(R"(["b1"])") << s_Manifest << QByteArray("a.test") << false << "" << Fault()
            << s_ConfigurationFailure << l_VersionOnly << QStringList();
        // The served body is the valid version file, so only the 404 status can make this row
        // fail.
        QTest::newRow("version 404")
            << l_Version << s_Manifest << QByteArray("a.test") << false << "/wow_test/version.json"
            << ErrorPage(l_Version) << s_ConfigurationFailure << l_VersionOnly << QStringList();
        // With a silent host, only the stall time-out set in Chain can end the request.
        QTest::newRow("version host silent")
            << l_Version << s_Manifest << QByteArray("a.test") << false << "/wow_test/version.json"
            << Fault::Silence() << s_ConfigurationFailure << l_VersionOnly << QStringList();
        QTest::newRow("manifest host stalls mid-body")
            << l_Version << s_Manifest << QByteArray("a.test") << false << "/wow_test/builds/b1/info.json"
            << Fault::StallAfter(10) << s_BuildFailure << l_UpToManifest << QStringList();
        QTest::newRow("manifest not JSON")
            << l_Version << QByteArray("nope") << QByteArray("a.test") << false << "" << Fault() << s_BuildFailure
            << l_UpToManifest << QStringList();
        QTest::newRow("manifest 404")
            << l_Version << s_Manifest << QByteArray("a.test") << false << "/wow_test/builds/b1/info.json"
            << ErrorPage(s_Manifest) << s_BuildFailure << l_UpToManifest << QStringList();
        // A failure at the host list shows the configuration message, not the build one, although
        // the manifest was already read.
        QTest::newRow("hosts 404")
            << l_Version << s_Manifest << QByteArray("a.test") << false << "/cdns.info"
            << ErrorPage("error.page.test") << s_ConfigurationFailure << l_All << QStringList();
        // Closing after 6 bytes leaves exactly "a.test", which would parse as a host, so the early
        // close itself must fail the chain.
        QTest::newRow("hosts cut short")
            << l_Version << s_Manifest << QByteArray("a.test b.test") << false << "/cdns.info" << Fault::CloseAfter(6)
            << s_ConfigurationFailure << l_All << QStringList();
        // An empty body, or one of blanks and line ends only, yields no host and fails like a
        // fetch error.
        QTest::newRow("hosts empty")
            << l_Version << s_Manifest << QByteArray() << false << "" << Fault() << s_ConfigurationFailure << l_All
            << QStringList();
        QTest::newRow("hosts only blanks")
            << l_Version << s_Manifest << QByteArray(" \r\n ") << false << "" << Fault() << s_ConfigurationFailure
            << l_All << QStringList();
    }

    void Chain()
    {
        QFETCH(QByteArray, version);
        QFETCH(QByteArray, manifest);
        QFETCH(QByteArray, hosts);
        QFETCH(bool, devMode);
        QFETCH(QString, failingPath);
        QFETCH(Fault, fault);
        QFETCH(QString, message);
        QFETCH(QStringList, requested);
        QFETCH(QStringList, expectedHosts);

        ServeUpdateHost(version, manifest, hosts);
        if (!failingPath.isEmpty())
            m_Server->SetFault(failingPath, fault);
        // Other faults end their request on their own, so they keep the default time-out, which
        // shows the chain does not rely on a time-out for them.
        if (fault.Silent || fault.StallAfterBytes >= 0)
        {
            // Only against a server that truly stops: there the time-out is the one way out.
            RemoteFileTuning l_Tuning;
            l_Tuning.StallTimeoutMs = 200;
            Application::SetRemoteFileTuning(l_Tuning);
        }
        FakeHost().DevMode = devMode;

        TestEdition l_Edition;
        RunChain(l_Edition);

        QCOMPARE(RequestedPaths(), requested);
        QCOMPARE(FakeHost().MessagesSnapshot(), message.isEmpty() ? QStringList() : QStringList{ message });
        // A failed chain must run no manifest pass, write no setting, stay on the loading view and
        // store no host.
        if (!message.isEmpty())
        {
            QCOMPARE(l_Edition.ManifestPasses.load(), 0);
            QVERIFY2(FakeHost().Settings.isEmpty(), "a failed chain writes no setting");
            QCOMPARE(l_Edition.UISettingSnapshot().View, quint32(Loading));
            QVERIFY(l_Edition.m_CDNHosts.isEmpty());
            return;
        }

        // Exactly one pass, so the settle run in RunChain found no second ending.
        QCOMPARE(l_Edition.ManifestPasses.load(), 1);
        QCOMPARE(l_Edition.m_Build, devMode ? QStringLiteral("dev7") : QStringLiteral("b1"));
        QCOMPARE(l_Edition.m_Manifest.build_str, QStringLiteral("7.1.5"));
        QCOMPARE(l_Edition.m_CDNHosts, expectedHosts);
        QStringList l_BaseUrls;
        for (QString const& l_Host : expectedHosts)
            l_BaseUrls << QStringLiteral("http://") + l_Host + QLatin1Char('/');
        QVERIFY2(l_BaseUrls.contains(l_Edition.m_BaseUrl), qPrintable(l_Edition.m_BaseUrl));

        // A first pass on an edition that is not installed: full verification, install view;
        // the pass writes ".ManifestBuilt" false again, so the next start verifies in full too.
        QCOMPARE(FakeHost().Settings.keys(), QStringList{ "wow_test.ManifestBuilt" });
        QCOMPARE(FakeHost().Settings.value(QStringLiteral("wow_test.ManifestBuilt")), QVariant(false));
        QVERIFY(l_Edition.m_FullVerify);
        QCOMPARE(l_Edition.UISettingSnapshot().View, quint32(InstallOrLocate));
    }

    /// A body that never ends is refused as soon as it passes its bound, not by a time-out: the
    /// build manifest's bound is its own, every other body keeps the default one. The player
    /// reads the chain's own words; the log tells the cause.
    void EndlessBodyRefusedAtItsBound_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("bound");
        QTest::addColumn<QString>("message");

        // Both bounds are read from the application, so the expected log line follows any change
        // to their values.
        qint64 const l_Default = Application::s_DefaultMaxContentBytes;
        QTest::newRow("version file") << "/wow_test/version.json" << l_Default << s_ConfigurationFailure;
        QTest::newRow("build manifest") << "/wow_test/builds/b1/info.json" << MaxBuildManifestBytes << s_BuildFailure;
        QTest::newRow("content hosts") << "/cdns.info" << l_Default << s_ConfigurationFailure;
    }

    void EndlessBodyRefusedAtItsBound()
    {
        QFETCH(QString, path);
        QFETCH(qint64, bound);
        QFETCH(QString, message);
        ServeUpdateHost(R"({"build":"b1"})", s_Manifest, "a.test");
        // An endless body never completes, so only the byte bound can end it; RunChain gets 120
        // seconds so that a slow read still reaches the bound.
        m_Server->SetFault(path, Fault::EndlessBody());

        Kestavorn::HostTests::MessageRecorder l_Log;
        TestEdition l_Edition;
        RunChain(l_Edition, 120000);

        QCOMPARE(FakeHost().MessagesSnapshot(), QStringList{ message });
        // Exactly one line from Application:: is expected, naming the bound that applied and the
        // full URL of the refused body.
        QCOMPARE(l_Log.Lines().filter(QStringLiteral("Application::")),
                 QStringList{ QStringLiteral("Application::GetRemoteFileContent body larger than %1 bytes from %2")
                                  .arg(bound)
                                  .arg(m_Server->Url(path).toString()) });
    }

    void ChainOnInstalledEdition()
    {
        // The game program is created as an empty file, as the manifest entry expects, so the pass
        // finds nothing to fetch.
        QTemporaryDir l_Install;
        QString l_Game = l_Install.path() + QStringLiteral("/Game/Wow.exe");
        QVERIFY(QDir().mkpath(QFileInfo(l_Game).path()));
        QFile l_File(l_Game);
        QVERIFY(l_File.open(QIODevice::WriteOnly));
        l_File.close();
        // Mode 0666 starts the file without execute bits; the last check expects 0755, set by the
        // pass from the entry's flags 6.
        QCOMPARE(Kestavorn::Platform::SetFileMode(l_Game, 0666), 0);

        ServeUpdateHost(R"({"build":"b1"})", s_Manifest, "a.test");
        // Installed, with a folder and a built manifest. The pass must keep the quick check and
        // write no setting, which is checked against the copy taken before the run.
        FakeHost().Settings = { { QStringLiteral("wow_test.Installed"), true },
                                { QStringLiteral("wow_test.InstallFolder"), l_Install.path() + QLatin1Char('/') },
                                { QStringLiteral("wow_test.ManifestBuilt"), true } };
        auto const l_Before = FakeHost().Settings;

        TestEdition l_Edition;
        RunChain(l_Edition);

        QCOMPARE(l_Edition.ManifestPasses.load(), 1);
        QVERIFY(FakeHost().MessagesSnapshot().isEmpty());
        QVERIFY2(!l_Edition.m_FullVerify, "an installed edition keeps its quick check");
        QCOMPARE(FakeHost().Settings, l_Before);
        QCOMPARE(l_Edition.UISettingSnapshot().View, quint32(Main));
        QCOMPARE(l_Edition.m_InstallPath, l_Install.path() + QLatin1Char('/'));
        QCOMPARE(Kestavorn::Platform::FileMode(l_Game).value_or(0), 0755u);
    }
};

QTEST_GUILESS_MAIN(StandartChainTest)
#include "tst_standart_chain.moc"
