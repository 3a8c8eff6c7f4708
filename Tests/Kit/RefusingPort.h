#pragma once

#include <QHostAddress>
#include <QString>
#include <QTcpServer>

namespace Kestavorn::TestKit
{
    /// A loopback port that nothing listens on: connections to it are refused.
    inline quint16 RefusingPort()
    {
        QTcpServer l_Probe;
        l_Probe.listen(QHostAddress::LocalHost, 0);
        quint16 const l_Port = l_Probe.serverPort();
        l_Probe.close();
        return l_Port;
    }

    /// "http://127.0.0.1:PORT" + p_Path on a port from RefusingPort.
    inline QString RefusingUrl(QString const& p_Path)
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(RefusingPort()).arg(p_Path);
    }
}
