/*
 * Tests static HostServices helpers: the service flag check against the global account flags, the
 * download lock under contention from plain threads, the launcher locale after a language change,
 * and settings written straight to the launcher's ini file. Global::AccountServiceFlags is
 * process-wide state, so HasServiceFlag puts it back to zero after its check.
 */
#include "HostServices.h"
#include "LauncherHome.h"

#include <QSettings>
#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

using namespace Kestavorn::Launcher;
using Kestavorn::HostTests::LauncherHome;

class HostServicesTest : public QObject
{
    Q_OBJECT

private slots:
    void HasServiceFlag_data()
    {
        QTest::addColumn<int>("accountFlags");
        QTest::addColumn<int>("flag");
        QTest::addColumn<bool>("expected");
        QTest::newRow("flag 0 with no account flag") << 0 << 0 << false;
        // A zero flag never matches, even when every account bit is set (-1).
        QTest::newRow("flag 0 with every account flag") << -1 << 0 << false;
        QTest::newRow("single bit set") << 0b0100 << 0b0100 << true;
        QTest::newRow("single bit not set") << 0b0100 << 0b0010 << false;
        // Any shared bit is enough: 0b0100 & 0b0110 leaves 0b0100.
        QTest::newRow("several bits, one set") << 0b0100 << 0b0110 << true;
        QTest::newRow("several bits, none set") << 0b1001 << 0b0110 << false;
        // Both values share only the top bit, so the check must treat the sign bit like any other.
        QTest::newRow("sign bit") << int(0x80000000u) << int(0x80000001u) << true;
    }

    void HasServiceFlag()
    {
        QFETCH(int, accountFlags);
        QFETCH(int, flag);
        QFETCH(bool, expected);
        Global::AccountServiceFlags = accountFlags;
        QCOMPARE(HostServices::HasServiceFlag(flag), expected);
        Global::AccountServiceFlags = 0;
    }

    void DownloadLockHasOneHolderUnderRace()
    {
        constexpr int s_Threads = 8;
        constexpr int s_Rounds = 20000;
        std::atomic<int> l_Holders{ 0 };
        std::atomic<int> l_MostHolders{ 0 };
        std::atomic<int> l_Taken{ 0 };
        std::atomic<bool> l_Go{ false };

        std::vector<std::thread> l_Threads;
        for (int l_Thread = 0; l_Thread < s_Threads; ++l_Thread)
        {
            l_Threads.emplace_back([&] {
                // Every thread spins here until l_Go, so all start contending at once.
                while (!l_Go.load())
                    std::this_thread::yield();
                for (int l_Round = 0; l_Round < s_Rounds; ++l_Round)
                {
                    // A false return means another thread holds the lock; that round is skipped.
                    if (!HostServices::DownloadLock())
                        continue;
                    int l_Now = ++l_Holders;
                    // Raises l_MostHolders to l_Now; on a lost race compare_exchange_weak reloads
                    // l_Most, and the loop ends once l_Now no longer exceeds it.
                    int l_Most = l_MostHolders.load();
                    while (l_Now > l_Most && !l_MostHolders.compare_exchange_weak(l_Most, l_Now))
                    {
                    }
                    ++l_Taken;
                    // Leaving the count before unlocking means a second holder would be seen as
                    // l_Now of 2.
                    --l_Holders;
                    HostServices::DownloadUnlock();
                }
            });
        }
        l_Go = true;
        for (std::thread& l_Thread : l_Threads)
            l_Thread.join();

        // A peak of 1 shows exclusion, a positive l_Taken shows the lock was ever granted, and the
        // last check shows every holder released it.
        QCOMPARE(l_MostHolders.load(), 1);
        QVERIFY(l_Taken.load() > 0);
        QVERIFY(!HostServices::IsDownloadLocked());
    }

    void LauncherLocaleFollowsALanguageChange()
    {
        LauncherHome l_Home;
        ApplyLauncherLocale(g_Locales[Kestavorn::Locales::Spanish]);
        QCOMPARE(HostServices::GetLauncherLocaleFunction().Code, QStringLiteral("esES"));
        ApplyLauncherLocale(g_Locales[Kestavorn::Locales::Italian]);
        LauncherLocale l_Row = HostServices::GetLauncherLocaleFunction();
        QCOMPARE(l_Row.Id, 5);
        QCOMPARE(l_Row.Code, QStringLiteral("itIT"));
    }

    void SettingsReachTheFileAtOnce()
    {
        LauncherHome l_Home;
        // A separate reader of the home's Launcher.ini; sync() rereads the file, so it shows only
        // what HostServices has already written there.
        QSettings l_File(l_Home.FilePath(QStringLiteral("Launcher.ini")), QSettings::IniFormat);

        // With the key absent, the given default comes back.
        QCOMPARE(HostServices::GetLocalSettingFunction(QStringLiteral("wow_wod.InstallFolder"), QStringLiteral("none")),
                 QVariant(QStringLiteral("none")));
        HostServices::SetLocalSettingFunction(QStringLiteral("wow_wod.InstallFolder"), QStringLiteral("/games/wod/"));
        HostServices::SetLocalSettingFunction(QStringLiteral("wow_wod.Installed"), true);
        l_File.sync();
        QCOMPARE(l_File.value(QStringLiteral("wow_wod.InstallFolder")).toString(), QStringLiteral("/games/wod/"));
        QCOMPARE(HostServices::GetSettingsAllKeyFunction(),
                 (QStringList{ "wow_wod.InstallFolder", "wow_wod.Installed" }));

        // Removes the key from the file; the key list then keeps only the install folder.
        HostServices::RemoveLocaleSettingFunction(QStringLiteral("wow_wod.Installed"));
        l_File.sync();
        QVERIFY(!l_File.contains(QStringLiteral("wow_wod.Installed")));
        QCOMPARE(HostServices::GetSettingsAllKeyFunction(), QStringList{ "wow_wod.InstallFolder" });
    }
};

QTEST_MAIN(HostServicesTest)
#include "tst_hostservices.moc"
