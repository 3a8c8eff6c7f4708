// The separate updater program that the launcher hands a staged self-update to:
// started from the working folder with the single argument "UpdateManifest.txt", it waits until
// the launcher has ended, puts each staged file of "updating/" in place, makes the files marked
// "EXE" executable, and starts the launcher again. It logs to stderr and to "Updater.log" in the
// working folder.
//
// Hand-over line: "PATH|updating/PATH" or "PATH|updating/PATH|EXE". Every path must be relative,
// free of ".." segments, and stay inside the working folder; one bad line refuses the whole update
// before anything is moved, and the launcher is started as it is.

#include "FileMode.h"
#include "FolderTree.h"
#include "InstallPath.h"
#include "OwnFile.h"
#include "Platform.h"
#include "SingleInstanceGuard.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>
#include <QThread>

#include <cstdio>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace
{
    using Kestavorn::Launcher::InstallPathResolver;

    QString const s_StagingPrefix = QStringLiteral("updating/");
    QString const s_LauncherName = QStringLiteral("KestavornLauncher");
    constexpr qint64 s_MaxManifestBytes = 1024 * 1024;
    constexpr int s_LauncherEndWaitMs = 60000;

    struct StagedFile
    {
        QString Target; ///< absolute, inside the working folder
        QString Staged; ///< absolute, inside "updating/"
        bool Executable = false;
    };

    /// A line of the hand-over as it may appear in the log: control characters as "?".
    QString Printable(QString p_Text)
    {
        for (QChar& l_Char : p_Text)
        {
            if (l_Char.category() == QChar::Other_Control)
                l_Char = QLatin1Char('?');
        }
        return p_Text;
    }

    void Log(QString const& p_Line)
    {
        QString const l_Line = QDateTime::currentDateTime().toString(Qt::ISODate) + QLatin1Char(' ') + p_Line;
        std::fprintf(stderr, "KestavornUpdater: %s\n", l_Line.toUtf8().constData());
        // Never through a link at the log's name: one planted there is replaced by a new log.
        if (!Kestavorn::Launcher::AppendToOwnFile(QDir::current().filePath(QStringLiteral("Updater.log")),
                                                  l_Line.toUtf8() + '\n'))
            std::fprintf(stderr, "KestavornUpdater: the log could not be written\n");
    }

    /// One hand-over line, or none when it is malformed or names a path out of the folder.
    std::optional<StagedFile> ParseLine(QString const& p_Line, InstallPathResolver& p_Resolver)
    {
        QStringList const l_Fields = p_Line.split(QLatin1Char('|'));
        if (l_Fields.size() < 2 || l_Fields.size() > 3 || l_Fields.at(1) != s_StagingPrefix + l_Fields.at(0))
            return std::nullopt;
        if (l_Fields.size() == 3 && l_Fields.at(2) != QLatin1String("EXE"))
            return std::nullopt;
        if (l_Fields.at(0).contains(QChar(0)) || l_Fields.at(0).startsWith(s_StagingPrefix))
            return std::nullopt;
        // Relative, no "..", and no symbolic link on the way that leads out of the folder.
        std::optional<QString> const l_Target = p_Resolver.Resolve(l_Fields.at(0));
        std::optional<QString> const l_Staged = p_Resolver.Resolve(l_Fields.at(1));
        if (!l_Target || !l_Staged)
            return std::nullopt;
        return StagedFile{ *l_Target, *l_Staged, l_Fields.size() == 3 };
    }

    /// Every file of the hand-over, or none when the file is unreadable or one line is refused.
    std::optional<std::vector<StagedFile>> ReadHandOver(QString const& p_Name)
    {
        QFile l_File(p_Name);
        if (!l_File.open(QIODevice::ReadOnly) || l_File.size() > s_MaxManifestBytes)
        {
            Log(p_Name + QStringLiteral(" cannot be read, or is too large"));
            return std::nullopt;
        }
        InstallPathResolver l_Resolver(QDir::currentPath(), Kestavorn::Launcher::FolderOwner::Launcher);
        std::vector<StagedFile> l_Files;
        for (QString const& l_Line : QString::fromUtf8(l_File.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        {
            std::optional<StagedFile> const l_Staged = ParseLine(l_Line, l_Resolver);
            if (!l_Staged)
            {
                Log(QStringLiteral("update refused, unsafe or malformed line: ") + Printable(l_Line));
                return std::nullopt;
            }
            l_Files.push_back(*l_Staged);
        }
        return l_Files;
    }

    /// Waits, bounded, until no launcher of this user holds the single-instance guard. Another
    /// object found at the guard's key (a collision) is no launcher.
    bool WaitForLauncherEnd()
    {
        Kestavorn::Launcher::SingleInstanceGuard l_Guard(Kestavorn::Platform::InstanceKey());
        QDeadlineTimer const l_Deadline(s_LauncherEndWaitMs);
        bool l_Told = false;
        while (l_Guard.IsAnotherRunning())
        {
            if (l_Deadline.hasExpired())
                return false;
            if (!l_Told)
                Log(QStringLiteral("waiting for the launcher to end"));
            l_Told = true;
            QThread::msleep(50);
        }
        return true;
    }

    bool IsRegularFile(QString const& p_Path)
    {
        struct stat l_Status;
        return ::lstat(QFile::encodeName(p_Path).constData(), &l_Status) == 0 && S_ISREG(l_Status.st_mode);
    }

    /// Moves one staged file over its target in one rename; the previous file stays on failure.
    bool PutInPlace(StagedFile const& p_File)
    {
        if (!IsRegularFile(p_File.Staged))
        {
            Log(p_File.Staged + QStringLiteral(" is missing or not a regular file"));
            return false;
        }
        QDir().mkpath(QFileInfo(p_File.Target).absolutePath());
        if (std::rename(QFile::encodeName(p_File.Staged).constData(), QFile::encodeName(p_File.Target).constData()) != 0)
        {
            Log(p_File.Staged + QStringLiteral(" cannot replace ") + p_File.Target);
            return false;
        }
        if (p_File.Executable && Kestavorn::Platform::SetFileMode(p_File.Target, 0755) != 0)
        {
            Log(p_File.Target + QStringLiteral(" cannot be made executable"));
            return false;
        }
        Log(QStringLiteral("updated ") + p_File.Target + (p_File.Executable ? QStringLiteral(" (0755)") : QString()));
        return true;
    }

    /// Puts every file in place; stops at the first failure, whose remaining files the next
    /// self-update of the launcher finds different and fetches again.
    bool ApplyUpdate(std::vector<StagedFile> const& p_Files)
    {
        for (StagedFile const& l_File : p_Files)
        {
            if (!PutInPlace(l_File))
                return false;
        }
        Kestavorn::Platform::RemoveFolderTree(QDir::current().filePath(s_StagingPrefix));
        return true;
    }

    bool StartLauncher()
    {
        QString const l_Launcher = QDir::current().filePath(s_LauncherName);
        bool const l_Started = QProcess::startDetached(l_Launcher, QStringList(), QDir::currentPath());
        Log((l_Started ? QStringLiteral("started ") : QStringLiteral("cannot start ")) + l_Launcher);
        return l_Started;
    }
}

int main(int p_Argc, char** p_Argv)
{
    QCoreApplication l_Application(p_Argc, p_Argv);
    QStringList const l_Arguments = QCoreApplication::arguments();
    if (l_Arguments.size() != 2)
    {
        Log(QStringLiteral("usage: KestavornUpdater UpdateManifest.txt"));
        return 2;
    }
    Log(QStringLiteral("update from ") + l_Arguments.at(1) + QStringLiteral(" in ") + QDir::currentPath());

    std::optional<std::vector<StagedFile>> const l_Files = ReadHandOver(l_Arguments.at(1));
    if (!WaitForLauncherEnd())
    {
        Log(QStringLiteral("the launcher is still running; nothing changed"));
        return 1;
    }
    bool const l_Applied = l_Files && ApplyUpdate(*l_Files);
    QFile::remove(l_Arguments.at(1));
    bool const l_Started = StartLauncher();
    return l_Applied && l_Started ? 0 : 1;
}
