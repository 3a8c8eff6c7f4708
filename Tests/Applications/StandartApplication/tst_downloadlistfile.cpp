/*
 * Checks DownloadListFile, a list with one UTF-8 path per line and every line ended by LF. Read
 * returns an optional list with no value when the file is missing, is a link or exceeds
 * MaximumSize. Write, AppendLine and RemoveLines replace the whole file through a rename and
 * refuse lines holding a line break. Any refusal leaves the old bytes. Each case gets a freshly
 * emptied folder under a root kept for the whole run.
 */
#include "DownloadListFile.h"
#include "Privileges.h"
#include "TestFiles.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace Kestavorn::Launcher;
using namespace Kestavorn::TestKit;

namespace
{
    // A sentinel for value_or, so a missing list (no value) compares differently from an empty
    // one.
    QStringList const s_None = { QStringLiteral("<none>") };
}

class DownloadListFileTest : public QObject
{
    Q_OBJECT

    ReachableTemporaryDir m_Root;
    QString m_Folder;
    QString m_List;

private slots:
    void init()
    {
        QVERIFY(m_Root.isValid());
        m_Folder = m_Root.path() + QStringLiteral("/inst");
        // The root lives across cases, so the folder is wiped and remade before each one.
        QDir(m_Folder).removeRecursively();
        QVERIFY(QDir().mkpath(m_Folder));
        m_List = m_Folder + QLatin1Char('/') + DownloadListFile::BaseListName;
    }

    void WriteThenRead_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QByteArray>("bytes");

        // An empty list writes zero bytes, not a lone newline.
        QTest::newRow("empty list") << QStringList() << QByteArray("");
        // The last line gets its LF too, and repeated lines are written as often as given.
        QTest::newRow("every line ended, duplicates kept")
            << QStringList{ "Data/a.bin", "Data/b.bin", "Data/a.bin" } << QByteArray("Data/a.bin\nData/b.bin\nData/a.bin\n");
        // In UTF-8, é is C3 A9 and ü is C3 BC. The literal is split after \xa9 because a following
        // "e" would otherwise be read as part of the hex escape.
        QTest::newRow("UTF-8 and blanks") << QStringList{ "Données/é ü.bin" }
                                          << QByteArray("Donn\xc3\xa9""es/\xc3\xa9 \xc3\xbc.bin\n");
    }

    void WriteThenRead()
    {
        QFETCH(QStringList, lines);
        QFETCH(QByteArray, bytes);

        DownloadListFile const l_List(m_List);
        QVERIFY(l_List.Write(lines));
        QCOMPARE(ReadFile(m_List), bytes);
        QCOMPARE(l_List.Read().value_or(s_None), lines);
    }

    void Read_data()
    {
        QTest::addColumn<QByteArray>("bytes"); // null: no file
        QTest::addColumn<QStringList>("lines");

        // No file gives no value, while an empty file gives an empty list.
        QTest::newRow("missing file: none, unlike an empty one") << QByteArray() << s_None;
        QTest::newRow("empty file") << QByteArray("") << QStringList();
        // The last line is read even without its LF. A final LF adds no empty line, as the next
        // rows show.
        QTest::newRow("last line without its end") << QByteArray("a\nb") << QStringList{ "a", "b" };
        // The CR before each LF is stripped.
        QTest::newRow("CR LF line ends") << QByteArray("a\r\nb\r\n") << QStringList{ "a", "b" };
        QTest::newRow("empty line kept") << QByteArray("a\n\nb\n") << QStringList{ "a", "", "b" };
    }

    void Read()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);

        // A null QByteArray stands for no file; an empty non-null one still writes an empty file.
        if (!bytes.isNull())
            QVERIFY(WriteFile(m_List, bytes));
        QCOMPARE(DownloadListFile(m_List).Read().value_or(s_None), lines);
    }

    void RemoveEveryOccurrenceThenAppend()
    {
        QVERIFY(WriteFile(m_List, "a\nb\na\nc\nd\n"));
        DownloadListFile const l_List(m_List);

        // Every occurrence of "a" goes, and the remaining lines keep their order.
        QVERIFY(l_List.RemoveLines({ QStringLiteral("a"), QStringLiteral("c") }));
        QCOMPARE(ReadFile(m_List), QByteArray("b\nd\n"));
        QVERIFY(l_List.AppendLine(QStringLiteral("a")));
        QCOMPARE(ReadFile(m_List), QByteArray("b\nd\na\n"));
        // Removing a line that is not listed still succeeds and leaves the bytes as they were.
        QVERIFY(l_List.RemoveLines({ QStringLiteral("not listed") }));
        QCOMPARE(ReadFile(m_List), QByteArray("b\nd\na\n"));
    }

    void MissingList()
    {
        DownloadListFile const l_List(m_List);
        // Removing from a missing list succeeds without creating it, while AppendLine creates it
        // with its one line.
        QVERIFY(l_List.RemoveLines({ QStringLiteral("a") }));
        QVERIFY2(!QFileInfo::exists(m_List), "removing from a missing list creates nothing");
        QVERIFY(l_List.AppendLine(QStringLiteral("a")));
        QCOMPARE(ReadFile(m_List), QByteArray("a\n"));
    }

    /// The list is replaced by a rename, never truncated in place: a second name of the old
    /// file still shows the old content, and a failed rewrite leaves the old content.
    void RewriteIsAtomic()
    {
        KESTAVORN_SKIP_WITHOUT(WhyFileModesDoNotBind());
        QVERIFY(WriteFile(m_List, "old\n"));
        QString const l_SecondName = m_Folder + QStringLiteral("/second-name");
        // POSIX link() gives the same inode a second name, so a write in place would show under
        // both names.
        QVERIFY(::link(QFile::encodeName(m_List).constData(), QFile::encodeName(l_SecondName).constData()) == 0);

        DownloadListFile const l_List(m_List);
        QVERIFY(l_List.Write({ QStringLiteral("new") }));
        QCOMPARE(ReadFile(m_List), QByteArray("new\n"));
        // The second name keeps the old bytes, so the list's name now leads to a new file.
        QCOMPARE(ReadFile(l_SecondName), QByteArray("old\n"));

        // The list itself stays writable: a rewrite in place would succeed, a rename cannot.
        QCOMPARE(Kestavorn::Platform::SetFileMode(m_List, 0666), 0);
        // The root must stay searchable so the unprivileged run can reach the folder.
        QCOMPARE(Kestavorn::Platform::SetFileMode(m_Root.path(), 0755), 0);
        // Mode 0555 forbids creating or renaming entries in the folder, while the 0666 list itself
        // stays writable.
        QCOMPARE(Kestavorn::Platform::SetFileMode(m_Folder, 0555), 0);
        // Each operation that succeeds adds its own bit: 1 for Write, 2 for AppendLine, 4 for
        // RemoveLines. A result of 6 would mean the last two went through.
        auto const l_Rewrite = [&] {
            return (l_List.Write({ QStringLiteral("lost") }) ? 1 : 0) + (l_List.AppendLine(QStringLiteral("x")) ? 2 : 0)
                 + (l_List.RemoveLines({ QStringLiteral("new") }) ? 4 : 0);
        };
        // Runs without privileges so that the folder's mode binds.
        int const l_Succeeded = RunUnprivileged(l_Rewrite);
        // The mode is restored before any comparison: a failing QCOMPARE returns at once, and init
        // could then not wipe the folder.
        QCOMPARE(Kestavorn::Platform::SetFileMode(m_Folder, 0755), 0);
        // All three were refused, not only one.
        QCOMPARE(l_Succeeded, 0);
        QCOMPARE(ReadFile(m_List), QByteArray("new\n"));
    }

    /// A link at the list's name is no list: it is not read, and a rewrite replaces it while
    /// what it leads to keeps its bytes (or stays missing).
    void LinkAtTheNameIsReplaced_data()
    {
        QTest::addColumn<bool>("dangling");
        QTest::addColumn<QString>("operation");

        QTest::newRow("write over a link to a file") << false << "write";
        QTest::newRow("append behind a link to a file") << false << "append";
        QTest::newRow("write over a link leading nowhere") << true << "write";
        QTest::newRow("append behind a link leading nowhere") << true << "append";
    }

    void LinkAtTheNameIsReplaced()
    {
        QFETCH(bool, dangling);
        QFETCH(QString, operation);
        // The target lies outside the install folder, in the root that all rows share.
        QString const l_Target = m_Root.path() + QStringLiteral("/someone-else");
        // A target left by the previous row is removed, so the dangling rows really lead nowhere.
        QFile::remove(l_Target);
        if (!dangling)
            QVERIFY(WriteFile(l_Target, "Data/a.bin\n"));
        QVERIFY(QFile::link(l_Target, m_List));

        DownloadListFile const l_List(m_List);
        // Read does not follow the link and gives no value.
        QVERIFY(!l_List.Read());
        // Even the append yields only its own line: the target's lines are never taken over.
        QVERIFY(operation == QStringLiteral("write") ? l_List.Write({ QStringLiteral("Data/b.bin") })
                                                     : l_List.AppendLine(QStringLiteral("Data/b.bin")));

        // The link has been replaced by a regular file.
        QVERIFY(!QFileInfo(m_List).isSymLink());
        QCOMPARE(ReadFile(m_List), QByteArray("Data/b.bin\n"));
        // The target keeps its bytes, or in the dangling rows stays missing.
        QCOMPARE(ReadFile(l_Target), dangling ? QByteArray("<missing>") : QByteArray("Data/a.bin\n"));
    }

    void RefusedRewritesLeaveTheList_data()
    {
        QTest::addColumn<QString>("operation");

        QTest::newRow("write of a line with a line break") << "write";
        QTest::newRow("append of a line with a line break") << "append";
        QTest::newRow("remove from a list too large to read") << "remove large";
        QTest::newRow("append to a list too large to read") << "append large";
    }

    void RefusedRewritesLeaveTheList()
    {
        QFETCH(QString, operation);

        QVERIFY(WriteFile(m_List, "a\nb\n"));
        // The large rows keep the two lines but grow the file past MaximumSize.
        bool const l_Large = operation.endsWith(QStringLiteral("large"));
        if (l_Large)
        {
            QFile l_File(m_List);
            QVERIFY(l_File.resize(DownloadListFile::MaximumSize + 1)); // sparse: costs no disk
        }
        QByteArray const l_Before = ReadFile(m_List);

        DownloadListFile const l_List(m_List);
        if (l_Large)
            QVERIFY(!l_List.Read());
        // The line-break rows use an LF for Write and a lone CR for AppendLine, and both are
        // refused. The large rows are refused because the list cannot be read first.
        if (operation == QStringLiteral("write"))
            QVERIFY(!l_List.Write({ QStringLiteral("c"), QStringLiteral("d\ne") }));
        else if (operation == QStringLiteral("append"))
            QVERIFY(!l_List.AppendLine(QStringLiteral("d\r")));
        else if (operation == QStringLiteral("remove large"))
            QVERIFY(!l_List.RemoveLines({ QStringLiteral("a") }));
        else
            QVERIFY(!l_List.AppendLine(QStringLiteral("c")));
        // Each refusal leaves the file byte for byte as it was, the sparse large file included.
        QVERIFY(ReadFile(m_List) == l_Before);
    }
};

QTEST_GUILESS_MAIN(DownloadListFileTest)
#include "tst_downloadlistfile.moc"
