#pragma once

#include <QString>

namespace Kestavorn::TestKit
{
    class FakeHttpServer;

    /// Serves the launcher's update info files ("launcher/info_second.json" and
    /// "launcher/info_dev.json" under the update host, both file lists of the platform) and
    /// their files at "launcher/files/<path>". With no folder the lists are empty: the launcher
    /// finds itself current and never updates. With a folder they list every regular file
    /// below it with its MD5 (flag 2 for an executable one): a launcher whose working folder
    /// holds other bytes downloads these. Generated once, at the call.
    void ServeLauncherUpdate(FakeHttpServer& p_Server, QString const& p_LauncherFolder = QString());
}
