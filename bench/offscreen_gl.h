#pragma once
// The GL back end of the drawing benchmarks: a hidden surface of the given size without vsync, so a
// frame costs what it draws. Null, with the benchmark skipped for the reason, when no GL context can
// be made.

#include <benchmark/benchmark.h>

#include <memory>
#include <utility>

#include "platform/render/gl_render_backend.h"
#include "platform/render/gl_surface.h"

namespace orra::bench {

inline std::unique_ptr<eng::GlRenderBackend> OffscreenGlBackend(benchmark::State& state, int width, int height) {
    eng::GlSurfaceOptions so;
    so.width = width;
    so.height = height;
    so.visible = false;
    so.vsync = false;
    auto surface = eng::GlSurface::Create(so);
    if (!surface) {
        state.SkipWithError(surface.Message().c_str());
        return nullptr;
    }
    return std::make_unique<eng::GlRenderBackend>(std::move(*surface), eng::BackendKind::Offscreen);
}

} // namespace orra::bench
