#pragma once

#include <QString>

#include <functional>

namespace Kestavorn::Launcher::Backdrop
{
    /// Whether a top-level window's transparent parts are composed over the desktop. Where
    /// they are not (no compositing manager under X11, the offscreen and framebuffer
    /// platforms), a translucent window shows black corners, so the frameless windows paint an
    /// opaque background of their own instead. Panels inside another window are always
    /// composed by Qt itself and need no compositor.
    bool TopLevelCanBeTranslucent();

    /// The rule behind TopLevelCanBeTranslucent, for a platform plug-in name: Wayland, macOS
    /// and Windows always compose; X11 ("xcb") composes when p_X11Compositor says a
    /// compositing manager runs; every other platform does not.
    bool PlatformComposes(QString const& p_PlatformName, std::function<bool()> const& p_X11Compositor);

    /// Whether a compositing manager owns the _NET_WM_CM_S<screen> selection on the X display
    /// named by DISPLAY. False when the display cannot be reached, or when the launcher was
    /// built without the X client library.
    bool X11CompositorRunning();

    /// Replaces TopLevelCanBeTranslucent's answer (tests); an empty function restores the
    /// real one.
    void SetTranslucencyProbe(std::function<bool()> p_Probe);
}
