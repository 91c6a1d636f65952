#pragma once
// Fixtures for renderer tests: a headless world with the render system on the null back end, and
// the same on the offscreen GL back end (one context shared by the whole test program).

#include <memory>

#include <gtest/gtest.h>

#include "platform/core/scene_object.h"
#include "platform/render/camera.h"
#include "platform/render/gl_render_backend.h"
#include "platform/render/render_system.h"
#include "platform/render/renderer.h"
#include "platform/testing/world_fixture.h"

namespace eng::testing {

// The GL back end on SDL's offscreen driver, created on first use and kept for the program.
GlRenderBackend* SharedGlBackend();

class RenderTest : public WorldTest {
protected:
    explicit RenderTest(bool gl = false) {
        if (gl) {
            backend_ = SharedGlBackend();
        }
        if (backend_ == nullptr) {
            null_ = std::make_unique<NullRenderBackend>(Vector2Int{540, 960});
            backend_ = null_.get();
        }
        system_ = std::make_unique<RenderSystem>(*backend_);
        system_->Attach(World());
    }
    ~RenderTest() override { World().RemoveSystem(system_.get()); }

    RenderSystem& Renderer() { return *system_; }
    RenderBackend& Backend() { return *backend_; }

    // A camera at `position` looking at `target`, clearing to black.
    Camera* AddCamera(Vector3 position, Vector3 target = Vector3::Zero(), float fov = 60);
    // A mesh object with one material.
    SceneObject* AddMesh(PrimitiveType type, std::shared_ptr<Material> material, Vector3 position = Vector3::Zero(),
                         Vector3 scale = Vector3::One());
    // A directional light travelling along `direction`.
    Light* AddLight(Vector3 direction, Color color = Color::White());

private:
    std::unique_ptr<NullRenderBackend> null_;
    RenderBackend* backend_ = nullptr;
    std::unique_ptr<RenderSystem> system_;
};

class GlRenderTest : public RenderTest {
protected:
    GlRenderTest() : RenderTest(true) {}
    void SetUp() override { ASSERT_NE(SharedGlBackend(), nullptr) << "no offscreen GL context"; }
    // Channels as 0..255 integers, for readable failure messages.
    static int R(Color32 c) { return c.r; }
};

} // namespace eng::testing
