// Stand-alone fake web service for running the launcher by hand: serves a folder, answers
// the web API with a demo catalogue, slides and news (DemoNews.h) and serves a demo edition
// (DemoEdition.h) from memory, its content paced so that its install can be watched. Prints
// its demo accounts ("ACCOUNT ..." lines, DemoAccounts.h), then "PORT <n>" once listening and
// everything is served, and runs until killed.

#include "AuthModules.h"
#include "DemoAccounts.h"
#include "DemoEdition.h"
#include "DemoNews.h"
#include "DemoSite.h"
#include "FakeHttpServer.h"
#include "LauncherUpdate.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTextStream>

#include <cstdio>

namespace
{
    using Kestavorn::TestKit::FakeHttpServer;

    // The demo edition's install takes about 12 s at this pace: long enough to see its
    // progress and to pause it.
    constexpr qint64 s_DemoContentBytesPerSecond = 4 * 1024 * 1024;

    struct DemoAnswer
    {
        char const* Method;
        char const* ResultJson;
    };

    // Add a row to answer one more method; the sign-in methods are DemoAccounts', the slides
    // and news DemoNews'.
    constexpr DemoAnswer s_DemoCatalogue[] = {
        {"GetSingleAuthCredentials", R"({"UserName": "demo", "Password": "demo"})"},
        {"GetTotalOnlinePlayerCount", R"({"OnlinePlayers": 1234})"},
        {"GetNewsCategory", R"({"CategoryNames": {}})"},
        {"HasUsernameLegacy", R"({"HasUsername": 1})"},
        {"AddLegacyUsernameLauncher", R"({})"},
    };

    void LoadDemoCatalogue(FakeHttpServer& p_Server)
    {
        for (DemoAnswer const& l_Answer : s_DemoCatalogue)
        {
            QJsonObject const l_Result = QJsonDocument::fromJson(l_Answer.ResultJson).object();
            p_Server.SetRpcResult(QString::fromLatin1(l_Answer.Method), l_Result);
        }
    }

    /// The module names of the edition plug-in's list, the malformed ones left out.
    QStringList DemoModuleNames()
    {
        QFile l_List(QStringLiteral(":/demo/auth_modules.txt"));
        QStringList l_Names;
        if (!l_List.open(QIODevice::ReadOnly))
            return l_Names;
        for (QString const& l_Name : Kestavorn::Launcher::AuthModules::NamesOf(l_List.readAll()))
        {
            if (Kestavorn::Launcher::AuthModules::IsValidName(l_Name))
                l_Names << l_Name;
        }
        return l_Names;
    }

    int Fail(QString const& p_Message)
    {
        QTextStream(stderr) << p_Message << '\n';
        return 1;
    }
}

int main(int argc, char* argv[])
{
    QCoreApplication l_App(argc, argv);
    QCommandLineParser l_Parser;
    l_Parser.addHelpOption();
    QCommandLineOption const l_PortOption(QStringLiteral("port"), QStringLiteral("Port to listen on (0: any free port)."),
                                          QStringLiteral("N"), QStringLiteral("0"));
    QCommandLineOption const l_RootOption(QStringLiteral("root"), QStringLiteral("Folder whose files are served."),
                                          QStringLiteral("DIR"));
    QCommandLineOption const l_LauncherFilesOption(
        QStringLiteral("launcher-files"),
        QStringLiteral("Folder whose files the launcher's update lists (default: none, so the launcher never updates)."),
        QStringLiteral("DIR"));
    QCommandLineOption const l_NoThrottleOption(
        QStringLiteral("no-throttle"), QStringLiteral("Serve the demo edition's content at full speed (default: about 4 MiB/s)."));
    l_Parser.addOptions({l_PortOption, l_RootOption, l_LauncherFilesOption, l_NoThrottleOption});
    l_Parser.process(l_App);

    bool l_PortOk = false;
    uint const l_Port = l_Parser.value(l_PortOption).toUInt(&l_PortOk);
    if (!l_PortOk || l_Port > 65535)
        return Fail(QStringLiteral("Invalid port: ") + l_Parser.value(l_PortOption));
    QString const l_Root = l_Parser.value(l_RootOption);
    if (l_Parser.isSet(l_RootOption) && !QFileInfo(l_Root).isDir())
        return Fail(QStringLiteral("Not a folder: ") + l_Root);
    QString const l_LauncherFiles = l_Parser.value(l_LauncherFilesOption);
    if (l_Parser.isSet(l_LauncherFilesOption) && !QFileInfo(l_LauncherFiles).isDir())
        return Fail(QStringLiteral("Not a folder: ") + l_LauncherFiles);

    Kestavorn::TestKit::DemoAccounts l_Accounts; // outlives the server that calls it
    FakeHttpServer l_Server;
    LoadDemoCatalogue(l_Server);
    l_Accounts.Serve(l_Server);
    if (!l_Root.isEmpty())
        l_Server.ServeFolder(l_Root);
    if (!l_Server.Start(static_cast<quint16>(l_Port)))
        return Fail(QStringLiteral("Cannot listen on port %1").arg(l_Port));
    // The content host list and the links name the service itself, so they are made once the port is known.
    qint64 const l_Pace = l_Parser.isSet(l_NoThrottleOption) ? -1 : s_DemoContentBytesPerSecond;
    Kestavorn::TestKit::ServeDemoWoDEdition(l_Server, l_Server.Port(), DemoModuleNames(), l_Pace);
    Kestavorn::TestKit::ServeDemoSlidesAndNews(l_Server, l_Server.Port());
    Kestavorn::TestKit::ServeDemoSite(l_Server);
    Kestavorn::TestKit::ServeDemoClassicEditions(l_Server);
    Kestavorn::TestKit::ServeLauncherUpdate(l_Server, l_LauncherFiles);

    // The accounts first: the run command reads them once it has seen the port.
    Kestavorn::TestKit::DemoAccounts::Print(stdout);
    std::printf("PORT %u\n", static_cast<unsigned>(l_Server.Port()));
    std::fflush(stdout);
    return l_App.exec();
}
