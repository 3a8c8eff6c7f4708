#pragma once

#include <QtGlobal>

namespace Kestavorn::TestKit
{
    class FakeHttpServer;

    /// Answers "GetSlides" with three slides and "GetLauncherLastNews" / "GetLastNews" with
    /// four news items, whatever the edition or language asked. Their pictures (drawn at build
    /// time) are served at "/pictures/assets/img/{slides,news}/", where the launcher looks
    /// under a KESTAVORN_PICTURE_URL of ".../pictures"; their links lead to small pages at
    /// "/web/..." of 127.0.0.1:p_Port.
    void ServeDemoSlidesAndNews(FakeHttpServer& p_Server, quint16 p_Port);
}
