/*
 * Builds the launcher's web addresses as encoded bytes. The base address is encoded strictly and
 * stripped of its trailing slashes. Segments and query pairs are then percent-encoded one by one
 * and appended, and the result is parsed back without decoding. The support and forum addresses
 * reuse the forum base with fixed tails that are already encoded.
 */
#include "WebAddress.h"

#include "LauncherLocale.h"
#include "Platform.h"

namespace Kestavorn::Launcher::WebAddress
{
    namespace
    {
        QByteArray WithoutTrailingSlash(QString const& p_Base)
        {
            QByteArray l_Base = QUrl(p_Base, QUrl::StrictMode).toEncoded();
            while (l_Base.endsWith('/'))
                l_Base.chop(1);
            return l_Base;
        }
    }

    QUrl Join(QString const& p_Base, QStringList const& p_Segments, QList<QPair<QString, QString>> const& p_Query)
    {
        QByteArray l_Address = WithoutTrailingSlash(p_Base);
        for (QString const& l_Segment : p_Segments)
            l_Address += '/' + QUrl::toPercentEncoding(l_Segment);
        // The first pair follows "?" and each later pair follows "&": pairs (a, 1) and (b, "x y")
        // give "?a=1&b=x%20y".
        char l_Separator = '?';
        for (auto const& l_Pair : p_Query)
        {
            l_Address += l_Separator + QUrl::toPercentEncoding(l_Pair.first) + '=' + QUrl::toPercentEncoding(l_Pair.second);
            l_Separator = '&';
        }
        // Parsing the bytes as encoded keeps every percent escape as it was built, so a "/" or "?"
        // inside a segment stays part of that segment.
        return QUrl::fromEncoded(l_Address, QUrl::StrictMode);
    }

    QUrl AccountPage(QString const& p_Token, QString const& p_Page, QString const& p_SubPage)
    {
        QStringList l_Segments{ QStringLiteral("launcher"), QStringLiteral("authenticate"), p_Token, p_Page };
        // An empty sub-page adds no segment, but an empty p_Page still adds an empty one.
        if (!p_SubPage.isEmpty())
            l_Segments << p_SubPage;
        return Join(Platform::WebSite(), l_Segments);
    }

    QUrl SupportPage(int p_Locale)
    {
        char const* l_Path = nullptr;
        switch (p_Locale)
        {
        case Locales::English: l_Path = "/index.php?/forum/129-technical-support/"; break;
        case Locales::French: l_Path = "/index.php?/forum/77-support-technique/"; break;
        case Locales::Spanish: l_Path = "/index.php?/forum/57-soporte-t%C3%A9cnico/"; break;
        // Any other language gets an empty, invalid address.
        default: return QUrl();
        }
        // A fixed path with its query, already encoded as the forum expects it.
        return QUrl::fromEncoded(WithoutTrailingSlash(Platform::ForumsUrl()) + l_Path, QUrl::StrictMode);
    }

    QUrl ForumHome()
    {
        // Ends with exactly one "/", however many the forum base had.
        return QUrl::fromEncoded(WithoutTrailingSlash(Platform::ForumsUrl()) + '/', QUrl::StrictMode);
    }
}
