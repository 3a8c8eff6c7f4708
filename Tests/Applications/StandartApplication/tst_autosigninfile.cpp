/*
 * Checks AutoSignInFile on its own. Filled puts token values into a template text, with XML
 * escaping or with Lua-then-XML escaping. Write fills a template file into an owner-only output.
 * WatchGame polls the callback given to the constructor and removes the output once the watch
 * ends. The watch cases script the callback's answers and count its calls; Discard is shown to
 * remove the file at once and to stop further polls.
 */
#include "AutoSignInFile.h"
#include "FileMode.h"
#include "TestFiles.h"
#include "TimerBarrier.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace Kestavorn::Launcher;
using namespace Kestavorn::TestKit;

namespace
{
    // Tokens match literally and by case, so the "{LOGIN}" row stays untouched.
    QString const s_Login = QStringLiteral("{login}");
    QString const s_Password = QStringLiteral("{password}");
}

/// The sign-in file apart from any edition: filling, and the watch that removes it.
class AutoSignInFileTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_Root;

private slots:
    void Filled_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("filled");

        // Every occurrence is replaced, not only the first.
        QTest::newRow("each token twice") << "a={login} b={password} c={login} d={password}" << "me" << "pw"
                                          << "a=me b=pw c=me d=pw";
        // All five XML specials in a value are escaped: & < > " ' become &amp; &lt; &gt; &quot;
        // &apos;.
        QTest::newRow("every XML special escaped") << "<p v=\"{password}\"/>" << "me" << "a&b<c>d\"e'f"
                                                   << "<p v=\"a&amp;b&lt;c&gt;d&quot;e&apos;f\"/>";
        // Substitution is one pass over the template: the login "{password}" and the password
        // "x{login}y" go in as text and are never expanded again.
        QTest::newRow("a value that is a token stays as it is")
            << "{login}:{password}" << "{password}" << "x{login}y" << "{password}:x{login}y";
        // Values are escaped as given, so an entity already present is escaped once more; an empty
        // login is accepted.
        QTest::newRow("an entity in a value is escaped again") << "{password}" << "" << "&amp;" << "&amp;amp;";
        // Adjacent tokens need no separator, and non-ASCII characters pass through unescaped.
        QTest::newRow("tokens side by side, non-ASCII value") << "{login}{password}{login}" << "é" << "ß"
                                                              << "éßé";
        QTest::newRow("no token") << "plain <xml/>" << "me" << "pw" << "plain <xml/>";
        QTest::newRow("another case is no token") << "{LOGIN}" << "me" << "pw" << "{LOGIN}";
    }

    void Filled()
    {
        QFETCH(QString, text);
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(QString, filled);

        QCOMPARE(AutoSignInFile::Filled(text, { { s_Login, login }, { s_Password, password } },
                                        AutoSignInFile::Escaping::Xml),
                 filled);
    }

    void FilledWithScripts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("filled");

        // Inside an attribute value only XML escaping applies: the value a\"b keeps its single
        // backslash, and its quote becomes &quot;.
        QTest::newRow("in an attribute: XML only") << "<p v=\"{password}\"/>" << "a\\\"b" << "<p v=\"a\\&quot;b\"/>";
        // In element text the value is escaped for a Lua string first, then for XML. So a\"'<
        // becomes a\\\&quot;\&apos;&lt;: the backslash is doubled, each quote gets a backslash
        // before its entity, and < only gets its entity.
        QTest::newRow("in a script's string: Lua, then XML")
            << "<s>Set(\"{password}\")</s>" << "a\\\"'<" << "<s>Set(\"a\\\\\\&quot;\\&apos;&lt;\")</s>";
        // A newline becomes the decimal escape \010, so it cannot break the script's string.
        QTest::newRow("a line break stays in its string") << "<s>'{password}'</s>" << "a\nb" << "<s>'a\\010b'</s>";
        // Text before the first tag counts as element text, so the quote gets both escapes.
        QTest::newRow("before any tag") << "{password}<s/>" << "\"" << "\\&quot;<s/>";
    }

    void FilledWithScripts()
    {
        QFETCH(QString, text);
        QFETCH(QString, password);
        QFETCH(QString, filled);

        QCOMPARE(AutoSignInFile::Filled(text, { { s_Password, password } }, AutoSignInFile::Escaping::XmlWithScripts),
                 filled);
    }

    void WriteIsOwnerOnlyAndReplacesAWorldReadableFile()
    {
        QString const l_Template = m_Root.filePath(QStringLiteral("login.xml.origin"));
        QString const l_Output = m_Root.filePath(QStringLiteral("login.xml"));
        QVERIFY(WriteFile(l_Template, "<a>{password}</a>"));
        // The output already exists with mode 0666, so Write must replace a world-readable file,
        // not only create one.
        QVERIFY(WriteFile(l_Output, "old", 0666));

        AutoSignInFile l_File([] { return false; });
        QVERIFY(l_File.Write(l_Template, l_Output, { { s_Password, QStringLiteral("pw") } },
                             AutoSignInFile::Escaping::Xml));
        QCOMPARE(ReadFile(l_Output), QByteArray("<a>pw</a>"));
        // value_or(0) makes an unreadable mode fail the comparison.
        QCOMPARE(Kestavorn::Platform::FileMode(l_Output).value_or(0), 0600u);
        // QDir::Hidden counts dot-named files too, so a temporary left beside the template and the
        // output would raise the count above 2.
        QCOMPARE(QDir(m_Root.path()).entryList(QDir::Files | QDir::Hidden).size(), 2); // no temporary left

        QVERIFY2(!l_File.Write(m_Root.filePath(QStringLiteral("missing")), l_Output, {}, AutoSignInFile::Escaping::Xml),
                 "no template, no file");
    }

    /// The answers of the running test, one per poll, and the poll at which the file must be
    /// gone. The watch allows three polls before the game is first seen.
    void Watch_data()
    {
        QTest::addColumn<QList<bool>>("running");
        QTest::addColumn<int>("removedAtPoll");

        // The third poll answers false, so the file goes after poll 3.
        QTest::newRow("seen running, then ended") << QList<bool>{ true, true, false } << 3;
        // Two unseen polls stay within the allowance of three. Poll 3 sees the game, and poll 4
        // ends the watch.
        QTest::newRow("seen late, within the allowance") << QList<bool>{ false, false, true, false } << 4;
        // Three unseen polls use up the allowance, so the scripted true for poll 4 is never asked
        // for.
        QTest::newRow("never seen: the allowance ends the watch") << QList<bool>{ false, false, false, true } << 3;
    }

    void Watch()
    {
        QFETCH(QList<bool>, running);
        QFETCH(int, removedAtPoll);

        QString const l_Template = m_Root.filePath(QStringLiteral("t"));
        QString const l_Output = m_Root.filePath(QStringLiteral("out"));
        QVERIFY(WriteFile(l_Template, "secret"));

        int l_Polls = 0;
        QList<bool> l_SeenPresent;
        AutoSignInFile l_File(
            [&] {
                // Each poll records whether the output exists before it answers, which shows the
                // file stays while the watch runs.
                l_SeenPresent << QFileInfo::exists(l_Output);
                // Answers past the end of the row default to false.
                return running.value(l_Polls++, false);
            },
            5, 3);
        QVERIFY(l_File.Write(l_Template, l_Output, {}, AutoSignInFile::Escaping::Xml));
        l_File.WatchGame();

        // QTRY_VERIFY spins the event loop until the file is gone or its timeout passes.
        QTRY_VERIFY(!QFileInfo::exists(l_Output));
        QCOMPARE(l_Polls, removedAtPoll);
        QVERIFY2(!l_SeenPresent.contains(false), "the file stays until the watch ends");
    }

    void DiscardEndsTheWatchAndRemovesTheFile()
    {
        QString const l_Template = m_Root.filePath(QStringLiteral("t"));
        QString const l_Output = m_Root.filePath(QStringLiteral("out"));
        QVERIFY(WriteFile(l_Template, "secret"));

        int l_Polls = 0;
        AutoSignInFile l_File(
            [&] {
                ++l_Polls;
                // The callback always answers running, so only Discard can end this watch.
                return true;
            },
            5, 3);
        QVERIFY(l_File.Write(l_Template, l_Output, {}, AutoSignInFile::Escaping::Xml));
        l_File.WatchGame();
        // Waits for a first poll, so the watch is known to run before Discard.
        QTRY_VERIFY(l_Polls > 0);

        l_File.Discard(QString());
        // Checked at once, without QTRY: Discard removes the file before it returns.
        QVERIFY(!QFileInfo::exists(l_Output));
        int const l_PollsAtDiscard = l_Polls;
        QVERIFY(RunPast(2 * 5)); // a watch still running would have polled before this barrier
        // No poll happened after Discard.
        QCOMPARE(l_Polls, l_PollsAtDiscard);
    }
};

QTEST_GUILESS_MAIN(AutoSignInFileTest)
#include "tst_autosigninfile.moc"
