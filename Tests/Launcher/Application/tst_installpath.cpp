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

    /// Each path in the player's install folder and in a folder of the launcher's own. In the
    /// player's folder a path is judged by its text: the links already there are the player's
    /// own (a game or its data moved to another disk) and are followed wherever they lead.
    void Resolve_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("players"); // relative to the folder; empty: refused
        QTest::addColumn<QString>("launchers");

        QTest::newRow("plain") << "a/b" << "a/b" << "a/b";
        QTest::newRow("existing file") << "Data/file" << "Data/file" << "Data/file";
        QTest::newRow("dot segments and double slash") << "./a//b/." << "a/b" << "a/b";
        QTest::newRow("link that stays inside") << "in/file" << "in/file" << "in/file";
        QTest::newRow("file link that stays inside") << "Data/file-link" << "Data/file-link" << "Data/file-link";
        QTest::newRow("file link leading out") << "Data/secret-link" << "Data/secret-link" << "";
        QTest::newRow("file below a file") << "Data/file/x" << "Data/file/x" << "Data/file/x";
        QTest::newRow("empty") << "" << "" << "";
        QTest::newRow("the folder itself") << "." << "" << "";
        QTest::newRow("parent") << ".." << "" << "";
        QTest::newRow("leaves by parent") << "../x" << "" << "";
        QTest::newRow("leaves deeper") << "a/../../x" << "" << "";
        QTest::newRow("parent segment that stays inside") << "a/../b" << "" << "";
        QTest::newRow("trailing parent") << "a/.." << "" << "";
        QTest::newRow("absolute") << "/etc/passwd" << "" << "";
        QTest::newRow("folder link leading out") << "out/secret" << "out/secret" << "";
        QTest::newRow("folder link leading out, file not there yet") << "out/new/file" << "out/new/file" << "";
        QTest::newRow("dangling link") << "dangling" << "dangling" << "";
        QTest::newRow("dots inside a name") << "a/..b/c.." << "a/..b/c.." << "a/..b/c..";
        // The system calls would stop at the NUL and judge "Data/file", not the name given.
        QTest::newRow("NUL") << QStringLiteral("Data/file") + QChar(0) + QStringLiteral("x") << "" << "";
    }

    void Resolve()
    {
        QFETCH(QString, path);
        QFETCH(QString, players);
        QFETCH(QString, launchers);
        for (FolderOwner const l_Owner : { FolderOwner::Player, FolderOwner::Launcher })
        {
            QString const& l_Expected = l_Owner == FolderOwner::Player ? players : launchers;
            std::optional<QString> l_Resolved = ResolveFolderPath(m_Install, path, l_Owner);
            if (l_Expected.isEmpty())
                QVERIFY2(!l_Resolved, qPrintable(l_Resolved.value_or(QString())));
            else
                QCOMPARE(l_Resolved.value_or(QStringLiteral("<refused>")), m_Install + l_Expected);
        }
        QCOMPARE(ResolveInstallPath(m_Install, path), ResolveFolderPath(m_Install, path, FolderOwner::Player));
    }

    void OpenForReading_data() { Resolve_data(); }

    /// Opening refuses exactly what Resolve refuses, and opens the file Resolve names; twice,
    /// so that what the resolver keeps between paths (known folders, the open folder) changes
    /// nothing.
    void OpenForReading()
    {
        QFETCH(QString, path);
        QFETCH(QString, players);
        QFETCH(QString, launchers);
        for (FolderOwner const l_Owner : { FolderOwner::Player, FolderOwner::Launcher })
        {
            QString const& l_Expected = l_Owner == FolderOwner::Player ? players : launchers;
            InstallPathResolver l_Resolver(m_Install, l_Owner);
            for (int l_Round = 0; l_Round < 2; ++l_Round)
            {
                InstallFileOpening const l_Opening = l_Resolver.OpenForReading(path);
                if (l_Expected.isEmpty())
                {
                    QVERIFY2(!l_Opening.Path, qPrintable(l_Opening.Path.value_or(QString())));
                    continue;
                }
                QCOMPARE(l_Opening.Path.value_or(QStringLiteral("<refused>")), m_Install + l_Expected);
                QVERIFY(l_Opening.File);
                QCOMPARE(l_Opening.File->IsOpen(), QFileInfo(m_Install + l_Expected).isFile());
            }
        }
    }

    /// Either folder may itself be a link; only in the launcher's may what lies below it not
    /// lead out.
    void OpenForReadingThroughLinkedFolder()
    {
        QString const l_Linked = m_Root.path() + QStringLiteral("/linked-inst");
        QVERIFY(QFile::link(m_Install, l_Linked));
        InstallPathResolver l_Players(l_Linked, FolderOwner::Player);
        InstallPathResolver l_Launchers(l_Linked, FolderOwner::Launcher);
        for (InstallPathResolver* l_Resolver : { &l_Players, &l_Launchers })
        {
            QVERIFY(l_Resolver->OpenForReading(QStringLiteral("Data/file")).File->IsOpen());
            QVERIFY(l_Resolver->OpenForReading(QStringLiteral("in/file")).File->IsOpen());
        }
        QVERIFY(l_Players.OpenForReading(QStringLiteral("out/secret")).File->IsOpen());
        QVERIFY(!l_Launchers.OpenForReading(QStringLiteral("out/secret")).Path);
        QVERIFY(QFile::remove(l_Linked));
    }

    /// A file check resolves thousands of paths with one resolver: in a folder of the
    /// launcher's, the folders it has already found plain must not let a link below them through.
    void OneResolverForManyPaths()
    {
        QDir l_Root(m_Root.path());
        QVERIFY(QFile::link(l_Root.filePath(QStringLiteral("outside")), l_Root.filePath(QStringLiteral("inst/Data/away"))));
        InstallPathResolver l_Resolver(m_Install, FolderOwner::Launcher);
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
