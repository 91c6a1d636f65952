#pragma once
// Blood left on the floor by a dying enemy, and the eraser that wipes it.
//
// Stain: when it starts its collider is switched off, one of `bloodTextures` is copied into a texture
// of its own (`texture`, writable) and that copy becomes "_MainTex" of the renderer's own material
// instance, so erasing one stain never shows on another. Expand() grows it from nothing to
// kMinScale + [0, 1) on every axis in 1 / kExpandRate seconds of game time, and only then switches the
// collider on: a stain cannot be erased while it grows. UpdateTexture clears a filled circle of the
// copy (fully transparent) and marks it for upload. The collider is a trigger over the floor, so the
// robot drives across it; its mesh is the renderer's own (with texture coordinates), given to the
// collider when the stain starts.
//
// DrawOnMesh: on a moving object (the robot's vacuum). Every `interval` seconds of game time it casts a
// ray straight down from kRayLift above its object, kRayLength long, and every stain the ray crosses
// erases a circle of `pixedSize` pixels at the hit's texture coordinate.
//
// Main thread only.

#include <memory>
#include <vector>

#include "framework/ui/base.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/data/fields.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector.h"
#include "platform/physics/physics_world.h"
#include "platform/render/renderer.h"
#include "platform/render/texture.h"
#include "platform/resources/asset_ref.h"

namespace eng {
class MeshCollider;
} // namespace eng

namespace Orra {

class Stain : public Torvik::Base {
public:
    static constexpr float kMinScale = 3;   // the end scale is this plus a random [0, 1)
    static constexpr float kExpandRate = 2; // growth per second of the 0..1 expansion parameter

    eng::Ref<eng::MeshRenderer> _renderer;
    eng::Ref<eng::MeshCollider> meshCollider;
    std::vector<eng::AssetRef<eng::Texture2D>> bloodTextures;
    ENG_FIELDS(_renderer, meshCollider, bloodTextures)

    // The stain's own copy; null until it starts (or when it has no texture to copy).
    std::shared_ptr<eng::Texture2D> texture;

    void Start() override;

    // Starts the growth (again from scale 0 when it was growing already).
    void Expand();
    // Clears the pixels within `radius` of (u × width, v × height) and marks the texture for upload.
    // A coordinate of 1 lies on the last pixel's outer edge; nothing outside the texture is touched.
    void UpdateTexture(eng::Vector2 hitTextureCoord, int radius);
    // The growth has ended: the collider is on.
    bool Expanded() const { return expanded_; }

    // A new stain from the factory's "bloodstain" template under the playground's object, at `position`
    // turned by `rotation`, expanding; null (logged) when the template cannot be made. The enemies'
    // EnemyWorld::bloodStain hook.
    static Stain* SpawnBlood(eng::Vector3 position, eng::Quaternion rotation);

private:
    eng::Routine Expanding();
    void CopyTexture();

    eng::RoutineHandle expanding_;
    bool expanded_ = false;
    bool textured_ = false;
};

class DrawOnMesh : public Torvik::Base {
public:
    static constexpr float kRayLift = 0.5f;   // metres above the object where the ray starts
    static constexpr float kRayLength = 2.0f; // metres

    int pixedSize = 10; // erase radius, texture pixels
    float interval = 1; // seconds between two erasures
    ENG_FIELDS(pixedSize, interval)

    float timer = 0;
    std::vector<eng::RaycastHit> hits; // the last ray's

    void Update() override;
    // One ray and its erasures now.
    void Erase();
};

} // namespace Orra
