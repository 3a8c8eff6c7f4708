/*
 * One row per launcher locale, indexed like Kestavorn::Locales; RowOf answers a row by its index.
 */
#include "LauncherLocale.h"

// Filled rows start with their own index; rows 2 and 4 hold 0, empty texts and an English QLocale.
LauncherLocale const g_Locales[Kestavorn::Locales::Count] = {
    { 0, QStringLiteral("English"), QStringLiteral("English"), QStringLiteral("Locales/locale_enUS.qm"), QStringLiteral("enUS"), QLocale(QLocale::English) },
    { 1, QStringLiteral("French"), QStringLiteral("Fran\u00e7ais"), QStringLiteral("Locales/locale_frFR.qm"), QStringLiteral("frFR"), QLocale(QLocale::French) },
    { 0, QStringLiteral(""), QStringLiteral(""), QStringLiteral(""), QStringLiteral(""), QLocale(QLocale::English) },
    { 3, QStringLiteral("Spanish"), QStringLiteral("Espa\u00f1ol"), QStringLiteral("Locales/locale_esES.qm"), QStringLiteral("esES"), QLocale(QLocale::Spanish) },
    { 0, QStringLiteral(""), QStringLiteral(""), QStringLiteral(""), QStringLiteral(""), QLocale(QLocale::English) },
    { 5, QStringLiteral("Italian"), QStringLiteral("Italiano"), QStringLiteral("Locales/locale_itIT.qm"), QStringLiteral("itIT"), QLocale(QLocale::Italian) },
};

namespace Kestavorn::Locales
{
    LauncherLocale const& RowOf(int p_Index)
    {
        // An index outside 0 to Count-1, such as -1, answers row 0, English, instead of reading
        // past the array.
        if (p_Index < 0 || p_Index >= Count)
            return g_Locales[0];
        return g_Locales[p_Index];
    }
}
