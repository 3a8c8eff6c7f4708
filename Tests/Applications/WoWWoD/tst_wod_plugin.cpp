/*
 * Checks the shipped WoD plug-in file in two ways: its embedded metadata, and a full start through
 * the launcher's plug-in host against a local fake HTTP server. The init test serves a version
 * pointer, a build manifest, a CDN list and one file per module named in the build's module list.
 * Environment variables point the launcher at that server and at a temporary module cache. The
 * test then checks the request order, the locales and the cached module files. cleanup runs after
 * every test so no worker or message outlives it.
 */
#include "Application.h"
#include "AuthModules.h"
#include "FakeHttpServer.h"
#include "FileMode.h"
#include "LauncherHome.h"
#include "PluginHost.h"
#include "TaskPump.h"
#include "WindowlessServices.h"

#include <QPluginLoader>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

using namespace Kestavorn::Launcher;
using Kestavorn::HostTests::LauncherHome;
using Kestavorn::HostTests::Windowless;
using Kestavorn::TestKit::FakeHttpServer;

namespace
{
    QString ShippedPlugin()
    {
        return qEnvironmentVariable("KESTAVORN_STAGE_DIR") + QStringLiteral("/Apps/libPlay_WoD.so");
    }

    QStringList ShippedModuleNames()
    {
        // The list path is fixed at build time; if the file cannot be opened the list is empty,
        // and the count check in the init test then fails.
        QFile l_List(QStringLiteral(KESTAVORN_WOD_MODULE_LIST));
        return l_List.open(QIODevice::ReadOnly) ? AuthModules::NamesOf(l_List.readAll()) : QStringList();
    }

    // The manifest served as the build's info.json; its single locale, enUS, is what the init test
    // reads back through GetAvailableLocales.
    QByteArray const s_Manifest = R"({"build_str":"6.2.4","available_locales":[{"tag":"enUS","name":"English"}],
                                      "content":{"base_mac":[{"path":"Wow.exe","flags":6,"md5":"X","location":"x"}]}})";
}

/// The shipped plug-in file, loaded by the launcher's plug-in host as the launcher loads it.
class WoDPluginTest : public QObject
{
    Q_OBJECT

private slots:
    // Workers are stopped before messages are cleared, so a late worker cannot add a message after
    // the clear.
    void cleanup()
    {
        Windowless::StopWorkers();
        Windowless::Messages().clear();
    }

    void Metadata()
    {
        // metaData() reads the embedded JSON without running plug-in code; instance() below loads
        // it, and QVERIFY2 prints the loader's error if that fails.
        QPluginLoader l_Loader(ShippedPlugin());
        QJsonObject const l_Data = l_Loader.metaData();
        QCOMPARE(l_Data.value(QStringLiteral("IID")).toString(), QStringLiteral(KestavornApplication_iid));
        QJsonObject const l_Own = l_Data.value(QStringLiteral("MetaData")).toObject();
        QCOMPARE(l_Own.value(QStringLiteral("name")).toString(), QStringLiteral("WoWWoD"));
        QCOMPARE(l_Own.value(QStringLiteral("version")).toString(), QStringLiteral("0.0.1"));
        QCOMPARE(l_Own.value(QStringLiteral("dependencies")).toArray(), QJsonArray());
        QObject* l_Root = l_Loader.instance();
        QVERIFY2(l_Root, qPrintable(l_Loader.errorString()));
        QCOMPARE(l_Root->metaObject()->className(), "Kestavorn::Launcher::WoWWoD");
    }

    void InitFetchesTheRemoteConfigurationAndTheModules()
    {
        FakeHttpServer l_Server;
        QVERIFY(l_Server.Start());
        // The build named here, b7, forms the next path, so version.json has to be fetched before
        // builds/b7/info.json.
        l_Server.SetFile(QStringLiteral("/wow_wod/version.json"), R"({"build":"b7"})");
        l_Server.SetFile(QStringLiteral("/wow_wod/builds/b7/info.json"), s_Manifest);
        // The CDN list points back at this same server, so the module downloads under /bnet/ reach
        // it too.
        l_Server.SetFile(QStringLiteral("/cdns.info"), QStringLiteral("127.0.0.1:%1").arg(l_Server.Port()).toUtf8());
        QStringList const l_Modules = ShippedModuleNames();
        // Twelve modules, which the wait below adds to the three configuration requests.
        QCOMPARE(l_Modules.size(), 12);
        // Each module's body is its own name, so a cached file's size equals the name's length.
        for (QString const& l_Module : l_Modules)
            l_Server.SetFile(QStringLiteral("/bnet/") + l_Module, l_Module.toUtf8());

        QTemporaryDir l_Cache;
        // Both variables must be set before the plug-in loads, since it reads them while it
        // starts.
        qputenv("KESTAVORN_UPDATE_URL", l_Server.BaseUrl().toString().toUtf8());
        qputenv("KESTAVORN_MODULE_CACHE", l_Cache.path().toUtf8());
        LauncherHome l_Home;
        // The edition's worker ends before the settings of this home go.
        auto const l_Worker = qScopeGuard(Windowless::StopWorkers);
        // The host loads plug-ins by name from the home's Apps folder, so the file is copied there
        // first.
        QVERIFY(QFile::copy(ShippedPlugin(), l_Home.FilePath(QStringLiteral("Apps/libPlay_WoD.so"))));

        Application* l_WoD = LoadApplicationPlugin(QStringLiteral("Play_WoD"), Windowless::Services(), nullptr);
        QVERIFY(l_WoD);
        QCOMPARE(l_WoD->GetName(), QStringLiteral("Warlords of Draenor"));

        // Reaching the InstallOrLocate view means the configuration was fetched; the wait allows
        // up to 20 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(l_WoD->UISettingSnapshot().View, quint32(InstallOrLocate), 20000);
        QVERIFY(l_Server.WaitForRequests(3 + 12, 20000));
        QStringList l_Configuration;
        QStringList l_Fetched;
        for (Kestavorn::TestKit::RecordedRequest const& l_Request : l_Server.Requests())
        {
            // mid(6) drops the six characters of "/bnet/", leaving the module name.
            if (l_Request.Path.startsWith(QStringLiteral("/bnet/")))
                l_Fetched << l_Request.Path.mid(6);
            else
                l_Configuration << l_Request.Path;
        }
        // Configuration requests must arrive in this exact order, unlike the module requests.
        QCOMPARE(l_Configuration,
                 (QStringList{ "/wow_wod/version.json", "/wow_wod/builds/b7/info.json", "/cdns.info" }));
        // Side by side: in any order, each once.
        l_Fetched.sort();
        QStringList l_Sorted = l_Modules;
        l_Sorted.sort();
        QCOMPARE(l_Fetched, l_Sorted);
        // An empty message list means the start raised no error for the user.
        QCOMPARE(Windowless::Messages(), QStringList());

        QVector<QString> l_Languages;
        for (ApplicationManifestLocale const& l_Locale : l_WoD->GetAvailableLocales())
            l_Languages << l_Locale.tag;
        QCOMPARE(l_Languages, QVector<QString>{ QStringLiteral("enUS") });

        for (QString const& l_Module : l_Modules)
        {
            // The cache nests files under their first two and next two characters: a module named
            // "0a1b2c" lands at <cache>/0a/1b/0a1b2c.
            QString const l_File = l_Cache.path() + QLatin1Char('/') + l_Module.left(2) + QLatin1Char('/')
                                   + l_Module.mid(2, 2) + QLatin1Char('/') + l_Module;
            // Retried because writing to the cache can finish after the requests were seen.
            QTRY_VERIFY2_WITH_TIMEOUT(QFileInfo(l_File).size() == l_Module.size(), qPrintable(l_File), 20000);
            // value_or(0) turns a missing file into a mismatch rather than a crash.
            QCOMPARE(Kestavorn::Platform::FileMode(l_File).value_or(0), 0644u);
        }
    }
};

QTEST_GUILESS_MAIN(WoDPluginTest)
#include "tst_wod_plugin.moc"
