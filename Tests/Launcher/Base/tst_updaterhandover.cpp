// The hand-over of a staged self-update to the updater program, with a recording starter in
// place of the real one: every step is checked, and a failure leaves the launcher running.
#include "UpdaterHandOver.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace Kestavorn::Launcher;

Q_DECLARE_METATYPE(Kestavorn::Launcher::HandOverOutcome)

namespace
{
    struct StartCall
    {
        QString Program;
        QStringList Arguments;
        QString WorkingFolder;
    };

    QByteArray const s_Updater = "#!/bin/sh\n# stand-in updater program\n";

    std::vector<QString> const s_Lines{ QStringLiteral("KestavornLauncher|updating/KestavornLauncher|EXE\n"),
                                        QStringLiteral("Locales/français.qm|updating/Locales/français.qm\n") };
}

class UpdaterHandOverTest : public QObject
{
    Q_OBJECT

    static void Write(QString const& p_Path, QByteArray const& p_Content)
    {
        QFile l_File(p_Path);
        QVERIFY(l_File.open(QIODevice::WriteOnly));
        l_File.write(p_Content);
    }

    static QByteArray Read(QString const& p_Path)
    {
        QFile l_File(p_Path);
        return l_File.open(QIODevice::ReadOnly) ? l_File.readAll() : QByteArray();
    }

private slots:
    void HandOver_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<HandOverOutcome>("outcome");
        QTest::newRow("started") << "" << HandOverOutcome::Started;
        QTest::newRow("an older copy is replaced") << "old copy" << HandOverOutcome::Started;
        QTest::newRow("updater program missing") << "no updater" << HandOverOutcome::UpdaterMissing;
        QTest::newRow("hand-over file cannot be written") << "manifest blocked" << HandOverOutcome::ManifestNotWritten;
        QTest::newRow("copy cannot be made") << "copy blocked" << HandOverOutcome::CopyFailed;
        QTest::newRow("copy does not start") << "start fails" << HandOverOutcome::StartFailed;
    }

    void HandOver()
    {
        QFETCH(QString, setup);
        QFETCH(HandOverOutcome, outcome);
        QTemporaryDir l_Folder;
        QDir const l_Dir(l_Folder.path());
        if (setup != QLatin1String("no updater"))
            Write(l_Dir.filePath(QStringLiteral("KestavornUpdater")), s_Updater);
        if (setup == QLatin1String("old copy"))
            Write(l_Dir.filePath(QStringLiteral("tmpKestavornUpdater")), "an older updater");
        if (setup == QLatin1String("manifest blocked"))
            QVERIFY(l_Dir.mkpath(QStringLiteral("UpdateManifest.txt/x")));
        if (setup == QLatin1String("copy blocked"))
            QVERIFY(l_Dir.mkpath(QStringLiteral("tmpKestavornUpdater/x")));

        QList<StartCall> l_Calls;
        bool const l_Starts = setup != QLatin1String("start fails");
        DetachedStarter const l_Starter = [&l_Calls, l_Starts](QString const& p_Program, QStringList const& p_Arguments,
                                                                QString const& p_WorkingFolder) {
            l_Calls << StartCall{ p_Program, p_Arguments, p_WorkingFolder };
            return l_Starts;
        };

        HandOverResult const l_Result = HandOverToUpdater(l_Folder.path(), s_Lines, l_Starter);
        QCOMPARE(l_Result.Outcome, outcome);
        QVERIFY(!l_Result.Detail.isEmpty());

        bool const l_Copied = outcome == HandOverOutcome::Started || outcome == HandOverOutcome::StartFailed;
        QCOMPARE(l_Calls.size(), l_Copied ? 1 : 0);
        if (outcome != HandOverOutcome::ManifestNotWritten)
            QCOMPARE(Read(l_Dir.filePath(QStringLiteral("UpdateManifest.txt"))),
                     QByteArray("KestavornLauncher|updating/KestavornLauncher|EXE\n"
                                "Locales/fran\xc3\xa7" "ais.qm|updating/Locales/fran\xc3\xa7" "ais.qm\n"));
        if (!l_Copied)
            return;
        QString const l_Copy = l_Dir.filePath(QStringLiteral("tmpKestavornUpdater"));
        QCOMPARE(Read(l_Copy), s_Updater);
        QVERIFY(QFileInfo(l_Copy).isExecutable());
        QCOMPARE(l_Calls.at(0).Program, l_Copy);
        QCOMPARE(l_Calls.at(0).Arguments, QStringList{ QStringLiteral("UpdateManifest.txt") });
        QCOMPARE(l_Calls.at(0).WorkingFolder, l_Dir.absolutePath());
    }

    void FailureHasAPlayerText()
    {
        QVERIFY(!HandOverFailureText().isEmpty());
    }
};

QTEST_GUILESS_MAIN(UpdaterHandOverTest)
#include "tst_updaterhandover.moc"
