// Removing a folder tree that a link may stand in for or lead out of.
#include "FolderTree.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class FolderTreeTest : public QObject
{
    Q_OBJECT

    void Write(QString const& p_Path)
    {
        // Creates every missing parent first, so a file can be written at any depth; for example,
        // "outside/Apps" is made before "a.so" is opened.
        QVERIFY(QDir().mkpath(QFileInfo(p_Path).absolutePath()));
        QFile l_File(p_Path);
        QVERIFY(l_File.open(QIODevice::WriteOnly));
        l_File.write("kept");
    }

private slots:
    void RemovesWithoutFollowingLinks_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("suffix"); // written after the folder's path
        QTest::newRow("the folder is a link") << "link" << "";
        // The path handed over ends in "/", which names the linked folder rather than the link
        // itself; the link must still be removed without emptying "outside".
        QTest::newRow("the folder is a link, named with a trailing slash") << "link" << "/";
        QTest::newRow("a link inside the folder") << "inner link" << "";
        QTest::newRow("a dangling link") << "dangling" << "";
        QTest::newRow("a plain tree") << "plain" << "";
        QTest::newRow("nothing there") << "absent" << "";
    }

    /// Nothing is left at the path, and the files a link leads to all stay.
    void RemovesWithoutFollowingLinks()
    {
        QFETCH(QString, layout);
        QFETCH(QString, suffix);
        QTemporaryDir l_Root;
        QVERIFY(l_Root.isValid());
        QString const l_Outside = l_Root.filePath(QStringLiteral("outside"));
        QString const l_Tree = l_Root.filePath(QStringLiteral("updating"));
        Write(l_Outside + QStringLiteral("/Apps/a.so"));
        // "link" makes the tree itself a link to "outside", "dangling" links it to a path that is
        // never created, "absent" leaves nothing at all, and the other layouts build a real tree
        // holding one file.
        if (layout == QLatin1String("link"))
            QVERIFY(QFile::link(l_Outside, l_Tree));
        else if (layout == QLatin1String("dangling"))
            QVERIFY(QFile::link(l_Root.filePath(QStringLiteral("gone")), l_Tree));
        else if (layout != QLatin1String("absent"))
        {
            Write(l_Tree + QStringLiteral("/Locales/staged.qm"));
            if (layout == QLatin1String("inner link"))
                QVERIFY(QFile::link(l_Outside, l_Tree + QStringLiteral("/Locales/out")));
        }

        // Success is expected in every row, including "absent", where there is nothing to remove.
        QVERIFY(Kestavorn::Platform::RemoveFolderTree(l_Tree + suffix));

        // exists() follows links, so a dangling link left behind would still read as absent;
        // isSymLink() catches that case.
        QVERIFY(!QFileInfo(l_Tree).exists() && !QFileInfo(l_Tree).isSymLink());
        // The file that the links lead to must survive every layout.
        QVERIFY(QFileInfo::exists(l_Outside + QStringLiteral("/Apps/a.so")));
    }
};

QTEST_GUILESS_MAIN(FolderTreeTest)
#include "tst_foldertree.moc"
