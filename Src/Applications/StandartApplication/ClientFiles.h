#pragma once

#include "ApplicationManifest.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace Kestavorn::Launcher::ClientFiles
{
    /// Largest realm-list answer taken: the file holds one or two configuration lines.
    inline constexpr qint64 MaxRealmListBytes = 4096;

    /// Whether a game language tag from the manifest or the settings may be used: four
    /// letters ("enUS"). It becomes part of a configuration line and of a folder name.
    bool IsLanguageTag(QString const& p_Tag);

    /// A configuration line the client reads: SET, the variable, the value in double quotes.
    QString SetLine(QString const& p_Variable, QString const& p_Value);

    /// The realm-list lines of the update host's answer, ready for the client's files: the
    /// answer's trimmed lines that hold p_Key (any letter case), one per line without a final
    /// line end. Lines without the key are dropped, so that a pass that removes the key's lines
    /// before writing these again leaves the file as long as it was. None, so that the files
    /// keep their lines, for a failed request (null body), an answer larger than
    /// MaxRealmListBytes or not UTF-8, a line holding the key that is not a well-formed
    /// SET line (an error page), or an answer without any line of the key.
    std::optional<QString> RealmListText(QByteArray const* p_Body, QString const& p_Key);

    /// The realm-list files of the clients that keep one per game language:
    /// "Data/<tag>/realmlist.wtf" for every language given (in the order given), then
    /// "WTF/Config.wtf". Tags that are not four letters are skipped: they would name folders.
    QStringList RealmListFilesByLanguage(std::vector<ApplicationManifestLocale> const& p_Languages);

    /// The notice of the first start, in the launcher's language (by its id) where the
    /// editions have it, else in English.
    QString FirstStartNotice(int p_LocaleId);
}
