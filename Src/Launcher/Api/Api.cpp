#include "Api.h"

namespace Kestavorn
{
    Api* Api::GetSingleton()
    {
        static Api s_Instance;
        return &s_Instance;
    }

    bool Api::Init(int, QString const&) { return false; }
    void Api::Call(QString const&, CallSettings, ApiResultHandler, ApiErrorHandler, ApiFailureHandler) {}
    void Api::CallAsync(QString const&, CallSettings, ApiResultHandler, ApiErrorHandler, ApiFailureHandler) {}
    QString Api::ExtractLocale(QJsonObject, Locales::Type) { return QString(); }
}
