#pragma once
// Makes the renderer's assets and components known to the resource loader and to templates.
// Call once at start-up, before loading templates (again is harmless).
//
// Assets: textures (.png), meshes (.obj), materials (.json, see material.h) and fonts (.ttf).
// Components: Camera, Light, MeshFilter, MeshRenderer, LineRenderer, TrailRenderer, ParticleSystem,
// TextMesh, TurntableCamera.

#include "platform/resources/component_registry.h"

namespace eng::render {

// The asset loaders go to `Resources` (process-wide), the components to `registry`.
void Register(ComponentRegistry& registry);

} // namespace eng::render
