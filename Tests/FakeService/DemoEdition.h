#pragma once

#include <QString>
#include <QStringList>

namespace Kestavorn::TestKit
{
    class FakeHttpServer;

    /// Where the demo service serves the update host's files; scripts/run.sh points
    /// KESTAVORN_UPDATE_URL there.
    inline QString const DemoUpdatePrefix = QStringLiteral("/update/");

    /// Serves a small, consistent Warlords of Draenor edition from memory: the version file,
    /// the build manifest (base files of every flag the engine knows, two languages, streamed
    /// files), "cdns.info" naming this service (127.0.0.1:p_Port) as the content host, the
    /// content files at "/wow_wod/<location>" (and at the update host for flag 64), and one
    /// small module per name at "bnet/<name>" of the update host. The game program is a shell
    /// script that stays up for two minutes or until killed. One streamed file is 48 MiB, so
    /// that an install at p_ContentBytesPerSecond (the content host's pace; -1: full speed)
    /// lasts long enough to be watched and paused.
    void ServeDemoWoDEdition(FakeHttpServer& p_Server, quint16 p_Port, QStringList const& p_ModuleNames,
                             qint64 p_ContentBytesPerSecond = -1);

    /// Serves the Wrath of the Lich King, Cataclysm, Mists of Pandaria, Legion and Burning
    /// Crusade editions a smaller client each (game program, login-screen templates, two
    /// languages) and their "realmlist.info" naming this machine. Their content comes from
    /// the content host that ServeDemoWoDEdition names.
    void ServeDemoClassicEditions(FakeHttpServer& p_Server);
}
