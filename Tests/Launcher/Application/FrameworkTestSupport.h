#pragma once

#include "FakeHttpServer.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QTcpServer>

Q_DECLARE_METATYPE(Kestavorn::TestKit::Fault)

namespace Kestavorn::FrameworkTests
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

    inline QString RefusingUrl(QString const& p_Path)
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(RefusingPort()).arg(p_Path);
    }

    /// Bytes that a shifted or repeated slice cannot pass for the original.
    inline QByteArray NoiseBytes(int p_Size, quint32 p_Seed = 7)
    {
        QRandomGenerator l_Generator(p_Seed);
        QByteArray l_Bytes(p_Size, Qt::Uninitialized);
        for (char& l_Byte : l_Bytes)
            l_Byte = static_cast<char>(l_Generator.bounded(256));
        return l_Bytes;
    }

}
