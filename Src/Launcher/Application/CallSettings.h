/*
 * Carries the positional parameters of one web API call and turns the set ones into a JSON array.
 * It also names the callback shapes for a call's result, error code with message, and failure.
 */
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QVariant>

#include <functional>

namespace Kestavorn
{
    /// Up to ten positional parameters of one web API call; invalid ones are not sent.
    struct CallSettings
    {
        // Every default is an invalid QVariant, so parameters the caller leaves out are never
        // sent.
        CallSettings(QVariant const& p_Param1 = QVariant(), QVariant const& p_Param2 = QVariant(),
                     QVariant const& p_Param3 = QVariant(), QVariant const& p_Param4 = QVariant(),
                     QVariant const& p_Param5 = QVariant(), QVariant const& p_Param6 = QVariant(),
                     QVariant const& p_Param7 = QVariant(), QVariant const& p_Param8 = QVariant(),
                     QVariant const& p_Param9 = QVariant(), QVariant const& p_Param10 = QVariant())
            : Param1(p_Param1), Param2(p_Param2), Param3(p_Param3), Param4(p_Param4), Param5(p_Param5),
              Param6(p_Param6), Param7(p_Param7), Param8(p_Param8), Param9(p_Param9), Param10(p_Param10)
        {
        }

        /// The valid parameters in order, as JSON values; the ones after an invalid one move up.
        QJsonArray ValidParams() const
        {
            QJsonArray l_Params;
            // The fixed order Param1 through Param10 sets the positions in the array.
            for (QVariant const* l_Param : { &Param1, &Param2, &Param3, &Param4, &Param5,
                                             &Param6, &Param7, &Param8, &Param9, &Param10 })
            {
                // With Param1 and Param3 set and Param2 left out, the result has two elements,
                // Param1 then Param3.
                if (l_Param->isValid())
                    l_Params.append(QJsonValue::fromVariant(*l_Param));
            }
            return l_Params;
        }

        QVariant Param1, Param2, Param3, Param4, Param5, Param6, Param7, Param8, Param9, Param10;
    };

    using ApiResultHandler  = std::function<void(QJsonObject)>;
    using ApiErrorHandler   = std::function<void(unsigned int, QString)>;
    using ApiFailureHandler = std::function<void()>;
}
