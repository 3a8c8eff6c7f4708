#pragma once

#include <QByteArray>
#include <QString>

namespace Kestavorn::TestKit
{
    class FakeHttpServer;

    /// A small HTML page of the demo web site that names what was opened.
    QByteArray DemoPage(QString const& p_Title);

    /// Serves, as "text/html", a small page at every web address the launcher builds below the
    /// prefixes the run command gives it: the web site "/web" (account pages, shop, news,
    /// vote, patch notes, rules), the forums "/forums" (home and support boards) and the
    /// download site "/download".
    void ServeDemoSite(FakeHttpServer& p_Server);
}
