/*
 * Tests the launcher's log. FormatLogLine prefixes a message by its type, and the installed
 * message handler passes lines to a writer that StartLogWriter opens and StopLogWriter drains
 * before returning. Each test installs the handler, starts the writer, logs, stops, then restores
 * the default handler. The fatal case runs in a child copy of this executable, selected by an
 * environment variable in main, because qFatal ends the process.
 */
#include "Log.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace Kestavorn::Launcher;

namespace
{
    // An unreadable file gives an empty list, and a file ending in a newline gives a last empty
    // string, hence the trailing "" in the expectations.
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
        // qFatal aborts the process, so the return is never reached and the parent sees a crash
        // exit.
        qFatal("out of luck");
        return 0;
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
        // QtInfoMsg gets no prefix and produces an empty line.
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
        // Restores Qt's default handler so later tests do not log through the stopped writer.
        qInstallMessageHandler(nullptr);

        QCOMPARE(ReadLines(l_Path),
                 (QStringList{ "Warning: Start main part", "Debug: second", "Critical: third", "" }));
    }

    // Writing to a folder that does not exist must neither end the process nor create the file,
    // and stopping must still return.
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

    void FatalMessageReachesTheFileBeforeAbort()
    {
        QTemporaryDir l_Dir;
        QString l_Path = l_Dir.filePath(QStringLiteral("Launcher.log"));
        QProcess l_Child;
        QProcessEnvironment l_Env = QProcessEnvironment::systemEnvironment();
        l_Env.insert(QStringLiteral("KESTAVORN_LOG_FATAL_CHILD"), l_Path);
        l_Child.setProcessEnvironment(l_Env);
        // The child is this same binary; main sees the variable and runs RunFatalChild instead of
        // the tests.
        l_Child.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(l_Child.waitForFinished(10000));
        QCOMPARE(l_Child.exitStatus(), QProcess::CrashExit);

        QCOMPARE(ReadLines(l_Path), (QStringList{ "Warning: before the end", "Fatal: out of luck", "" }));
    }
};

int main(int p_Argc, char** p_Argv)
{
    // Checked before any QCoreApplication or test object exists, so the child does nothing but log
    // and die.
    QString l_FatalLog = qEnvironmentVariable("KESTAVORN_LOG_FATAL_CHILD");
    if (!l_FatalLog.isEmpty())
        return RunFatalChild(l_FatalLog);

    QCoreApplication l_App(p_Argc, p_Argv);
    LogTest l_Test;
    return QTest::qExec(&l_Test, p_Argc, p_Argv);
}

#include "tst_log.moc"
