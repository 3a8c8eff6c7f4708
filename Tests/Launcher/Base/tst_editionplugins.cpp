/*
 * Tests the edition plug-in loader with no windows. Each test builds a launcher home with chosen
 * plug-ins installed and hands LoadEditionPlugins services made of no-op functions and a running
 * flag. It then checks which applications come back and in what order, what the loader logs, and
 * that a loaded application's worker follows the flag. The flag s_Running is shared by every test;
 * init raises it, and cleanup lowers it before calling AsyncThread::JoinAll.
 */
#include "Application.h"
#include "LauncherHome.h"
#include "PluginHost.h"
#include "TaskPump.h"

#include <QtTest>

#include <atomic>

using namespace Kestavorn::Launcher;
using Kestavorn::HostTests::LauncherHome;

namespace
{
    // Read through IsRunning, the ContinueRunning service of each loaded application; atomic
    // because a worker thread reads it while the test thread writes it.
    std::atomic<bool> s_Running{ true };

    void IgnoreMessage(QString, bool) {}
    bool IsRunning() { return s_Running.load(); }
    void IgnoreInput(QString, std::function<void(QString)>, bool) {}

    /// What a program without windows would give the loader.
    WindowServices WindowlessServices()
    {
        WindowServices l_Services;
        l_Services.ShowMessageBoxFunction = &IgnoreMessage;
        l_Services.ContinueRunning = &IsRunning;
        l_Services.ShowInputBox = &IgnoreInput;
        return l_Services;
    }

    /// The loader's own log lines, collected while it lives (GUI thread only).
    class LoaderLog
    {
    public:
        // Collect does not pass messages on to the previous handler, so every other message is
        // dropped while a LoaderLog lives.
        LoaderLog() { m_Previous = qInstallMessageHandler(&Collect); }
        ~LoaderLog()
        {
            qInstallMessageHandler(m_Previous);
            // s_Lines is static, so clearing it here keeps one test's lines out of the next
            // LoaderLog.
            s_Lines.clear();
        }

        QStringList Lines() const { return s_Lines; }

    private:
        static void Collect(QtMsgType, QMessageLogContext const&, QString const& p_Message)
        {
            if (p_Message.startsWith(QStringLiteral("LoadEditionPlugins:")))
                s_Lines << p_Message;
        }

        static QStringList s_Lines;
        QtMessageHandler m_Previous = nullptr;
    };

    QStringList LoaderLog::s_Lines;
}

/// The plug-in host of the launcher's base, driven without any window.
class EditionPluginsTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { s_Running = true; }

    void cleanup()
    {
        s_Running = false;
        AsyncThread::JoinAll();
    }

    void OfferedEditionsLoadInListOrderAndAreLogged_data()
    {
        // Pairs: an even entry is the plug-in to copy, the following odd entry the name it is
        // installed under; the loop below ignores an unpaired last entry.
        QTest::addColumn<QStringList>("installed"); // test plug-in, then the base name it is installed as
        QTest::addColumn<QStringList>("loaded");
        QTest::addColumn<QStringList>("names");

        QStringList l_AllFive;
        for (QString const& l_Plugin : EditionPluginNames())
            l_AllFive << l_Plugin << l_Plugin;
        QTest::newRow("all five") << l_AllFive << EditionPluginNames()
                                  << QStringList{ "Wrath of the Lich King", "Cataclysm", "Mists of Pandaria",
                                                  "Warlords of Draenor", "Legion" };
        QTest::newRow("two, installed in another order")
            << QStringList{ "Play_Legion", "Play_Legion", "Play_Cataclysm", "Play_Cataclysm" }
            << QStringList{ "Play_Cataclysm", "Play_Legion" } << QStringList{ "Cataclysm", "Legion" };
        // Installed under a base name the loader does not load, so nothing is listed and only the
        // fallback line is logged.
        QTest::newRow("only an edition that is not offered") << QStringList{ "Play_WoD", "Play_BC" } << QStringList()
                                                             << QStringList();
        QTest::newRow("none") << QStringList() << QStringList() << QStringList();
    }

    void OfferedEditionsLoadInListOrderAndAreLogged()
    {
        QFETCH(QStringList, installed);
        QFETCH(QStringList, loaded);
        QFETCH(QStringList, names);
        LauncherHome l_Home;
        for (int l_Index = 0; l_Index + 1 < installed.size(); l_Index += 2)
            QVERIFY(l_Home.AddPlugin(installed[l_Index], installed[l_Index + 1]));

        QStringList l_Listed;
        std::vector<Application*> l_Loaded;
        QStringList l_Logged;
        {
            // Scoped so the previous handler is back before any QCOMPARE runs; otherwise a
            // failure's message would be swallowed by Collect.
            LoaderLog l_Log;
            // The callback receives each application as it is listed, so l_Listed keeps the
            // listing order.
            l_Loaded = LoadEditionPlugins(WindowlessServices(), [&l_Listed](Application* p_App) { l_Listed << p_App->GetName(); });
            l_Logged = l_Log.Lines();
        }

        QCOMPARE(l_Listed, names);
        QCOMPARE(int(l_Loaded.size()), names.size());
        QStringList l_Expected;
        for (int l_Index = 0; l_Index < loaded.size(); ++l_Index)
        {
            // Each loaded application must carry the exact ContinueRunning pointer from the
            // services.
            QVERIFY(l_Loaded[std::size_t(l_Index)]->ContinueRunning == &IsRunning);
            l_Expected << QStringLiteral("LoadEditionPlugins: loaded %1 as %2").arg(loaded[l_Index], names[l_Index]);
        }
        // With nothing loaded, the expected output is a single line naming the Apps folder under
        // the current directory.
        if (loaded.isEmpty())
        {
            l_Expected << QStringLiteral("LoadEditionPlugins: no edition plug-in could be loaded from %1")
                              .arg(QDir::current().absoluteFilePath(QStringLiteral("Apps")));
        }
        QCOMPARE(l_Logged, l_Expected);
    }

    void WorkerRunsWhileTheContinueRunningServiceSaysSo()
    {
        LauncherHome l_Home;
        QVERIFY(l_Home.AddPlugin(QStringLiteral("Play_WoD")));
        std::vector<Application*> l_Loaded = LoadEditionPlugins(WindowlessServices(), nullptr);
        QCOMPARE(l_Loaded.size(), std::size_t(1));

        std::atomic<QThread*> l_Worker{ nullptr };
        l_Loaded.front()->EnqueueAsync([&l_Worker] { l_Worker = QThread::currentThread(); });
        QTRY_VERIFY_WITH_TIMEOUT(l_Worker.load() != nullptr, 10000);
        QVERIFY(l_Worker.load() != QThread::currentThread());
        // wait(0) returning false means the worker thread has not finished yet.
        QVERIFY2(!l_Worker.load()->wait(0), "the worker runs while the service answers true");

        s_Running = false;
        QVERIFY2(l_Worker.load()->wait(10000), "the worker ends once the service answers false");
    }
};

QTEST_GUILESS_MAIN(EditionPluginsTest)
#include "tst_editionplugins.moc"
