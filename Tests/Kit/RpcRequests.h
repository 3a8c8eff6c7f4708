#pragma once

#include "FakeHttpServer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace Kestavorn::TestKit
{
    /// The parameters of every JSON-RPC call of p_Method that p_Server received, in arrival
    /// order.
    inline QList<QJsonArray> RpcParams(FakeHttpServer const& p_Server, QString const& p_Method)
    {
        QList<QJsonArray> l_Params;
        for (RecordedRequest const& l_Request : p_Server.Requests())
        {
            QJsonObject const l_Body = l_Request.JsonBody();
            if (l_Body.value(QStringLiteral("method")).toString() == p_Method)
                l_Params << l_Body.value(QStringLiteral("params")).toArray();
        }
        return l_Params;
    }
}
