#pragma once

#include <QLocale>
#include <QString>

namespace Kestavorn::Locales
{
    /// Launcher language number: the row index in g_Locales.
    enum Type : int
    {
        English = 0,
        French  = 1,
        Spanish = 3,
        Italian = 5,
        Count   = 6
    };
}

struct LauncherLocale
{
    int Id = 0;
    QString Name;
    QString NativeName;
    QString TranslationFile;
    QString Code;
    QLocale Locale;
};

/// Fixed table of launcher languages; rows 2 and 4 are empty so that the used rows keep
/// index == language number.
extern LauncherLocale const g_Locales[Kestavorn::Locales::Count];

namespace Kestavorn::Locales
{
    /// The row of a language number read from outside (the settings file can hold anything):
    /// values outside the table select row 0.
    LauncherLocale const& RowOf(int p_Index);
}
