/*
 * Decides whether a frameless top-level window may be translucent. TopLevelCanBeTranslucent first
 * asks a replaceable probe kept in a function-local static. Without a probe, it asks
 * PlatformComposes once per process and passes X11CompositorRunning as the X11 check, so the X
 * display is queried only when the platform is xcb. That answer is cached; setting a probe
 * bypasses the cache without clearing it.
 */
#include "Backdrop.h"

#include <QByteArray>
#include <QGuiApplication>

#include <mutex>

#ifdef KESTAVORN_HAVE_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#endif

namespace Kestavorn::Launcher::Backdrop
{
    namespace
    {
        std::function<bool()>& Probe()
        {
            // Built on first use; an empty function means no override is in place.
            static std::function<bool()> s_Probe;
            return s_Probe;
        }

        /// The window system does not change while the launcher runs; asking it once is enough.
        bool CachedPlatformAnswer()
        {
            static std::once_flag s_Asked;
            static bool s_Composes = false;
            std::call_once(s_Asked, [] {
                s_Composes = PlatformComposes(QGuiApplication::platformName(), &X11CompositorRunning);
            });
            return s_Composes;
        }
    }

    bool TopLevelCanBeTranslucent()
    {
        // A non-empty probe wins on every call, so a test can flip the answer at will while the
        // cached platform answer stays as it was.
        if (Probe())
            return Probe()();
        return CachedPlatformAnswer();
    }

    bool PlatformComposes(QString const& p_PlatformName, std::function<bool()> const& p_X11Compositor)
    {
        if (p_PlatformName == QLatin1String("xcb"))
            return p_X11Compositor && p_X11Compositor();
        return p_PlatformName.startsWith(QLatin1String("wayland")) || p_PlatformName == QLatin1String("cocoa")
               || p_PlatformName == QLatin1String("windows") || p_PlatformName == QLatin1String("direct2d");
    }

    bool X11CompositorRunning()
    {
#ifdef KESTAVORN_HAVE_XCB
        int l_Screen = 0;
        xcb_connection_t* l_Connection = xcb_connect(nullptr, &l_Screen);
        bool l_Running = false;
        if (!xcb_connection_has_error(l_Connection))
        {
            // The selection name carries the screen number filled in by xcb_connect; screen 0
            // gives _NET_WM_CM_S0.
            QByteArray const l_Name = QByteArrayLiteral("_NET_WM_CM_S") + QByteArray::number(l_Screen);
            xcb_intern_atom_reply_t* l_Atom = xcb_intern_atom_reply(
                l_Connection, xcb_intern_atom(l_Connection, 1, static_cast<uint16_t>(l_Name.size()), l_Name.constData()),
                nullptr);
            if (l_Atom && l_Atom->atom != XCB_ATOM_NONE)
            {
                xcb_get_selection_owner_reply_t* l_Owner = xcb_get_selection_owner_reply(
                    l_Connection, xcb_get_selection_owner(l_Connection, l_Atom->atom), nullptr);
                l_Running = l_Owner && l_Owner->owner != XCB_WINDOW_NONE;
                std::free(l_Owner);
            }
            // xcb replies are allocated with malloc and released with free, which does nothing on
            // null.
            std::free(l_Atom);
        }
        // xcb_connect returns a connection object even when it fails, so it is disconnected on
        // both paths.
        xcb_disconnect(l_Connection);
        return l_Running;
#else
        return false;
#endif
    }

    void SetTranslucencyProbe(std::function<bool()> p_Probe)
    {
        Probe() = std::move(p_Probe);
    }
}
