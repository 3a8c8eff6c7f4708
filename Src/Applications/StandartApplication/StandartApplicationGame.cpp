// The installed game as files and as a program: its text settings files, its language, its
// file modes, starting it and telling whether it runs.
#include "StandartApplication.h"

#include "DownloadCommit.h"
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

namespace Kestavorn::Launcher
{
    namespace
    {
        QStringList const s_GameProcessNames = { QStringLiteral("wow.exe"), QStringLiteral("wow-64.exe"),
                                                 QStringLiteral("macos/world of warcraft") };

        /// A settings file of the game: the player may keep it elsewhere behind a link, which is
        /// followed. A writable file in a folder that takes no new file (where the temporary file
        /// cannot be made) is rewritten in place rather than left unpatched, unless it has a
        /// second name, whose file would change too.
        void WriteWholeFile(QString const& p_File, QByteArray const& p_Content)
        {
            WriteFailure l_Failure;
            if (!WriteFileAtomically(p_File, p_Content, AtomicWrite{ std::nullopt, LinkAtName::Follow, true },
                                     &l_Failure))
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
        QFileInfo l_Info(p_File);
        if (!l_Info.exists())
        {
            if (p_Create && QDir().mkpath(l_Info.absolutePath()))
                WriteWholeFile(p_File, p_Line.toUtf8());
            return;
        }

        // A settings file we cannot read is left alone: rewriting it from the new line alone
        // would lose every other setting of the player.
        QFile l_Current(p_File);
        if (!l_Current.open(QIODevice::ReadOnly))
            return;
        QByteArray l_Content = l_Current.readAll();
        if (l_Current.error() != QFileDevice::NoError)
            return;
        l_Current.close();

        WriteWholeFile(p_File, LinesWithout(l_Content, p_Key) + p_Line.toUtf8() + '\n');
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
