#include "UpdaterHandOver.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>

namespace Kestavorn::Launcher
{
    namespace
    {
        QString const s_ManifestName = QStringLiteral("UpdateManifest.txt");
        QString const s_UpdaterName = QStringLiteral("KestavornUpdater");
        QString const s_CopyName = QStringLiteral("tmpKestavornUpdater");

        HandOverResult Failure(HandOverOutcome p_Outcome, QString const& p_Detail)
        {
            qWarning().noquote() << QStringLiteral("UpdaterHandOver ") + p_Detail;
            return HandOverResult{ p_Outcome, p_Detail };
        }

        bool WriteManifest(QString const& p_Path, std::vector<QString> const& p_Lines, QString& p_Error)
        {
            QSaveFile l_File(p_Path);
            if (!l_File.open(QIODevice::WriteOnly))
            {
                p_Error = l_File.errorString();
                return false;
            }
            for (QString const& l_Line : p_Lines)
                l_File.write(l_Line.toUtf8());
            if (!l_File.commit())
            {
                p_Error = l_File.errorString();
                return false;
            }
            return true;
        }

        QFileDevice::Permissions const s_ProgramMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                       | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                                       | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                                       | QFileDevice::ExeOther;
    }

    bool StartDetachedProcess(QString const& p_Program, QStringList const& p_Arguments, QString const& p_WorkingFolder)
    {
        return QProcess::startDetached(p_Program, p_Arguments, p_WorkingFolder);
    }

    HandOverResult HandOverToUpdater(QString const& p_WorkingFolder, std::vector<QString> const& p_Lines,
                                     DetachedStarter const& p_Start)
    {
        QDir const l_Folder(p_WorkingFolder);
        QString l_Error;
        if (!WriteManifest(l_Folder.filePath(s_ManifestName), p_Lines, l_Error))
            return Failure(HandOverOutcome::ManifestNotWritten, s_ManifestName + QStringLiteral(" not written: ") + l_Error);

        QString const l_Updater = l_Folder.filePath(s_UpdaterName);
        QFileInfo const l_UpdaterInfo(l_Updater);
        if (!l_UpdaterInfo.isFile())
            return Failure(HandOverOutcome::UpdaterMissing, l_Updater + QStringLiteral(" is missing"));

        QString const l_Copy = l_Folder.filePath(s_CopyName);
        QFile::remove(l_Copy);
        QFile l_Source(l_Updater);
        if (!l_Source.copy(l_Copy) || !QFile::setPermissions(l_Copy, s_ProgramMode))
            return Failure(HandOverOutcome::CopyFailed,
                           l_Updater + QStringLiteral(" not copied to ") + s_CopyName + QStringLiteral(": ")
                               + l_Source.errorString());

        if (!p_Start(l_Copy, QStringList{ s_ManifestName }, l_Folder.absolutePath()))
            return Failure(HandOverOutcome::StartFailed, l_Copy + QStringLiteral(" did not start"));
        qWarning().noquote() << QStringLiteral("UpdaterHandOver started ") + l_Copy;
        return HandOverResult{ HandOverOutcome::Started, l_Copy };
    }

    QString HandOverFailureText()
    {
        return QCoreApplication::translate("UpdaterHandOver",
                                           "La mise à jour du launcher n'a pas pu être installée. Le launcher actuel va démarrer.");
    }
}
