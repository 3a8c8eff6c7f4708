#include "ApplicationAsyncHttpDownloader.h"
#include "DownloadListFile.h"
#include "FileMode.h"
#include "FrameworkTestSupport.h"
#include "SpeedSampling.h"
#include "UpdateService.h"

#include <QProcess>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>

#include <sys/inotify.h>
#include <unistd.h>

using namespace Kestavorn::Launcher;
using namespace Kestavorn::TestKit;

namespace
{
    QString const s_Key = QStringLiteral("wow_test");
    QByteArray const s_Damaged = "damaged by the test\n";
    /// A folder of the system where no folder can be made, even by root.
    QString const s_NoFolderCanBeMade = QStringLiteral("/proc/1/");

    /// What a test does to an installed file.
    enum class Damage
    {
        Corrupt, ///< other bytes
        Remove,
        Truncate ///< the first half of the right bytes
    };

    using DamageMap = QMap<QString, Damage>;

    /// Longer than any test's pass: the lists are written only where a list or a pass ends.
    constexpr qint64 s_NoSaveInPass = 24 * 3600 * 1000;

    /// What ends, or does not end, a pass whose lists are looked at.
    enum class ListsEnd
    {
        PassEnds,
        Crash, ///< nothing: the disk as a crash at that moment would leave it
        Pause,
        FailedFile,
        LauncherQuits,
        CommitAfterQuit, ///< the launcher quits while a file's commit waits for the worker
        EditionDestroyed,
        DownloadsQuiet ///< no file lands after the last one, and the pass goes on
    };

    /// Counts the times each file of one folder gets new content: renamed over (a whole-file
    /// write) or written in place and closed. The kernel queues the folder's events as they
    /// come, so none is missed however fast they follow each other.
    class FolderWrites
    {
    public:
        explicit FolderWrites(QString const& p_Folder) : m_Queue(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
        {
            if (m_Queue >= 0
                && ::inotify_add_watch(m_Queue, QFile::encodeName(p_Folder).constData(), IN_MOVED_TO | IN_CLOSE_WRITE)
                    < 0)
            {
                ::close(m_Queue);
                m_Queue = -1;
            }
        }
        ~FolderWrites()
        {
            if (m_Queue >= 0)
                ::close(m_Queue);
        }
        FolderWrites(FolderWrites const&) = delete;
        FolderWrites& operator=(FolderWrites const&) = delete;

        bool IsWatching() const { return m_Queue >= 0; }

        /// The writes of the file p_Name so far; -1 when the kernel dropped events.
        int Of(QString const& p_Name)
        {
            alignas(inotify_event) char l_Events[64 * 1024];
            for (ssize_t l_Read; (l_Read = ::read(m_Queue, l_Events, sizeof l_Events)) > 0;)
            {
                for (char const* l_At = l_Events; l_At < l_Events + l_Read;)
                {
                    auto const* const l_Event = reinterpret_cast<inotify_event const*>(l_At);
                    if (l_Event->mask & IN_Q_OVERFLOW)
                        m_Overflowed = true;
                    else if (l_Event->len > 0)
                        ++m_Writes[QFile::decodeName(l_Event->name)];
                    l_At += sizeof(inotify_event) + l_Event->len;
                }
            }
            return m_Overflowed ? -1 : m_Writes.value(p_Name);
        }

    private:
        int m_Queue;
        bool m_Overflowed = false;
        QMap<QString, int> m_Writes;
    };
}

Q_DECLARE_METATYPE(DamageMap)
Q_DECLARE_METATYPE(ListsEnd)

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

    /// Where a disk would be mounted, the folders moved to it missing while it is not.
    QString Unmounted() const { return m_Root->path() + QStringLiteral("/unmounted"); }

    /// A folder moved away with a link left behind that leads nowhere: Data ("Data nowhere"),
    /// the install folder ("install nowhere"), or Data leading to itself ("link loop").
    void LeaveLinkLeadingNowhere(QString const& p_Setup)
    {
        bool const l_WholeGame = p_Setup == QLatin1String("install nowhere");
        QString const l_Link = l_WholeGame ? m_Install.chopped(1) : InstallFile(QStringLiteral("Data"));
        QString const l_Target = p_Setup == QLatin1String("link loop") ? QStringLiteral("Data")
                                 : l_WholeGame                         ? Unmounted() + QStringLiteral("/inst")
                                                                       : Unmounted() + QStringLiteral("/Data");
        QVERIFY(QDir(l_Link).removeRecursively());
        QVERIFY(QDir().mkpath(Unmounted()));
        QCOMPARE(::symlink(QFile::encodeName(l_Target).constData(), QFile::encodeName(l_Link).constData()), 0);
    }

    /// The edition's files of one list, base or streamed, that are not in place, in manifest
    /// order: the lines their list must hold.
    QStringList NotInPlace(bool p_Streamed) const
    {
        QStringList l_Lines;
        for (EditionFile const& l_File : m_Files)
        {
            if (l_File.Streamed == p_Streamed && ReadFile(InstallFile(l_File.Path)) != l_File.Content)
                l_Lines << l_File.Path;
        }
        return l_Lines;
    }

    QStringList LinesOf(QLatin1String p_List) const
    {
        return DownloadListFile(ListFile(p_List)).Read().value_or(QStringList{ QStringLiteral("<none>") });
    }

    QString m_Unwritable; ///< made so by a test, given back its writes afterwards

private slots:
    void init() { QVERIFY(SetUpFixture(s_Key)); }
    void cleanup()
    {
        if (!m_Unwritable.isEmpty())
            QProcess::execute(QStringLiteral("chattr"), { QStringLiteral("-i"), m_Unwritable });
        m_Unwritable.clear();
        TearDownFixture();
    }

    void InstallIntoEmptyFolder()
    {
        TestEdition l_Edition;
        TaskRunner l_Runner(l_Edition);
        QVERIFY(StartEdition(l_Edition, l_Runner));
        QCOMPARE(l_Edition.UISettingSnapshot().View, quint32(InstallOrLocate));

        QVERIFY(l_Edition.Install(m_Install, false));
        QVERIFY(RunUntilPassEnds(l_Edition, l_Runner, 1));

        VerifyCompleteInstall(l_Edition);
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
        // Many files, each probe answered late: together they take longer than one probe's
        // limit, which must run from when that probe is sent, not from when the list began.
        // Each probe has ten times its delay, so a loaded machine does not fail one.
        for (int l_Index = 0; l_Index < 100; ++l_Index)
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
        QVERIFY(StartEdition(l_Edition, l_Runner, 1500));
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

        QString const l_Nul = QStringLiteral("Data/nul\\x00name.dat");
        for (bool l_Full : { false, true })
        {
            char const* const l_Check = l_Full ? ", full check" : ", quick check";
            QTest::newRow(qPrintable(QStringLiteral("NUL in a base path") + l_Check)) << "nul" << l_Full << l_Nul << true;
            QTest::newRow(qPrintable(QStringLiteral("streamed path leaving the folder") + l_Check))
                << "parent" << l_Full << "../outside/a.dat" << false;
        }
    }

    /// A manifest path refused by its text ends the pass as a failure naming it and the cause,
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
        if (setup == QLatin1String("parent"))
        {
            m_Files.push_back(EditionFile{ QStringLiteral("../outside/a.dat"), 0, QString(), true, "streamed" });
            QVERIFY(WriteFile(l_Outside + QStringLiteral("a.dat"), "the player's own file"));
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
        QVERIFY2(l_Messages.at(0).contains(QStringLiteral("son chemin est refusé"))
                     && !l_Messages.at(0).contains(QStringLiteral("Réessayez")),
                 qPrintable(l_Messages.at(0)));
        QVERIFY(!l_Messages.at(0).contains(QChar(0)));
        QVERIFY2(!FakeHost().DownloadLocked, "the download lock is released");
        QCOMPARE(m_Service->ContentHost.Requests().size(), 0);
        if (setup == QLatin1String("parent"))
            QCOMPARE(ReadFile(l_Outside + QStringLiteral("a.dat")), QByteArray("the player's own file"));
    }

    void HostileFolderOrHostFailsThatFile_data()
    {
        QTest::addColumn<QString>("linkedPart"); // Data/plain.dat.part: "symbolic" or "hard" link to a file outside
        QTest::addColumn<Fault>("fault");        // on Data/plain.dat
        QTest::addColumn<bool>("succeeds");
        // The other name's file (the right bytes' first half) is left as it is, and the
        // download starts from zero.
        QTest::newRow("symbolic link at the .part") << "symbolic" << Fault() << true;
        QTest::newRow("hard link at the .part") << "hard" << Fault() << true;
        // 1000 bytes from the offset asked, then silence, at every request.
        QTest::newRow("host that drips") << "" << Fault::StallAfter(1000) << false;
    }

    /// Nothing written through the link, no endless download: the pass ends, frees the lock
    /// and, when it fails, names the file.
    void HostileFolderOrHostFailsThatFile()
    {
        QFETCH(QString, linkedPart);
        QFETCH(Fault, fault);
        QFETCH(bool, succeeds);
        QString const l_Plain = QStringLiteral("Data/plain.dat");
        PrepareInstalledGame({ { l_Plain, Damage::Corrupt } });
        QString const l_Outside = m_Root->filePath(QStringLiteral("outside"));
        QByteArray const l_OutsideBytes = FileOf(m_Files, l_Plain).Content.left(FileOf(m_Files, l_Plain).Content.size() / 2);
        QVERIFY(WriteFile(l_Outside, l_OutsideBytes));
        QByteArray const l_Part = QFile::encodeName(InstallFile(l_Plain + QStringLiteral(".part")));
        if (linkedPart == QLatin1String("symbolic"))
            QCOMPARE(::symlink(QFile::encodeName(l_Outside).constData(), l_Part.constData()), 0);
        else if (linkedPart == QLatin1String("hard"))
            QCOMPARE(::link(QFile::encodeName(l_Outside).constData(), l_Part.constData()), 0);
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
        int l_SlowEnds = 0;
        connect(&l_Edition, &Application::OnHTTPDownloadProgressComplete, this,
                [&](HTTP_DownloadFileRequest* p_Request) {
                    l_SlowEnds += p_Request->Failure == HTTP_DownloadFileRequest::FailureType::TooSlow;
                });
        QVERIFY(StartEdition(l_Edition, l_Runner, 500));
        bool const l_Ended = RunUntilPassEnds(l_Edition, l_Runner, 1);
        ApplicationAsyncHttpDownloader::SetTuning(l_Before);
        QVERIFY(l_Ended);

        QVERIFY(ReadFile(l_Outside) == l_OutsideBytes);
        QVERIFY2(!FakeHost().DownloadLocked, "the download lock is released");
        if (succeeds)
        {
            QCOMPARE(QFileInfo(l_Outside).size(), qint64(l_OutsideBytes.size()));
            return VerifyCompleteInstall(l_Edition);
        }
        QCOMPARE(l_Edition.HandOvers.load(), 0);
        QCOMPARE(FakeHost().MessagesSnapshot().filter(l_Plain).size(), 1);
        // Ended by the floor twice: the first time to try again, the second for good.
        QCOMPARE(l_SlowEnds, 2);
        QVERIFY(l_Edition.UISettingSnapshot().Status.InfoText.contains(l_Plain));
        QCOMPARE(ReadFile(InstallFile(l_Plain)), s_Damaged);
    }

    /// A host that sends for a while and falls silent: the speed shown falls to 0 while the
    /// download still waits for more.
    void SilentHostShowsTheSpeedFallingToZero()
    {
        QString const l_Plain = QStringLiteral("Data/plain.dat");
        PrepareInstalledGame({ { l_Plain, Damage::Corrupt } });
        // Two seconds of bytes, then silence.
        Fault l_Fault = Fault::StallAfter(64 * 1024);
        l_Fault.BytesPerSecond = 32 * 1024;
        m_Service->ContentHost.SetFault(UpdateService::FilePath(s_Key, FileOf(m_Files, l_Plain)), l_Fault);
        auto const l_Restore = SampleSpeedEvery(50); // the ring of 20 samples fills in a second

        TestEdition l_Edition;
        TaskRunner l_Runner(l_Edition);
        auto const l_Status = [&l_Edition] { return l_Edition.UISettingSnapshot().Status; };
        QVERIFY(StartEdition(l_Edition, l_Runner));
        QVERIFY(l_Runner.RunUntil([&] { return l_Status().BytesPerSecond > 0; }, 20000));
        QVERIFY(l_Runner.RunUntil([&] { return l_Status().BytesPerSecond == 0; }, 20000));

        QCOMPARE(l_Status().State, quint32(Downloading));
        QVERIFY(l_Status().IsBusy);
        QCOMPARE(l_Status().DownloadedBytes, quint64(64 * 1024));
        l_Edition.SuspendDownload();
    }

    /// Files of a few KiB, then a large one, from a host that paces every answer and falls
    /// silent in the large one: the speed shown is the bytes written over the time taken,
    /// never the burst of a small file fetched in a few milliseconds, at no sample more than
    /// the host sent over the ring's span, and it falls to 0 while the host is silent.
    void SpeedShownFollowsThePacedBytes()
    {
        PacedRun const l_Paced;
        QVERIFY(l_Paced.SmallFilesGoWhole());
        std::vector<EditionFile> l_Fetched;
        for (int l_Index = 0; l_Index < l_Paced.SmallCount; ++l_Index)
        {
            QString const l_Path = QStringLiteral("Data/small/%1.dat").arg(l_Index);
            l_Fetched.push_back(
                EditionFile{ l_Path, 0, QString(), false, GeneratedContent(l_Path, l_Paced.SmallSize) });
        }
        QString const l_Large = QStringLiteral("Data/large.dat");
        l_Fetched.push_back(EditionFile{ l_Large, 0, QString(), false,
                                         GeneratedContent(l_Large, int(2 * l_Paced.LargeBeforeSilence)) });
        m_Files.insert(m_Files.end(), l_Fetched.begin(), l_Fetched.end());
        m_Service->Serve(s_Key, m_Files);
        DamageMap l_Missing;
        for (EditionFile const& l_File : l_Fetched)
        {
            l_Missing.insert(l_File.Path, Damage::Remove);
            Fault l_Fault = Fault::Throttle(l_Paced.BytesPerSecond);
            if (l_File.Path == l_Large)
                l_Fault.StallAfterBytes = l_Paced.LargeBeforeSilence;
            // The size probe, which comes first, reads only the head: it gets no body, which the
            // host would count as sent though no download writes it.
            Fault l_Probe = l_Fault;
            l_Probe.StallAfterBytes = 0;
            QString const l_Path = UpdateService::FilePath(s_Key, l_File);
            m_Service->ContentHost.SetFault(l_Path, l_Probe, 1);
            m_Service->ContentHost.QueueFault(l_Path, l_Fault, -1);
        }
        PrepareInstalledGame(l_Missing);
        auto const l_Restore = SampleSpeedEvery(l_Paced.SampleMs);

        TestEdition l_Edition;
        TaskRunner l_Runner(l_Edition);
        auto const l_Status = [&l_Edition] { return l_Edition.UISettingSnapshot().Status; };
        ShownSpeedCheck l_Check(m_Service->ContentHost, l_Paced.SampleMs);
        auto const l_Watch = [&] { l_Check.Look(l_Edition.UISettingSnapshot()); };
        QVERIFY(StartEdition(l_Edition, l_Runner));
        QVERIFY(l_Runner.RunUntil(
            [&] {
                l_Watch();
                return l_Status().DownloadedBytes == l_Paced.SmallBytes() + l_Paced.LargeBeforeSilence;
            },
            60000));
        QVERIFY(l_Runner.RunUntil(
            [&] {
                l_Watch();
                return l_Status().BytesPerSecond == 0;
            },
            60000));

        QVERIFY2(l_Check.Offence().isEmpty(), qPrintable(l_Check.Offence()));
        QVERIFY(l_Check.Samples() > ApplicationUISetting::RateSampleCount);
        QVERIFY(l_Check.MostShown() > 0);
        QCOMPARE(l_Status().State, quint32(Downloading));
        l_Edition.SuspendDownload();
    }

    void PlayersLinksAreFollowed_data()
    {
        QTest::addColumn<QString>("link");
        QTest::newRow("the install folder is a link") << "install folder";
        QTest::newRow("Data is a link to a folder elsewhere") << "Data";
        QTest::newRow("a damaged file is a link to a file elsewhere") << "file";
    }

    /// A game, or its data, moved to another disk with a link left behind: install, check,
    /// repair and uninstall work through the link; a link at a file's own name is replaced,
    /// never written through.
    void PlayersLinksAreFollowed()
    {
        QFETCH(QString, link);
        QString const l_Elsewhere = m_Root->path() + QStringLiteral("/elsewhere");
        QString const l_Plain = QStringLiteral("Data/plain.dat");
        QVERIFY(QDir().mkpath(l_Elsewhere));
        QString l_Linked; // the link the player made
        if (link == QLatin1String("install folder"))
        {
            QVERIFY(QDir(m_Install).removeRecursively());
            l_Linked = m_Install.chopped(1);
        }
        else if (link == QLatin1String("Data"))
            l_Linked = InstallFile(QStringLiteral("Data"));
        if (!l_Linked.isEmpty())
            QVERIFY(QFile::link(l_Elsewhere, l_Linked));

        TestEdition l_Edition;
        TaskRunner l_Runner(l_Edition);
        QVERIFY(StartEdition(l_Edition, l_Runner));
        QVERIFY(l_Edition.Install(m_Install, false));
        QVERIFY(RunUntilPassEnds(l_Edition, l_Runner, 1));
        VerifyCompleteInstall(l_Edition);

        if (link == QLatin1String("file"))
        {
            QVERIFY(WriteFile(l_Elsewhere + QStringLiteral("/plain.dat"), s_Damaged));
            QVERIFY(QFile::remove(InstallFile(l_Plain)));
            QVERIFY(QFile::link(l_Elsewhere + QStringLiteral("/plain.dat"), InstallFile(l_Plain)));
        }
        else
        {
            DamageFile(l_Plain, Damage::Corrupt);
        }
        l_Edition.Repair();
        QVERIFY(RunUntilPassEnds(l_Edition, l_Runner, 2));
        VerifyCompleteInstall(l_Edition);

        if (link == QLatin1String("file"))
        {
            QVERIFY(!QFileInfo(InstallFile(l_Plain)).isSymLink());
            QCOMPARE(ReadFile(l_Elsewhere + QStringLiteral("/plain.dat")), s_Damaged);
            return;
        }
        QVERIFY(QFileInfo(l_Linked).isSymLink());
        QString const l_Below = link == QLatin1String("Data") ? QStringLiteral("/plain.dat") : QStringLiteral("/Data/plain.dat");
        QVERIFY(ReadFile(l_Elsewhere + l_Below) == FileOf(m_Files, l_Plain).Content);

        QVERIFY(l_Edition.Uninstall(true));
        QVERIFY(l_Runner.RunUntilSettled());
        QVERIFY(QFileInfo(l_Linked).isSymLink());
        QVERIFY(QFileInfo(l_Elsewhere).isDir());
        for (EditionFile const& l_File : m_Files)
            QVERIFY2(!QFileInfo::exists(InstallFile(l_File.Path)), qPrintable(l_File.Path));
    }

    void FailuresNoRetryCanMend_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("cause"); // in the message; empty: the file is repaired

        QTest::newRow("empty folder at a file's name") << "empty folder" << "";
        QTest::newRow("folder with content at a file's name") << "folder" << "un dossier porte déjà son nom";
        QTest::newRow("file at a folder of the path") << "file at folder" << "un fichier se trouve à la place";
        QTest::newRow("install folder that takes no write") << "unwritable" << "le dossier du jeu n'accepte aucune écriture";
        // A link left behind when the folder moved to a disk that is not mounted.
        QString const l_Nowhere = QStringLiteral("un dossier de son chemin est introuvable ou ne peut être créé");
        QTest::newRow("Data is a link leading nowhere") << "Data nowhere" << l_Nowhere;
        QTest::newRow("install folder is a link leading nowhere") << "install nowhere" << l_Nowhere;
        QTest::newRow("Data is a link to itself") << "link loop" << l_Nowhere;
        QTest::newRow("install folder where no folder can be made") << "no folder" << l_Nowhere;
        QTest::newRow("empty folder at a file's .part") << "empty folder at part" << "";
        QTest::newRow("folder with content at a file's .part")
            << "folder at part" << "un dossier porte le nom de son fichier temporaire Data/plain.dat.part";
    }

    /// What no other attempt can mend ends the pass at once, naming the file and the cause:
    /// no request for that file, no re-queue.
    void FailuresNoRetryCanMend()
    {
        QFETCH(QString, setup);
        QFETCH(QString, cause);
        QString const l_Plain = QStringLiteral("Data/plain.dat");
        // Where a folder stands in the file's way: at its final name or at its ".part".
        QString const l_Folder = InstallFile(setup.endsWith(QLatin1String("at part")) ? l_Plain + QStringLiteral(".part") : l_Plain);
        QString l_Install; // a folder of no game, to install into
        if (setup == QLatin1String("unwritable"))
        {
            // Modes do not bind root; the immutable flag does.
            bool const l_Root = ::geteuid() == 0;
            if (l_Root && QProcess::execute(QStringLiteral("chattr"), { QStringLiteral("+i"), m_Install }) != 0)
                QSKIP("the install folder cannot be made unwritable here");
            if (!l_Root)
                QCOMPARE(Kestavorn::Platform::SetFileMode(m_Install, 0555), 0);
            m_Unwritable = m_Install;
            l_Install = m_Install;
        }
        else if (setup == QLatin1String("no folder"))
        {
            l_Install = s_NoFolderCanBeMade;
            if (!QFileInfo(l_Install).isDir())
                QSKIP("this system has no process folder of process 1");
        }
        else
        {
            PrepareInstalledGame();
            QVERIFY(QFile::remove(InstallFile(l_Plain)));
            if (setup == QLatin1String("file at folder"))
            {
                QVERIFY(QDir(InstallFile(QStringLiteral("Data"))).removeRecursively());
                QVERIFY(WriteFile(InstallFile(QStringLiteral("Data")), "the player's notes"));
            }
            else if (setup.endsWith(QLatin1String("nowhere")) || setup == QLatin1String("link loop"))
            {
                LeaveLinkLeadingNowhere(setup);
            }
            else
            {
                QVERIFY(QDir().mkpath(l_Folder));
                if (setup.startsWith(QLatin1String("folder")))
                    QVERIFY(WriteFile(l_Folder + QStringLiteral("/notes"), "the player's notes"));
            }
        }

        TestEdition l_Edition;
        TaskRunner l_Runner(l_Edition);
        QVERIFY(StartEdition(l_Edition, l_Runner));
        if (!l_Install.isEmpty())
            QVERIFY(l_Edition.Install(l_Install, false));
        QVERIFY(RunUntilPassEnds(l_Edition, l_Runner, 1));

        if (cause.isEmpty())
        {
            QVERIFY(!QFileInfo::exists(InstallFile(l_Plain + QStringLiteral(".part"))));
            return VerifyCompleteInstall(l_Edition);
        }
        QCOMPARE(l_Edition.HandOvers.load(), 0);
        QStringList const l_Messages = FakeHost().MessagesSnapshot();
        QCOMPARE(l_Messages.size(), 1);
        QVERIFY2(l_Messages.at(0).contains(cause) && !l_Messages.at(0).contains(QStringLiteral("Réessayez")),
                 qPrintable(l_Messages.at(0)));
        QVERIFY2(!FakeHost().DownloadLocked, "the download lock is released");
        // The sizes of the files to fetch are asked before the first download; nothing more.
        for (EditionFile const& l_File : m_Files)
            QVERIFY2(m_Service->RequestsOf(UpdateService::FilePath(s_Key, l_File)).size() <= 1, qPrintable(l_File.Path));
        QCOMPARE(PartFiles(m_Install), QStringList());
        if (setup.startsWith(QLatin1String("folder")))
            QCOMPARE(ReadFile(l_Folder + QStringLiteral("/notes")), QByteArray("the player's notes"));
        // The folder a link names is the player's to bring back.
        QCOMPARE(QDir(Unmounted()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
                 QStringList());
    }

    void PassEndedAtOnceShowsNoSpeed_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::newRow("Data is a link leading nowhere") << "Data nowhere";
        QTest::newRow("install folder moved where no folder can be made") << "no folder";
    }

    /// A pass that ends before its first byte shows no speed, whatever the pass before it
    /// downloaded.
    void PassEndedAtOnceShowsNoSpeed()
    {
        QFETCH(QString, setup);
        if (setup == QLatin1String("no folder") && !QFileInfo(s_NoFolderCanBeMade).isDir())
            QSKIP("this system has no process folder of process 1");
        QString const l_Plain = QStringLiteral("Data/plain.dat");
        PrepareInstalledGame({ { l_Plain, Damage::Corrupt } });
        // The first pass's download lasts about a second, long enough for samples of its speed
        // however late a loaded machine runs their clock.
        m_Service->ContentHost.SetFault(UpdateService::FilePath(s_Key, FileOf(m_Files, l_Plain)),
                                        Fault::Throttle(1024 * 1024));
        auto const l_Restore = SampleSpeedEvery(20);
        TestEdition l_Edition;
        TaskRunner l_Runner(l_Edition);
        auto const l_Status = [&l_Edition] { return l_Edition.UISettingSnapshot().Status; };
        QVERIFY(StartEdition(l_Edition, l_Runner));
        QVERIFY(RunUntilPassEnds(l_Edition, l_Runner, 1));
        QVERIFY(l_Status().BytesPerSecond > 0);

        if (setup == QLatin1String("no folder"))
        {
            QVERIFY(l_Edition.Install(s_NoFolderCanBeMade, false));
        }
        else
        {
            LeaveLinkLeadingNowhere(setup);
            l_Edition.Repair();
        }
        quint64 l_Shown = 0;
        QVERIFY(l_Runner.RunUntil(
            [&] {
                if (l_Status().State == Downloading && l_Status().IsBusy)
                    l_Shown = qMax(l_Shown, l_Status().BytesPerSecond);
                return PassEnded(l_Edition, 2);
            },
            60000));
        QCOMPARE(l_Edition.HandOvers.load(), 1);
        QCOMPARE(l_Shown, quint64(0));
        QCOMPARE(l_Status().BytesPerSecond, quint64(0));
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

    /// A pass of many small files writes each list a bounded number of times, not once a file:
    /// with no save falling due in the pass, the full verification writes each list once and
    /// the end of its downloads once more.
    void ManySmallFilesRewriteEachListTwice()
    {
        m_Files = SmallFiles(4, 150);
        m_Service->Serve(s_Key, m_Files);
        FolderWrites l_Writes(m_Install);
        QVERIFY(l_Writes.IsWatching());

        TestEdition l_Edition;
        l_Edition.SetListSaveInterval(s_NoSaveInPass);
        TaskRunner l_Runner(l_Edition);
        QVERIFY(StartEdition(l_Edition, l_Runner));
        QVERIFY(l_Edition.Install(m_Install, false));
        QVERIFY(RunUntilPassEnds(l_Edition, l_Runner, 1));

        VerifyEndedCleanly(l_Edition);
        QCOMPARE(NotInPlace(false) + NotInPlace(true), QStringList());
        QCOMPARE(LinesOf(DownloadListFile::BaseListName), QStringList());
        QCOMPARE(LinesOf(DownloadListFile::StreamedListName), QStringList());
        QCOMPARE(l_Writes.Of(DownloadListFile::BaseListName), 2);
        QCOMPARE(l_Writes.Of(DownloadListFile::StreamedListName), 2);
    }

    /// Lines of files put in place wait in memory, and are written as soon as a list or a pass
    /// ends, however it ends, or once the oldest has waited the save interval, though no other
    /// file lands; whatever the moment, a list names every file not yet in place.
    void ListsWrittenWhenThePassEnds_data()
    {
        QTest::addColumn<ListsEnd>("end");
        QTest::addColumn<qint64>("saveInterval");
        QTest::addColumn<bool>("saved"); // the streamed list names nothing but the files not in place

        QTest::newRow("the last file lands") << ListsEnd::PassEnds << s_NoSaveInPass << true;
        QTest::newRow("crash-like stop, nothing written since the base list ended")
            << ListsEnd::Crash << s_NoSaveInPass << false;
        QTest::newRow("crash-like stop, every line written as its file landed") << ListsEnd::Crash << qint64(0) << true;
        QTest::newRow("pause") << ListsEnd::Pause << s_NoSaveInPass << true;
        QTest::newRow("a file fails the pass") << ListsEnd::FailedFile << s_NoSaveInPass << true;
        QTest::newRow("the launcher quits") << ListsEnd::LauncherQuits << s_NoSaveInPass << true;
        QTest::newRow("a commit lands after the launcher quit") << ListsEnd::CommitAfterQuit << s_NoSaveInPass << true;
        QTest::newRow("the edition is destroyed") << ListsEnd::EditionDestroyed << s_NoSaveInPass << true;
        // Longer than the small files take to land, so that no removal falls due among them.
        QTest::newRow("downloads go quiet") << ListsEnd::DownloadsQuiet << qint64(2000) << true;
    }

    void ListsWrittenWhenThePassEnds()
    {
        QFETCH(ListsEnd, end);
        QFETCH(qint64, saveInterval);
        QFETCH(bool, saved);

        constexpr int l_Base = 3;
        m_Files = SmallFiles(l_Base, 12);
        m_Service->Serve(s_Key, m_Files);
        // The pass stops at the seventh streamed file: it fails, or its download hangs.
        QString const l_Held = m_Files[l_Base + 6].Path;
        QString const l_HeldOnHost = UpdateService::FilePath(s_Key, m_Files[l_Base + 6]);
        if (end == ListsEnd::FailedFile)
            m_Service->ContentHost.SetFault(l_HeldOnHost, Fault::AnswerStatus(404));
        else if (end != ListsEnd::PassEnds && end != ListsEnd::CommitAfterQuit)
            m_Service->ContentHost.SetFault(l_HeldOnHost, Fault::StallAfter(100));

        auto l_Edition = std::make_unique<TestEdition>();
        l_Edition->SetListSaveInterval(saveInterval);
        auto l_Runner = std::make_unique<TaskRunner>(*l_Edition);
        QVERIFY(StartEdition(*l_Edition, *l_Runner));
        QVERIFY(l_Edition->Install(m_Install, false));
        if (end == ListsEnd::CommitAfterQuit)
        {
            QuitWhileACommitWaits(*l_Edition, *l_Runner);
            if (QTest::currentTestFailed())
                return;
        }
        else if (end == ListsEnd::PassEnds || end == ListsEnd::FailedFile)
            QVERIFY(RunUntilPassEnds(*l_Edition, *l_Runner, 1));
        else
            QVERIFY(l_Runner->RunUntil([&] { return SizeOf(InstallFile(l_Held) + QStringLiteral(".part")) >= 100; },
                                       30000));

        switch (end)
        {
            case ListsEnd::Pause:
                l_Edition->SuspendDownload();
                break;
            case ListsEnd::LauncherQuits:
                QuitEventLoop();
                l_Runner->StopWorker();
                break;
            case ListsEnd::EditionDestroyed:
                l_Runner.reset();
                l_Edition.reset();
                break;
            case ListsEnd::DownloadsQuiet:
                QVERIFY(l_Runner->RunUntil(
                    [&] { return LinesOf(DownloadListFile::StreamedListName) == NotInPlace(true); }, 30000));
                break;
            default:
                break;
        }

        QCOMPARE(LinesOf(DownloadListFile::BaseListName), NotInPlace(false));
        QStringList const l_Missing = NotInPlace(true);
        QVERIFY(end == ListsEnd::PassEnds ? l_Missing.isEmpty() : l_Missing.contains(l_Held));
        QStringList const l_Listed = LinesOf(DownloadListFile::StreamedListName);
        if (saved)
            QCOMPARE(l_Listed, l_Missing);
        for (QString const& l_Path : l_Missing)
            QVERIFY2(l_Listed.contains(l_Path), qPrintable(l_Path + QStringLiteral(" is not in place")));
    }

private:
    /// Ends the event loop as the launcher's stop does, its quit announced.
    static void QuitEventLoop()
    {
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        QCoreApplication::exec();
    }

    /// Holds the worker thread from before the first streamed file lands until the launcher
    /// has quit, then lets that file's commit run and waits for it; the worker is stopped.
    void QuitWhileACommitWaits(TestEdition& p_Edition, TaskRunner& p_Runner)
    {
        // The streamed files' sizes are being asked, one a tick: no streamed file has landed.
        QVERIFY(p_Runner.RunUntil(
            [&] {
                return NotInPlace(false).isEmpty() && p_Edition.UISettingSnapshot().Status.State == FetchingInformation;
            },
            30000));
        QSemaphore l_Release;
        std::atomic<bool> l_Holding{ false };
        auto const l_Unblock = qScopeGuard([&l_Release] { l_Release.release(); });
        p_Edition.EnqueueAsync([&l_Release, &l_Holding] {
            l_Holding = true;
            l_Release.acquire();
        });
        auto const l_AsyncQueued = [&p_Edition] {
            QMutexLocker l_Lock(&p_Edition.m_AsyncTasksMutex);
            return p_Edition.m_AsyncTasks.size();
        };
        // The only task a download queues for the worker is its commit.
        QVERIFY(p_Runner.RunUntil([&] { return l_Holding && l_AsyncQueued() > 0; }, 30000));
        QCOMPARE(NotInPlace(true).size(), 12);
        QuitEventLoop();

        std::atomic<bool> l_Committed{ false };
        p_Edition.EnqueueAsync([&l_Committed] { l_Committed = true; });
        l_Release.release();
        QDeadlineTimer const l_Deadline(30000);
        while (!l_Committed && !l_Deadline.hasExpired())
            QThread::msleep(1);
        QVERIFY(l_Committed);
        p_Runner.StopWorker();
        QCOMPARE(NotInPlace(true).size(), 11);
    }
};

QTEST_GUILESS_MAIN(StandartUpdateTest)
#include "tst_standart_update.moc"
