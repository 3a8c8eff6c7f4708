#pragma once

#include "FakeHttpServer.h"
#include "RefusingPort.h"

#include <QByteArray>
#include <QRandomGenerator>

Q_DECLARE_METATYPE(Kestavorn::TestKit::Fault)

namespace Kestavorn::FrameworkTests
{
    using TestKit::RefusingPort;
    using TestKit::RefusingUrl;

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
