// The six shipped edition plug-ins, loaded as the launcher loads them.

#include "Application.h"
#include "FakeHttpServer.h"
#include "LauncherHome.h"
#include "PluginHost.h"
#include "TaskPump.h"
#include "WindowlessServices.h"

#include <QPluginLoader>
#include <QScopeGuard>
#include <QtTest>

using namespace Kestavorn::Launcher;
using Kestavorn::HostTests::LauncherHome;
using Kestavorn::HostTests::Windowless;

namespace
{
    // Joins KESTAVORN_STAGE_DIR, "/Apps/lib", the base name and ".so", so a stage of "/s" and
    // "Play_MoP" give "/s/Apps/libPlay_MoP.so"; if the variable is unset, the result is the
    // absolute path "/Apps/libPlay_MoP.so".
    QString ShippedPlugin(QString const& p_Base)
    {
        return qEnvironmentVariable("KESTAVORN_STAGE_DIR") + QStringLiteral("/Apps/lib") + p_Base + QStringLiteral(".so");
    }

    // All six libraries are copied into the launcher home, but the listing test expects only five
    // names, with Burning Crusade absent.
    QStringList const s_AllSix{ "Play_WTLK", "Play_Cataclysm", "Play_MoP", "Play_WoD", "Play_Legion", "Play_BC" };
}

class EditionPluginsTest : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this after every test function, so each one starts with no edition workers
    // running and no recorded messages.
    void cleanup()
    {
        Windowless::StopWorkers();
        Windowless::Messages().clear();
    }

    // One row per plugin. The metadata name and the class name are separate columns because they
    // can differ: Cataclysm declares "WoWCata" but its class is "WoWCataclysm".
    void Identity_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("metadataName");
        QTest::addColumn<QByteArray>("className");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("icon");

        QTest::newRow("Legion") << "Play_Legion" << "WoWLegion" << QByteArray("WoWLegion") << "Legion" << "wow_legion"
                                << ":/play_legion/icon_legion.png";
        QTest::newRow("Wrath of the Lich King") << "Play_WTLK" << "WoWWTLK" << QByteArray("WoWWTLK")
                                                << "Wrath of the Lich King" << "wow_wtlk" << ":/play_wtlk/icon_tlk.png";
        QTest::newRow("Cataclysm") << "Play_Cataclysm" << "WoWCata" << QByteArray("WoWCataclysm") << "Cataclysm"
                                   << "wow_cata" << ":/play_cataclysm/icon_cata.png";
        QTest::newRow("Mists of Pandaria") << "Play_MoP" << "WoWMoP" << QByteArray("WoWMoP") << "Mists of Pandaria"
                                           << "wow_mop" << ":/play_mop/icon_mop.png";
        QTest::newRow("Burning Crusade") << "Play_BC" << "WoWBC" << QByteArray("WoWBC") << "Burning Crusade"
                                         << "wow_bc" << ":/play_bc/icon_bc.png";
        QTest::newRow("Warlords of Draenor") << "Play_WoD" << "WoWWoD" << QByteArray("WoWWoD")
                                             << "Warlords of Draenor" << "wow_wod" << ":/play_wod/icon_wod.png";
    }

    // First checks the JSON embedded in the library (IID, class name, and its own name, version
    // 0.0.1 and empty dependencies), then loads it and checks the root object against the row.
    void Identity()
    {
        QFETCH(QString, base);
        QFETCH(QString, metadataName);
        QFETCH(QByteArray, className);
        QFETCH(QString, name);
        QFETCH(QString, key);
        QFETCH(QString, icon);

        QPluginLoader l_Loader(ShippedPlugin(base));
        QJsonObject const l_Data = l_Loader.metaData();
        QCOMPARE(l_Data.value(QStringLiteral("IID")).toString(), QStringLiteral(KestavornApplication_iid));
        QCOMPARE(l_Data.value(QStringLiteral("className")).toString(), QString::fromLatin1(className));
        QJsonObject const l_Own = l_Data.value(QStringLiteral("MetaData")).toObject();
        QCOMPARE(l_Own.value(QStringLiteral("name")).toString(), metadataName);
        QCOMPARE(l_Own.value(QStringLiteral("version")).toString(), QStringLiteral("0.0.1"));
        QCOMPARE(l_Own.value(QStringLiteral("dependencies")).toArray(), QJsonArray());

        QObject* const l_Root = l_Loader.instance();
        QVERIFY2(l_Root, qPrintable(l_Loader.errorString()));
        // A second call must hand back the same root object, not a new one.
        QCOMPARE(l_Loader.instance(), l_Root);
        // Null if the root object is not an Application, which fails the next check.
        auto* const l_Application = qobject_cast<Application*>(l_Root);
        QVERIFY(l_Application);
        QCOMPARE(l_Application->GetName(), name);
        QCOMPARE(l_Application->m_Key, key);
        // The icon is a Qt resource path. A nonzero size proves the resource is readable once the
        // plugin is loaded, not just named.
        QCOMPARE(l_Application->GetRessource(ApplicationRessource::Icon), icon);
        QVERIFY(QFile(icon).size() > 0);
    }

    void TheLauncherListsItsFiveInOrder()
    {
        Kestavorn::TestKit::FakeHttpServer l_Server; // answers nothing the editions ask for
        QVERIFY(l_Server.Start());
        // Points the update URL at the fake server before any edition is loaded.
        qputenv("KESTAVORN_UPDATE_URL", l_Server.BaseUrl().toString().toUtf8());
        LauncherHome l_Home;
        // The workers of the editions loaded end before the settings of this home go.
        auto const l_Workers = qScopeGuard(Windowless::StopWorkers);
        for (QString const& l_Base : s_AllSix)
        {
            // QFile::copy returns false if the target already exists, so each home must start
            // without these libraries.
            QVERIFY(QFile::copy(ShippedPlugin(l_Base),
                                l_Home.FilePath(QStringLiteral("Apps/lib") + l_Base + QStringLiteral(".so"))));
        }

        QStringList l_Listed;
        // The callback runs once per edition the loader accepts, and the order of calls is the
        // order compared below.
        LoadEditionPlugins(Windowless::Services(), [&l_Listed](Application* p_App) { l_Listed << p_App->GetName(); });
        QCOMPARE(l_Listed, (QStringList{ "Wrath of the Lich King", "Cataclysm", "Mists of Pandaria",
                                         "Warlords of Draenor", "Legion" }));
    }
};

// Runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(EditionPluginsTest)
#include "tst_edition_plugins.moc"
