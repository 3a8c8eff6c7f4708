/*
 * Checks that WebAddress builds launcher addresses from roots read from the environment,
 * percent-encoding each value as a single path segment or query value. initTestCase sets both
 * roots before any address is built. The data-driven account-page case traces tokens holding
 * separators, bare dots, nothing, and non-ASCII text. Join is checked for query encoding,
 * SupportPage for its locale-to-forum choice, and ForumHome for the bare forum root.
 */
#include "LauncherLocale.h"
#include "WebAddress.h"

#include <QtTest>

using namespace Kestavorn;
using namespace Kestavorn::Launcher;

/// Every address the launcher opens is built by WebAddress: values go in as single encoded
/// segments, whatever they hold.
class WebAddressTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The web root ends in a slash and the forums root does not; the expected addresses show
        // that both give exactly one slash before the next segment.
        qputenv("KESTAVORN_WEB_URL", "https://www.example.test/");
        qputenv("KESTAVORN_FORUMS_URL", "https://forums.example.test");
    }

    void AccountPageCarriesTheTokenAsOneSegment_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("subPage");
        QTest::addColumn<QByteArray>("expected");
        // Prefix shared by every expected address: the web root set in initTestCase plus the fixed
        // launcher path.
        QByteArray const l_Root = "https://www.example.test/launcher/authenticate/";
        QTest::newRow("plain token, shop") << "abc123" << "shop" << "expansion" << l_Root + "abc123/shop/expansion";
        // An empty sub-page adds no trailing segment or slash.
        QTest::newRow("account, no sub-page") << "abc123" << "account" << "" << l_Root + "abc123/account";
        // An empty token still takes its segment, which is why two slashes stand before the page.
        QTest::newRow("empty token keeps its place") << "" << "account" << "" << l_Root + "/account";
        // Each of slash, question mark, hash, space and percent is percent-encoded (a slash
        // becomes %2F), so the token can add no segment, query or fragment.
        QTest::newRow("separators stay inside the segment")
            << "a/../b?c=d#e f%" << "vote" << "index" << l_Root + "a%2F..%2Fb%3Fc%3Dd%23e%20f%25/vote/index";
        // A token of bare dots is kept as is; it is not collapsed with the segments around it.
        QTest::newRow("a token that is only dots") << ".." << "news" << "index" << l_Root + "../news/index";
        // é is written as its two UTF-8 bytes, each percent-encoded.
        QTest::newRow("non-ASCII as UTF-8") << QString::fromUtf8("é") << "news" << "index" << l_Root + "%C3%A9/news/index";
    }

    void AccountPageCarriesTheTokenAsOneSegment()
    {
        QFETCH(QString, token);
        QFETCH(QString, page);
        QFETCH(QString, subPage);
        QFETCH(QByteArray, expected);
        QUrl const l_Url = WebAddress::AccountPage(token, page, subPage);
        QVERIFY(l_Url.isValid());
        QCOMPARE(l_Url.toEncoded(), expected);
        // Host, query and fragment show that no part of the token escaped its segment.
        QCOMPARE(l_Url.host(), QStringLiteral("www.example.test"));
        QVERIFY(!l_Url.hasQuery());
        QVERIFY(!l_Url.hasFragment());
    }

    void JoinEncodesQueryValues()
    {
        // Segments go after the base's trailing slash; an ampersand or equals sign inside a value
        // is encoded so it cannot split the pairs, and a null value still writes its name followed
        // by an equals sign.
        QUrl const l_Url = WebAddress::Join(QStringLiteral("https://x.test/base/"), { QStringLiteral("a b") },
                                            { { QStringLiteral("q"), QStringLiteral("1&2=3") }, { QStringLiteral("n"), QString() } });
        QCOMPARE(l_Url.toEncoded(), QByteArray("https://x.test/base/a%20b?q=1%262%3D3&n="));
    }

    void SupportPageByLanguage_data()
    {
        QTest::addColumn<int>("locale");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("English") << int(Locales::English) << QByteArray("https://forums.example.test/index.php?/forum/129-technical-support/");
        QTest::newRow("French") << int(Locales::French) << QByteArray("https://forums.example.test/index.php?/forum/77-support-technique/");
        QTest::newRow("Spanish") << int(Locales::Spanish) << QByteArray("https://forums.example.test/index.php?/forum/57-soporte-t%C3%A9cnico/");
        // A locale with no support forum gives an empty URL, whose encoded form is an empty byte
        // array; an unknown number does the same.
        QTest::newRow("Italian has none") << int(Locales::Italian) << QByteArray();
        QTest::newRow("unknown has none") << 42 << QByteArray();
    }

    void SupportPageByLanguage()
    {
        QFETCH(int, locale);
        QFETCH(QByteArray, expected);
        QCOMPARE(WebAddress::SupportPage(locale).toEncoded(), expected);
    }

    void ForumHomeIsTheRoot()
    {
        QCOMPARE(WebAddress::ForumHome().toEncoded(), QByteArray("https://forums.example.test/"));
    }
};

QTEST_GUILESS_MAIN(WebAddressTest)
#include "tst_webaddress.moc"
