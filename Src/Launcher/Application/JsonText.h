#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace Kestavorn::Launcher::JsonText
{
    /// The bytes as one JSON object; nothing for anything else (not JSON, an array, a bare
    /// value). Read as UTF-8 text first, so a stray invalid byte inside a string does not
    /// reject the whole document. A NUL ends the text, as it does for the servers' C writers.
    inline std::optional<QJsonObject> ObjectOf(QByteArray const& p_Bytes)
    {
        int const l_Nul = p_Bytes.indexOf('\0');
        QByteArray const l_Text = QString::fromUtf8(l_Nul < 0 ? p_Bytes : p_Bytes.left(l_Nul)).toUtf8();
        QJsonParseError l_Error{};
        QJsonDocument const l_Document = QJsonDocument::fromJson(l_Text, &l_Error);
        if (l_Error.error != QJsonParseError::NoError || !l_Document.isObject())
            return std::nullopt;
        return l_Document.object();
    }
}
