#pragma once

namespace Kestavorn::Launcher
{
    /// Registers the games page's pictures (loading animation, tile background, logo,
    /// pictograms), which live in the static widget library and would otherwise be dropped by
    /// the linker. Every page widget that loads one calls it first; later calls do nothing.
    void LoadPageResources();
}
