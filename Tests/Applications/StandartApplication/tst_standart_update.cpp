#include "ApplicationAsyncHttpDownloader.h"
#include "DownloadListFile.h"
#include "FileMode.h"
#include "FrameworkTestSupport.h"
#include "UpdateService.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace Kestavorn::Launcher;
using namespace Kestavorn::TestKit;

namespace
{
    QString const s_Key = QStringLiteral("wow_test");
    QByteArray const s_Damaged = "damaged by the test\n";

    /// What a test does to an installed file.
    enum class Damage
    {
        Corrupt, ///< other bytes
        Remove,
        Truncate ///< the first half of the right bytes
    };

    using DamageMap = QMap<QString, Damage>;
}

Q_DECLARE_METATYPE(DamageMap)

/// Whole passes of the engine against a generated edition on a fake update host and content
/// host: installs, quick and full checks, failing hosts, a restart in the middle of an
/// install and the wait for the game.
class StandartUpdateTest : public QObject, protected UpdateFixture
{
    Q_OBJECT


    QString InstallFile(QString const& p_Path) const { return m_Install + p_Path; }

    void DamageFile(QString const& p_Path, Damage p_Damage)
    {
        QString const l_File = InstallFile(p_Path);
        switch (p_Damage)
        {
            case Damage::Corrupt:
                QFile::remove(l_File);
                QVERIFY(WriteFile(l_File, s_Damaged));
                break;
            case Damage::Remove:
                QVERIFY(QFile::remove(l_File));
                break;
            case Damage::Truncate:
            {
                QByteArray const l_Content = FileOf(m_Files, p_Path).Content;
                QFile::remove(l_File);
                QVERIFY(WriteFile(l_File, l_Content.left(l_Content.size() / 2)));
                break;
            }
        }
    }

    /// The installed game with p_Damage done to it, known to the settings as installed.
    void PrepareInstalledGame(DamageMap const& p_Damage = {})
    {
        QVERIFY(WriteGame(m_Install, m_Files));
        for (auto l_Damage = p_Damage.begin(); l_Damage != p_Damage.end(); ++l_Damage)
            DamageFile(l_Damage.key(), l_Damage.value());
        MarkInstalled(s_Key, m_Install);
    }

    /// The game language's files hold their right bytes and modes, the other language's
    /// files are not there, and nothing is left half-done.
    void VerifyCompleteInstall(TestEdition const& p_Edition)
    {
        for (EditionFile const& l_File : m_Files)
        {
            if (l_File.IsOtherLanguage())
                QVERIFY2(!QFileInfo::exists(InstallFile(l_File.Path)), qPrintable(l_File.Path));
            else
                QVERIFY2(ReadFile(InstallFile(l_File.Path)) == l_File.Content, qPrintable(l_File.Path));
        }
        using Kestavorn::Platform::FileMode;
        QCOMPARE(FileMode(InstallFile(QStringLiteral("Game/Wow.exe"))).value_or(0), 0755u);
        QCOMPARE(FileMode(InstallFile(QStringLiteral("Game/Tool"))).value_or(0), 0555u);
        QCOMPARE(FileMode(InstallFile(QStringLiteral("Data/readonly.dat"))).value_or(0222) & 0222, 0u);
        QCOMPARE(PartFiles(m_Install), QStringList());
        VerifyEndedCleanly(p_Edition);
    }

    void VerifyEndedCleanly(TestEdition const& p_Edition)
    {
        ApplicationUISetting const l_Setting = p_Edition.UISettingSnapshot();
        QCOMPARE(l_Setting.View, quint32(Main));
        QVERIFY(!l_Setting.Status.IsBusy);
        QVERIFY(!l_Setting.Status.IsPlayDisabled);
        QCOMPARE(l_Setting.Status.InfoText, QStringLiteral(""));
        QCOMPARE(l_Setting.Status.Version, QStringLiteral("1.2.3"));
        QCOMPARE(FakeHost().MessagesSnapshot(), QStringList());
        QVERIFY2(!FakeHost().DownloadLocked, "the download lock is released");
        QVERIFY(!FakeHost().Settings.contains(s_Key + QStringLiteral(".FullVerifyPending")));
    }

    QString ListFile(QLatin1String p_Name) const { return m_Install + p_Name; }

private slots:
    void init() { QVERIFY(SetUpFixture(s_Key)); }
    void cleanup() { TearDownFixture(); }

    void InstallIntoEmptyFolder()
    {
        TestEdition l_Edition;
        TaskRunner l_Runner(l_Edition);
        QVERIFY(StartEdition(l_Edition, l_Runner));
        QCOMPARE(l_Edition.UISettingSnapshot().View, quint32(InstallOrLocate));

        QVERIFY(l_Edition.Install(m_Install, false));
        QVERIFY(RunUntilPassEnds(l_Edition, l_Runner, 1));

        VerifyCompleteInstall(l_Edition);
        // Every file here ends within a sample interval: only the samples taken as each one
        // ends give the speed.
        QVERIFY(l_Edition.UISettingSnapshot().Status.BytesPerSecond > 0);
        QCOMPARE(ReadFile(ListFile(DownloadListFile::BaseListName)), QByteArray());
        QCOMPARE(ReadFile(ListFile(DownloadListFile::StreamedListName)), QByteArray());
        EditionFile const& l_FromUpdateHost = FileOf(m_Files, QStringLiteral("Data/update.dat"));
        QVERIFY(!m_Service->UpdateHost.Requests().isEmpty());
        QVERIFY2(!m_Service->RequestsOf(UpdateService::FilePath(s_Key, l_FromUpdateHost)).isEmpty(), "flag 64 fetched");
        for (RecordedRequest const& l_Request : m_Service->ContentHost.Requests())
            QVERIFY2(l_Request.Path != UpdateService::FilePath(s_Key, l_FromUpdateHost),
                     "flag 64 never from a content host");
    }

    void InstallOnFolderHoldingTheGame()
    {
        // A damaged file flagged 32 and a missing streamed file, both named by lists of an
        // earlier install: the lists go, and the quick check trusts the rest.
        QVERIFY(WriteGame(m_Install, m_Files));
        DamageFile(QStringLiteral("Data/full.dat"), Damage::Corrupt);
        DamageFile(QStringLiteral("Stream/a.dat"), Damage::Remove);
        QVERIFY(WriteFile(ListFile(DownloadListFile::BaseListName), "Data/full.dat\n"));
        QVERIFY(WriteFile(ListFile(DownloadListFile::StreamedListName), "Stream/a.dat\n"));
        QVERIFY(WriteFile(ListFile(DownloadListFile::CASCListName), "0123\n"));

        TestEdition l_Edition;
        TaskRunner l_Runner(l_Edition);
        QVERIFY(StartEdition(l_Edition, l_Runner));
        QVERIFY(l_Edition.Install(m_Install, true));
        QVERIFY(RunUntilPassEnds(l_Edition, l_Runner, 1));

        VerifyEndedCleanly(l_Edition);
        QCOMPARE(m_Service->ContentHost.Requests().size(), 0);
        QCOMPARE(m_Service->RequestedFiles(s_Key, m_Files), QStringList());
        for (QLatin1String l_List :
             { DownloadListFile::BaseListName, DownloadListFile::StreamedListName, DownloadListFile::CASCListName })
            QVERIFY2(!QFileInfo::exists(ListFile(l_List)), l_List.data());
        QCOMPARE(ReadFile(InstallFile(QStringLiteral("Data/full.dat"))), s_Damaged);
    }

    void Check_data()
    {
        QTest::addColumn<DamageMap>("damage");
        QTest::addColumn<QByteArray>("baseList"); // null: no list file
        QTest::addColumn<QByteArray>("streamedList");
        QTest::addColumn<bool>("repair"); // a full verification after the quick pass
        QTest::addColumn<QStringList>("fetched"); // in manifest order

        QTest::newRow("quick: damaged base files without flag 32")
            << DamageMap{ { "Data/plain.dat", Damage::Corrupt },        { "Game/Wow.exe", Damage::Remove },
                          { "Data/enUS/speech.dat", Damage::Truncate }, { "Data/readonly.dat", Damage::Corrupt },
                          { "Data/full.dat", Damage::Corrupt },         { "Stream/a.dat", Damage::Remove } }
            << QByteArray() << QByteArray() << false
            << QStringList{ "Game/Wow.exe", "Data/readonly.dat", "Data/plain.dat", "Data/enUS/speech.dat" };
        QTest::newRow("quick: flag 32 and streamed files only when listed")
            << DamageMap{ { "Data/full.dat", Damage::Truncate }, { "Stream/a.dat", Damage::Remove } }
            << QByteArray("Data/full.dat\n") << QByteArray("Stream/a.dat\n") << false
            << QStringList{ "Data/full.dat", "Stream/a.dat" };
        QTest::newRow("quick: an existing file flagged 128 never, even listed")
            << DamageMap{ { "Data/config.wtf", Damage::Corrupt } } << QByteArray("Data/config.wtf\n") << QByteArray()
            << false << QStringList();
        QTest::newRow("quick: a missing file flagged 128")
            << DamageMap{ { "Data/config.wtf", Damage::Remove } } << QByteArray() << QByteArray() << false
            << QStringList{ "Data/config.wtf" };
        QTest::newRow("full: every damaged file")
            << DamageMap{ { "Data/plain.dat", Damage::Corrupt },
                          { "Data/full.dat", Damage::Corrupt },
                          { "Data/update.dat", Damage::Remove },
                          { "Stream/a.dat", Damage::Truncate },
                          { "Data/config.wtf", Damage::Corrupt } }
            << QByteArray() << QByteArray() << true
            << QStringList{ "Data/plain.dat", "Data/full.dat", "Data/update.dat", "Stream/a.dat" };
    }

    void Check()
    {
        QFETCH(DamageMap, damage);
        QFETCH(QByteArray, baseList);
        QFETCH(QByteArray, streamedList);
        QFETCH(bool, repair);
        QFETCH(QStringList, fetched);

        PrepareInstalledGame(damage);
        if (!baseList.isNull())
            QVERIFY(WriteFile(ListFile(DownloadListFile::BaseListName), baseList));
        if (!streamedList.isNull())
            QVERIFY(WriteFile(ListFile(DownloadListFile::StreamedListName), streamedList));
        // Files of the other language are never looked at, whatever they hold.
        for (EditionFile const& l_File : m_Files)
        {
            if (l_File.IsOtherLanguage())
                QVERIFY(WriteFile(InstallFile(l_File.Path), s_Damaged));
        }

        TestEdition l_Edition;
        TaskRunner l_Runner(l_Edition);
        QVERIFY(StartEdition(l_Edition, l_Runner));
        QVERIFY(RunUntilPassEnds(l_Edition, l_Runner, 1));
        if (repair)
        {
            l_Edition.Repair();
            QVERIFY(RunUntilPassEnds(l_Edition, l_Runner, 2));
        }

        VerifyEndedCleanly(l_Edition);
        QCOMPARE(m_Service->RequestedFiles(s_Key, m_Files), fetched);
        for (EditionFile const& l_File : m_Files)
        {
            QByteArray const l_Now = ReadFile(InstallFile(l_File.Path));
            if (fetched.contains(l_File.Path) || (!damage.contains(l_File.Path) && !l_File.IsOtherLanguage()))
                QVERIFY2(l_Now == l_File.Content, qPrintable(l_File.Path));
            else
                QVERIFY2(l_Now != l_File.Content, qPrintable(l_File.Path + QStringLiteral(" left as it was")));
        }
        QCOMPARE(PartFiles(m_Install), QStringList());
        if (repair)
        {
            QCOMPARE(ReadFile(ListFile(DownloadListFile::BaseListName)), QByteArray());
            QCOMPARE(ReadFile(ListFile(DownloadListFile::StreamedListName)), QByteArray());
        }
        else
        {
            // Fetched lines left their lists; the others stayed.
            QByteArray const l_BaseLeft =
                baseList.isNull() || fetched.contains(QString::fromUtf8(baseList.trimmed())) ? QByteArray() : baseList;
            if (!baseList.isNull())
                QCOMPARE(ReadFile(ListFile(DownloadListFile::BaseListName)), l_BaseLeft);
            if (!streamedList.isNull())
                QCOMPARE(ReadFile(ListFile(DownloadListFile::StreamedListName)), QByteArray());
        }
    }

    void SlowSizeProbesAllAnswerWithinTheirLimit()
    {
        // More files than the network manager asks for at once, each probe answered late: a
        // probe's time limit must run from when it is sent, not from when it was queued.
        for (int l_Index = 0; l_Index < 40; ++l_Index)
        {
            QString const l_Path = QStringLiteral("Data/many/%1.dat").arg(l_Index);
            m_Files.push_back(EditionFile{ l_Path, 0, QString(), false, GeneratedContent(l_Path, 300) });
        }
        m_Service->Serve(s_Key, m_Files);
        for (EditionFile const& l_File : m_Files)
        {
            if (l_File.Path.startsWith(QStringLiteral("Data/many/")))
                m_Service->ContentHost.SetFault(UpdateService::FilePath(s_Key, l_File), Fault::Delay(150), 1);
        }

        TestEdition l_Edition;
        TaskRunner l_Runner(l_Edition);
        QVERIFY(StartEdition(l_Edition, l_Runner, 600));
        QVERIFY(l_Edition.Install(m_Install, false));
        std::optional<quint64> l_TotalShown;
        QVERIFY(l_Runner.RunUntil(
            [&] {
                ApplicationUISetting const l_Setting = l_Edition.UISettingSnapshot();
                if (l_Setting.Status.State == Downloading && !l_TotalShown)
                    l_TotalShown = l_Setting.Status.TotalBytes;
                return PassEnded(l_Edition, 1);
            },
            60000));

        VerifyCompleteInstall(l_Edition);
        // Every size counted: the bar's total is the bytes of the base files of the language
        // installed (enUS).
        quint64 l_BaseBytes = 0;
        for (EditionFile const& l_File : m_Files)
        {
            if (!l_File.Streamed && (l_File.Locale.isEmpty() || l_File.Locale == QStringLiteral("enUS")))
                l_BaseBytes += static_cast<quint64>(l_File.Content.size());
        }
        QVERIFY(l_TotalShown);
        QCOMPARE(*l_TotalShown, l_BaseBytes);
    }

    void FailingHosts_data()
    {
        QTest::addColumn<Fault>("fault"); // on Data/plain.dat, damaged on disk
        QTest::addColumn<int>("times"); // requests the fault applies to, the size probe first
        QTest::addColumn<bool>("refusingHost"); // the host list names a port nobody listens on
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<int>("requests"); // of Data/plain.dat; -1: not counted

        Fault l_Wrong;
        l_Wrong.CorruptBytes = true;
        QTest::newRow("404") << Fault::AnswerStatus(404) << -1 << false << false << 6;
        QTest::newRow("500") << Fault::AnswerStatus(500) << -1 << false << false << 6;
        QTest::newRow("connection refused") << Fault() << 0 << true << false << -1;
        QTest::newRow("wrong bytes every time") << l_Wrong << -1 << false << false << 7;
        QTest::newRow("wrong bytes once, then right") << l_Wrong << 2 << false << true << 3;
        // Qt may send the cut request again by itself: the count is not fixed.
        QTest::newRow("cut short once") << Fault::CloseAfter(1000) << 2 << false << true << -1;
        QTest::newRow("size probe that never answers") << Fault::Delay(20000) << 1 << false << true << 2;
    }

    void FailingHosts()
    {
        QFETCH(Fault, fault);
        QFETCH(int, times);
        QFETCH(bool, refusingHost);
        QFETCH(bool, succeeds);
        QFETCH(int, requests);

        QString const l_Plain = QStringLiteral("Data/plain.dat");
        QString const l_Path = UpdateService::FilePath(s_Key, FileOf(m_Files, l_Plain));
        PrepareInstalledGame({ { l_Plain, Damage::Corrupt } });
        // A listed file keeps its line until it is in place.
        QByteArray const l_Listed = "Data/plain.dat\n";
        QVERIFY(WriteFile(ListFile(DownloadListFile::BaseListName), l_Listed));
        if (times != 0)
            m_Service->ContentHost.SetFault(l_Path, fault, times);
        if (refusingHost)
            m_Service->SetContentHost(Kestavorn::FrameworkTests::RefusingPort());

        TestEdition l_Edition;
        TaskRunner l_Runner(l_Edition);
        QVERIFY(StartEdition(l_Edition, l_Runner, 500));
        QVERIFY(RunUntilPassEnds(l_Edition, l_Runner, 1));

        QVERIFY2(!FakeHost().DownloadLocked, "the download lock is released");
        QCOMPARE(PartFiles(m_Install), QStringList());
        if (requests >= 0)
            QCOMPARE(m_Service->RequestsOf(l_Path).size(), requests);
        if (succeeds)
        {
            VerifyCompleteInstall(l_Edition);
            QCOMPARE(ReadFile(ListFile(DownloadListFile::BaseListName)), QByteArray());
            return;
        }
        QCOMPARE(ReadFile(ListFile(DownloadListFile::BaseListName)), l_Listed);

        // A failure the player sees, the old file kept, and the edition free for a repair.
        QCOMPARE(l_Edition.HandOvers.load(), 0);
        // The downloader may have said more (an HTTP error per attempt); the engine says once
        // which file failed.
        QStringList const l_Messages = FakeHost().MessagesSnapshot();
        QCOMPARE(l_Messages.filter(l_Plain).size(), 1);
        ApplicationUISetting const l_Setting = l_Edition.UISettingSnapshot();
        QVERIFY(!l_Setting.Status.IsBusy);
        QVERIFY2(l_Setting.Status.InfoText.contains(l_Plain), qPrintable(l_Setting.Status.InfoText));
        QCOMPARE(ReadFile(InstallFile(l_Plain)), s_Damaged);

        m_Service->ContentHost.ClearFaults();
        FakeHost().Messages.clear();
        l_Edition.Repair();
        QVERIFY(IsBusy(l_Edition));
        if (refusingHost)
            return; // the edition keeps the host list it read at start
        QVERIFY(RunUntilPassEnds(l_Edition, l_Runner, 1));
        VerifyCompleteInstall(l_Edition);
    }

    void RefusedPathFailsThePass_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("full"); // an install over the game: a full verification
        QTest::addColumn<QString>("shown"); // the path as the player reads it
        QTest::addColumn<bool>("playDisabled");

        QString const l_Plain = QStringLiteral("Data/plain.dat");
        QString const l_Linked = QStringLiteral("Linked/a.dat");
        QString const l_Nul = QStringLiteral("Data/nul\\x00name.dat");
        for (bool l_Full : { false, true })
        {
            char const* const l_Check = l_Full ? ", full check" : ", quick check";
            QTest::newRow(qPrintable(QStringLiteral("base file a link leading out") + l_Check))
                << "file link" << l_Full << l_Plain << true;
            QTest::newRow(qPrintable(QStringLiteral("streamed file through a folder link leading out") + l_Check))
                << "folder link" << l_Full << l_Linked << false;
            QTest::newRow(qPrintable(QStringLiteral("NUL in a base path") + l_Check))
                << "nul" << l_Full << l_Nul << true;
        }
    }

    /// A manifest path that leaves the install folder ends the pass as a failure naming it,
    /// whichever check meets it; nothing is fetched, and the outside file is left alone.
    void RefusedPathFailsThePass()
    {
        QFETCH(QString, setup);
        QFETCH(bool, full);
        QFETCH(QString, shown);
        QFETCH(bool, playDisabled);

        QVERIFY(WriteGame(m_Install, m_Files));
        if (!full)
            MarkInstalled(s_Key, m_Install);
        QString const l_Outside = m_Root->path() + QStringLiteral("/outside/");
        if (setup == QLatin1String("file link"))
        {
            QString const l_Plain = QStringLiteral("Data/plain.dat");
            QVERIFY(WriteFile(l_Outside + QStringLiteral("plain.dat"), FileOf(m_Files, l_Plain).Content));
            QVERIFY(QFile::remove(InstallFile(l_Plain)));
            QVERIFY(QFile::link(l_Outside + QStringLiteral("plain.dat"), InstallFile(l_Plain)));
        }
        else if (setup == QLatin1String("folder link"))
        {
            m_Files.push_back(EditionFile{ QStringLiteral("Linked/a.dat"), 0, QString(), true, "streamed" });
            QVERIFY(WriteFile(l_Outside + QStringLiteral("a.dat"), "the player's own file"));
            QVERIFY(QFile::link(l_Outside, InstallFile(QStringLiteral("Linked"))));
        }
        else
        {
            QString const l_Path = QStringLiteral("Data/nul") + QChar(0) + QStringLiteral("name.dat");
            m_Files.push_back(EditionFile{ l_Path, 0, QString(), false, "base" });
        }
        m_Service->Serve(s_Key, m_Files);

        TestEdition l_Edition;
        TaskRunner l_Runner(l_Edition);
        QVERIFY(StartEdition(l_Edition, l_Runner));
        if (full)
            QVERIFY(l_Edition.Install(m_Install, false));
        QVERIFY(RunUntilPassEnds(l_Edition, l_Runner, 1));

        QCOMPARE(l_Edition.HandOvers.load(), 0);
        ApplicationUISetting const l_Setting = l_Edition.UISettingSnapshot();
        QVERIFY(!l_Setting.Status.IsBusy);
        QCOMPARE(l_Setting.Status.IsPlayDisabled, playDisabled);
        QVERIFY2(l_Setting.Status.InfoText.contains(shown), qPrintable(l_Setting.Status.InfoText));
        QStringList const l_Messages = FakeHost().MessagesSnapshot();
        QCOMPARE(l_Messages.size(), 1);
        QVERIFY2(l_Messages.at(0).contains(shown), qPrintable(l_Messages.at(0)));
        QVERIFY(!l_Messages.at(0).contains(QChar(0)));
        QVERIFY2(!FakeHost().DownloadLocked, "the download lock is released");
        QCOMPARE(m_Service->ContentHost.Requests().size(), 0);
        if (setup == QLatin1String("folder link"))
            QCOMPARE(ReadFile(l_Outside + QStringLiteral("a.dat")), QByteArray("the player's own file"));
    }

    void HostileFolderOrHostFailsThatFile_data()
    {
        QTest::addColumn<bool>("linkedPart"); // Data/plain.dat.part is a link to a file outside
        QTest::addColumn<Fault>("fault");     // on Data/plain.dat
        QTest::addColumn<bool>("succeeds");
        // The failed download's ".part" (the link itself) is discarded, and the retry succeeds.
        QTest::newRow("link at the .part") << true << Fault() << true;
        // 1000 bytes from the offset asked, then silence, at every request.
        QTest::newRow("host that drips") << false << Fault::StallAfter(1000) << false;
    }

    /// Nothing written through the link, no endless download: the pass ends, frees the lock
    /// and, when it fails, names the file.
    void HostileFolderOrHostFailsThatFile()
    {
        QFETCH(bool, linkedPart);
        QFETCH(Fault, fault);
        QFETCH(bool, succeeds);
        QString const l_Plain = QStringLiteral("Data/plain.dat");
        PrepareInstalledGame({ { l_Plain, Damage::Corrupt } });
        QString const l_Outside = m_Root->filePath(QStringLiteral("outside"));
        QVERIFY(WriteFile(l_Outside, "outside"));
        if (linkedPart)
            QVERIFY(QFile::link(l_Outside, InstallFile(l_Plain + QStringLiteral(".part"))));
        m_Service->ContentHost.SetFault(UpdateService::FilePath(s_Key, FileOf(m_Files, l_Plain)), fault);
        // Small windows only against the dripping host, where they are the one way out.
        DownloadTuning const l_Before = ApplicationAsyncHttpDownloader::Tuning();
        DownloadTuning l_Tuning = l_Before;
        l_Tuning.StallTimeoutMs = 100;
        l_Tuning.RestartBackoffMs = 10;
        l_Tuning.LowSpeedBytesPerSecond = 64 * 1024;
        l_Tuning.LowSpeedWindowMs = 500;
        if (!succeeds)
            ApplicationAsyncHttpDownloader::SetTuning(l_Tuning);

        TestEdition l_Edition;
        TaskRunner l_Runner(l_Edition);
        QVERIFY(StartEdition(l_Edition, l_Runner, 500));
        bool const l_Ended = RunUntilPassEnds(l_Edition, l_Runner, 1);
        ApplicationAsyncHttpDownloader::SetTuning(l_Before);
        QVERIFY(l_Ended);

        QCOMPARE(ReadFile(l_Outside), QByteArray("outside"));
        QVERIFY2(!FakeHost().DownloadLocked, "the download lock is released");
        if (succeeds)
            return VerifyCompleteInstall(l_Edition);
        QCOMPARE(l_Edition.HandOvers.load(), 0);
        QCOMPARE(FakeHost().MessagesSnapshot().filter(l_Plain).size(), 1);
        QVERIFY(l_Edition.UISettingSnapshot().Status.InfoText.contains(l_Plain));
        QCOMPARE(ReadFile(InstallFile(l_Plain)), s_Damaged);
    }

    void QuitMidInstallAndStartAgain()
    {
        // The big base file crawls in, so that the launcher quits while it downloads, after
        // the base check and before the streamed one.
        QString const l_Plain = UpdateService::FilePath(s_Key, FileOf(m_Files, QStringLiteral("Data/plain.dat")));
        m_Service->ContentHost.SetFault(l_Plain, Fault::CloseAfter(16 * 1024));
        {
            TestEdition l_Edition;
            TaskRunner l_Runner(l_Edition);
            QVERIFY(StartEdition(l_Edition, l_Runner));
            l_Edition.Install(m_Install, false);
            QVERIFY(l_Runner.RunUntil(
                [&] { return SizeOf(InstallFile(QStringLiteral("Data/plain.dat.part"))) >= 16 * 1024; }, 30000));
            FakeHost().Running = false;
        }
        QVERIFY2(!FakeHost().DownloadLocked, "the download lock went with the edition");
        QCOMPARE(FakeHost().Settings.value(s_Key + QStringLiteral(".FullVerifyPending")), QVariant(true));
        QVERIFY(!QFileInfo::exists(ListFile(DownloadListFile::StreamedListName)));

        FakeHost().Running = true;
        m_Service->ContentHost.ClearFaults();
        TestEdition l_Edition;
        TaskRunner l_Runner(l_Edition);
        QVERIFY(StartEdition(l_Edition, l_Runner));
        QVERIFY(l_Edition.m_FullVerify);
        QVERIFY(RunUntilPassEnds(l_Edition, l_Runner, 1));
        VerifyCompleteInstall(l_Edition);
    }

    void WaitWhileTheGameRuns()
    {
        QString const l_Plain = QStringLiteral("Data/plain.dat");
        PrepareInstalledGame({ { l_Plain, Damage::Corrupt } });

        TestEdition l_Edition;
        l_Edition.SetRunningProcesses({ { m_Install + QStringLiteral("Game/Wow.exe -noautolaunch64bit"), QString() } });
        TaskRunner l_Runner(l_Edition);
        QVERIFY(StartEdition(l_Edition, l_Runner));
        QVERIFY(l_Runner.RunUntil([&] { return l_Edition.UISettingSnapshot().Status.State == GameRunning; }));
        QVERIFY(IsBusy(l_Edition));
        QVERIFY2(!FakeHost().DownloadLocked, "no lock while waiting for the game");
        QCOMPARE(m_Service->RequestedFiles(s_Key, m_Files), QStringList());

        l_Edition.SetRunningProcesses({});
        QVERIFY(RunUntilPassEnds(l_Edition, l_Runner, 1));
        VerifyCompleteInstall(l_Edition);
        QCOMPARE(m_Service->RequestedFiles(s_Key, m_Files), QStringList{ l_Plain });
    }
};

QTEST_GUILESS_MAIN(StandartUpdateTest)
#include "tst_standart_update.moc"
