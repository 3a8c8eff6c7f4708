/*
 * Checks ResolveCaseInsensitivePath against a real folder tree under a temporary directory.
 * initTestCase must run first: it builds the folders, the empty file and the link that every row
 * relies on, and stores the base path that rows resolve against. Each row gives a relative path
 * and the expected result relative to that base, or an empty string when the call must return no
 * value. The rows cover case folding per component, spelling kept for components that do not
 * exist, the choice between folders that differ only by case, and refusal of paths that climb out,
 * are absolute or are empty.
 */
#include "CaseInsensitivePath.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace Kestavorn::Launcher;

/// The base folder <root>/game holds interface/gluexml/accountlogin.xml, the folders "Data"
/// and "data" (differing only by case), "wtf", and a link "out" to <root>/outside/.
class CaseInsensitivePathTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_Root;
    QString m_Base;

private slots:
    void initTestCase()
    {
        QVERIFY(m_Root.isValid());
        QDir l_Root(m_Root.path());
        // The rows that tell "Data" from "data" need both folders to exist separately, so they
        // rely on a case-sensitive file system.
        for (QString l_Folder : { "game/interface/gluexml", "game/Data", "game/data", "game/wtf", "outside/Secret" })
            QVERIFY(l_Root.mkpath(l_Folder));
        QFile l_File(l_Root.filePath(QStringLiteral("game/interface/gluexml/accountlogin.xml")));
        QVERIFY(l_File.open(QIODevice::WriteOnly));
        l_File.close();
        // "game/out" leads to "outside", which holds "Secret"; the last row resolves through this
        // link.
        QVERIFY(QFile::link(l_Root.filePath(QStringLiteral("outside")), l_Root.filePath(QStringLiteral("game/out"))));
        m_Base = l_Root.filePath(QStringLiteral("game"));
    }

    void Resolve_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected"); // relative to the base folder; empty: refused

        QTest::newRow("every component found in another case")
            << "Interface/GlueXMl/AccountLogin.xml" << "interface/gluexml/accountlogin.xml";
        QTest::newRow("missing last component keeps its spelling")
            << "INTERFACE/GlueXML/New.xml" << "interface/gluexml/New.xml";
        QTest::newRow("missing folder keeps its spelling, and so does what follows")
            << "Cache/WDB/enUS" << "Cache/WDB/enUS";
        QTest::newRow("trailing slash") << "Cache/" << "Cache";
        QTest::newRow("found folder, new file") << "WTF/Config.wtf" << "wtf/Config.wtf";
        QTest::newRow("exact spelling preferred (lower)") << "data/x" << "data/x";
        QTest::newRow("exact spelling preferred (upper)") << "Data/x" << "Data/x";
        // "DATA" matches neither folder exactly, so the first in name order wins: 'D' (0x44) sorts
        // before 'd' (0x64), giving "Data".
        QTest::newRow("neither spelling exact: first by name") << "DATA/x" << "Data/x";
        QTest::newRow("dot segments and double slashes") << "./interface//GLUEXML/./AccountLogin.xml"
                                                         << "interface/gluexml/accountlogin.xml";
        QTest::newRow("parent") << "../game/wtf" << "";
        QTest::newRow("parent segment inside") << "wtf/../Data" << "";
        QTest::newRow("absolute") << "/etc/passwd" << "";
        QTest::newRow("empty") << "" << "";
        // The player's own link (a folder moved to another disk) is followed where it leads.
        QTest::newRow("link leading out, in another case") << "OUT/secret" << "out/Secret";
    }

    void Resolve()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);

        std::optional<QString> const l_Resolved = ResolveCaseInsensitivePath(m_Base, path);
        // An empty expected value means the call must return nothing; the message shows what it
        // resolved to instead.
        if (expected.isEmpty())
            QVERIFY2(!l_Resolved, qPrintable(l_Resolved.value_or(QString())));
        else
            QCOMPARE(l_Resolved.value_or(QStringLiteral("<refused>")), m_Base + QLatin1Char('/') + expected);
    }
};

QTEST_GUILESS_MAIN(CaseInsensitivePathTest)
#include "tst_caseinsensitivepath.moc"
