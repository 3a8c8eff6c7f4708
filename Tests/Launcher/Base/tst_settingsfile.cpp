#include "FileMode.h"
#include "Global.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace Kestavorn::Launcher;

/// "Launcher.ini" holds the sign-in token: whatever mode it had, and however it is rewritten,
/// only its owner may read or write it.
class SettingsFileTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(m_Home.emplace().isValid());
        QDir::setCurrent(m_Home->path());
    }

    void cleanup()
    {
        delete Global::Config;
        Global::Config = nullptr;
        QDir::setCurrent(QDir::tempPath());
        m_Home.reset();
    }

    void OwnerOnlyAfterEveryWrite_data()
    {
        QTest::addColumn<int>("modeBefore");    // -1: no file yet
        QTest::addColumn<int>("modeMidway");    // set from outside between two writes; -1: untouched
        QTest::addColumn<bool>("byDestructor"); // last write by the settings object's own final sync
        QTest::newRow("new file") << -1 << -1 << false;
        QTest::newRow("existing, readable by all") << 0644 << -1 << false;
        QTest::newRow("existing, writable by all") << 0666 << -1 << false;
        QTest::newRow("opened up while running") << 0600 << 0644 << false;
        QTest::newRow("written at destruction") << 0644 << -1 << true;
    }

    void OwnerOnlyAfterEveryWrite()
    {
        QFETCH(int, modeBefore);
        QFETCH(int, modeMidway);
        QFETCH(bool, byDestructor);
        QString const l_Path = QDir(m_Home->path()).filePath(QStringLiteral("Launcher.ini"));
        if (modeBefore >= 0)
        {
            QFile l_File(l_Path);
            QVERIFY(l_File.open(QIODevice::WriteOnly));
            l_File.write("[General]\nLocale=1\n");
            l_File.close();
            QCOMPARE(Kestavorn::Platform::SetFileMode(l_Path, static_cast<unsigned>(modeBefore)), 0);
        }

        LoadLauncherSettings();
        QCOMPARE(Kestavorn::Platform::FileMode(l_Path), std::optional<unsigned>(0600));

        Global::Config->setValue(QStringLiteral("LastToken"), QStringLiteral("first"));
        Global::Config->sync();
        QCOMPARE(Kestavorn::Platform::FileMode(l_Path), std::optional<unsigned>(0600));

        if (modeMidway >= 0)
            QCOMPARE(Kestavorn::Platform::SetFileMode(l_Path, static_cast<unsigned>(modeMidway)), 0);
        Global::Config->setValue(QStringLiteral("LastToken"), QStringLiteral("second"));
        if (byDestructor)
        {
            delete Global::Config;
            Global::Config = nullptr;
        }
        else
            Global::Config->sync();

        QCOMPARE(Kestavorn::Platform::FileMode(l_Path), std::optional<unsigned>(0600));
        QFile l_File(l_Path);
        QVERIFY(l_File.open(QIODevice::ReadOnly));
        QVERIFY(l_File.readAll().contains("LastToken=second"));
    }

    /// A link at the file's name, there from the start or planted while the launcher runs, is
    /// never read, written or re-moded through: what it leads to stays as it was (or missing),
    /// and the settings are saved as a file of their own.
    void LinkAtTheNameIsNeverFollowed_data()
    {
        QTest::addColumn<QString>("when"); // "start", "sync" or "destruction"
        QTest::addColumn<bool>("dangling"); // the link leads nowhere

        QTest::newRow("at start, to a file") << "start" << false;
        QTest::newRow("at start, leading nowhere") << "start" << true;
        QTest::newRow("before a sync, to a file") << "sync" << false;
        QTest::newRow("before a sync, leading nowhere") << "sync" << true;
        QTest::newRow("before the last write, to a file") << "destruction" << false;
    }

    void LinkAtTheNameIsNeverFollowed()
    {
        QFETCH(QString, when);
        QFETCH(bool, dangling);
        QString const l_Path = QDir(m_Home->path()).filePath(QStringLiteral("Launcher.ini"));
        QTemporaryDir l_Elsewhere;
        QString const l_Target = l_Elsewhere.filePath(QStringLiteral("other.ini"));
        QByteArray const l_Other = "[General]\nLastToken=someone else's\n";
        if (!dangling)
        {
            QFile l_File(l_Target);
            QVERIFY(l_File.open(QIODevice::WriteOnly));
            l_File.write(l_Other);
            l_File.close();
            QCOMPARE(Kestavorn::Platform::SetFileMode(l_Target, 0644), 0);
        }
        auto const l_PlantLink = [&] {
            QFile::remove(l_Path);
            return QFile::link(l_Target, l_Path);
        };

        if (when == QLatin1String("start"))
            QVERIFY(l_PlantLink());
        LoadLauncherSettings();
        QVERIFY(Global::Config->value(QStringLiteral("LastToken")).isNull());
        Global::Config->setValue(QStringLiteral("LastToken"), QStringLiteral("first"));
        if (when == QLatin1String("sync"))
            QVERIFY(l_PlantLink());
        Global::Config->sync();
        if (when == QLatin1String("destruction"))
        {
            QVERIFY(l_PlantLink());
            Global::Config->setValue(QStringLiteral("LastToken"), QStringLiteral("second"));
            delete Global::Config;
            Global::Config = nullptr;
        }

        QVERIFY(!QFileInfo(l_Path).isSymLink());
        QCOMPARE(Kestavorn::Platform::FileMode(l_Path), std::optional<unsigned>(0600));
        QFile l_Saved(l_Path);
        QVERIFY(l_Saved.open(QIODevice::ReadOnly));
        QVERIFY(
            l_Saved.readAll().contains(when == QLatin1String("destruction") ? "LastToken=second" : "LastToken=first"));
        if (dangling)
            QVERIFY(!QFileInfo::exists(l_Target));
        else
        {
            QFile l_File(l_Target);
            QVERIFY(l_File.open(QIODevice::ReadOnly));
            QCOMPARE(l_File.readAll(), l_Other);
            QCOMPARE(Kestavorn::Platform::FileMode(l_Target), std::optional<unsigned>(0644));
        }
    }

private:
    std::optional<QTemporaryDir> m_Home;
};

QTEST_GUILESS_MAIN(SettingsFileTest)
#include "tst_settingsfile.moc"
