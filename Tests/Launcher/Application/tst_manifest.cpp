/*
 * Feeds JSON bodies to ParseApplicationManifest and checks the success flag, the build fields, the
 * locale map and the two file lists it returns. Parse_data drives the table-driven Parse, while
 * the other slots check single fields, the macOS list picked by the third argument, and a body
 * just under MaxBuildManifestBytes. Paths flattens a list of entries to their paths in order, so
 * each comparison also checks order and duplicates.
 */
#include "ApplicationManifest.h"
#include "ManifestFiles.h"

#include <QtTest>

using namespace Kestavorn::Launcher;


class ManifestTest : public QObject
{
    Q_OBJECT

private slots:
    void Parse_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("buildNumber");
        QTest::addColumn<QStringList>("basePaths");
        QTest::addColumn<QStringList>("streamedPaths");

        // Only frFR and enUS are offered, so entries tagged with any other locale are expected to
        // be dropped from both lists.
        QByteArray l_Locales = R"("available_locales":[{"tag":"frFR","name":"A"},{"tag":"enUS","name":"B"}])";

        // An empty object still parses: every field is optional and defaults to zero or empty.
        QTest::newRow("empty object") << QByteArray("{}") << true << 0 << QStringList() << QStringList();
        // Well-formed JSON whose top level is not an object is refused, as are empty and non-JSON
        // bodies.
        QTest::newRow("array") << QByteArray("[1,2]") << false << 0 << QStringList() << QStringList();
        QTest::newRow("empty body") << QByteArray() << false << 0 << QStringList() << QStringList();
        QTest::newRow("not json") << QByteArray("nope") << false << 0 << QStringList() << QStringList();
        // The explicit length keeps the bytes after the NUL in the body; the object before the NUL
        // is read and the trailing bytes are ignored.
        QTest::newRow("NUL after object") << QByteArray("{\"build_number\":7}\0garbage", 26) << true << 7
                                          << QStringList() << QStringList();
        // Here the NUL cuts the object short, leaving unterminated JSON, so the parse fails.
        QTest::newRow("NUL inside object") << QByteArray("{\"build_n\0umber\":7}", 19) << false << 0
                                           << QStringList() << QStringList();
        // 70000 comes back as 4464, that is 70000 - 65536, so the build number is kept in 16 bits
        // and wraps rather than failing.
        QTest::newRow("build number wraps") << QByteArray(R"({"build_number":70000})") << true << 4464
                                            << QStringList() << QStringList();
        // Only the macOS lists are read; a body with only base_win parses but yields no files.
        QTest::newRow("only windows list") << QByteArray(R"({"content":{"base_win":[{"path":"a"}]}})") << true << 0
                                           << QStringList() << QStringList();
        // streamed_content is read only at the top level, beside content, never inside it.
        QTest::newRow("streamed inside content is ignored")
            << QByteArray(R"({"content":{"base_mac":[{"path":"a"}],"streamed_content":[{"path":"s"}]}})") << true << 0
            << QStringList{ "a" } << QStringList();
        // Trace: "all" has no locale and is kept; "fr" is kept since frFR is offered; "de" is
        // dropped since deDE is not; an empty locale counts as none; the second "all" is kept as a
        // duplicate; the bare 7 still yields an entry, with an empty path. Among the streamed
        // entries, s2 is dropped for its unoffered xxXX.
        QTest::newRow("locale filter, order and duplicates")
            << (QByteArray("{") + l_Locales + R"(,"content":{"base_mac":[
                   {"path":"all"},{"path":"fr","locale":"frFR"},{"path":"de","locale":"deDE"},
                   {"path":"empty","locale":""},{"path":"all"},7]},
                   "streamed_content":[{"path":"s1"},{"path":"s2","locale":"xxXX"}]})")
            << true << 0 << QStringList{ "all", "fr", "empty", "all", "" } << QStringList{ "s1" };
    }

    void Parse()
    {
        QFETCH(QByteArray, body);
        bool l_Ok = false;
        // False selects base_mac rather than base_mac_sierra, as SierraListHasNoFallback shows.
        ApplicationManifest l_Manifest = ParseApplicationManifest(body, l_Ok, false);

        QFETCH(bool, ok);
        QCOMPARE(l_Ok, ok);
        QFETCH(int, buildNumber);
        QFETCH(QStringList, basePaths);
        QFETCH(QStringList, streamedPaths);
        // The cast lets the parsed build number be compared with the int column.
        QCOMPARE(int(l_Manifest.build_number), buildNumber);
        QCOMPARE(Paths(l_Manifest.base_content), basePaths);
        QCOMPARE(Paths(l_Manifest.streamed_content), streamedPaths);
    }

    void ReadsFieldsAndLocales()
    {
        QByteArray l_Body = R"({"build_id":"id1","build_str":"7.3.5","available_locales":[
            {"tag":"frFR","name":"old"},{"tag":"frFR","name":"new"},{"tag":"enUS","name":"English"}],
            "content":{"base_mac":[{"location":"l","path":"p","md5":"ABC","flags":4,"locale":"frFR"},
                                   {"path":"q","flags":"4"}]}})";
        bool l_Ok = false;
        ApplicationManifest l_Manifest = ParseApplicationManifest(l_Body, l_Ok, false);

        QVERIFY(l_Ok);
        QCOMPARE(l_Manifest.build_id, QStringLiteral("id1"));
        QCOMPARE(l_Manifest.build_str, QStringLiteral("7.3.5"));
        // Locales are keyed by tag: the second frFR replaces the first, leaving two, and begin()
        // giving enUS shows the keys come back sorted, not in document order.
        QCOMPARE(int(l_Manifest.available_locales.size()), 2);
        QCOMPARE(l_Manifest.available_locales.begin()->first, QStringLiteral("enUS"));
        QCOMPARE(l_Manifest.available_locales.at(QStringLiteral("frFR")).name, QStringLiteral("new"));

        QCOMPARE(int(l_Manifest.base_content.size()), 2);
        ApplicationManifestFileEntry const& l_First = l_Manifest.base_content[0];
        QCOMPARE(l_First.location, QStringLiteral("l"));
        QCOMPARE(l_First.md5, QStringLiteral("ABC"));
        QCOMPARE(l_First.flags, 4u);
        QCOMPARE(l_First.locale, QStringLiteral("frFR"));
        QCOMPARE(l_Manifest.base_content[1].flags, 0u); // a string is not a number
        // A missing locale is read as an empty, non-null string.
        QVERIFY(!l_Manifest.base_content[1].locale.isNull());
    }

    void SierraListHasNoFallback()
    {
        QByteArray l_Body = R"({"content":{"base_mac":[{"path":"mac"}],"base_mac_sierra":[{"path":"sierra"}]}})";
        QByteArray l_OnlyMac = R"({"content":{"base_mac":[{"path":"mac"}]}})";
        bool l_Ok = false;

        // With both lists present, the third argument picks exactly one of them.
        QCOMPARE(Paths(ParseApplicationManifest(l_Body, l_Ok, false).base_content), QStringList{ "mac" });
        QCOMPARE(Paths(ParseApplicationManifest(l_Body, l_Ok, true).base_content), QStringList{ "sierra" });
        // With the flag set and no base_mac_sierra, the list is empty rather than falling back to
        // base_mac.
        QVERIFY(ParseApplicationManifest(l_OnlyMac, l_Ok, true).base_content.empty());
    }

    /// A manifest just under the bound an edition reads, of some 300,000 files: Qt's JSON
    /// reader has no smaller bound of its own.
    void ManifestJustUnderItsBoundParses()
    {
        // The generator fills the body up to the bound; the next check proves it lands within 1024
        // bytes of it, so a near-limit body is really parsed.
        QByteArray l_Json = Kestavorn::TestKit::ManifestOfManyFiles(MaxBuildManifestBytes);
        QVERIFY(l_Json.size() > MaxBuildManifestBytes - 1024);
        // Each file entry carries one "path" key written with this spacing, so the count is the
        // number of files.
        int const l_Files = l_Json.count("\"path\": ");

        bool l_Ok = false;
        ApplicationManifest const l_Manifest = ParseApplicationManifest(l_Json, l_Ok, false);

        QVERIFY(l_Ok);
        QVERIFY2(l_Files > 300000, qPrintable(QString::number(l_Files)));
        // Every generated entry must survive the parse, none dropped or merged.
        QCOMPARE(l_Manifest.base_content.size(), std::size_t(l_Files));
        ApplicationManifestFileEntry const& l_Last = l_Manifest.base_content.back();
        // The last entry's path, location and md5 are rebuilt from the same helpers, so a body cut
        // short near its end would fail here.
        QCOMPARE(l_Last.path, Kestavorn::TestKit::ManyFilesPath(l_Files - 1));
        QCOMPARE(l_Last.location, QStringLiteral("files/") + l_Last.path);
        QCOMPARE(l_Last.md5, Kestavorn::TestKit::ManifestMd5(l_Last.path.toUtf8()));
    }

private:
    // Gathers the entries' paths in list order, duplicates included, for a direct QStringList
    // comparison.
    static QStringList Paths(std::vector<ApplicationManifestFileEntry> const& p_Entries)
    {
        QStringList l_Paths;
        for (ApplicationManifestFileEntry const& l_Entry : p_Entries)
            l_Paths << l_Entry.path;
        return l_Paths;
    }
};

QTEST_GUILESS_MAIN(ManifestTest)
#include "tst_manifest.moc"
