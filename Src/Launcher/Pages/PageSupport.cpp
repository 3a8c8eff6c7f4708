/*
 * Checks addresses that come from the service before they reach the desktop's browser, and puts a
 * downloaded picture on a label only when it decoded.
 */
#include "PageSupport.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPixmap>
#include <QUrl>

namespace Kestavorn::Launcher
{
    bool IsWebLink(QString const& p_Address)
    {
        // StrictMode makes QUrl refuse malformed input instead of correcting it, so isValid is
        // false for it.
        QUrl const l_Url(p_Address, QUrl::StrictMode);
        return l_Url.isValid() && !l_Url.host().isEmpty()
            && (l_Url.scheme() == QLatin1String("http") || l_Url.scheme() == QLatin1String("https"));
    }

    bool OpenWebLink(QString const& p_Address)
    {
        if (!IsWebLink(p_Address))
            return false;
        // Parsed again in the same strict mode, so the browser gets the address exactly as it
        // passed the check.
        return QDesktopServices::openUrl(QUrl(p_Address, QUrl::StrictMode));
    }

    void ShowPictureOrKeepPlaceholder(QLabel* p_Label, QPixmap const* p_Picture)
    {
        // A null pointer and a null pixmap both leave the label's current picture.
        if (p_Picture && !p_Picture->isNull())
            p_Label->setPixmap(*p_Picture);
    }
}
