#include "InstallPath.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace Kestavorn::Launcher;

/// Layout: <root>/inst is the install folder, holding Data/file, a link "in" to Data and a
/// link "out" to <root>/outside; <root>/outside holds "secret"; "dangling" leads nowhere;
/// Data/file-link leads to Data/file, Data/secret-link to <root>/outside/secret.
class InstallPathTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_Root;
    QString m_Install;

private slots:
    void initTestCase()
    {
        QVERIFY(m_Root.isValid());
        QDir l_Root(m_Root.path());
        QVERIFY(l_Root.mkpath(QStringLiteral("inst/Data")));
        QVERIFY(l_Root.mkpath(QStringLiteral("outside")));
        QFile l_File(l_Root.filePath(QStringLiteral("inst/Data/file")));
        QVERIFY(l_File.open(QIODevice::WriteOnly));
        l_File.close();
        QVERIFY(QFile::link(l_Root.filePath(QStringLiteral("inst/Data")), l_Root.filePath(QStringLiteral("inst/in"))));
        QVERIFY(QFile::link(l_Root.filePath(QStringLiteral("outside")), l_Root.filePath(QStringLiteral("inst/out"))));
        QVERIFY(QFile::link(l_Root.filePath(QStringLiteral("outside/none")),
                            l_Root.filePath(QStringLiteral("inst/dangling"))));
        QFile l_Secret(l_Root.filePath(QStringLiteral("outside/secret")));
        QVERIFY(l_Secret.open(QIODevice::WriteOnly));
        l_Secret.close();
        QVERIFY(QFile::link(QStringLiteral("file"), l_Root.filePath(QStringLiteral("inst/Data/file-link"))));
        QVERIFY(QFile::link(l_Root.filePath(QStringLiteral("outside/secret")),
                            l_Root.filePath(QStringLiteral("inst/Data/secret-link"))));
        m_Install = l_Root.filePath(QStringLiteral("inst")) + QLatin1Char('/');
    }

    void Resolve_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected"); // relative to the install folder; empty: refused

        QTest::newRow("plain") << "a/b" << "a/b";
        QTest::newRow("existing file") << "Data/file" << "Data/file";
        QTest::newRow("dot segments and double slash") << "./a//b/." << "a/b";
        QTest::newRow("link that stays inside") << "in/file" << "in/file";
        QTest::newRow("file link that stays inside") << "Data/file-link" << "Data/file-link";
        QTest::newRow("file link leading out") << "Data/secret-link" << "";
        QTest::newRow("file below a file") << "Data/file/x" << "Data/file/x";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("the folder itself") << "." << "";
        QTest::newRow("parent") << ".." << "";
        QTest::newRow("leaves by parent") << "../x" << "";
        QTest::newRow("leaves deeper") << "a/../../x" << "";
        QTest::newRow("parent segment that stays inside") << "a/../b" << "";
        QTest::newRow("trailing parent") << "a/.." << "";
        QTest::newRow("absolute") << "/etc/passwd" << "";
        QTest::newRow("link leading out") << "out/secret" << "";
        QTest::newRow("link leading out, file not there yet") << "out/new/file" << "";
        QTest::newRow("dangling link") << "dangling" << "";
        QTest::newRow("dots inside a name") << "a/..b/c.." << "a/..b/c..";
        // The system calls would stop at the NUL and judge "Data/file", not the name given.
        QTest::newRow("NUL") << QStringLiteral("Data/file") + QChar(0) + QStringLiteral("x") << "";
    }

    void Resolve()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);

        std::optional<QString> l_Resolved = ResolveInstallPath(m_Install, path);
        if (expected.isEmpty())
            QVERIFY2(!l_Resolved, qPrintable(l_Resolved.value_or(QString())));
        else
            QCOMPARE(l_Resolved.value_or(QStringLiteral("<refused>")), m_Install + expected);
    }

    void OpenForReading_data() { Resolve_data(); }

    /// Opening refuses exactly what Resolve refuses, and opens the file Resolve names, links
    /// that stay inside followed; twice, so that what the resolver keeps between paths (known
    /// folders, the open folder) changes nothing.
    void OpenForReading()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);

        InstallPathResolver l_Resolver(m_Install);
        for (int l_Round = 0; l_Round < 2; ++l_Round)
        {
            InstallFileOpening const l_Opening = l_Resolver.OpenForReading(path);
            if (expected.isEmpty())
            {
                QVERIFY2(!l_Opening.Path, qPrintable(l_Opening.Path.value_or(QString())));
                continue;
            }
            QCOMPARE(l_Opening.Path.value_or(QStringLiteral("<refused>")), m_Install + expected);
            QVERIFY(l_Opening.File);
            QCOMPARE(l_Opening.File->IsOpen(), QFileInfo(m_Install + expected).isFile());
        }
    }

    /// The install folder may itself be a link (the player's choice); what lies below it may
    /// not lead out.
    void OpenForReadingThroughLinkedInstallFolder()
    {
        QString const l_Linked = m_Root.path() + QStringLiteral("/linked-inst");
        QVERIFY(QFile::link(m_Install, l_Linked));
        InstallPathResolver l_Resolver(l_Linked);
        QVERIFY(l_Resolver.OpenForReading(QStringLiteral("Data/file")).File->IsOpen());
        QVERIFY(l_Resolver.OpenForReading(QStringLiteral("in/file")).File->IsOpen());
        QVERIFY(!l_Resolver.OpenForReading(QStringLiteral("out/secret")).Path);
        QVERIFY(QFile::remove(l_Linked));
    }

    /// A file check resolves thousands of paths with one resolver: the folders it has already
    /// found plain must not let a link below them through.
    void OneResolverForManyPaths()
    {
        QDir l_Root(m_Root.path());
        QVERIFY(QFile::link(l_Root.filePath(QStringLiteral("outside")), l_Root.filePath(QStringLiteral("inst/Data/away"))));
        InstallPathResolver l_Resolver(m_Install);
        QCOMPARE(l_Resolver.Resolve(QStringLiteral("Data/file")).value_or(QString()), m_Install + QStringLiteral("Data/file"));
        QVERIFY(!l_Resolver.Resolve(QStringLiteral("Data/away/secret")));
        QVERIFY(!l_Resolver.Resolve(QStringLiteral("out/secret")));
        QCOMPARE(l_Resolver.Resolve(QStringLiteral("in/file")).value_or(QString()), m_Install + QStringLiteral("in/file"));
        QVERIFY(!l_Resolver.Resolve(QStringLiteral("Data/../../x")));
        QVERIFY(QFile::remove(l_Root.filePath(QStringLiteral("inst/Data/away"))));
    }

    void RefusesWithoutInstallFolder()
    {
        QVERIFY(!ResolveInstallPath(QString(), QStringLiteral("a/b")));
    }

    void FolderWithoutTrailingSlashOrRelative()
    {
        QCOMPARE(ResolveInstallPath(m_Root.path() + QStringLiteral("/inst"), QStringLiteral("a")).value_or(QString()),
                 m_Install + QStringLiteral("a"));

        QString l_Previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_Root.path()));
        std::optional<QString> l_Resolved = ResolveInstallPath(QStringLiteral("inst/"), QStringLiteral("a"));
        QDir::setCurrent(l_Previous);
        QCOMPARE(l_Resolved.value_or(QString()), m_Install + QStringLiteral("a"));
    }
};

QTEST_GUILESS_MAIN(InstallPathTest)
#include "tst_installpath.moc"
