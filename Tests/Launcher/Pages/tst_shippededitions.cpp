/*
 * Checks the games page against the edition plug-in libraries the launcher ships. It copies each
 * edition library, plus the Play_BC one, from the staging directory into a fresh launcher home,
 * with the update address aimed at a fake server. It then builds a main window and reads each
 * entry's name label and button icon, expecting five names in a fixed order.
 */
#include "FakeHttpServer.h"
#include "LauncherHome.h"
#include "MainWindow.h"
#include "Pages/ApplicationListWidget.h"
#include "Pages/ApplicationWidget.h"
#include "Pages/FrameApplicationWidget.h"
#include "PluginHost.h"
#include "TaskPump.h"

#include <QFile>
#include <QLabel>
#include <QToolButton>
#include <QtTest>

using namespace Kestavorn::Launcher;

/// The games page with the plug-in files the launcher ships: the five editions of its list, in
/// their order, each entry with its name and its own icon.
class ShippedEditionsTest : public QObject
{
    Q_OBJECT

private slots:
    void ListedInOrderWithNamesAndIcons()
    {
        MoveToMainThreadClass::GetInstance()->StopTimer();
        Kestavorn::TestKit::FakeHttpServer l_Service; // answers nothing the editions ask for
        QVERIFY(l_Service.Start());
        qputenv("KESTAVORN_UPDATE_URL", l_Service.BaseUrl().toString().toUtf8());
        Kestavorn::HostTests::LauncherHome l_Home;
        // Play_BC is copied with the editions but is not among the five names expected in the
        // list.
        for (QString const& l_Base : EditionPluginNames() + QStringList{ QStringLiteral("Play_BC") })
        {
            QString const l_File = QStringLiteral("Apps/lib") + l_Base + QStringLiteral(".so");
            QVERIFY(QFile::copy(qEnvironmentVariable("KESTAVORN_STAGE_DIR") + QLatin1Char('/') + l_File, l_Home.FilePath(l_File)));
        }

        {
            MainWindow l_Window;
            QStringList l_Names;
            for (ApplicationWidget* l_Entry : l_Window.GetFrameApplication()->GetApplicationList()->GetApplicationWidgets())
            {
                l_Names << l_Entry->findChild<QLabel*>(QStringLiteral("AppName"))->text();
                QIcon const l_Icon = l_Entry->findChild<QToolButton*>(QStringLiteral("AppButton"))->icon();
                QVERIFY(!l_Icon.isNull());
                // A non-null icon must also yield a 40-pixel pixmap, so an entry cannot pass with
                // an icon that draws nothing.
                QVERIFY(!l_Icon.pixmap(40).isNull());
            }
            QCOMPARE(l_Names, (QStringList{ "Wrath of the\nLich King", "Cataclysm", "Mists of\nPandaria",
                                            "Warlords of\nDraenor", "Legion" }));
        }
        // Joins the async threads started while the window existed, before the fake server and
        // home go out of scope.
        AsyncThread::JoinAll();
    }
};

QTEST_MAIN(ShippedEditionsTest)
#include "tst_shippededitions.moc"
