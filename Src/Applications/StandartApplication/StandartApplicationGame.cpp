// The installed game as files and as a program: its text settings files, its language, its
// file modes, starting it and telling whether it runs.
#include "StandartApplication.h"

#include "DownloadCommit.h"
#include "FileHash.h"
#include "InstallPath.h"
#include "OwnFile.h"
#include "Process.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

namespace Kestavorn::Launcher
{
    namespace
    {
        QStringList const s_GameProcessNames = { QStringLiteral("wow.exe"), QStringLiteral("wow-64.exe"),
                                                 QStringLiteral("macos/world of warcraft") };

        /// Far above any settings file of the game, which is held whole in memory to be rewritten.
        constexpr qint64 s_MaxTextFileSize = 64 * 1024 * 1024;

        void LogLeftAlone(QString const& p_File, int p_Error)
        {
            // ReadWhole's EINVAL: a FIFO, a device or a socket, which the read never waits on.
            QString const l_Cause = p_Error == EINVAL ? QStringLiteral("not a regular file")
                                                      : QString::fromLocal8Bit(std::strerror(p_Error));
            qWarning().noquote() << QStringLiteral("StandartApplication::PatchWoWTextFile leaves ") + p_File
                    + QStringLiteral(" as it is: ") + l_Cause;
        }

        /// A writable file in a folder that takes no new file (where the temporary file cannot
        /// be made) is rewritten in place rather than left unpatched, unless it has a second
        /// name, whose file would change too.
        void WriteWholeFile(QString const& p_File, NameInFolder const& p_Target, QByteArray const& p_Content)
        {
            AtomicWrite l_How;
            l_How.InPlaceFallback = true;
            WriteFailure l_Failure;
            if (!WriteFileAtomically(p_Target, p_Content, l_How, &l_Failure))
                qWarning().noquote() << QStringLiteral("StandartApplication::PatchWoWTextFile cannot write ") + p_File
                        + QStringLiteral(": ") + l_Failure.Detail;
        }

        /// The lines of a text file (a line feed ends a line, a carriage return before it is
        /// dropped) that do not mention p_Key, each followed by a line feed. The bytes of the
        /// kept lines are left as they were, whatever their encoding.
        QByteArray LinesWithout(QByteArray const& p_Content, QString const& p_Key)
        {
            QList<QByteArray> l_Lines = p_Content.split('\n');
            if (l_Lines.last().isEmpty())
                l_Lines.removeLast();

            QByteArray l_Kept;
            for (QByteArray l_Line : l_Lines)
            {
                if (l_Line.endsWith('\r'))
                    l_Line.chop(1);
                if (!QString::fromUtf8(l_Line).contains(p_Key, Qt::CaseInsensitive))
                    l_Kept += l_Line + '\n';
            }
            return l_Kept;
        }
    }

    void StandartApplication::PatchWoWTextFile(QString p_File, QString p_Key, QString p_Line, bool p_Create)
    {
        if (p_Create && !QDir().mkpath(QFileInfo(p_File).absolutePath()))
            return;
        // The player may keep the file elsewhere behind links: found once, so that the file
        // read is the file written, and the new file takes its name there.
        NameInFolder const l_Target = NameInFolder::FollowingLinks(p_File);
        if (!l_Target.IsOpen())
        {
            if (p_Create || l_Target.Error() != ENOENT)
                LogLeftAlone(p_File, l_Target.Error());
            return;
        }

        ReadOnlyFile const l_File(l_Target.Folder(), l_Target.Name(), true);
        std::optional<WholeFile> const l_Current = ReadWhole(l_File, s_MaxTextFileSize);
        int const l_Error = errno;
        if (l_Current)
            WriteWholeFile(p_File, l_Target, LinesWithout(l_Current->Content, p_Key) + p_Line.toUtf8() + '\n');
        else if (l_Error == ENOENT)
        {
            if (p_Create)
                WriteWholeFile(p_File, l_Target, p_Line.toUtf8());
        }
        else
        {
            // Left alone, whatever it is: rewriting a settings file we cannot read from the new
            // line alone would lose every other setting of the player.
            LogLeftAlone(p_File, l_Error);
        }
    }

    QString StandartApplication::GetInstallationPath()
    {
        m_InstallPath = GetSetting(EditionSetting::InstallFolder, QStringLiteral("")).toString();
        return m_InstallPath;
    }

    std::vector<ApplicationManifestLocale> StandartApplication::GetAvailableLocales() const
    {
        std::vector<ApplicationManifestLocale> l_Locales;
        for (auto const& l_Row : m_Manifest.available_locales)
            l_Locales.push_back(l_Row.second);
        return l_Locales;
    }

    QString StandartApplication::GetAppLocale()
    {
        return GetSetting(EditionSetting::InstallLocale, GetLauncherLocaleFunction().Code).toString();
    }

    std::optional<QString> StandartApplication::InstallFilePath(ApplicationManifestFileEntry const& p_Entry) const
    {
        std::optional<QString> l_Path = ResolveInstallPath(m_InstallPath, p_Entry.path);
        if (!l_Path)
            qWarning().noquote() << QStringLiteral("StandartApplication: refused manifest path \"") + p_Entry.path
                                        + QStringLiteral("\" in the install folder ") + m_InstallPath;
        return l_Path;
    }

    void StandartApplication::FixPermissions()
    {
        if (m_InstallPath.isEmpty())
            return;

        for (ApplicationManifestFileEntry const& l_Entry : m_Manifest.base_content)
        {
            if (!ContinueRunning())
                return;
            if ((l_Entry.flags & (ManifestFlags::ReadOnly | ManifestFlags::Executable)) == 0)
                continue;

            std::optional<QString> l_File = InstallFilePath(l_Entry);
            if (l_File && QFileInfo::exists(*l_File))
                ApplyManifestFileMode(*l_File, l_Entry.flags);
        }
    }

    bool StandartApplication::Start(QString, QString)
    {
        SuspendDownload();
        FixPermissions();
        if (LaunchGame())
            return true;
        // The launcher stays as it is on a false start: the player must learn why nothing came.
        ShowMessageBoxFunction(
            QCoreApplication::translate("StandartApplication", "Le jeu %1 n'a pas pu être lancé.").arg(m_Name), false);
        return false;
    }

    bool StandartApplication::LaunchGame()
    {
        auto const& l_Base = m_Manifest.base_content;
        auto l_Game = std::find_if(l_Base.begin(), l_Base.end(), [](ApplicationManifestFileEntry const& p_Entry) {
            return (p_Entry.flags & ManifestFlags::GameExecutable) != 0;
        });
        if (l_Game == l_Base.end())
            return false;

        std::optional<QString> l_Program = InstallFilePath(*l_Game);
        if (!l_Program)
            return false;

        qWarning().noquote() << QStringLiteral("Start ") + *l_Program;
        return QProcess::startDetached(*l_Program, { QStringLiteral("-noautolaunch64bit") });
    }

    std::vector<Platform::ProcessInfo> StandartApplication::RunningProcesses() const
    {
        return Platform::RunningProcesses();
    }

    bool StandartApplication::GameRunsIn(QString const& p_Folder, QString* p_Candidate) const
    {
        // Without a folder nothing can match: the process table is not even read.
        if (p_Folder.isEmpty())
            return false;
        return Helper::Process::IsProcessRunningIn(RunningProcesses(), p_Folder, s_GameProcessNames, p_Candidate);
    }

    bool StandartApplication::IsGameRunning()
    {
        QString l_Candidate = QStringLiteral("");
        bool l_Running = GameRunsIn(m_InstallPath, &l_Candidate);
        qWarning().noquote() << m_Name + QStringLiteral(" IsGameRunning : ")
                                    + (l_Running ? QStringLiteral("true") : QStringLiteral("false"));
        qWarning().noquote() << QStringLiteral("Candidate is : ") + l_Candidate;
        return l_Running;
    }
}
