/*
 * Tests CommitDownloadedFile, which checks a downloaded ".part" file against an entry's MD5 and
 * puts it at the entry's path under a write root, and ApplyManifestFileMode. Before every test,
 * init empties the temporary root and recreates inst/Game. Each test then plants a previous file,
 * a download or links in the way, calls the commit, and checks the outcome, what is left at the
 * final and ".part" names, and the resulting mode bits. The data rows pair a kind of download, a
 * previous file, entry flags and the digest's case with an expected outcome and content. Other
 * tests cover a digest handed over by the download, links at the final name or on the path, a
 * failing rename, an interruption and paths leaving the folder.
 */
#include "DownloadCommit.h"
#include "Privileges.h"
#include "TestFiles.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Kestavorn::Launcher;
using namespace Kestavorn::TestKit;

namespace
{
    /// What lies at the ".part" name before the commit.
    enum class Part
    {
        Matching,
        Damaged,
        Missing,
        Unreadable,   ///< the right bytes, but no permission to read them
        LinkOutside,  ///< a link to a file outside the folder holding the right bytes
        HardLinked,   ///< the right bytes, in a file that also has a name outside the folder
        Fifo          ///< a FIFO without writer, which must not stall the commit
    };

    QByteArray const s_New = "the downloaded content\n";
    QByteArray const s_Old = "the previous content\n";
    QByteArray const s_None = "<missing>"; // what ReadFile answers for a missing file

    bool SetModificationTime(QString const& p_Path, qint64 p_Nanoseconds)
    {
        // The first timespec is the access time, left unchanged by UTIME_OMIT. The second is the
        // modification time split into seconds and nanoseconds: 5000000250 ns gives 5 s and 250
        // ns. Flags 0 follows a link at the path.
        struct timespec const l_Times[2] = { { 0, UTIME_OMIT },
                                             { static_cast<time_t>(p_Nanoseconds / 1000000000),
                                               static_cast<long>(p_Nanoseconds % 1000000000) } };
        return ::utimensat(AT_FDCWD, QFile::encodeName(p_Path).constData(), l_Times, 0) == 0;
    }

    qint64 ChangeTimeOf(QString const& p_Path)
    {
        // Answers -1 when no identity can be read from the opened file.
        ReadOnlyFile const l_File(p_Path);
        std::optional<FileIdentity> const l_Identity = IdentityOf(l_File.Descriptor());
        return l_Identity ? l_Identity->ChangedNs : -1;
    }

    QString Md5Of(QByteArray const& p_Content)
    {
        // Upper-case hex, the form the entries carry; one row lowers it to show that a lower-case
        // digest is refused.
        return QString::fromLatin1(QCryptographicHash::hash(p_Content, QCryptographicHash::Md5).toHex().toUpper());
    }
}

Q_DECLARE_METATYPE(Part)
Q_DECLARE_METATYPE(CommitOutcome)
Q_DECLARE_METATYPE(FolderOwner)

/// The install folder is <root>/inst/, the entry's file inst/Game/file.bin, its download
/// inst/Game/file.bin.part (mode 0644, or 0664 for read-only entries to show the bits kept).
class DownloadCommitTest : public QObject
{
    Q_OBJECT

    ReachableTemporaryDir m_Root;
    QString m_Install;

private slots:
    void init()
    {
        QVERIFY(m_Root.isValid());
        // removeRecursively removes the root itself as well; mkpath then recreates root/inst/Game,
        // so no row sees what an earlier row left.
        QDir(m_Root.path()).removeRecursively();
        // The trailing slash lets later paths be appended without adding one.
        m_Install = m_Root.path() + QStringLiteral("/inst/");
        QVERIFY(QDir().mkpath(m_Install + QStringLiteral("Game")));
    }

    void Commit_data()
    {
        QTest::addColumn<Part>("part");
        QTest::addColumn<QByteArray>("old");      // s_None: no final file before
        // Traced through the expected modes, bit 1 makes the file read-only and bit 2 executable:
        // 1 gives 0444, 3 gives 0555, and 2|4 gives 0755, so bit 4 changes no mode here.
        QTest::addColumn<int>("flags");
        QTest::addColumn<bool>("lowerCaseMd5");
        QTest::addColumn<CommitOutcome>("outcome");
        QTest::addColumn<QByteArray>("final");    // s_None: no final file after
        QTest::addColumn<int>("mode");            // of the final file; -1: not checked

        QTest::newRow("match replaces the previous file") << Part::Matching << s_Old << 0 << false
                                                          << CommitOutcome::Committed << s_New << 0644;
        // The previous file is 0444 and the download 0664, yet the result is 0444: the mode comes
        // from the flags, not from either file.
        QTest::newRow("match replaces a read-only previous file") << Part::Matching << s_Old << 1 << false
                                                                  << CommitOutcome::Committed << s_New << 0444;
        QTest::newRow("match without previous file, executable") << Part::Matching << s_None << (2 | 4) << false
                                                                 << CommitOutcome::Committed << s_New << 0755;
        QTest::newRow("executable and read-only") << Part::Matching << s_None << 3 << false << CommitOutcome::Committed
                                                  << s_New << 0555;
        // The previous file keeps its own 0600, although flags 2 would have made a committed file
        // 0755.
        QTest::newRow("mismatch keeps the previous file") << Part::Damaged << s_Old << 2 << false
                                                          << CommitOutcome::Md5Mismatch << s_Old << 0600;
        QTest::newRow("mismatch without previous file leaves none") << Part::Damaged << s_None << 0 << false
                                                                    << CommitOutcome::Md5Mismatch << s_None << -1;
        QTest::newRow("a lower-case md5 never matches") << Part::Matching << s_Old << 0 << true
                                                        << CommitOutcome::Md5Mismatch << s_Old << -1;
        QTest::newRow("no download") << Part::Missing << s_Old << 0 << false << CommitOutcome::Unreadable << s_Old
                                     << -1;
        QTest::newRow("unreadable download") << Part::Unreadable << s_Old << 0 << false << CommitOutcome::Unreadable
                                             << s_Old << -1;
        // The link leads to a file holding the right bytes, yet it is refused. Lines after the
        // commit check that the outside file is neither written nor given new mode bits.
        QTest::newRow("download that is a link leading out") << Part::LinkOutside << s_None << 2 << false
                                                             << CommitOutcome::Unreadable << s_None << -1;
        QTest::newRow("download with a second name") << Part::HardLinked << s_Old << 0 << false
                                                     << CommitOutcome::Unreadable << s_Old << -1;
        QTest::newRow("download that is a FIFO") << Part::Fifo << s_Old << 0 << false << CommitOutcome::Unreadable
                                                 << s_Old << -1;
    }

    void Commit()
    {
        QFETCH(Part, part);
        QFETCH(QByteArray, old);
        QFETCH(int, flags);
        QFETCH(bool, lowerCaseMd5);
        QFETCH(CommitOutcome, outcome);
        QFETCH(QByteArray, final);
        QFETCH(int, mode);
        if (part == Part::Unreadable)
            KESTAVORN_SKIP_WITHOUT(WhyFileModesDoNotBind());

        QString const l_Final = m_Install + QStringLiteral("Game/file.bin");
        QString const l_Part = l_Final + QStringLiteral(".part");
        QString const l_Outside = m_Root.path() + QStringLiteral("/outside.bin");
        if (old != s_None)
            QVERIFY(WriteFile(l_Final, old, (flags & 1) ? 0444 : 0600));
        unsigned const l_PartMode = (flags & 1) ? 0664 : 0644;
        if (part == Part::Matching || part == Part::Unreadable)
            QVERIFY(WriteFile(l_Part, s_New, part == Part::Unreadable ? 0 : l_PartMode));
        else if (part == Part::Damaged)
            QVERIFY(WriteFile(l_Part, "damaged", l_PartMode));
        else if (part == Part::LinkOutside)
            QVERIFY(WriteFile(l_Outside, s_New, 0644) && QFile::link(l_Outside, l_Part));
        else if (part == Part::HardLinked)
            QVERIFY(WriteFile(l_Outside, s_New, 0644)
                    && ::link(QFile::encodeName(l_Outside).constData(), QFile::encodeName(l_Part).constData()) == 0);
        else if (part == Part::Fifo)
            QCOMPARE(::mkfifo(QFile::encodeName(l_Part).constData(), 0644), 0);

        ApplicationManifestFileEntry l_Entry;
        l_Entry.path = QStringLiteral("Game/file.bin");
        l_Entry.flags = quint32(flags);
        l_Entry.md5 = lowerCaseMd5 ? Md5Of(s_New).toLower() : Md5Of(s_New);

        CommitResult l_Result;
        if (part == Part::Unreadable)
        {
            // Opens the root and both folders to everyone, so the unprivileged run can reach and
            // rename in them; only the download's own mode 0 still blocks the read.
            for (QString l_Folder : { m_Root.path(), m_Install, m_Install + QStringLiteral("Game") })
                QCOMPARE(Kestavorn::Platform::SetFileMode(l_Folder, 0777), 0);
            // The outcome crosses RunUnprivileged as an int and is cast back below.
            auto const l_Commit = [&] { return static_cast<int>(CommitDownloadedFile(Player(), l_Entry).Outcome); };
            l_Result.Outcome = static_cast<CommitOutcome>(RunUnprivileged(l_Commit));
        }
        else
        {
            l_Result = CommitDownloadedFile(Player(), l_Entry);
        }

        QCOMPARE(l_Result.Outcome, outcome);
        // exists follows links and reports false for a dangling one, so isSymLink is what catches
        // a link left at the ".part" name.
        QVERIFY2(!QFileInfo::exists(l_Part) && !QFileInfo(l_Part).isSymLink(), "the download is used or removed");
        QCOMPARE(ReadFile(l_Final), final);
        // A mode of -1 skips this check. A missing final file yields 0xFFFF, which equals none of
        // the expected modes, so the comparison fails.
        if (mode >= 0)
            QCOMPARE(Kestavorn::Platform::FileMode(l_Final).value_or(0xFFFF), unsigned(mode));
        if (part == Part::LinkOutside || part == Part::HardLinked)
        {
            QCOMPARE(ReadFile(l_Outside), s_New);
            QCOMPARE(Kestavorn::Platform::FileMode(l_Outside).value_or(0xFFFF), 0644u);
        }
    }

    void DownloadsDigestCountsOnlyForTheFileItWrote_data()
    {
        QTest::addColumn<QByteArray>("hashed"); // the bytes the download hashed; null: no digest
        QTest::addColumn<QByteArray>("later");  // written over the file after the download; null: none
        QTest::addColumn<bool>("timeSetBack"); // the later write's modification time set back to the download's
        QTest::addColumn<CommitOutcome>("outcome");

        // Replaces each 'n' with 'N': the same length as s_New, but other bytes and another
        // digest.
        QByteArray const l_SameSize = QByteArray(s_New).replace('n', 'N');
        QTest::newRow("digest of the bytes on disk") << s_New << QByteArray() << false << CommitOutcome::Committed;
        // The file on disk is unchanged and holds s_New, but the digest handed in is of other
        // bytes. The commit goes by that digest and refuses.
        QTest::newRow("the digest is what is compared")
            << l_SameSize << QByteArray() << false << CommitOutcome::Md5Mismatch;
        // Not the file as the download left it: read and hashed, never taken on its word.
        QTest::newRow("changed since, other size")
            << s_New << QByteArray("damaged") << false << CommitOutcome::Md5Mismatch;
        QTest::newRow("changed since, same size") << s_New << l_SameSize << false << CommitOutcome::Md5Mismatch;
        QTest::newRow("changed since, same size, time set back")
            << s_New << l_SameSize << true << CommitOutcome::Md5Mismatch;
        // Written over with the very same bytes, only with a later time: the content still
        // matches, so it commits.
        QTest::newRow("another file, same bytes") << s_New << s_New << false << CommitOutcome::Committed;
        // A null digest still commits, because the file's own bytes match the entry.
        QTest::newRow("no digest") << QByteArray() << QByteArray() << false << CommitOutcome::Committed;
    }

    void DownloadsDigestCountsOnlyForTheFileItWrote()
    {
        QFETCH(QByteArray, hashed);
        QFETCH(QByteArray, later);
        QFETCH(bool, timeSetBack);
        QFETCH(CommitOutcome, outcome);
        QString const l_Part = m_Install + QStringLiteral("Game/file.bin.part");
        QVERIFY(WriteFile(l_Part, s_New, 0644));
        // Holds the handed-over digest (null when the row has none) and the size written; the
        // file's identity is filled in just below.
        WrittenBytes l_Written{ hashed.isNull() ? QString() : Md5Of(hashed), quint64(s_New.size()), std::nullopt };
        {
            ReadOnlyFile const l_File(l_Part);
            // The identity is taken in an inner scope, so the file is closed again before any
            // rewrite.
            l_Written.File = IdentityOf(l_File.Descriptor());
        }
        QVERIFY(l_Written.File);
        if (!later.isNull())
        {
            // Written over in place; the file system's clock may not have moved since the
            // download's last write, so the time is set to one that shows the change, or back
            // to the download's, as whoever hides a change would.
            QFile l_File(l_Part);
            // Truncating and writing in place keeps the same file whose identity was taken, so
            // only its content and times differ.
            QVERIFY(l_File.open(QIODevice::ReadWrite | QIODevice::Truncate));
            QCOMPARE(l_File.write(later), qint64(later.size()));
            l_File.close();
            if (timeSetBack)
                // The change time moves with every change, the time set included, and can only
                // show this one once the clock has moved past the download's last write.
                QTRY_VERIFY(SetModificationTime(l_Part, l_Written.File->ModifiedNs)
                            && ChangeTimeOf(l_Part) != l_Written.File->ChangedNs);
            else
                QVERIFY(SetModificationTime(l_Part, l_Written.File->ModifiedNs + qint64(5) * 1000000000));
        }
        ApplicationManifestFileEntry l_Entry;
        l_Entry.path = QStringLiteral("Game/file.bin");
        l_Entry.md5 = Md5Of(s_New);

        // An empty interrupt callback, then the written bytes the commit weighs against the file
        // now on disk.
        QCOMPARE(CommitDownloadedFile(Player(), l_Entry, {}, l_Written).Outcome, outcome);
    }

    /// The player's link at the final name (a file kept elsewhere) is replaced by the right file;
    /// what it leads to is not written.
    void LinkAtTheFinalNameIsReplaced()
    {
        QString const l_Final = m_Install + QStringLiteral("Game/file.bin");
        QString const l_Elsewhere = m_Root.path() + QStringLiteral("/elsewhere.bin");
        QVERIFY(WriteFile(l_Elsewhere, s_Old, 0644));
        // The final name is a link to a file outside the install folder that holds the old bytes.
        QVERIFY(QFile::link(l_Elsewhere, l_Final));
        QVERIFY(WriteFile(l_Final + QStringLiteral(".part"), s_New, 0644));
        ApplicationManifestFileEntry l_Entry;
        l_Entry.path = QStringLiteral("Game/file.bin");
        l_Entry.flags = ManifestFlags::ReadOnly | ManifestFlags::Executable;
        l_Entry.md5 = Md5Of(s_New);

        QCOMPARE(CommitDownloadedFile(Player(), l_Entry).Outcome, CommitOutcome::Committed);
        QVERIFY(!QFileInfo(l_Final).isSymLink());
        QCOMPARE(ReadFile(l_Final), s_New);
        // ReadOnly with Executable gives 0555 on the new file at the final name, while the link's
        // target keeps 0644.
        QCOMPARE(Kestavorn::Platform::FileMode(l_Final).value_or(0xFFFF), 0555u);
        QCOMPARE(ReadFile(l_Elsewhere), s_Old);
        QCOMPARE(Kestavorn::Platform::FileMode(l_Elsewhere).value_or(0xFFFF), 0644u);
    }

    /// The modes of a file are set on the file at its name, never through a link there.
    void ModesAreNeverSetThroughALink()
    {
        QString const l_Elsewhere = m_Root.path() + QStringLiteral("/elsewhere.bin");
        QString const l_Link = m_Install + QStringLiteral("Game/link.bin");
        QVERIFY(WriteFile(l_Elsewhere, s_Old, 0666));
        QVERIFY(QFile::link(l_Elsewhere, l_Link));
        // Called on the link's path; the target's 0666 below must stay as it was.
        ApplyManifestFileMode(l_Link, ManifestFlags::ReadOnly | ManifestFlags::Executable);
        QCOMPARE(Kestavorn::Platform::FileMode(l_Elsewhere).value_or(0xFFFF), 0666u);
    }

    void RenameFailureKeepsTheFinalName()
    {
        QString const l_Final = m_Install + QStringLiteral("Game/file.bin");
        // Writing through "file.bin/inside" makes file.bin a folder holding a file, so the
        // download cannot be renamed onto that name.
        QVERIFY(WriteFile(l_Final + QStringLiteral("/inside"), s_Old));
        QVERIFY(WriteFile(l_Final + QStringLiteral(".part"), s_New));
        ApplicationManifestFileEntry l_Entry;
        l_Entry.path = QStringLiteral("Game/file.bin");
        l_Entry.md5 = Md5Of(s_New);

        CommitResult const l_Result = CommitDownloadedFile(Player(), l_Entry);
        QCOMPARE(l_Result.Outcome, CommitOutcome::RenameFailed);
        QVERIFY(!l_Result.Detail.isEmpty());
        // Even after the failed rename, nothing is left at the ".part" name, and the folder's
        // content survives.
        QVERIFY(!QFileInfo::exists(l_Final + QStringLiteral(".part")));
        QCOMPARE(ReadFile(l_Final + QStringLiteral("/inside")), s_Old);
    }

    void InterruptedLeavesEverything()
    {
        QString const l_Final = m_Install + QStringLiteral("Game/file.bin");
        QVERIFY(WriteFile(l_Final, s_Old));
        QVERIFY(WriteFile(l_Final + QStringLiteral(".part"), s_New));
        ApplicationManifestFileEntry l_Entry;
        l_Entry.path = QStringLiteral("Game/file.bin");
        l_Entry.md5 = Md5Of(s_New);

        // A callback that answers false at once ends the commit as Interrupted, with both files
        // left exactly as they were, the download included.
        QCOMPARE(CommitDownloadedFile(Player(), l_Entry, [] { return false; }).Outcome, CommitOutcome::Interrupted);
        QCOMPARE(ReadFile(l_Final), s_Old);
        QCOMPARE(ReadFile(l_Final + QStringLiteral(".part")), s_New);
    }

    void PathLeavingTheFolder_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<FolderOwner>("owner");
        QTest::addColumn<bool>("committed");

        // "../victim" climbs from inst/ to the root, where victim and victim.part are waiting; it
        // is refused whoever owns the folder.
        QTest::newRow("'..', player's folder") << "../victim" << FolderOwner::Player << false;
        QTest::newRow("'..', launcher's folder") << "../victim" << FolderOwner::Launcher << false;
        // The player's link (a folder moved to another disk) is followed; in a folder of the
        // launcher's own (the self-update's staging) nothing may lead out of it.
        QTest::newRow("folder link, player's folder") << "Out/victim" << FolderOwner::Player << true;
        QTest::newRow("folder link, launcher's folder") << "Out/victim" << FolderOwner::Launcher << false;
    }

    void PathLeavingTheFolder()
    {
        QFETCH(QString, path);
        QFETCH(FolderOwner, owner);
        QFETCH(bool, committed);
        QString const l_Victim = m_Root.path() + QStringLiteral("/victim");
        QVERIFY(WriteFile(l_Victim, s_Old));
        QVERIFY(WriteFile(l_Victim + QStringLiteral(".part"), s_New));
        // "Out" links the install folder to the root, so "Out/victim" reaches the same file as
        // "../victim".
        QVERIFY(QFile::link(m_Root.path(), m_Install + QStringLiteral("Out")));
        ApplicationManifestFileEntry l_Entry;
        l_Entry.path = path;
        l_Entry.md5 = Md5Of(s_New);

        QCOMPARE(CommitDownloadedFile({ m_Install, owner }, l_Entry).Outcome,
                 committed ? CommitOutcome::Committed : CommitOutcome::PathRefused);
        QCOMPARE(ReadFile(l_Victim), committed ? s_New : s_Old);
        // A commit consumes the ".part" file, so it reads as s_None; a refused commit leaves it in
        // place.
        QCOMPARE(ReadFile(l_Victim + QStringLiteral(".part")), committed ? s_None : s_New);
    }

private:
    // Most tests commit into the install folder as the player's own.
    WriteRoot Player() const { return { m_Install, FolderOwner::Player }; }
};

QTEST_GUILESS_MAIN(DownloadCommitTest)
#include "tst_downloadcommit.moc"
