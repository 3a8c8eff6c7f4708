#include "Log.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>
#include <unistd.h>
#include <vector>

using namespace Kestavorn::Launcher;

namespace
{
    QStringList ReadLines(QString const& p_Path)
    {
        QFile l_File(p_Path);
        if (!l_File.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(l_File.readAll()).split(QLatin1Char('\n'));
    }

    /// Child mode: log a line and a fatal message, as a launcher that dies would.
    int RunFatalChild(QString const& p_LogPath)
    {
        qInstallMessageHandler(QtCustomMessageHandler);
        StartLogWriter(p_LogPath);
        qWarning() << "before the end";
        qFatal("out of luck");
        return 0;
    }

    constexpr int s_BurstThreads = 4;

    qint64 FileSize(QString const& p_Path)
    {
        return QFileInfo(p_Path).size();
    }

    /// Child mode: threads log without pause, and a fatal message strikes as soon as the writer
    /// is seen writing a batch, the moment at which lines queued before it could go astray.
    int RunFatalBurstChild(QString const& p_LogPath)
    {
        qInstallMessageHandler(QtCustomMessageHandler);
        StartLogWriter(p_LogPath);
        std::vector<std::thread> l_Threads;
        for (int l_Thread = 0; l_Thread < s_BurstThreads; ++l_Thread)
            l_Threads.emplace_back([l_Thread] {
                for (int l_Line = 0;; ++l_Line)
                    qWarning("thread %d line %d", l_Thread, l_Line);
            });

        QElapsedTimer l_Clock;
        l_Clock.start();
        while (FileSize(p_LogPath) == 0 && l_Clock.elapsed() < 10000)
            QThread::yieldCurrentThread();
        qint64 const l_Written = FileSize(p_LogPath);
        while (FileSize(p_LogPath) == l_Written && l_Clock.elapsed() < 10000)
            QThread::yieldCurrentThread();
        qFatal("the end");
        return 0; // not reached: the threads run until the process aborts
    }

    /// Runs this program again in a child mode; answers the lines of its log.
    QStringList RunChild(char const* p_Mode, QString const& p_LogPath)
    {
        QProcess l_Child;
        QProcessEnvironment l_Env = QProcessEnvironment::systemEnvironment();
        l_Env.insert(QString::fromLatin1(p_Mode), p_LogPath);
        l_Child.setProcessEnvironment(l_Env);
        l_Child.start(QCoreApplication::applicationFilePath(), QStringList());
        if (!l_Child.waitForFinished(60000) || l_Child.exitStatus() != QProcess::CrashExit)
            return { QStringLiteral("<the child did not abort>") };
        return ReadLines(p_LogPath);
    }
}

class LogTest : public QObject
{
    Q_OBJECT

private slots:
    void FormatsByType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("line");
        QTest::newRow("debug") << int(QtDebugMsg) << "Debug: Start main part";
        QTest::newRow("warning") << int(QtWarningMsg) << "Warning: Start main part";
        QTest::newRow("critical") << int(QtCriticalMsg) << "Critical: Start main part";
        QTest::newRow("fatal") << int(QtFatalMsg) << "Fatal: Start main part";
        QTest::newRow("info is not one of the four") << int(QtInfoMsg) << "";
    }

    void FormatsByType()
    {
        QFETCH(int, type);
        QFETCH(QString, line);
        QCOMPARE(FormatLogLine(QtMsgType(type), QStringLiteral("Start main part")), line);
    }

    void WritesEveryLineInOrderAndDrainsOnStop()
    {
        QTemporaryDir l_Dir;
        QString l_Path = l_Dir.filePath(QStringLiteral("Launcher.log"));
        qInstallMessageHandler(QtCustomMessageHandler);
        StartLogWriter(l_Path);
        qWarning() << "Start main part";
        qDebug("%s", "second");
        qCritical("third");
        StopLogWriter(); // right away: the stop must still write what was queued
        qInstallMessageHandler(nullptr);

        QCOMPARE(ReadLines(l_Path),
                 (QStringList{ "Warning: Start main part", "Debug: second", "Critical: third", "" }));
    }

    void UnwritableLogLeavesTheProcessRunning()
    {
        qInstallMessageHandler(QtCustomMessageHandler);
        StartLogWriter(QStringLiteral("/nonexistent-folder/Launcher.log"));
        for (int l_Index = 0; l_Index < 100; ++l_Index)
            qWarning("nobody reads this");
        StopLogWriter();
        qInstallMessageHandler(nullptr);
        QVERIFY(!QFile::exists(QStringLiteral("/nonexistent-folder/Launcher.log")));
    }

    /// A link or a second name at the log's name, there at start or planted while the launcher
    /// runs, is replaced by a new log: what it leads to is never written.
    void NeverWrittenThroughALink_data()
    {
        QTest::addColumn<QString>("kind"); // "symbolic", "dangling" or "hard"
        QTest::addColumn<bool>("planted"); // after the first lines were written

        for (char const* l_Kind : { "symbolic", "dangling", "hard" })
        {
            QTest::addRow("%s link at start", l_Kind) << QString::fromLatin1(l_Kind) << false;
            QTest::addRow("%s link planted while running", l_Kind) << QString::fromLatin1(l_Kind) << true;
        }
    }

    void NeverWrittenThroughALink()
    {
        QFETCH(QString, kind);
        QFETCH(bool, planted);
        QTemporaryDir l_Dir;
        QTemporaryDir l_Elsewhere;
        QString const l_Path = l_Dir.filePath(QStringLiteral("Launcher.log"));
        QString const l_Target = l_Elsewhere.filePath(QStringLiteral("other"));
        QByteArray const l_Other = "someone else's file\n";
        auto const l_PlantLink = [&] {
            QFile::remove(l_Path);
            if (kind != QLatin1String("dangling"))
            {
                QFile l_File(l_Target);
                if (!l_File.open(QIODevice::WriteOnly) || l_File.write(l_Other) != l_Other.size())
                    return false;
            }
            if (kind == QLatin1String("hard"))
                return ::link(QFile::encodeName(l_Target).constData(), QFile::encodeName(l_Path).constData()) == 0;
            return QFile::link(l_Target, l_Path);
        };

        if (!planted)
            QVERIFY(l_PlantLink());
        qInstallMessageHandler(QtCustomMessageHandler);
        StartLogWriter(l_Path);
        qWarning("first");
        if (planted)
        {
            // Once the first line is in the file, the writer opens the log again for the next.
            QTRY_COMPARE(ReadLines(l_Path), (QStringList{ "Warning: first", "" }));
            QVERIFY(l_PlantLink());
        }
        qWarning("second");
        StopLogWriter();
        qInstallMessageHandler(nullptr);

        QCOMPARE(ReadLines(l_Path),
                 planted ? (QStringList{ "Warning: second", "" })
                         : (QStringList{ "Warning: first", "Warning: second", "" }));
        QVERIFY(!QFileInfo(l_Path).isSymLink());
        if (kind == QLatin1String("dangling"))
            QVERIFY(!QFileInfo::exists(l_Target));
        else
        {
            QFile l_File(l_Target);
            QVERIFY(l_File.open(QIODevice::ReadOnly));
            QCOMPARE(l_File.readAll(), l_Other);
        }
    }

    void FatalMessageReachesTheFileBeforeAbort()
    {
        QTemporaryDir l_Dir;
        QString l_Path = l_Dir.filePath(QStringLiteral("Launcher.log"));
        QCOMPARE(RunChild("KESTAVORN_LOG_FATAL_CHILD", l_Path),
                 (QStringList{ "Warning: before the end", "Fatal: out of luck", "" }));
    }

    // Every line queued before a fatal one is in the file, in order, before it: each thread's
    // lines form an unbroken run from its first, and the fatal line ends the file.
    void FatalMessageKeepsEveryEarlierLineInOrder()
    {
        QTemporaryDir l_Dir;
        QString l_Path = l_Dir.filePath(QStringLiteral("Launcher.log"));
        QStringList l_Lines = RunChild("KESTAVORN_LOG_BURST_CHILD", l_Path);
        QCOMPARE(l_Lines.takeLast(), QString()); // the last line ends with its line feed
        QVERIFY(!l_Lines.isEmpty());
        QCOMPARE(l_Lines.takeLast(), QStringLiteral("Fatal: the end"));

        QRegularExpression const l_Shape(QStringLiteral("^Warning: thread (\\d+) line (\\d+)$"));
        std::vector<int> l_Next(s_BurstThreads, 0);
        for (int l_Index = 0; l_Index < l_Lines.size(); ++l_Index)
        {
            QRegularExpressionMatch const l_Match = l_Shape.match(l_Lines[l_Index]);
            QVERIFY2(l_Match.hasMatch(), qPrintable(QStringLiteral("line %1: %2").arg(l_Index).arg(l_Lines[l_Index])));
            int const l_Thread = l_Match.captured(1).toInt();
            QVERIFY(l_Thread >= 0 && l_Thread < s_BurstThreads);
            QVERIFY2(l_Match.captured(2).toInt() == l_Next[l_Thread],
                     qPrintable(QStringLiteral("line %1: %2, expected line %3 of that thread")
                                    .arg(l_Index).arg(l_Lines[l_Index]).arg(l_Next[l_Thread])));
            ++l_Next[l_Thread];
        }
    }

    // No text, whatever it holds, makes a line of its own: a manifest path or a server's answer
    // with a line end in it must not forge a "Fatal:" line.
    void ControlCharactersAreEscaped_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("line");
        QTest::newRow("line feed") << QStringLiteral("Data/a\nFatal: forged")
                                   << QStringLiteral("Warning: Data/a\\nFatal: forged");
        QTest::newRow("carriage return") << QStringLiteral("a\rb") << QStringLiteral("Warning: a\\rb");
        QTest::newRow("tab") << QStringLiteral("a\tb") << QStringLiteral("Warning: a\\tb");
        QTest::newRow("other C0 controls") << QString::fromUtf8("a\x1b[2Jb\x01") + QChar(0)
                                           << QStringLiteral("Warning: a\\x1b[2Jb\\x01\\x00");
        QTest::newRow("DEL and C1 next line") << QStringLiteral("a") + QChar(0x7f) + QChar(0x85)
                                              << QStringLiteral("Warning: a\\x7f\\x85");
        QTest::newRow("other text untouched") << QString::fromUtf8("caf\xc3\xa9 \\ \"x\"")
                                              << QString::fromUtf8("Warning: caf\xc3\xa9 \\ \"x\"");
    }

    void ControlCharactersAreEscaped()
    {
        QFETCH(QString, message);
        QFETCH(QString, line);
        QCOMPARE(FormatLogLine(QtWarningMsg, message), line);

        QTemporaryDir l_Dir;
        QString l_Path = l_Dir.filePath(QStringLiteral("Launcher.log"));
        qInstallMessageHandler(QtCustomMessageHandler);
        StartLogWriter(l_Path);
        qWarning().noquote() << message;
        StopLogWriter();
        qInstallMessageHandler(nullptr);
        QCOMPARE(ReadLines(l_Path), (QStringList{ line, "" }));
    }
};

int main(int p_Argc, char** p_Argv)
{
    QString l_FatalLog = qEnvironmentVariable("KESTAVORN_LOG_FATAL_CHILD");
    if (!l_FatalLog.isEmpty())
        return RunFatalChild(l_FatalLog);
    QString l_BurstLog = qEnvironmentVariable("KESTAVORN_LOG_BURST_CHILD");
    if (!l_BurstLog.isEmpty())
        return RunFatalBurstChild(l_BurstLog);

    QCoreApplication l_App(p_Argc, p_Argv);
    LogTest l_Test;
    return QTest::qExec(&l_Test, p_Argc, p_Argv);
}

#include "tst_log.moc"
