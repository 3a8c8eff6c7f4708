/*
 * Checks DownloadListRemovals, which collects lines to remove from list files and writes them in
 * batches through DownloadListFile. Once the oldest pending removal has waited the save interval,
 * everything pending is written; Save writes whatever is pending at once. Here the first
 * constructor argument supplies the time in ms from m_Now. The second is a callback that the
 * object's clock calls on the thread that created the object, so the owner can call SaveDue under
 * its own lock.
 */
#include "DownloadListFile.h"
#include "DownloadListRemovals.h"
#include "TestFiles.h"

#include <QMutex>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <thread>

using namespace Kestavorn::Launcher;
using namespace Kestavorn::TestKit;

namespace
{
    /// The file's inode: a whole-file rewrite gives the name a new one.
    ino_t InodeOf(QString const& p_File)
    {
        struct stat l_Stat = {};
        // A failed stat yields 0.
        return ::stat(QFile::encodeName(p_File).constData(), &l_Stat) == 0 ? l_Stat.st_ino : 0;
    }

    QStringList LinesOf(QString const& p_File)
    {
        return DownloadListFile(p_File).Read().value_or(QStringList{ QStringLiteral("<none>") });
    }
}

/// The removals from the download lists, written on a clock of the test's own, and on the
/// object's own clock.
class DownloadListRemovalsTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_Root;
    // The test's clock in ms: set by assignment before each removal and reset by init.
    qint64 m_Now = 0;

    DownloadListRemovals Removals()
    {
        return DownloadListRemovals([this] { return m_Now; });
    }

    QString List(QString const& p_Name) const { return m_Root.path() + QLatin1Char('/') + p_Name; }

private slots:
    void init()
    {
        QVERIFY(m_Root.isValid());
        m_Now = 0;
    }

    void WrittenOnceTheOldestRemovalHasWaited_data()
    {
        QTest::addColumn<qint64>("interval");
        QTest::addColumn<QList<qint64>>("times"); // of the removals of lines 1, 2, 3...
        QTest::addColumn<QList<int>>("written"); // lines gone from the file after each removal

        qint64 const l_Default = DownloadListRemovals::DefaultSaveIntervalMs;
        QTest::newRow("nothing written before the interval, then all at once")
            << l_Default
            << QList<qint64>{ 0, l_Default - 1, l_Default, l_Default + 1, 2 * l_Default, 2 * l_Default + 1 }
            << QList<int>{ 0, 0, 3, 3, 3, 6 };
        QTest::newRow("after a quiet spell the next removal opens a new interval")
            << l_Default << QList<qint64>{ 0, 60000, 60001 } << QList<int>{ 0, 2, 2 };
        // A zero interval writes each removal as it is made.
        QTest::newRow("no interval: every removal written")
            << qint64(0) << QList<qint64>{ 0, 0, 1 } << QList<int>{ 1, 2, 3 };
    }

    void WrittenOnceTheOldestRemovalHasWaited()
    {
        QFETCH(qint64, interval);
        QFETCH(QList<qint64>, times);
        QFETCH(QList<int>, written);

        QStringList l_Lines;
        for (int l_Line = 1; l_Line <= times.size(); ++l_Line)
            l_Lines << QString::number(l_Line);
        QString const l_List = List(QStringLiteral("ToDownload.db"));
        // "kept" is never removed, so the list never becomes empty.
        QVERIFY(DownloadListFile(l_List).Write(l_Lines + QStringList{ QStringLiteral("kept") }));

        DownloadListRemovals l_Removals = Removals();
        l_Removals.SetSaveInterval(interval);
        for (int l_Step = 0; l_Step < times.size(); ++l_Step)
        {
            m_Now = times[l_Step];
            l_Removals.Remove(l_List, l_Lines[l_Step]);
            // After each step the first written[step] lines are gone and the others remain.
            QCOMPARE(LinesOf(l_List), l_Lines.mid(written[l_Step]) + QStringList{ QStringLiteral("kept") });
        }

        // Save ignores the interval and writes what is still pending.
        l_Removals.Save();
        QCOMPARE(LinesOf(l_List), QStringList{ QStringLiteral("kept") });
        // Nothing left to write: the file is not touched again.
        ino_t const l_Inode = InodeOf(l_List);
        // With nothing pending, Save does not rewrite the file, so the inode stays; a rewrite
        // would give it a new one.
        l_Removals.Save();
        QCOMPARE(InodeOf(l_List), l_Inode);
    }

    void EachListLosesItsOwnLines()
    {
        QString const l_Base = List(QStringLiteral("ToDownloadBase.db"));
        QString const l_Streamed = List(QStringLiteral("ToDownload.db"));
        QVERIFY(DownloadListFile(l_Base).Write({ "Data/a", "Data/same", "Data/b" }));
        QVERIFY(DownloadListFile(l_Streamed).Write({ "Data/same", "Stream/c" }));

        DownloadListRemovals l_Removals = Removals();
        // Removals are kept per file: "Data/same" leaves the base list only.
        l_Removals.Remove(l_Base, QStringLiteral("Data/same"));
        l_Removals.Remove(l_Base, QStringLiteral("Data/b"));
        l_Removals.Remove(l_Streamed, QStringLiteral("Stream/c"));
        l_Removals.Save();

        QCOMPARE(LinesOf(l_Base), QStringList{ "Data/a" });
        QCOMPARE(LinesOf(l_Streamed), QStringList{ "Data/same" });
    }

    void TheClockWritesWhatNoLaterRemovalFollows_data()
    {
        QTest::addColumn<bool>("onAnotherThread");
        QTest::newRow("removal on the clock's thread") << false;
        QTest::newRow("removal on another thread") << true;
    }

    /// A removal that no other follows is written once it has waited the interval: the clock
    /// runs on the thread that made the object, whichever thread the owner records on, and
    /// asks the owner there.
    void TheClockWritesWhatNoLaterRemovalFollows()
    {
        QFETCH(bool, onAnotherThread);
        QString const l_List = List(QStringLiteral("ToDownload.db"));
        QVERIFY(DownloadListFile(l_List).Write({ "Data/a", "kept" }));

        // Stands for the owner's lock. The removal and the clock's callback both hold it, so they
        // never run at once.
        QMutex l_Owner;
        QThread* l_AskedOn = nullptr;
        // No clock function is given, so the object's own clock times the interval. The callback
        // records its thread before saving.
        DownloadListRemovals l_Removals({}, [&] {
            l_AskedOn = QThread::currentThread();
            QMutexLocker l_Lock(&l_Owner);
            l_Removals.SaveDue();
        });
        // A 50 ms interval keeps the wait short for QTRY_COMPARE.
        l_Removals.SetSaveInterval(50);
        auto const l_Remove = [&] {
            QMutexLocker l_Lock(&l_Owner);
            l_Removals.Remove(l_List, QStringLiteral("Data/a"));
        };
        if (onAnotherThread)
            std::thread(l_Remove).join();
        else
            l_Remove();

        // Right after the removal nothing is written yet, because the interval has not passed.
        QCOMPARE(LinesOf(l_List), (QStringList{ "Data/a", "kept" }));
        // No later removal follows, so the clock alone must trigger the write while QTRY_COMPARE
        // spins this thread's event loop.
        QTRY_COMPARE(LinesOf(l_List), QStringList{ "kept" });
        // The callback ran on the test thread, which created the object, even when the removal
        // came from another thread.
        QCOMPARE(l_AskedOn, QThread::currentThread());
    }
};

QTEST_GUILESS_MAIN(DownloadListRemovalsTest)
#include "tst_downloadlistremovals.moc"
