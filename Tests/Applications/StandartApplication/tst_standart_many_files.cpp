#include "UpdateService.h"

#include <QtTest>

using namespace Kestavorn::Launcher;
using namespace Kestavorn::TestKit;

namespace
{
    QString const s_Key = QStringLiteral("wow_test");
}

/// An edition of many files through a whole pass; a program of its own, so that its tens of
/// thousands of files never crowd the time of the other pass tests.
class StandartManyFilesTest : public QObject, protected UpdateFixture
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(SetUpFixture(s_Key)); }
    void cleanup() { TearDownFixture(); }

    /// An edition of 40,000 files installs, its build manifest (some 8.4 MiB in the test kit's
    /// layout) over the bound of the other bodies read whole. All but a few of its files are in
    /// place beforehand, so that the pass checks every one and downloads only those.
    void EditionOfManyFilesInstalls()
    {
        m_Files = SmallFiles(40000, 0);
        QVERIFY(m_Service->Serve(s_Key, m_Files).size() > Application::s_DefaultMaxContentBytes);
        QVERIFY(WriteGame(m_Install, m_Files));
        QStringList l_Missing;
        for (std::size_t l_Index = 0; l_Index < m_Files.size(); l_Index += 4000)
        {
            l_Missing << m_Files[l_Index].Path;
            QVERIFY(QFile::remove(m_Install + m_Files[l_Index].Path));
        }

        TestEdition l_Edition;
        TaskRunner l_Runner(l_Edition);
        QVERIFY(StartEdition(l_Edition, l_Runner));
        QVERIFY(l_Edition.Install(m_Install, false));
        QVERIFY(l_Runner.RunUntil([&] { return PassEnded(l_Edition, 1); }, 900000));

        ApplicationUISetting const l_Setting = l_Edition.UISettingSnapshot();
        QCOMPARE(l_Setting.View, quint32(Main));
        QCOMPARE(l_Setting.Status.InfoText, QStringLiteral(""));
        QCOMPARE(FakeHost().MessagesSnapshot(), QStringList());
        QCOMPARE(m_Service->RequestedFiles(s_Key, m_Files), l_Missing);
        for (EditionFile const& l_File : m_Files)
            QVERIFY2(ReadFile(m_Install + l_File.Path) == l_File.Content, qPrintable(l_File.Path));
    }
};

QTEST_GUILESS_MAIN(StandartManyFilesTest)
#include "tst_standart_many_files.moc"
