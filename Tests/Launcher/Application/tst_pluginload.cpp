/*
 * Loads edition plugins by file from the folder named by KESTAVORN_TEST_PLUGIN_DIR and checks
 * their Qt plugin metadata and interface. One plugin must declare the Kestavorn.Application IID,
 * cast to Application and report its name and key; another, built for a different interface id,
 * must load yet refuse that cast.
 */
#include "Application.h"

#include <QPluginLoader>
#include <QtTest>

using namespace Kestavorn::Launcher;

namespace
{
    QString TestPlugin(QString const& p_Name)
    {
        // Builds <dir>/Apps/lib<name>.so.
        return qEnvironmentVariable("KESTAVORN_TEST_PLUGIN_DIR") + QStringLiteral("/Apps/lib") + p_Name + QStringLiteral(".so");
    }
}

class PluginLoadTest : public QObject
{
    Q_OBJECT

private slots:
    void LoadsAnEditionByItsInterfaceId()
    {
        QPluginLoader l_Loader(TestPlugin(QStringLiteral("Play_WoD")));
        QObject* l_Root = l_Loader.instance();
        QVERIFY2(l_Root, qPrintable(l_Loader.errorString()));
        QCOMPARE(l_Loader.metaData().value(QStringLiteral("IID")).toString(), QStringLiteral("Kestavorn.Application"));
        QCOMPARE(l_Loader.metaData().value(QStringLiteral("MetaData")).toObject().value(QStringLiteral("version")).toString(),
                 QStringLiteral("0.0.1"));

        Application* l_App = qobject_cast<Application*>(l_Root);
        QVERIFY(l_App);
        QCOMPARE(l_App->GetName(), QStringLiteral("Warlords of Draenor"));
        QCOMPARE(l_App->m_Key, QStringLiteral("wow_wod"));
        // A second loader for the same library returns the same root instance, since Qt keeps one
        // root object per plugin library.
        QCOMPARE(QPluginLoader(TestPlugin(QStringLiteral("Play_WoD"))).instance(), l_Root); // one root object
        QVERIFY(!l_Root->qt_metacast("Kestavorn.SomethingElse"));
    }

    void RefusesAnotherInterfaceId()
    {
        QPluginLoader l_Loader(TestPlugin(QStringLiteral("OtherInterface")));
        QObject* l_Root = l_Loader.instance();
        QVERIFY2(l_Root, qPrintable(l_Loader.errorString()));
        QVERIFY(!qobject_cast<Application*>(l_Root));
        QVERIFY(!l_Root->qt_metacast(KestavornApplication_iid));
    }
};

QTEST_GUILESS_MAIN(PluginLoadTest)
#include "tst_pluginload.moc"
