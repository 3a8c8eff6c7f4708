/*
 * Makes the pages' compiled-in pictures available, names the loading animation's frames and
 * re-applies style sheets. LoadPageResources first loads the windows' resources and then registers
 * this library's own exactly once per process. The frame paths and Repolish need no prior call,
 * but a path only resolves once the resources are registered.
 */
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
        // The comma expression runs InitPageResources in the initializer of a function-local
        // static, so it runs on the first call only; C++ runs that initialization once even when
        // calls race.
        static bool const s_Loaded = (InitPageResources(), true);
        (void)s_Loaded;
    }

    std::vector<QString> LoadingFramePaths()
    {
        constexpr int l_FrameCount = 25;
        std::vector<QString> l_Paths;
        for (int l_Frame = 0; l_Frame < l_FrameCount; ++l_Frame)
        {
            // Each frame number is padded to five digits with zeros: frame 7 gives
            // "..._00007.png", frame 24 gives "..._00024.png".
            l_Paths.push_back(QStringLiteral(":/new/LoadingAnimation/Assets/LoadingAnimation/Composition 1_%1.png")
                                  .arg(l_Frame, 5, 10, QLatin1Char('0')));
        }
        return l_Paths;
    }

    void Repolish(QWidget* p_Widget)
    {
        // Unpolishing before polishing makes the style read the widget's properties again, so
        // selectors on a changed property take effect; update then schedules the repaint.
        p_Widget->style()->unpolish(p_Widget);
        p_Widget->style()->polish(p_Widget);
        p_Widget->update();
    }
}
