// The framework's earlier revision, as the Burning Crusade plug-in is built with it. Its
// downloads are checked by tst_standart_update_earlier, the engine's own tests on this build.

#include "StandartApplication.h"

#include <QtTest>

using namespace Kestavorn::Launcher;

namespace
{
    /// Tells which members the engine has, from inside a class that may see them.
    struct MemberProbe : StandartApplication
    {
        template <typename T>
        static constexpr auto HasRetryCount(int) -> decltype(&T::m_RetryCount, true)
        {
            return true;
        }
        template <typename T>
        static constexpr bool HasRetryCount(...)
        {
            return false;
        }
        template <typename T>
        static constexpr auto HasStorageEngine(int) -> decltype(&T::m_CASCApplication, true)
        {
            return true;
        }
        template <typename T>
        static constexpr bool HasStorageEngine(...)
        {
            return false;
        }
        template <typename T>
        static constexpr auto HasContentHosts(int) -> decltype(&T::m_CDNHosts, true)
        {
            return true;
        }
        template <typename T>
        static constexpr bool HasContentHosts(...)
        {
            return false;
        }
    };
}

class EarlierFrameworkTest : public QObject
{
    Q_OBJECT

private slots:
    void MembersOneToEleven()
    {
        QVERIFY2(MemberProbe::HasContentHosts<MemberProbe>(0), "the probe sees the members it should");
        QVERIFY(!MemberProbe::HasRetryCount<MemberProbe>(0));
        QVERIFY(!MemberProbe::HasStorageEngine<MemberProbe>(0));
    }

    void OnlyTheOneBaseList()
    {
        QByteArray l_Body = R"({"content":{"base_mac":[{"path":"mac"}],"base_mac_sierra":[{"path":"sierra"}]}})";
        bool l_Ok = false;
        ApplicationManifest const l_Manifest = ParseApplicationManifest(l_Body, l_Ok, true);
        QVERIFY(l_Ok);
        QCOMPARE(int(l_Manifest.base_content.size()), 1);
        QCOMPARE(l_Manifest.base_content[0].path, QStringLiteral("mac"));
    }
};

QTEST_GUILESS_MAIN(EarlierFrameworkTest)
#include "tst_earlier_framework.moc"
