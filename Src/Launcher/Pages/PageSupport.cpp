#include "PageSupport.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPixmap>
#include <QUrl>

// The pictures live in a static library: without this call the linker drops them.
static void InitPageArt()
{
    Q_INIT_RESOURCE(PageArt);
}

namespace Kestavorn::Launcher
{
    void LoadPageArt()
    {
        static bool const s_Loaded = (InitPageArt(), true);
        Q_UNUSED(s_Loaded);
    }

    bool IsWebLink(QString const& p_Address)
    {
        QUrl const l_Url(p_Address, QUrl::StrictMode);
        return l_Url.isValid() && !l_Url.host().isEmpty()
            && (l_Url.scheme() == QLatin1String("http") || l_Url.scheme() == QLatin1String("https"));
    }

    bool OpenWebLink(QString const& p_Address)
    {
        if (!IsWebLink(p_Address))
            return false;
        return QDesktopServices::openUrl(QUrl(p_Address, QUrl::StrictMode));
    }

    void ShowPictureOrKeepPlaceholder(QLabel* p_Label, QPixmap const* p_Picture)
    {
        if (p_Picture && !p_Picture->isNull())
            p_Label->setPixmap(*p_Picture);
    }
}
