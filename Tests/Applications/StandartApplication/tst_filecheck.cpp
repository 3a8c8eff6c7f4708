/*
 * Checks CheckBaseFiles and CheckStreamedFiles. Both compare manifest entries with the files under
 * an install folder and return the entries to fetch, optional new list lines, whether the check
 * completed and any entry whose path was refused. The input carries the folder, the game language,
 * the full-verification switch, an existing list's lines and the Progress and KeepGoing callbacks.
 * initTestCase builds one set of entries and files that every row reuses. Check runs each kind in
 * full and quick mode, RefusedPath puts a bad path among three entries, and CutShort turns
 * KeepGoing false at a chosen progress count.
 */
#include "FileCheck.h"
#include "TestFiles.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace Kestavorn::Launcher;
using namespace Kestavorn::TestKit;

namespace
{
    enum class Kind
    {
        Base,
        Streamed
    };

    /// Content spanning several read blocks, so that hashing goes past the first one.
    QByteArray LargeContent(char p_Seed)
    {
        QByteArray l_Content;
        for (int l_Index = 0; l_Index < 200 * 1024; ++l_Index)
            l_Content += static_cast<char>(p_Seed + l_Index % 251);
        return l_Content;
    }

    QString Md5Of(QByteArray const& p_Content)
    {
        // Upper-case hex, the form every entry's md5 takes unless a row changes it.
        return QString::fromLatin1(QCryptographicHash::hash(p_Content, QCryptographicHash::Md5).toHex().toUpper());
    }

    QStringList PathsOf(std::vector<ApplicationManifestFileEntry> const& p_Entries)
    {
        QStringList l_Paths;
        for (ApplicationManifestFileEntry const& l_Entry : p_Entries)
            l_Paths << l_Entry.path;
        return l_Paths;
    }

    FileCheckResult RunCheck(Kind p_Kind, std::vector<ApplicationManifestFileEntry> const& p_Entries,
                          FileCheckInput const& p_Input)
    {
        // Dispatches on Kind, so each row can run either check on the same entries.
        return p_Kind == Kind::Base ? CheckBaseFiles(p_Entries, p_Input) : CheckStreamedFiles(p_Entries, p_Input);
    }

    // Sentinel for value_or that marks a result with no new list.
    QStringList const s_NoList = { QStringLiteral("<no list>") };
}

Q_DECLARE_METATYPE(Kind)

/// The install folder is <root>/inst/; <root>/outside/ holds files that a refused path would
/// reach, all with a wrong content, so that hashing one of them would have it fetched. The
/// game language is enUS. Every entry's md5 is that of its intended content. A folder and a
/// FIFO without writer stand where two files should be: neither may stall the check, and a
/// folder is no file for an entry that only has to exist. Links inside the folder lead to good
/// files; links leading out are the player's, followed to a good and a wrong file.
class FileCheckTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_Root;
    QString m_Install;
    std::vector<ApplicationManifestFileEntry> m_Entries;
    // Mixes lines that name entries with a repeated line, a line naming no entry and a path
    // leading out of the folder.
    QStringList const m_ListLines = { "Data/full-missing.bin", "Data/good.bin", "Data/corrupt.bin", "Data/present.cfg",
                                      "Data/absent.cfg", "frFR/speech.bin", "Data/full-missing.bin", "unknown/line",
                                      "../escape.bin" };

    void AddEntry(QString const& p_Path, quint32 p_Flags, QByteArray const& p_Content, QString const& p_Locale = {})
    {
        ApplicationManifestFileEntry l_Entry;
        l_Entry.path = p_Path;
        l_Entry.flags = p_Flags;
        l_Entry.md5 = Md5Of(p_Content);
        // An empty locale is stored as a non-null empty string rather than the null default.
        l_Entry.locale = p_Locale.isEmpty() ? QStringLiteral("") : p_Locale;
        m_Entries.push_back(l_Entry);
    }

    bool Install(QString const& p_Path, QByteArray const& p_Content)
    {
        return WriteFile(m_Install + p_Path, p_Content);
    }

    FileCheckInput Input(bool p_FullVerify, QStringList const& p_ListLines = {}) const
    {
        FileCheckInput l_Input;
        l_Input.InstallFolder = m_Install;
        l_Input.Locale = QStringLiteral("enUS");
        l_Input.FullVerify = p_FullVerify;
        l_Input.ListLines = p_ListLines;
        return l_Input;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_Root.isValid());
        // The trailing slash lets Install and the checks append relative paths directly.
        m_Install = m_Root.path() + QStringLiteral("/inst/");
        QString const l_Outside = m_Root.path() + QStringLiteral("/outside/");
        QByteArray const l_Large = LargeContent('a');
        QByteArray const l_Small = "small file\n";
        QByteArray l_Corrupt = l_Large;
        // One byte changed at 150000 of the 204800, so the difference lies beyond the first read
        // block.
        l_Corrupt[150000] = 'X';

        AddEntry(QStringLiteral("Data/good.bin"), 0, l_Large);
        QVERIFY(Install(QStringLiteral("Data/good.bin"), l_Large));
        AddEntry(QStringLiteral("Data/corrupt.bin"), 0, l_Large);
        QVERIFY(Install(QStringLiteral("Data/corrupt.bin"), l_Corrupt));
        // No file is installed for missing.bin.
        AddEntry(QStringLiteral("Data/missing.bin"), 0, l_Small);
        AddEntry(QStringLiteral("Data/truncated.bin"), 1, l_Large);
        // Only the first 70000 of the 204800 bytes are written.
        QVERIFY(Install(QStringLiteral("Data/truncated.bin"), l_Large.left(70000)));
        AddEntry(QStringLiteral("Game/Wow.exe"), 2 | 4, l_Small);
        QVERIFY(Install(QStringLiteral("Game/Wow.exe"), l_Small));
        AddEntry(QStringLiteral("Data/lower.bin"), 0, l_Small);
        // The md5 is lowered. The rows expect lower.bin among the fetched files, although its
        // content is right.
        m_Entries.back().md5 = m_Entries.back().md5.toLower();
        QVERIFY(Install(QStringLiteral("Data/lower.bin"), l_Small));
        // The player's links lead out of the folder (data moved to another disk): followed.
        AddEntry(QStringLiteral("link/moved.bin"), 0, l_Large);
        // moved.bin is reached only through the folder link made below.
        QVERIFY(WriteFile(l_Outside + QStringLiteral("moved.bin"), l_Large));
        AddEntry(QStringLiteral("Data/secret.bin"), 0, l_Small);
        AddEntry(QStringLiteral("Data/full-good.bin"), 32, l_Small);
        QVERIFY(Install(QStringLiteral("Data/full-good.bin"), l_Small));
        AddEntry(QStringLiteral("Data/full-bad.bin"), 32, l_Small);
        QVERIFY(Install(QStringLiteral("Data/full-bad.bin"), "damaged"));
        AddEntry(QStringLiteral("Data/full-missing.bin"), 32, l_Small);
        AddEntry(QStringLiteral("Data/remote.bin"), 64, l_Small);
        AddEntry(QStringLiteral("Data/present.cfg"), 128, l_Small);
        // The content differs from the md5. As an entry that only has to exist, present.cfg is not
        // fetched by any check of the entries.
        QVERIFY(Install(QStringLiteral("Data/present.cfg"), "the player's own settings"));
        AddEntry(QStringLiteral("Data/absent.cfg"), 128, l_Small);
        AddEntry(QStringLiteral("Data/folder.cfg"), 128, l_Small);
        // A folder at the name of an entry that only has to exist, which the rows expect fetched.
        QVERIFY(QDir().mkpath(m_Install + QStringLiteral("Data/folder.cfg")));
        // A language other than the game's enUS, and missing, so the entry is skipped unless the
        // list names it.
        AddEntry(QStringLiteral("frFR/speech.bin"), 0, l_Small, QStringLiteral("frFR"));
        // The game's language, and missing, so the entry is fetched.
        AddEntry(QStringLiteral("enUS/speech.bin"), 0, l_Small, QStringLiteral("enUS"));
        // "../escape.bin" from the install folder reaches this file. Its wrong content would get
        // it fetched if it were ever hashed.
        QVERIFY(WriteFile(m_Root.path() + QStringLiteral("/escape.bin"), "wrong"));
        QVERIFY(WriteFile(l_Outside + QStringLiteral("absolute.bin"), "wrong"));
        AddEntry(QStringLiteral("Data/folder.bin"), 0, l_Small);
        QVERIFY(QDir().mkpath(m_Install + QStringLiteral("Data/folder.bin")));
        AddEntry(QStringLiteral("Data/fifo.bin"), 0, l_Small);
        // A plain open for reading on a FIFO without a writer blocks until one appears. The check
        // has to get past it without that wait, and the rows expect it fetched.
        QCOMPARE(::mkfifo(QFile::encodeName(m_Install + QStringLiteral("Data/fifo.bin")).constData(), 0644), 0);
        QVERIFY(WriteFile(l_Outside + QStringLiteral("secret.bin"), "wrong"));
        // The folder link makes link/moved.bin resolve to outside/moved.bin, whose content is
        // right.
        QVERIFY(QFile::link(l_Outside, m_Install + QStringLiteral("link")));
        // A file link out of the folder to wrong content. It is followed, so secret.bin is
        // fetched.
        QVERIFY(QFile::link(l_Outside + QStringLiteral("secret.bin"), m_Install + QStringLiteral("Data/secret.bin")));
        // Carries flags 32 and 128 and is missing. It is fetched only in full verification, where
        // the base check also lists it.
        AddEntry(QStringLiteral("Data/full-absent.cfg"), 32 | 128, l_Small);
        // Links that stay inside are followed too.
        AddEntry(QStringLiteral("Data/good-link.bin"), 0, l_Large);
        // A relative target, resolved from Data/ to Data/good.bin.
        QVERIFY(QFile::link(QStringLiteral("good.bin"), m_Install + QStringLiteral("Data/good-link.bin")));
        AddEntry(QStringLiteral("inside/good.bin"), 0, l_Large);
        // A folder link inside the install folder, so inside/good.bin is the same file as
        // Data/good.bin.
        QVERIFY(QFile::link(m_Install + QStringLiteral("Data"), m_Install + QStringLiteral("inside")));
    }

    void Check_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("fullVerify");
        QTest::addColumn<QStringList>("listLines");
        QTest::addColumn<QStringList>("fetched");
        QTest::addColumn<QStringList>("newList"); // s_NoList: the list must not be rewritten

        // Found bad in either mode, through wrong content or absence.
        QStringList const l_BadWhenHashed = { "Data/corrupt.bin", "Data/missing.bin", "Data/truncated.bin",
                                              "Data/lower.bin", "Data/secret.bin" };
        // Also found bad in either mode, without any list line naming them.
        QStringList const l_BadOutOfFullVerify = { "Data/remote.bin", "Data/absent.cfg", "Data/folder.cfg", "enUS/speech.bin",
                                                   "Data/folder.bin", "Data/fifo.bin" };
        // Full verification adds the damaged and missing flag-32 entries.
        QStringList const l_AllBad = l_BadWhenHashed
                                   + QStringList{ "Data/full-bad.bin", "Data/full-missing.bin" }
                                   + l_BadOutOfFullVerify + QStringList{ "Data/full-absent.cfg" };

        // The new base list holds just the flag-32 entries found bad, in entry order.
        QTest::newRow("base, full verification: every entry hashed, the flag-32 ones listed")
            << Kind::Base << true << m_ListLines << l_AllBad
            << QStringList{ "Data/full-bad.bin", "Data/full-missing.bin", "Data/full-absent.cfg" };
        // Checked entries come first, in entry order. Then come listed lines naming an entry not
        // yet fetched, in list order and once each: frFR/speech.bin comes in despite its language
        // and good.bin unchecked. present.cfg stays out, and unknown/line and ../escape.bin name
        // no entry.
        QTest::newRow("base, quick: flag-32 entries from the list, unchecked, each path once")
            << Kind::Base << false << m_ListLines
            << l_BadWhenHashed + l_BadOutOfFullVerify
                   + QStringList{ "Data/full-missing.bin", "Data/good.bin", "frFR/speech.bin" }
            << s_NoList;
        // Without a list only the checked entries remain.
        QTest::newRow("base, quick, no list") << Kind::Base << false << QStringList()
                                              << l_BadWhenHashed + l_BadOutOfFullVerify << s_NoList;
        QTest::newRow("streamed, full verification: every bad entry listed")
            << Kind::Streamed << true << m_ListLines << l_AllBad << l_AllBad;
        // Fetches the listed lines that name an entry, in list order, with the repeat kept and
        // present.cfg included; unknown/line and ../escape.bin drop out.
        QTest::newRow("streamed, quick: only the list, a repeated line twice")
            << Kind::Streamed << false << m_ListLines
            << QStringList{ "Data/full-missing.bin", "Data/good.bin", "Data/corrupt.bin", "Data/present.cfg",
                            "Data/absent.cfg", "frFR/speech.bin", "Data/full-missing.bin" }
            << s_NoList;
        QTest::newRow("streamed, quick, no list: nothing") << Kind::Streamed << false << QStringList() << QStringList()
                                                           << s_NoList;
    }

    void Check()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, fullVerify);
        QFETCH(QStringList, listLines);
        QFETCH(QStringList, fetched);
        QFETCH(QStringList, newList);

        FileCheckInput l_Input = Input(fullVerify, listLines);
        std::vector<std::pair<std::size_t, std::size_t>> l_Progress;
        l_Input.Progress = [&](std::size_t p_Done, std::size_t p_Total) { l_Progress.emplace_back(p_Done, p_Total); };
        FileCheckResult const l_Result = RunCheck(kind, m_Entries, l_Input);

        QVERIFY(l_Result.Completed);
        QVERIFY(!l_Result.Refused);
        QCOMPARE(PathsOf(l_Result.ToFetch), fetched);
        QCOMPARE(l_Result.ListLines.value_or(s_NoList), newList);

        // Progress comes once per entry in every row and ends at (n, n), whatever the mode.
        QCOMPARE(l_Progress.size(), m_Entries.size());
        QCOMPARE(l_Progress.back(), std::make_pair(m_Entries.size(), m_Entries.size()));
    }

    void RefusedPath_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("fullVerify");
        QTest::addColumn<QString>("path");
        QTest::addColumn<quint32>("flags");
        QTest::addColumn<QStringList>("listLines");

        QString const l_Absolute = m_Root.path() + QStringLiteral("/outside/absolute.bin");
        // QChar(0) in the middle of the name, where a C path string would end.
        QString const l_Nul = QStringLiteral("Data/nul") + QChar(0) + QStringLiteral("name.bin");
        QList<std::pair<char const*, QString>> const l_Paths = {
            { "parent", QStringLiteral("../escape.bin") },
            { "absolute", l_Absolute },
            { "the folder itself", QStringLiteral(".") },
            { "NUL", l_Nul },
        };
        for (auto const& l_Path : l_Paths)
        {
            for (Kind l_Kind : { Kind::Base, Kind::Streamed })
            {
                for (bool l_Full : { false, true })
                {
                    QString const l_Name =
                        QStringLiteral("%1, %2, %3")
                            .arg(QLatin1String(l_Path.first),
                                 l_Kind == Kind::Base ? QStringLiteral("base") : QStringLiteral("streamed"),
                                 l_Full ? QStringLiteral("full") : QStringLiteral("quick"));
                    // Each bad path is tried in both kinds and both modes, with flags 0 and no
                    // list.
                    QTest::newRow(qPrintable(l_Name)) << l_Kind << l_Full << l_Path.second << 0u << QStringList();
                }
            }
        }
        // Paths that the quick checks do not hash are still looked at.
        QTest::newRow("flag 32, quick base check")
            << Kind::Base << false << QStringLiteral("../escape.bin") << 32u << QStringList();
        // The entry gets frFR below, so only the list line naming it leads the check there.
        QTest::newRow("named by the list, another language") << Kind::Base << false << QStringLiteral("../escape.bin")
                                                             << 0u << QStringList{ QStringLiteral("../escape.bin") };
    }

    /// A path the install folder refuses ends the check with that entry, in every kind of
    /// check, and before anything is rewritten.
    void RefusedPath()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, fullVerify);
        QFETCH(QString, path);
        QFETCH(quint32, flags);
        QFETCH(QStringList, listLines);

        // The bad entry sits between a good entry and a copy of it renamed to a missing file,
        // which a check going on past the refusal would fetch.
        std::vector<ApplicationManifestFileEntry> l_Entries = { m_Entries.at(0), m_Entries.at(1), m_Entries.at(0) };
        l_Entries[1].path = path;
        l_Entries[1].flags = flags;
        if (!listLines.isEmpty())
            l_Entries[1].locale = QStringLiteral("frFR");
        l_Entries[2].path = QStringLiteral("Data/missing-after.bin");

        FileCheckResult const l_Result = RunCheck(kind, l_Entries, Input(fullVerify, listLines));
        QVERIFY(!l_Result.Completed);
        QVERIFY(l_Result.Refused);
        // Refused holds the entry whose path was refused.
        QCOMPARE(l_Result.Refused->path, path);
        QVERIFY2(!l_Result.ListLines, "a list is never rewritten from a refused check");
        // With a list, the refused entry is reached only after all entries, once missing-after.bin
        // is already fetched. So the stop is checked only without a list.
        if (listLines.isEmpty())
            QVERIFY2(!PathsOf(l_Result.ToFetch).contains(QStringLiteral("Data/missing-after.bin")),
                     "the check stops there");
    }

    void CutShort_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("fullVerify");
        QTest::addColumn<int>("stopAt"); // the progress count that turns the predicate false; 0: false at once
        QTest::addColumn<QStringList>("fetched");

        QTest::newRow("full verification stopped before the first file") << Kind::Base << true << 0 << QStringList();
        // good.bin is the first entry. The stop at count 1 cuts its hash, and it is fetched as
        // different.
        QTest::newRow("full verification stopped while hashing a good file: it counts as different")
            << Kind::Base << true << 1 << QStringList{ "Data/good.bin" };
        // The stop at count 2 cuts the hash of corrupt.bin, the second entry; good.bin before it
        // passed.
        QTest::newRow("streamed full verification stopped while hashing")
            << Kind::Streamed << true << 2 << QStringList{ "Data/corrupt.bin" };
        // Every entry is reached. inside/good.bin, the last, is cut while hashed, and the list
        // lines are never read.
        QTest::newRow("quick base check stopped before the list lines")
            << Kind::Base << false << int(m_Entries.size())
            << QStringList{ "Data/corrupt.bin", "Data/missing.bin", "Data/truncated.bin", "Data/lower.bin",
                            "Data/secret.bin", "Data/remote.bin", "Data/absent.cfg", "Data/folder.cfg",
                            "enUS/speech.bin", "Data/folder.bin",
                            "Data/fifo.bin", "inside/good.bin" }; // the last one cut while hashed
        QTest::newRow("quick streamed check stopped before the first line")
            << Kind::Streamed << false << 0 << QStringList();
    }

    void CutShort()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, fullVerify);
        QFETCH(int, stopAt);
        QFETCH(QStringList, fetched);

        // stopAt 0 makes KeepGoing false before the first entry.
        bool l_Stopped = stopAt == 0;
        FileCheckInput l_Input = Input(fullVerify, m_ListLines);
        l_Input.KeepGoing = [&] { return !l_Stopped; };
        // The stop turns on when Progress reports stopAt, so the entry with that count is cut
        // while it is checked.
        l_Input.Progress = [&](std::size_t p_Done, std::size_t) {
            if (p_Done == std::size_t(stopAt))
                l_Stopped = true;
        };
        FileCheckResult const l_Result = RunCheck(kind, m_Entries, l_Input);

        // Completed stays false however far the check got.
        QVERIFY(!l_Result.Completed);
        QVERIFY2(!l_Result.ListLines, "a cut-short check must never rewrite a list");
        QCOMPARE(PathsOf(l_Result.ToFetch), fetched);
    }
};

QTEST_GUILESS_MAIN(FileCheckTest)
#include "tst_filecheck.moc"
