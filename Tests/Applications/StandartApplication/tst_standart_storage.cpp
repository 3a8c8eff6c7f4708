// The storage step that ends a pass of an edition built with the content storage engine:
// whole passes against a generated edition on the update host and a generated build on a local
// content host, with the client's local archives damaged in the install folder.
#include "CascContentService.h"
#include "DownloadListFile.h"
#include "UpdateService.h"

#include <QtTest>

#include <functional>
#include <set>

using namespace Kestavorn::Launcher;
using namespace Kestavorn::TestKit;
namespace Kit = Kestavorn::CascKit;

namespace
{
    QString const s_Key = QStringLiteral("wow_test");
    /// Bytes flipped in entries of archives 0, 1 and 300, and an entry of archive 256 cut short.
    Kit::Damage const s_Damage{ { { 1, 40 }, { 5, 100 }, { 10, 3 } }, { { 8, 50 } }, {}, {} };
    std::vector<int> const s_Damaged{ 1, 5, 8, 10 };

    QString const s_FetchingConfiguration = QStringLiteral("Getting CDN configuration...");
    QString const s_Scanning = QStringLiteral("Load local CASC IDX files and scan current installation...");
    QString const s_LoadingList = QStringLiteral("Loading download file list...");
    QString const s_Repairing = QStringLiteral("Downloading streammed files...");
}

class StorageStepTest : public QObject, protected UpdateFixture
{
    Q_OBJECT

    std::unique_ptr<FakeHttpServer> m_Cdn;
    std::unique_ptr<Kit::ContentBuild> m_Build;
    /// Every information line the edition showed, in order, without repeats.
    QStringList m_InfoLines;

    QString ListFile() const { return m_Install + DownloadListFile::CASCListName; }

    void WriteList(std::vector<int> const& p_Entries)
    {
        QByteArray l_Lines;
        for (int const l_Entry : p_Entries)
            l_Lines += m_Build->Intact.Entries[static_cast<std::size_t>(l_Entry)].Blob.Key.left(9).toHex() + '\n';
        QVERIFY(Kit::WriteFile(ListFile(), l_Lines));
    }

    /// The installed game and its damaged local storage, with the storage step enabled.
    void PrepareInstall(Kit::Damage const& p_Damage, std::function<Kit::LocalStorage(Kit::LocalStorage)> const& p_Shape = {})
    {
        m_Build = std::make_unique<Kit::ContentBuild>(p_Damage, p_Shape);
        m_Build->Serve(*m_Cdn);
        m_Build->WriteInstall(m_Install, p_Damage);
        QVERIFY(WriteGame(m_Install, m_Files));
        MarkInstalled(s_Key, m_Install);
        FakeHost().Settings.insert(s_Key + QStringLiteral(".IsCASCEnabled"), true);
    }

    void NoteInfoLine(TestEdition const& p_Edition)
    {
        QString const l_Line = p_Edition.UISettingSnapshot().Status.InfoText;
        if (m_InfoLines.isEmpty() || m_InfoLines.last() != l_Line)
            m_InfoLines << l_Line;
    }

    /// Runs until the storage step has ended: repaired (main view, idle, empty line after the
    /// repair's line) or failed (a message for the player).
    bool RunUntilStepEnds(TestEdition& p_Edition, TaskRunner& p_Runner)
    {
        return p_Runner.RunUntil(
            [&] {
                NoteInfoLine(p_Edition);
                ApplicationUISetting const l_Setting = p_Edition.UISettingSnapshot();
                bool const l_Repaired = m_InfoLines.contains(s_Repairing) && !l_Setting.Status.IsBusy
                                     && l_Setting.Status.InfoText.isEmpty();
                return l_Repaired || !FakeHost().MessagesSnapshot().isEmpty();
            },
            60000);
    }

    bool ArchivesIntact() const { return Kit::ContentBuild::ArchivesAre(m_Install, m_Build->Intact); }

    std::set<QByteArray> ListedKeys() const
    {
        std::set<QByteArray> l_Keys;
        for (QByteArray const& l_Line : Kit::ReadFile(ListFile()).split('\n'))
            if (!l_Line.isEmpty())
                l_Keys.insert(l_Line);
        return l_Keys;
    }

    int CdnArchiveRequests() const
    {
        int l_Count = 0;
        for (RecordedRequest const& l_Request : m_Cdn->Requests())
            l_Count += l_Request.Path == Kit::PathOf(QStringLiteral("data"), m_Build->CdnName) ? 1 : 0;
        return l_Count;
    }

private slots:
    void init()
    {
        QVERIFY(SetUpFixture(s_Key));
        m_Cdn = std::make_unique<FakeHttpServer>();
        QVERIFY(m_Cdn->Start());
        qputenv("KESTAVORN_CASC_URL", m_Cdn->BaseUrl().toString().toUtf8());
        m_InfoLines.clear();
    }

    void cleanup()
    {
        qunsetenv("KESTAVORN_CASC_URL");
        m_Cdn.reset();
        m_Build.reset();
        TearDownFixture();
    }

    /// A full verification scans every archive and repairs what it found; a quick pass
    /// repairs what the last verification listed. Both end with the main view idle and the
    /// archives whole again.
    void RepairsTheArchives_data()
    {
        QTest::addColumn<bool>("fullVerify");
        QTest::addColumn<bool>("listLinked"); // the list's name a link to someone else's file
        QTest::newRow("full verification") << true << false;
        QTest::newRow("quick pass from the list") << false << false;
        QTest::newRow("full verification, a link at the list's name") << true << true;
    }

    void RepairsTheArchives()
    {
        QFETCH(bool, fullVerify);
        QFETCH(bool, listLinked);
        PrepareInstall(s_Damage);
        if (!fullVerify)
            WriteList(s_Damaged);
        QTemporaryDir l_Elsewhere;
        QString const l_LinkTarget = l_Elsewhere.filePath(QStringLiteral("someone's file"));
        if (listLinked)
        {
            QVERIFY(Kit::WriteFile(l_LinkTarget, "someone's file\n"));
            QVERIFY(QFile::link(l_LinkTarget, ListFile()));
        }
        TestEdition l_Edition(s_Key);
        TaskRunner l_Runner(l_Edition);
        QVERIFY(StartEdition(l_Edition, l_Runner));
        if (fullVerify)
        {
            QVERIFY(RunUntilStepEnds(l_Edition, l_Runner));
            m_InfoLines.clear();
            l_Edition.Repair();
        }
        QVERIFY(RunUntilStepEnds(l_Edition, l_Runner));

        QCOMPARE(FakeHost().MessagesSnapshot(), QStringList());
        QVERIFY(ArchivesIntact());
        QCOMPARE(CdnArchiveRequests(), int(s_Damaged.size()));
        QVERIFY(ListedKeys().empty());
        QVERIFY(!QFileInfo(ListFile()).isSymLink());
        if (listLinked)
            QCOMPARE(Kit::ReadFile(l_LinkTarget), QByteArray("someone's file\n"));
        QStringList const l_Expected{ s_FetchingConfiguration,
                                      QStringLiteral("Verifying basic informations..."),
                                      QStringLiteral("Load CASC Indexes..."),
                                      QStringLiteral("Load local CASC IDX files..."),
                                      fullVerify ? s_Scanning : s_LoadingList,
                                      s_Repairing,
                                      QStringLiteral("") };
        // Every line the step shows comes in this order; the quick ones may pass unseen.
        QVERIFY2(std::is_sorted(m_InfoLines.begin() + m_InfoLines.indexOf(s_FetchingConfiguration), m_InfoLines.end(),
                                [&](QString const& p_A, QString const& p_B) { return l_Expected.indexOf(p_A) < l_Expected.indexOf(p_B); }),
                 qPrintable(m_InfoLines.join(QLatin1Char('|'))));
        QVERIFY2(m_InfoLines.contains(fullVerify ? s_Scanning : s_LoadingList), qPrintable(m_InfoLines.join(QLatin1Char('|'))));
        ApplicationUISetting const l_Setting = l_Edition.UISettingSnapshot();
        QCOMPARE(l_Setting.View, quint32(Main));
        QVERIFY(!l_Setting.Status.IsPlayDisabled);
        QVERIFY2(!FakeHost().DownloadLocked, "the step never holds the download lock");
    }

    /// Index files that claim one record more than they hold, a stale record behind: the
    /// verification repairs the real damage, writes nothing where the stale records point, and
    /// the player hears of the records left out once, as a local fault.
    void UntrustedIndexIsToldOnce()
    {
        PrepareInstall(s_Damage, [](Kit::LocalStorage p_Storage) { return Kit::WithStaleIdxRecords(std::move(p_Storage), { 0 }, 1); });
        TestEdition l_Edition(s_Key);
        TaskRunner l_Runner(l_Edition);
        QVERIFY(StartEdition(l_Edition, l_Runner));
        QVERIFY(RunUntilStepEnds(l_Edition, l_Runner));
        QCOMPARE(FakeHost().MessagesSnapshot(), QStringList());
        m_InfoLines.clear();
        l_Edition.Repair();
        QVERIFY(RunUntilStepEnds(l_Edition, l_Runner));

        QCOMPARE(FakeHost().MessagesSnapshot(),
                 QStringList{ QStringLiteral("Error 1 CASCArchivesManager::FixInstall() %1 entries of the local index are in doubt and were left out")
                                  .arg(m_Build->Local.IdxFiles.size()) });
        QVERIFY(ArchivesIntact());
        QCOMPARE(CdnArchiveRequests(), int(s_Damaged.size()));
        QVERIFY(!l_Edition.UISettingSnapshot().Status.IsBusy);
    }

    /// Without the setting the pass ends with the streamed files, and the content host hears
    /// nothing.
    void DisabledStepEndsThePass()
    {
        PrepareInstall(s_Damage);
        FakeHost().Settings.insert(s_Key + QStringLiteral(".IsCASCEnabled"), false);
        TestEdition l_Edition(s_Key);
        TaskRunner l_Runner(l_Edition);
        QVERIFY(StartEdition(l_Edition, l_Runner));
        QVERIFY(RunUntilPassEnds(l_Edition, l_Runner, 1));
        QVERIFY(l_Runner.RunUntil([&] { return !IsBusy(l_Edition); }));
        QVERIFY(m_Cdn->Requests().isEmpty());
        QVERIFY(!Kit::ContentBuild::ArchivesAre(m_Install, m_Build->Intact));
    }

    /// An engine error ends the step: the player reads "Error", its type and the engine's
    /// message; the edition is idle with Play enabled and the line stays where it was.
    void EngineErrorEndsTheStep()
    {
        PrepareInstall(s_Damage);
        m_Cdn->SetFault(QStringLiteral("/wow/cdns"), Fault::AnswerStatus(404));
        TestEdition l_Edition(s_Key);
        TaskRunner l_Runner(l_Edition);
        QVERIFY(StartEdition(l_Edition, l_Runner));
        QVERIFY(RunUntilStepEnds(l_Edition, l_Runner));

        QStringList const l_Messages = FakeHost().MessagesSnapshot();
        QCOMPARE(l_Messages.size(), 1);
        QVERIFY2(l_Messages.first().startsWith(QStringLiteral("Error 2 ")), qPrintable(l_Messages.first()));
        ApplicationUISetting const l_Setting = l_Edition.UISettingSnapshot();
        QVERIFY(!l_Setting.Status.IsBusy);
        QVERIFY(!l_Setting.Status.IsPlayDisabled);
        QCOMPARE(l_Setting.Status.InfoText, s_FetchingConfiguration);
    }

    /// Aborting the repair while an entry is on its way stops the step first: the late answer
    /// writes nothing, the removed list does not come back, and the new pass ends cleanly.
    void AbortRepairStopsTheStepFirst()
    {
        PrepareInstall(s_Damage);
        WriteList(s_Damaged);
        m_Cdn->SetFault(Kit::PathOf(QStringLiteral("data"), m_Build->CdnName), Fault::Delay(1000), 1);
        TestEdition l_Edition(s_Key);
        TaskRunner l_Runner(l_Edition);
        QVERIFY(StartEdition(l_Edition, l_Runner));
        QVERIFY(l_Runner.RunUntil([&] { return CdnArchiveRequests() == 1; }, 60000));
        m_InfoLines.clear();
        l_Edition.AbortRepair();
        QVERIFY(!QFileInfo::exists(ListFile()));
        QVERIFY(RunUntilStepEnds(l_Edition, l_Runner));
        QVERIFY(m_Cdn->WaitForAnswers(1));
        l_Runner.Tick();

        QCOMPARE(FakeHost().MessagesSnapshot(), QStringList());
        QVERIFY(!QFileInfo::exists(ListFile()) || ListedKeys().empty());
        QVERIFY(Kit::ContentBuild::ArchivesAre(m_Install, m_Build->Local));
        QCOMPARE(CdnArchiveRequests(), 1);
    }

    void ScanPercent_data()
    {
        QTest::addColumn<unsigned>("done");
        QTest::addColumn<unsigned>("total");
        QTest::addColumn<int>("percent");
        QTest::newRow("a quarter") << 50u << 200u << 25;
        QTest::newRow("nothing of nothing") << 0u << 0u << 0;
        QTest::newRow("a total of 0 counts as 1") << 1u << 0u << 100;
        QTest::newRow("never above 100") << 300u << 200u << 100;
        QTest::newRow("truncated") << 2u << 3u << 66;
    }

    void ScanPercent()
    {
        QFETCH(unsigned, done);
        QFETCH(unsigned, total);
        QFETCH(int, percent);
        QCOMPARE(TestEdition::ScanPercent(done, total), percent);
    }
};

QTEST_GUILESS_MAIN(StorageStepTest)
#include "tst_standart_storage.moc"
