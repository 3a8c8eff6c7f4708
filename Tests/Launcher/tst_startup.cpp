#include "Privileges.h"
#include "RefusingPort.h"
#include "TestFiles.h"

#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

    /// The names at the file system's root.
    QStringList RootEntries()
    {
        return QDir(QStringLiteral("/"))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    enum class TemporaryFolder
    {
        Missing,
        NotWritable,
        AFile
    };

    /// One run of the launcher program by fork and exec, its output in files of p_Output: as
    /// an ordinary user when p_Unprivileged and the test runs as root, else as the test's user.
    struct ProgramRun
    {
        int ExitCode = -1;
        QByteArray Output;
        QByteArray Errors;
    };

    ProgramRun RunProgram(QString const& p_Program, QProcessEnvironment const& p_Env, QString const& p_Folder,
                          QString const& p_Output, bool p_Unprivileged)
    {
        QString const l_OutPath = p_Output + QStringLiteral("/out");
        QString const l_ErrPath = p_Output + QStringLiteral("/err");
        for (QString const& l_Path : { l_OutPath, l_ErrPath })
        {
            if (!Kestavorn::TestKit::WriteFile(l_Path, QByteArray(), 0666))
                return {};
        }
        // Everything the child needs is made before the fork: it runs nothing but system calls.
        QByteArray const l_Program = QFile::encodeName(p_Program);
        QByteArray const l_Folder = QFile::encodeName(p_Folder);
        QByteArray const l_Out = QFile::encodeName(l_OutPath);
        QByteArray const l_Err = QFile::encodeName(l_ErrPath);
        std::vector<QByteArray> l_Entries;
        for (QString const& l_Entry : p_Env.toStringList())
            l_Entries.push_back(l_Entry.toLocal8Bit());
        std::vector<char*> l_Environment;
        for (QByteArray& l_Entry : l_Entries)
            l_Environment.push_back(l_Entry.data());
        l_Environment.push_back(nullptr);
        char* const l_Arguments[] = { const_cast<char*>(l_Program.constData()), nullptr };
        // Standard error (the run's own once redirected) says why the launcher did not run.
        auto const l_Fail = [](char const* p_Step) {
            char const* const l_Error = ::strerrordesc_np(errno);
            for (char const* l_Part : { "the launcher does not run: ", p_Step, ": ", l_Error, "\n" })
                static_cast<void>(::write(2, l_Part, std::strlen(l_Part)));
            ::_exit(254);
        };
        auto const l_Run = [&]() -> int {
            pid_t const l_Child = ::fork();
            if (l_Child == 0)
            {
                int const l_OutFile = ::open(l_Out.constData(), O_WRONLY | O_TRUNC);
                int const l_ErrFile = ::open(l_Err.constData(), O_WRONLY | O_TRUNC);
                if (l_OutFile < 0 || l_ErrFile < 0 || ::dup2(l_OutFile, 1) < 0 || ::dup2(l_ErrFile, 2) < 0)
                    l_Fail("its output files cannot be opened");
                if (::chdir(l_Folder.constData()) != 0)
                    l_Fail("its working folder cannot be entered");
                // A launcher that does not end by itself is ended, and counts as a failed run.
                ::alarm(120);
                ::execve(l_Program.constData(), l_Arguments, l_Environment.data());
                l_Fail(l_Program.constData());
            }
            return Kestavorn::TestKit::ResultOfChild(l_Child);
        };
        ProgramRun l_Result;
        l_Result.ExitCode = p_Unprivileged ? Kestavorn::TestKit::RunUnprivileged(l_Run) : l_Run();
        l_Result.Output = Kestavorn::TestKit::ReadFile(l_OutPath);
        l_Result.Errors = Kestavorn::TestKit::ReadFile(l_ErrPath);
        return l_Result;
    }
}

Q_DECLARE_METATYPE(TemporaryFolder)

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

    void GuardThatCannotBeSetUpEndsTheStart_data()
    {
        QTest::addColumn<TemporaryFolder>("temporary");
        QTest::addColumn<bool>("asRoot");
        QTest::newRow("temporary folder missing") << TemporaryFolder::Missing << false;
        QTest::newRow("temporary folder not writable") << TemporaryFolder::NotWritable << false;
        QTest::newRow("temporary folder a file") << TemporaryFolder::AFile << false;
        QTest::newRow("temporary folder missing, as root") << TemporaryFolder::Missing << true;
    }

    /// Where the single-instance guard cannot keep its key files, the start is no second
    /// launcher: it ends with a failure code and the cause on standard error, before anything
    /// is made: no log or settings in the working folder, no key file in the temporary folder
    /// nor at the file system's root, where Qt puts them when the temporary folder it is given
    /// does not exist.
    void GuardThatCannotBeSetUpEndsTheStart()
    {
        QFETCH(TemporaryFolder, temporary);
        QFETCH(bool, asRoot);
        if (asRoot && ::geteuid() != 0)
            QSKIP("runs as root only");
        if (!asRoot)
            KESTAVORN_SKIP_WITHOUT(Kestavorn::TestKit::WhyFileModesDoNotBind());

        Kestavorn::TestKit::ReachableTemporaryDir l_World;
        Kestavorn::TestKit::ReachableTemporaryDir l_Output;
        // An ordinary user reaches both, and may write the working folder.
        for (QTemporaryDir const* l_Folder : { &l_World, &l_Output })
            QVERIFY(QFile::setPermissions(l_Folder->path(),
                                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                              | QFileDevice::ReadOther | QFileDevice::ExeOther));
        QDir const l_Root(l_World.path());
        QString const l_Home = l_Root.filePath(QStringLiteral("home"));
        QVERIFY(l_Root.mkdir(QStringLiteral("home")));
        QVERIFY(::chmod(QFile::encodeName(l_Home).constData(), 0777) == 0);
        QString const l_Temporary = l_Root.filePath(QStringLiteral("tmp"));
        if (temporary == TemporaryFolder::AFile)
            QVERIFY(Kestavorn::TestKit::WriteFile(l_Temporary, QByteArray(), 0666));
        else if (temporary == TemporaryFolder::NotWritable)
        {
            QVERIFY(l_Root.mkdir(QStringLiteral("tmp")));
            QVERIFY(QFile::setPermissions(l_Temporary,
                                          QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                              | QFileDevice::ExeOther));
        }

        QProcessEnvironment l_Env = QProcessEnvironment::systemEnvironment();
        l_Env.insert(QStringLiteral("KESTAVORN_HOME"), l_Home);
        l_Env.insert(QStringLiteral("KESTAVORN_INSTANCE_KEY"),
                     QStringLiteral("KestavornStartupTest-%1-%2")
                         .arg(QCoreApplication::applicationPid())
                         .arg(QTest::currentDataTag()));
        l_Env.insert(QStringLiteral("TMPDIR"), l_Temporary);
        l_Env.insert(QStringLiteral("HOME"), l_Home);
        for (char const* l_Name : { "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR" })
            l_Env.insert(QString::fromLatin1(l_Name), l_Home);
        // Nothing is asked of the service; were the launcher to run, it would reach nothing.
        l_Env.insert(QStringLiteral("KESTAVORN_API_URL"), Kestavorn::TestKit::RefusingUrl(QStringLiteral("/api")));
        l_Env.insert(QStringLiteral("KESTAVORN_UPDATE_URL"),
                     Kestavorn::TestKit::RefusingUrl(QStringLiteral("/update")));
        QStringList const l_WorldBefore = Snapshot(l_World.path());
        QStringList const l_RootBefore = RootEntries();

        ProgramRun const l_Run =
            RunProgram(qEnvironmentVariable("KESTAVORN_STAGE_DIR") + QStringLiteral("/KestavornLauncher"), l_Env,
                       l_Home, l_Output.path(), !asRoot);

        QString const l_Errors = QString::fromUtf8(l_Run.Errors);
        QVERIFY2(l_Run.ExitCode == 1,
                 qPrintable(QStringLiteral("the launcher ended with %1: %2").arg(l_Run.ExitCode).arg(l_Errors)));
        QCOMPARE(l_Run.Output, QByteArray());
        QCOMPARE(l_Errors.count(QLatin1Char('\n')), 1);
        QVERIFY2(l_Errors.startsWith(QStringLiteral("KestavornLauncher: the single-instance guard cannot be set up: "))
                     && l_Errors.contains(l_Temporary),
                 qPrintable(l_Errors));
        QCOMPARE(Snapshot(l_World.path()), l_WorldBefore);
        QCOMPARE(RootEntries(), l_RootBefore);
    }
};

QTEST_GUILESS_MAIN(StartupTest)
#include "tst_startup.moc"
