#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
    /// Every file and folder below p_Root with its size and time, for spotting any write.
    QStringList Snapshot(QString const& p_Root)
    {
        QStringList l_Entries;
        QDirIterator l_It(p_Root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                          QDirIterator::Subdirectories);
        while (l_It.hasNext())
        {
            l_It.next();
            QFileInfo l_Info = l_It.fileInfo();
            l_Entries << QStringLiteral("%1 %2 %3").arg(l_Info.filePath()).arg(l_Info.size())
                             .arg(l_Info.lastModified().toMSecsSinceEpoch());
        }
        l_Entries.sort();
        return l_Entries;
    }
}

class StartupTest : public QObject
{
    Q_OBJECT

private slots:
    void UnusableHomeEndsTheRunBeforeAnyWrite_data()
    {
        QTest::addColumn<bool>("isAFile");
        QTest::newRow("no such folder") << false;
        QTest::newRow("a file, not a folder") << true;
    }

    /// A mistyped KESTAVORN_HOME ends with a message and a failure code, and leaves no log,
    /// settings, folder or key file anywhere: not in the named place, the current folder,
    /// the temporary or user folders, nor beside the program.
    void UnusableHomeEndsTheRunBeforeAnyWrite()
    {
        QFETCH(bool, isAFile);
        QTemporaryDir l_World;
        QDir l_Root(l_World.path());
        for (char const* l_Folder : { "cwd", "home", "tmp", "config", "cache", "data", "runtime" })
            QVERIFY(l_Root.mkdir(QString::fromLatin1(l_Folder)));
        QFile::setPermissions(l_Root.filePath(QStringLiteral("runtime")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QString l_Home = l_Root.filePath(QStringLiteral("cwd/Kestavorn"));
        if (isAFile)
        {
            QFile l_File(l_Home);
            QVERIFY(l_File.open(QIODevice::WriteOnly));
        }
        QString const l_Stage = qEnvironmentVariable("KESTAVORN_STAGE_DIR");
        QStringList const l_WorldBefore = Snapshot(l_World.path());
        QStringList const l_StageBefore = Snapshot(l_Stage);

        QProcessEnvironment l_Env = QProcessEnvironment::systemEnvironment();
        l_Env.insert(QStringLiteral("KESTAVORN_HOME"), l_Home);
        l_Env.insert(QStringLiteral("KESTAVORN_INSTANCE_KEY"),
                     QStringLiteral("KestavornStartupTest-%1").arg(QCoreApplication::applicationPid()));
        l_Env.insert(QStringLiteral("HOME"), l_Root.filePath(QStringLiteral("home")));
        l_Env.insert(QStringLiteral("TMPDIR"), l_Root.filePath(QStringLiteral("tmp")));
        l_Env.insert(QStringLiteral("XDG_CONFIG_HOME"), l_Root.filePath(QStringLiteral("config")));
        l_Env.insert(QStringLiteral("XDG_CACHE_HOME"), l_Root.filePath(QStringLiteral("cache")));
        l_Env.insert(QStringLiteral("XDG_DATA_HOME"), l_Root.filePath(QStringLiteral("data")));
        l_Env.insert(QStringLiteral("XDG_RUNTIME_DIR"), l_Root.filePath(QStringLiteral("runtime")));
        QProcess l_Launcher;
        l_Launcher.setProcessEnvironment(l_Env);
        l_Launcher.setWorkingDirectory(l_Root.filePath(QStringLiteral("cwd")));
        l_Launcher.start(l_Stage + QStringLiteral("/KestavornLauncher"), QStringList());
        QVERIFY(l_Launcher.waitForFinished(30000));

        QCOMPARE(l_Launcher.exitStatus(), QProcess::NormalExit);
        QVERIFY(l_Launcher.exitCode() != 0);
        QString l_Error = QString::fromUtf8(l_Launcher.readAllStandardError());
        QVERIFY2(l_Error.contains(QStringLiteral("KESTAVORN_HOME is \"%1\", which is not an existing folder").arg(l_Home)),
                 qPrintable(l_Error));
        QCOMPARE(l_Launcher.readAllStandardOutput(), QByteArray());
        QCOMPARE(Snapshot(l_World.path()), l_WorldBefore);
        QCOMPARE(Snapshot(l_Stage), l_StageBefore);
    }
};

QTEST_GUILESS_MAIN(StartupTest)
#include "tst_startup.moc"
