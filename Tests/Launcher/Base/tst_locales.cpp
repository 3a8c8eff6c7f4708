/*
 * Tests the launcher's language table and how a stored locale becomes the applied locale, the
 * installed translator and the saved setting. initTestCase makes a temporary folder the working
 * folder and links the staged Locales folder into it, so translation files load by relative path.
 * cleanup deletes the global settings object and removes Launcher.ini, so each test starts with no
 * settings file. Every test that reads Global::Config must therefore call LoadLauncherSettings
 * first.
 */
#include "Global.h"

#include <QTemporaryDir>
#include <QThread>

#include <memory>
#include <QTranslator>
#include <QtTest>

using namespace Kestavorn::Launcher;

class LocalesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_Home.isValid());
        // The settings file and Locales/ are both found through the working folder, as
        // MissingTranslationIsReported shows by switching it.
        QVERIFY(QDir::setCurrent(m_Home.path()));
        // The compiled translations live beside the program in the build's stage folder.
        QVERIFY(QFile::link(qEnvironmentVariable("KESTAVORN_STAGE_DIR") + QStringLiteral("/Locales"),
                            m_Home.filePath(QStringLiteral("Locales"))));
    }

    void cleanup()
    {
        // Deleting first matters: the settings object may write the file as it goes, so removing
        // the file afterwards is what leaves none.
        delete Global::Config;
        Global::Config = nullptr;
        QFile::remove(m_Home.filePath(QStringLiteral("Launcher.ini")));
    }

    void LanguageListShowsFourNativeNames()
    {
        QStringList l_Names;
        for (LauncherLocale const& l_Row : g_Locales)
        {
            if (!l_Row.NativeName.isEmpty())
                l_Names << l_Row.NativeName;
        }
        // Rows with an empty native name are skipped, so the table holds more rows than these four
        // names.
        QCOMPARE(l_Names, (QStringList{ "English", "Fran\u00e7ais", "Espa\u00f1ol", "Italiano" }));
        QCOMPARE(g_Locales[3].Id, 3);
        QCOMPARE(g_Locales[3].Code, QStringLiteral("esES"));
        // Row 2's code is an empty string, not a null one.
        QVERIFY(!g_Locales[2].Code.isNull() && g_Locales[2].Code.isEmpty());
    }

    void StoredLocaleSelectsRow_data()
    {
        // For example "3" applies Spanish row 3, while "6", "-1", "abc" and a missing key fall
        // back to 0 with a translation loaded; "2" also gives 0 but leaves the translator empty.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("appliedId");
        QTest::addColumn<bool>("translated");
        QTest::newRow("missing") << QString() << 0 << true;
        QTest::newRow("french") << "1" << 1 << true;
        QTest::newRow("empty row 2") << "2" << 0 << false;
        QTest::newRow("spanish") << "3" << 3 << true;
        QTest::newRow("4 is english") << "4" << 0 << true;
        QTest::newRow("italian") << "5" << 5 << true;
        QTest::newRow("past the table") << "6" << 0 << true;
        QTest::newRow("negative") << "-1" << 0 << true;
        QTest::newRow("not a number") << "abc" << 0 << true;
    }

    void StoredLocaleSelectsRow()
    {
        QFETCH(QString, stored);
        QFETCH(int, appliedId);
        QFETCH(bool, translated);
        // A null stored value writes an empty file, so "missing" tests a file without the Locale
        // key.
        WriteIni(stored.isNull() ? QByteArray() : "Locale=" + stored.toUtf8() + "\n");

        LoadLauncherSettings();

        QCOMPARE(Global::Locale.load(), appliedId);
        // The applied id replaces the stored one, in memory and on disk alike.
        QCOMPARE(Global::Config->value(QStringLiteral("Locale")).toInt(), appliedId);
        QVERIFY(Global::Translator);
        QCOMPARE(!Global::Translator->isEmpty(), translated);
        QSettings l_OnDisk(m_Home.filePath(QStringLiteral("Launcher.ini")), QSettings::IniFormat);
        QCOMPARE(l_OnDisk.value(QStringLiteral("Locale")).toInt(), appliedId);
    }

    void MissingSettingsFileIsCreated()
    {
        LoadLauncherSettings();
        QVERIFY(QFile::exists(m_Home.filePath(QStringLiteral("Launcher.ini"))));
        QCOMPARE(Global::IsDevMode, false);
    }

    void ApplyingTwiceKeepsOneTranslator()
    {
        LoadLauncherSettings();
        ApplyLauncherLocale(g_Locales[Kestavorn::Locales::French]);
        // QPointer becomes null once its object is destroyed, so the check shows the French
        // translator was deleted rather than kept beside the Italian one.
        QPointer<QTranslator> l_First = Global::Translator;
        ApplyLauncherLocale(g_Locales[Kestavorn::Locales::Italian]);
        QVERIFY(l_First.isNull());
        QVERIFY(Global::Translator);
        QCOMPARE(Global::Locale.load(), 5);
    }

    /// Qt's own windows (the folder dialog) speak the launcher's language too.
    void QtTextsFollowTheLanguage_data()
    {
        QTest::addColumn<int>("locale");
        QTest::addColumn<QString>("lookIn");
        QTest::newRow("french") << int(Kestavorn::Locales::French) << QStringLiteral("Voir dans :");
        // Rows run in order: this one follows French and checks that going back replaces Qt's
        // French texts.
        QTest::newRow("back to english") << int(Kestavorn::Locales::English) << QStringLiteral("Look in:");
        QTest::newRow("spanish") << int(Kestavorn::Locales::Spanish) << QStringLiteral("Ver en:");
    }

    void QtTextsFollowTheLanguage()
    {
        QFETCH(int, locale);
        QFETCH(QString, lookIn);
        ApplyLauncherLocale(g_Locales[locale]);
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), lookIn);
    }

    /// A working folder without Locales/ keeps the French source texts: said in the log.
    void MissingTranslationIsReported()
    {
        QTemporaryDir l_Bare;
        QVERIFY(QDir::setCurrent(l_Bare.path()));
        // Set before the call: the warning must name the missing file and the Locales/ folder, and
        // the test fails if it never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("locale_enUS\\.qm could not be loaded.*Locales/")));
        ApplyLauncherLocale(g_Locales[Kestavorn::Locales::English]);
        // Restored before l_Bare is removed at the end of the scope.
        QVERIFY(QDir::setCurrent(m_Home.path()));
        QVERIFY(Global::Translator->isEmpty());
        // With Locales/ it loads.
        ApplyLauncherLocale(g_Locales[Kestavorn::Locales::English]);
        QVERIFY(!Global::Translator->isEmpty());
    }

    void SettingsSurviveConcurrentUse()
    {
        // The GUI thread and every plug-in worker share one settings object.
        LoadLauncherSettings();
        std::vector<std::unique_ptr<QThread>> l_Threads;
        for (int l_Thread = 0; l_Thread < 4; ++l_Thread)
        {
            // Each thread writes its own key, so after 500 rounds each key holds 499, the last
            // round's index.
            l_Threads.emplace_back(QThread::create([l_Thread] {
                QString l_Key = QStringLiteral("wow_%1.InstallFolder").arg(l_Thread);
                for (int l_Round = 0; l_Round < 500; ++l_Round)
                {
                    Global::Config->setValue(l_Key, l_Round);
                    Global::Config->value(QStringLiteral("Locale"));
                    Global::Config->allKeys();
                }
            }));
            l_Threads.back()->start();
        }
        for (auto& l_Thread : l_Threads)
            QVERIFY(l_Thread->wait(20000));
        // Flushed so that a separate QSettings reading the file sees every thread's last value.
        Global::Config->sync();
        QSettings l_OnDisk(m_Home.filePath(QStringLiteral("Launcher.ini")), QSettings::IniFormat);
        for (int l_Thread = 0; l_Thread < 4; ++l_Thread)
            QCOMPARE(l_OnDisk.value(QStringLiteral("wow_%1.InstallFolder").arg(l_Thread)).toInt(), 499);
    }

private:
    void WriteIni(QByteArray const& p_Content)
    {
        // WriteOnly truncates any earlier content; the file is closed when l_File goes out of
        // scope.
        QFile l_File(m_Home.filePath(QStringLiteral("Launcher.ini")));
        QVERIFY(l_File.open(QIODevice::WriteOnly));
        l_File.write(p_Content);
    }

    // One temporary folder for the whole run, removed with the test object.
    QTemporaryDir m_Home;
};

QTEST_GUILESS_MAIN(LocalesTest)
#include "tst_locales.moc"
