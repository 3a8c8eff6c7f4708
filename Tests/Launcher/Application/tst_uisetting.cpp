/*
 * Checks ApplicationUISetting and FakeApplication's handling of it: the download rate averages a
 * ring of twenty samples, updates made through UpdateUISetting coalesce into one change that
 * TakeChangedUISetting hands over once, and snapshots taken on another thread never mix two
 * updates.
 */
#include "FakeApplication.h"

#include <QtTest>

#include <thread>

using namespace Kestavorn::Launcher;
using Kestavorn::TestKit::FakeApplication;

class UISettingTest : public QObject
{
    Q_OBJECT

private slots:
    void RateRingAveragesTwentySamples_data()
    {
        QTest::addColumn<int>("samples");
        QTest::addColumn<quint64>("expected");
        // One sample of 2000 over twenty slots, the rest zero, averages to 2000 / 20 = 100.
        QTest::newRow("one sample of 2000") << 1 << quint64(100);
        // Samples 1 to 21: the 21st overwrites slot 0, leaving 21 and 2..20, which sum to 230; 230
        // / 20 = 11 in integer division.
        QTest::newRow("twenty-first overwrites the first") << 21 << quint64(11);
    }

    void RateRingAveragesTwentySamples()
    {
        QFETCH(int, samples);
        QFETCH(quint64, expected);
        ApplicationUISetting l_Setting;
        for (int l_Index = 1; l_Index <= samples; ++l_Index)
            l_Setting.Status.LogDownloadRate(samples == 1 ? 2000 : quint64(l_Index));
        QCOMPARE(l_Setting.Status.BytesPerSecond, expected);
        if (samples == 21)
            QCOMPARE(l_Setting.Status.RateSamples[0], quint64(21));
    }

    void ChangesCoalesceUntilTaken()
    {
        FakeApplication l_App;
        ApplicationUISetting l_Copy;
        // Nothing has been updated yet, so there is nothing to take.
        QVERIFY(!l_App.TakeChangedUISetting(l_Copy));

        l_App.UpdateUISetting([](ApplicationUISetting& p_Setting) { p_Setting.Status.Percent = 10; });
        l_App.UpdateUISetting([](ApplicationUISetting& p_Setting) { p_Setting.Status.Percent = 20; });
        // Two updates before a take yield one change holding the latest value; taking it clears
        // the flag.
        QVERIFY(l_App.TakeChangedUISetting(l_Copy));
        QCOMPARE(l_Copy.Status.Percent, 20);
        QVERIFY(!l_App.TakeChangedUISetting(l_Copy));
    }

    void CopiesNeverSeeHalfWrittenText()
    {
        // The record is written on the GUI thread only; copies are taken from any thread.
        FakeApplication l_App;
        std::atomic<bool> l_Stop{ false };
        std::atomic<bool> l_Torn{ false };
        std::thread l_Reader([&] {
            while (!l_Stop)
            {
                ApplicationUISetting l_Copy = l_App.UISettingSnapshot();
                // Both fields are set together in each update, so unequal values mean a snapshot
                // caught an update half done.
                if (l_Copy.Status.InfoText != l_Copy.Status.Version)
                    l_Torn = true;
            }
        });
        for (int l_Round = 0; l_Round < 20000; ++l_Round)
        {
            // Alternates 64-character strings of 'b' and 'a' so consecutive updates always differ.
            QString l_Text = QString(64, QLatin1Char(l_Round % 2 ? 'a' : 'b'));
            l_App.UpdateUISetting([&](ApplicationUISetting& p_Setting) {
                p_Setting.Status.InfoText = l_Text;
                p_Setting.Status.Version = l_Text;
            });
        }
        l_Stop = true;
        l_Reader.join();
        QVERIFY(!l_Torn);
    }
};

QTEST_GUILESS_MAIN(UISettingTest)
#include "tst_uisetting.moc"
