/*
 * Puts blood on the floor and wipes it off again. SpawnBlood places a new stain and calls Expand,
 * whose routine scales it up and then enables the collider; Start gives the stain its collision
 * mesh and its own texture copy. DrawOnMesh casts a ray down at intervals and passes each stain
 * hit's texture coordinate to UpdateTexture, which does nothing until that copy exists. Expand may
 * come before Start, so `expanded_` tells Start whether the collider may stay on.
 */
#include "game/play/stain.h"

#include <cmath>
#include <string>

#include "framework/helpers/extension_methods.h"
#include "game/config/factory.h"
#include "game/play/playground.h"
#include "platform/base/log.h"
#include "platform/core/time.h"
#include "platform/math/random.h"
#include "platform/physics/collider.h"
#include "platform/render/mesh.h"

namespace Orra {

namespace {

// The collider's copy of a drawn mesh: its positions, first sub-mesh and texture coordinates. Stains
// share one mesh, so the last copy is kept and handed out again while that mesh is unchanged.
eng::MeshDataPtr CollisionMeshOf(const eng::Mesh& mesh) {
    // Serial and version together identify the mesh's state, and a change in either builds a new
    // copy. The null check covers the first call, when both are still 0.
    static std::uint64_t serial = 0;
    static std::uint64_t version = 0;
    static eng::MeshDataPtr copy;
    if (copy != nullptr && serial == mesh.Serial() && version == mesh.Version()) {
        return copy;
    }
    auto data = std::make_shared<eng::MeshData>();
    data->vertices = mesh.Vertices();
    data->triangles = mesh.Triangles(0);
    data->normals = mesh.Normals();
    data->uvs = mesh.Uv();
    copy = std::move(data);
    serial = mesh.Serial();
    version = mesh.Version();
    return copy;
}

} // namespace

// --- Stain ---

void Stain::Start() {
    if (eng::MeshCollider* collider = meshCollider.Get()) {
        const eng::MeshRenderer* renderer = _renderer.Get();
        const auto* filter = renderer != nullptr ? renderer->SceneObject().GetComponent<eng::MeshFilter>() : nullptr;
        if (collider->Mesh() == nullptr && filter != nullptr && filter->mesh != nullptr) {
            collider->SetMesh(CollisionMeshOf(*filter->mesh));
        }
        if (!expanded_) {
            collider->SetEnabled(false);
        }
    }
    CopyTexture();
}

void Stain::CopyTexture() {
    if (textured_) {
        return;
    }
    // Set before the search, so a stain without textures warns once and is not tried again.
    textured_ = true;
    std::vector<const eng::Texture2D*> usable;
    for (const eng::AssetRef<eng::Texture2D>& blood : bloodTextures) {
        if (blood) {
            usable.push_back(blood.Get());
        }
    }
    if (usable.empty()) {
        eng::Log::Warning("[Stain] " + Name() + " has no blood texture to copy");
        return;
    }
    const eng::Texture2D& source =
        *usable[static_cast<std::size_t>(eng::Random::Global().Range(0, static_cast<int>(usable.size())))];
    texture =
        std::make_shared<eng::Texture2D>(source.Width(), source.Height(), eng::Color32{0, 0, 0, 0}, source.Settings());
    texture->SetPixels(source.Pixels());
    texture->name = source.name + " (stain)";
    if (eng::MeshRenderer* renderer = _renderer.Get()) {
        renderer->Material()->SetTexture("_MainTex", texture);
    }
}

void Stain::Expand() {
    // The stain may be told to grow in the frame it was made, before it started.
    if (eng::MeshCollider* collider = meshCollider.Get()) {
        collider->SetEnabled(false);
    }
    expanded_ = false;
    // Two growth routines at once would both write the scale, so the earlier one is stopped first.
    if (expanding_) {
        StopRoutine(expanding_);
    }
    expanding_ = StartRoutine(Expanding());
}

eng::Routine Stain::Expanding() {
    Transform().SetLocalScale(eng::Vector3::Zero());
    const eng::Vector3 end = eng::Vector3::One() * (kMinScale + eng::Random::Global().Value());
    float t = 0;
    // The last pass can overshoot: frames of 0.3 s take t to 0.6 and then 1.2. The exact end scale
    // is therefore set after the loop.
    while (t <= 1) {
        t += kExpandRate * eng::Time::DeltaTime();
        Transform().SetLocalScale(eng::Vector3::Lerp(eng::Vector3::Zero(), end, t));
        co_await eng::NextFrame{};
    }
    Transform().SetLocalScale(end);
    if (eng::MeshCollider* collider = meshCollider.Get()) {
        collider->SetEnabled(true);
    }
    expanded_ = true;
}

// A coordinate of 0.5 on a texture 256 wide gives x = 128. The floor sends a slightly negative
// coordinate to -1, where a bare cast would give pixel 0.
void Stain::UpdateTexture(eng::Vector2 hitTextureCoord, int radius) {
    if (texture == nullptr) {
        return;
    }
    // DrawCircle clips to the texture, so u = 1 (x = width) only reaches the pixels inside.
    const int x = static_cast<int>(std::floor(hitTextureCoord.x * static_cast<float>(texture->Width())));
    const int y = static_cast<int>(std::floor(hitTextureCoord.y * static_cast<float>(texture->Height())));
    Torvik::ExtensionMethods::DrawCircle(*texture, eng::Color::Clear(), x, y, radius);
    texture->Apply();
}

Stain* Stain::SpawnBlood(eng::Vector3 position, eng::Quaternion rotation) {
    // Only a FactoryError ends as a log line and null; other exceptions reach the caller.
    try {
        Stain* stain = Factory::Assets::CreateBloodStain<Stain>(&Playground::Instance().Transform());
        stain->Transform().SetPositionAndRotation(position, rotation);
        stain->Expand();
        return stain;
    } catch (const FactoryError& e) {
        eng::Log::Error(std::string("[Stain] ") + e.what());
        return nullptr;
    }
}

// --- DrawOnMesh ---

void DrawOnMesh::Update() {
    timer += eng::Time::DeltaTime();
    if (timer < interval) {
        return;
    }
    // Restarting from 0 drops the surplus: with an interval of 1 and frames of 0.3 s, the timer
    // reaches 1.2 and the erasures come 1.2 s apart.
    timer = 0;
    Erase();
}

void DrawOnMesh::Erase() {
    // Starting 0.5 above the object and 2 long, the ray ends 1.5 below it. All hits are taken, so
    // overlapping stains are wiped together.
    const eng::Ray ray{Transform().Position() + eng::Vector3::Up() * kRayLift, eng::Vector3::Down()};
    hits = eng::Physics::RaycastAll(ray, kRayLength);
    for (const eng::RaycastHit& hit : hits) {
        if (hit.collider == nullptr) {
            continue;
        }
        if (Stain* stain = hit.collider->SceneObject().GetComponentInParent<Stain>()) {
            stain->UpdateTexture(hit.textureCoord, pixedSize);
        }
    }
}

} // namespace Orra
