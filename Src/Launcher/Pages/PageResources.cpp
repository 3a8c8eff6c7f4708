#include "PageResources.h"

#include "Windows/WindowResources.h"

#include <QStyle>
#include <QWidget>

// Q_INIT_RESOURCE must be used outside any namespace.
static void InitPageResources()
{
    Q_INIT_RESOURCE(PageArt);
}

namespace Kestavorn::Launcher
{
    void LoadPageResources()
    {
        // The views carry the windows' theme, which lives in the windows' resources.
        LoadWindowResources();
        static bool const s_Loaded = (InitPageResources(), true);
        (void)s_Loaded;
    }

    void Repolish(QWidget* p_Widget)
    {
        p_Widget->style()->unpolish(p_Widget);
        p_Widget->style()->polish(p_Widget);
        p_Widget->update();
    }
}
