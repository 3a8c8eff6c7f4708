/*
 * Table-driven checks of FoldersOverlap, each run in both argument orders, and of
 * FindInstallFolderClash reading its keys from a LockedSettings file in a temporary folder. Each
 * row states whether two install folders clash, so a change to the path comparison shows which
 * spellings must still match and which must not.
 */
#include "InstallFolderCheck.h"
#include "LockedSettings.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace Kestavorn::Launcher;

/// One edition's folder may neither hold nor lie inside another's: the check is by whole path
/// segments, ignoring case, whatever the spelling of the settings key.
class InstallFolderCheckTest : public QObject
{
    Q_OBJECT

private slots:
    void Overlap_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("overlap");
        QTest::newRow("same folder") << "/Games/WoW/" << "/Games/WoW/" << true;
        QTest::newRow("same, other case, no slash") << "/Games/WoW/" << "/games/wow" << true;
        QTest::newRow("chosen holds stored") << "/Games/WoW/" << "/games/" << true;
        QTest::newRow("chosen inside stored") << "/Games/WoW/" << "/Games/WoW/Legion/" << true;
        // The two paths share the text "/Games/WoW" but differ at a whole segment, so the expected
        // false rules out a plain string prefix comparison.
        QTest::newRow("sibling sharing a prefix") << "/Games/WoW/" << "/Games/WoWLegion/" << false;
        QTest::newRow("stored is a prefix by text only") << "/Games/Wo" << "/Games/WoW/" << false;
        QTest::newRow("unrelated") << "/Games/WoW/" << "/Other/" << false;
        // After cleaning, the two sides read /Games/WoW and /Games/WoW/Data, so the second lies
        // inside the first.
        QTest::newRow("cleaned before comparing") << "/Games/./WoW//" << "/Games/x/../WoW/Data" << true;
        // An empty stored value stands for no folder, so it must not count as holding every path.
        QTest::newRow("empty stored never clashes") << "" << "/Games/" << false;
    }

    void Overlap()
    {
        QFETCH(QString, stored);
        QFETCH(QString, chosen);
        QFETCH(bool, overlap);
        QCOMPARE(FoldersOverlap(stored, chosen), overlap);
        // Swapping the arguments must give the same answer, so a single row covers both the holds
        // case and the lies-inside case.
        QCOMPARE(FoldersOverlap(chosen, stored), overlap);
    }

    void ClashingKeyFromSettings()
    {
        QTemporaryDir l_Home;
        LockedSettings l_Settings(l_Home.filePath(QStringLiteral("Launcher.ini")));
        // The key is written in upper case and is expected back exactly as written, so the lookup
        // ignores the case of the key but reports its stored spelling.
        l_Settings.setValue(QStringLiteral("WOW_LEGION.INSTALLFOLDER"), QStringLiteral("/Games/Legion/"));
        // An empty InstallFolder value is expected to be skipped, so the WoD entry never clashes.
        l_Settings.setValue(QStringLiteral("wow_wod.InstallFolder"), QString());
        // This value holds both chosen paths but is not an InstallFolder key, so it is expected to
        // be ignored.
        l_Settings.setValue(QStringLiteral("wow_wod.InstallLocale"), QStringLiteral("/Games/"));

        QCOMPARE(FindInstallFolderClash(l_Settings, QStringLiteral("/games/")), QStringLiteral("WOW_LEGION.INSTALLFOLDER"));
        QCOMPARE(FindInstallFolderClash(l_Settings, QStringLiteral("/Games/Legion/Data/")), QStringLiteral("WOW_LEGION.INSTALLFOLDER"));
        // No stored folder overlaps this path, and the empty QString means no clashing key.
        QCOMPARE(FindInstallFolderClash(l_Settings, QStringLiteral("/Games/WoD/")), QString());
    }
};

QTEST_GUILESS_MAIN(InstallFolderCheckTest)
#include "tst_installfoldercheck.moc"
