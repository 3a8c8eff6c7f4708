#include "FileMode.h"
#include "OwnFile.h"
#include "Privileges.h"
#include "TestFiles.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using namespace Kestavorn::Launcher;
using namespace Kestavorn::TestKit;

namespace
{
    QByteArray const s_New = "new content\n";
    QByteArray const s_Old = "old content\n";
    QByteArray const s_Outside = "someone else's file\n";
    QByteArray const s_None = "<missing>"; // what ReadFile answers for a missing file

    /// What stands at the written name beforehand.
    enum class AtName
    {
        Nothing,
        File, ///< s_Old, mode 0640
        ReadOnly, ///< s_Old, mode 0444
        Link, ///< a symbolic link to the outside file
        DeadLink, ///< a symbolic link to the outside file's name, which nothing has
        SecondName, ///< the outside file under a second name
        Folder
    };

    bool IsSymLink(QString const& p_Path)
    {
        struct stat l_Status;
        return ::lstat(QFile::encodeName(p_Path).constData(), &l_Status) == 0 && S_ISLNK(l_Status.st_mode);
    }

    unsigned ModeOf(QString const& p_Path)
    {
        return Kestavorn::Platform::FileMode(p_Path).value_or(0xFFFF);
    }
}

Q_DECLARE_METATYPE(AtName)

/// The folder <root>/own holds the written name "file"; <root>/outside/other is a file that
/// no write may touch unless a link of the player's leads there.
class OwnFileTest : public QObject
{
    Q_OBJECT

    ReachableTemporaryDir m_Root;
    QString m_Folder;
    QString m_Name;
    QString m_Outside;
    mode_t m_Umask = 0;

    void Prepare(AtName p_AtName)
    {
        switch (p_AtName)
        {
            case AtName::Nothing:
                break;
            case AtName::File:
                QVERIFY(WriteFile(m_Name, s_Old, 0640));
                break;
            case AtName::ReadOnly:
                QVERIFY(WriteFile(m_Name, s_Old, 0444));
                break;
            case AtName::Link:
                QVERIFY(WriteFile(m_Outside, s_Outside, 0640));
                QVERIFY(QFile::link(m_Outside, m_Name));
                break;
            case AtName::DeadLink:
                QVERIFY(QFile::link(m_Outside, m_Name));
                break;
            case AtName::SecondName:
                QVERIFY(WriteFile(m_Outside, s_Outside, 0640));
                QCOMPARE(::link(QFile::encodeName(m_Outside).constData(), QFile::encodeName(m_Name).constData()), 0);
                break;
            case AtName::Folder:
                QVERIFY(QDir().mkpath(m_Name + QStringLiteral("/inside")));
                break;
        }
    }

    /// No temporary file, whatever its name, is left beside the written file.
    void VerifyNoTemporaryLeft()
    {
        QStringList const l_Entries =
            QDir(m_Folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        QVERIFY2(l_Entries.size() <= 1, qPrintable(l_Entries.join(QLatin1Char(' '))));
    }

private slots:
    void initTestCase() { m_Umask = ::umask(022); }

    void cleanupTestCase() { ::umask(m_Umask); }

    void init()
    {
        QVERIFY(m_Root.isValid());
        QDir(m_Root.path()).removeRecursively();
        m_Folder = m_Root.path() + QStringLiteral("/own");
        QVERIFY(QDir().mkpath(m_Folder));
        QVERIFY(QDir().mkpath(m_Root.path() + QStringLiteral("/outside")));
        m_Name = m_Folder + QStringLiteral("/file");
        m_Outside = m_Root.path() + QStringLiteral("/outside/other");
    }

    void cleanup() { Kestavorn::Platform::SetFileMode(m_Folder, 0755); }

    void WriteFileAtomically_data()
    {
        QTest::addColumn<AtName>("atName");
        QTest::addColumn<bool>("followed"); // written where the links at the name lead
        QTest::addColumn<int>("modeAsked"); // -1: none
        QTest::addColumn<int>("error"); // 0: written
        QTest::addColumn<unsigned>("mode"); // of the written file
        QTest::addColumn<QByteArray>("outside");

        bool const l_Own = false;
        QTest::newRow("new file") << AtName::Nothing << l_Own << -1 << 0 << 0644u << s_None;
        QTest::newRow("new file, mode asked") << AtName::Nothing << l_Own << 0600 << 0 << 0600u << s_None;
        QTest::newRow("old file's mode kept") << AtName::File << l_Own << -1 << 0 << 0640u << s_None;
        QTest::newRow("mode asked over the old one") << AtName::File << l_Own << 0600 << 0 << 0600u << s_None;
        // The launcher's own name: whatever a link there leads to stays as it was, or missing.
        QTest::newRow("link replaced") << AtName::Link << l_Own << -1 << 0 << 0644u << s_Outside;
        QTest::newRow("link leading nowhere replaced") << AtName::DeadLink << l_Own << -1 << 0 << 0644u << s_None;
        QTest::newRow("second name: the other keeps its bytes")
            << AtName::SecondName << l_Own << -1 << 0 << 0640u << s_Outside;
        QTest::newRow("file made read-only by its owner")
            << AtName::ReadOnly << l_Own << -1 << EACCES << 0444u << s_None;
        QTest::newRow("folder at the name") << AtName::Folder << l_Own << -1 << EISDIR << 0755u << s_None;
        // The player's link (a game settings file kept elsewhere) is where the file goes.
        QTest::newRow("player's link followed") << AtName::Link << true << -1 << 0 << 0640u << s_New;
        QTest::newRow("player's link leading nowhere followed")
            << AtName::DeadLink << true << -1 << 0 << 0644u << s_New;
    }

    void WriteFileAtomically()
    {
        QFETCH(AtName, atName);
        QFETCH(bool, followed);
        QFETCH(int, modeAsked);
        QFETCH(int, error);
        QFETCH(unsigned, mode);
        QFETCH(QByteArray, outside);
        Prepare(atName);
        QByteArray const l_Before = ReadFile(m_Name);

        AtomicWrite l_How;
        if (modeAsked >= 0)
            l_How.Mode = static_cast<unsigned>(modeAsked);
        WriteFailure l_Failure;
        bool const l_Written = followed
            ? Kestavorn::Launcher::WriteFileAtomically(NameInFolder::FollowingLinks(m_Name), s_New, l_How, &l_Failure)
            : Kestavorn::Launcher::WriteFileAtomically(m_Name, s_New, l_How, &l_Failure);

        QCOMPARE(l_Written, error == 0);
        QCOMPARE(l_Failure.SystemError, error);
        QCOMPARE(ReadFile(m_Name), error == 0 ? s_New : l_Before);
        QCOMPARE(IsSymLink(m_Name), followed);
        QCOMPARE(ModeOf(followed ? m_Outside : m_Name), mode);
        QCOMPARE(ReadFile(m_Outside), outside);
        VerifyNoTemporaryLeft();
    }

    /// A folder that takes no new file: only a regular file with one name, that its owner may
    /// write, is rewritten in place, and only when the caller allows it.
    void InPlaceWhereNoTemporaryFileCanBeMade_data()
    {
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<bool>("secondName");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QString>("detail"); // of the failure

        QTest::newRow("allowed, one name") << true << false << true << QString();
        QTest::newRow("allowed, second name")
            << true << true << false << "no temporary file can be made, and the file has another name";
        QTest::newRow("not allowed") << false << false << false
                                     << "no temporary file can be made beside it ("
                + QString::fromLocal8Bit(std::strerror(EACCES)) + ')';
    }

    void InPlaceWhereNoTemporaryFileCanBeMade()
    {
        QFETCH(bool, allowed);
        QFETCH(bool, secondName);
        QFETCH(bool, written);
        QFETCH(QString, detail);
        KESTAVORN_SKIP_WITHOUT(WhyFileModesDoNotBind());
        QVERIFY(WriteFile(m_Name, s_Old, 0666));
        if (secondName)
            QCOMPARE(::link(QFile::encodeName(m_Name).constData(), QFile::encodeName(m_Outside).constData()), 0);
        QCOMPARE(Kestavorn::Platform::SetFileMode(m_Folder, 0555), 0);

        AtomicWrite l_How;
        l_How.InPlaceFallback = allowed;
        // 1: written; 0: not written, for the reason the row gives; 2: any other reason.
        int const l_Written = RunUnprivileged([&] {
            WriteFailure l_Failure;
            if (Kestavorn::Launcher::WriteFileAtomically(m_Name, s_New, l_How, &l_Failure))
                return 1;
            return l_Failure.Detail == detail ? 0 : 2;
        });

        QCOMPARE(l_Written, written ? 1 : 0);
        QCOMPARE(ReadFile(m_Name), written ? s_New : s_Old);
        if (secondName)
            QCOMPARE(ReadFile(m_Outside), s_Old);
    }

    /// A log: appended to, never through a link or a second name at its name, which are
    /// replaced by a new log.
    void OpenForAppending_data()
    {
        QTest::addColumn<AtName>("atName");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("outside");

        QTest::newRow("new log") << AtName::Nothing << s_New << s_None;
        QTest::newRow("log appended to") << AtName::File << s_Old + s_New << s_None;
        QTest::newRow("link replaced") << AtName::Link << s_New << s_Outside;
        QTest::newRow("link leading nowhere replaced") << AtName::DeadLink << s_New << s_None;
        QTest::newRow("second name replaced") << AtName::SecondName << s_New << s_Outside;
        QTest::newRow("folder refused") << AtName::Folder << s_None << s_None;
    }

    void OpenForAppending()
    {
        QFETCH(AtName, atName);
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, outside);
        Prepare(atName);

        int const l_Fd = Kestavorn::Launcher::OpenForAppending(m_Name);
        if (content == s_None)
            QCOMPARE(l_Fd, -1);
        else
        {
            QVERIFY(l_Fd >= 0);
            QCOMPARE(::write(l_Fd, s_New.constData(), static_cast<size_t>(s_New.size())), ssize_t(s_New.size()));
            ::close(l_Fd);
            QCOMPARE(ReadFile(m_Name), content);
            QVERIFY(!IsSymLink(m_Name));
        }
        QCOMPARE(ReadFile(m_Outside), outside);
    }

    /// A log its owner made write-only is still appended to: a log is never read.
    void WriteOnlyLogIsAppendedTo()
    {
        KESTAVORN_SKIP_WITHOUT(WhyFileModesDoNotBind());
        QCOMPARE(Kestavorn::Platform::SetFileMode(m_Folder, 0777), 0);
        int const l_Appended = RunUnprivileged([&] {
            return WriteFile(m_Name, s_Old, 0200) && Kestavorn::Launcher::AppendToOwnFile(m_Name, s_New) ? 1 : 0;
        });
        QCOMPARE(l_Appended, 1);
        // Still write-only: the test, which may be its owner, reads it only once it allows that.
        QCOMPARE(ModeOf(m_Name), 0200u);
        QCOMPARE(Kestavorn::Platform::SetFileMode(m_Name, 0600), 0);
        QCOMPARE(ReadFile(m_Name), s_Old + s_New);
    }
};

QTEST_GUILESS_MAIN(OwnFileTest)
#include "tst_ownfile.moc"
