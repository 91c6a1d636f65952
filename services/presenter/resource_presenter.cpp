/*
 * Animates a currency counter from grant to final number. Present splits the amount with PlanGrant
 * and starts a routine that feeds particles to the renderer through EmitOne; the renderer's
 * events, subscribed in Activate, come back as ParticleArrived and Finish, which move currentValue
 * towards Value(). The number climbs only as far as Value() allows, so the caller has to raise the
 * underlying value before the particles arrive.
 */
#include "services/presenter/resource_presenter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

#include "audio/audio_manager.h"
#include "framework/helpers/transform_ex.h"
#include "platform/core/scene_object.h"
#include "platform/core/time.h"
#include "platform/math/random.h"
#include "platform/render/mesh.h"
#include "platform/render/renderer.h"

namespace Infrastructure {

int SourceValue(SourceType source, int profile, int playingTotal, int playingGrabbed, int playingAvailable) {
    switch (source) {
    case SourceType::Profile:
        return profile;
    case SourceType::PlayingTotal:
        return playingTotal;
    case SourceType::PlayingGrabbed:
        return playingGrabbed;
    case SourceType::PlayingAvailable:
        return playingAvailable;
    }
    // Reached when the enum holds a number outside its named values, which a cast can produce.
    return 0;
}

GrantPlan PlanGrant(int amount, int maxParticles) {
    if (amount <= 0 || maxParticles <= 0) {
        return {};
    }
    // Up to the cap each particle is worth one unit: 7 with a cap of 20 gives 7 particles of 1,
    // while 50 gives 20 particles of 2.5.
    if (amount > maxParticles) {
        return {maxParticles, static_cast<float>(amount) / static_cast<float>(maxParticles)};
    }
    return {amount, 1};
}

double ParticlePause(bool burst, float rateOverTime) {
    // Written as a negated comparison so that a NaN rate also gives 0. A rate of 4 gives a pause
    // of 0.25 seconds.
    if (burst || !(rateOverTime > 0.1f)) {
        return 0;
    }
    return 1.0 / static_cast<double>(rateOverTime);
}

std::string DefaultConvert(float value) {
    if (!std::isfinite(value)) {
        return "0";
    }
    char buffer[32];
    const double rounded = std::round(static_cast<double>(value)); // halves away from zero
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, 0);
    // The buffer takes 32 characters, so a float with more digits than that ends here and reads
    // "0".
    if (error != std::errc{}) {
        return "0";
    }
    std::string out(buffer, end);
    // A value such as -0.3 rounds to negative zero, which to_chars writes with its sign.
    return out == "-0" ? "0" : out;
}

void ResourcePresenterBase::Awake() {
    canvas = Torvik::TransformEx::GetComponentInParent<eng::Canvas>(&Transform(), true);
}

void ResourcePresenterBase::Update() {
    // Each frame starts again from a scale of 1, so offsets never add up and the target returns to
    // exactly 1 once the time is over. Any other scale set on the text or icon is overwritten
    // here.
    auto shake = [this](eng::Component* target, eng::Vector2 range) {
        if (target == nullptr) {
            return;
        }
        eng::Vector3 scale{1, 1, 1};
        if (shakeTime > 0) {
            eng::Random& random = eng::Random::Global();
            scale.x += random.Range(-range.x, range.x);
            scale.y += random.Range(-range.y, range.y);
        }
        target->Transform().SetLocalScale(scale);
    };
    // Counted down before the shaking, so the frame that uses up the time already restores the
    // scale: with 0.1 seconds left and frames of 0.04, two frames shake and the third resets.
    if (shakeTime > 0) {
        shakeTime -= static_cast<float>(eng::Time::UnscaledDeltaTime());
    }
    shake(text.Get(), textShakeRange);
    shake(icon.Get(), iconShakeRange);
}

void ResourcePresenterBase::Refresh() {
    currentValue = static_cast<float>(Value());
    UpdateText();
}

void ResourcePresenterBase::UpdateText() {
    if (eng::Text* label = text.Get()) {
        // An empty function can be set through SetConvertFunction; the default format then takes
        // over.
        const auto& convert = KindStatics().convertFunction;
        label->SetText(convert ? convert(currentValue) : DefaultConvert(currentValue));
    }
}

void ResourcePresenterBase::Activate() {
    Refresh();
    // Dropping the old subscriptions first keeps a second activation from handling each arrival
    // twice.
    rendererEvents_.Clear();
    if (Torvik::UiParticleRenderer* renderer = particleRenderer.Get()) {
        rendererEvents_ += renderer->OnParticleDead.Subscribe([this] { ParticleArrived(); });
        rendererEvents_ += renderer->OnFinished.Subscribe([this] { Finish(); });
    }
}

void ResourcePresenterBase::Deactivate() {
    // The handlers capture this, so they must not outlast the enabled state. Arrivals missed while
    // disabled are made up by the Refresh in Activate.
    rendererEvents_.Clear();
}

void ResourcePresenterBase::PlayClip(const eng::AssetRef<eng::AudioClip>& clip, float pitch) {
    Torvik::AudioManager::PlaySound(clip, pitch);
}

void ResourcePresenterBase::ParticleArrived() {
    // The clamp absorbs float rounding and overlapping grants: 18 on display plus a step of 2.5
    // with a true value of 20 shows 20. If the true value has dropped below the display, the
    // number falls to it at once.
    currentValue = std::min(currentValue + currentStepValue, static_cast<float>(Value()));
    shakeTime = kShakeSeconds;
    UpdateText();
    // The counter belongs to the kind, so arrivals at all presenters of one kind count together;
    // counting from 0, the first, fourth and seventh sound.
    int& counter = KindStatics().soundCounter;
    if (counter == 0) {
        PlayClip(particleSound, eng::Random::Global().Range(1 - kPitchSpread, 1 + kPitchSpread));
    }
    counter = (counter + 1) % kSoundEvery;
    OnParticleDead.SafeInvoke();
}

void ResourcePresenterBase::Finish() {
    Refresh();
    // The audio manager's source has one pitch: this also retunes particle sounds still playing.
    PlayClip(finishedSound, 1);
    OnFinished.SafeInvoke();
}

void ResourcePresenterBase::Present(eng::Transform& start, int amount) {
    const GrantPlan plan = PlanGrant(amount, maxParticles);
    if (!particleRenderer || plan.count == 0) {
        // Nothing would ever arrive: show the value now instead of lagging behind for ever.
        Finish();
        return;
    }
    // One step is kept per presenter, so particles still flying from an earlier grant add the new
    // step when they land; the clamp and Finish correct the total.
    currentStepValue = plan.step;
    if (eng::RectTransform* rect = Torvik::TransformEx::AsRectTransform(&start)) {
        StartRoutine(EmitUi(rect, plan));
    } else {
        StartRoutine(EmitWorld(&start.SceneObject(), plan));
    }
}

void ResourcePresenterBase::EmitOne(eng::Vector2 point, eng::Vector2 extent, float lifePosition) {
    Torvik::UiParticleRenderer* renderer = particleRenderer.Get();
    if (renderer == nullptr) {
        return;
    }
    eng::Random& random = eng::Random::Global();
    eng::Vector2 emission;
    switch (emitFrom) {
    case Torvik::EmitFrom::Volume:
        // Scaling a point of the unit circle by the half size gives an ellipse that fits inside
        // the start rectangle, not the whole rectangle.
        emission = point + eng::Vector2::Scale(extent, random.InsideUnitCircle());
        break;
    case Torvik::EmitFrom::Eadge: {
        const float angle = random.Range(0.0f, 2 * std::numbers::pi_v<float>);
        emission = point + eng::Vector2::Scale(extent, {std::cos(angle), std::sin(angle)});
        break;
    }
    default:
        break;
    }
    const float speed = startSpeed.Evaluate(lifePosition, random.Value());
    const float lifetime = startLifetime.Evaluate(lifePosition, random.Value());
    // Particles fly outwards from the centre: an offset of (3, 4) at speed 50 gives a velocity of
    // (30, 40).
    const eng::Vector2 velocity = (emission - point).Normalized() * speed;
    renderer->Add(lifetime, 1, 0, eng::Color::White(), {emission.x, emission.y, 0}, {velocity.x, velocity.y, 0},
                  {0, 0, 0});
}

namespace {

// An overlay canvas is drawn without a camera, so its conversions take null; a missing canvas
// falls through to the main camera.
const eng::CanvasCamera* CameraFor(const eng::Canvas* canvas) {
    if (canvas != nullptr && canvas->RenderMode() == eng::RenderMode::ScreenSpaceOverlay) {
        return nullptr;
    }
    return Torvik::TransformEx::MainCamera();
}

// Half the size of what `object` draws, in world units; (1, 1, 1) when it draws no mesh.
eng::Vector3 HalfRenderedSize(eng::SceneObject& object) {
    auto* filter = object.GetComponent<eng::MeshFilter>();
    if (object.GetComponent<eng::Renderer>() == nullptr || filter == nullptr || filter->mesh == nullptr) {
        return {1, 1, 1};
    }
    // Mesh bounds are in the mesh's own space, hence the world scale; rotation is not taken into
    // account.
    return eng::Vector3::Scale(filter->mesh->Bounds().extents, Torvik::TransformEx::GetWorldScale(&object.Transform()));
}

} // namespace

// The parameters are held by value because the routine's frame can outlive the call to Present
// that started it.
eng::Routine ResourcePresenterBase::EmitUi(eng::Ref<eng::RectTransform> start, GrantPlan plan) {
    const double pause = ParticlePause(burst, rateOverTime);
    for (int i = 0; i < plan.count; ++i) {
        Torvik::UiParticleRenderer* renderer = particleRenderer.Get();
        eng::RectTransform* from = start.Get();
        // Either object may be destroyed during a pause, so both are looked up again for each
        // particle and the rest of the grant is dropped when one is gone.
        if (renderer == nullptr || from == nullptr) {
            break;
        }
        const eng::Vector2 point = Torvik::TransformEx::LocalPointToLocalPointInRectangle(
                                       renderer->RectTransform(), from, CameraFor(canvas.Get())) *
                                   -1.0f;
        // The life position starts at 0 and stays below 1: four particles get 0, 0.25, 0.5 and
        // 0.75.
        EmitOne(point, from->Rect().Size() * 0.5f, static_cast<float>(i) / static_cast<float>(plan.count));
        // Without a pause the loop never suspends, so the whole grant is emitted in one go.
        if (pause > 0) {
            co_await eng::WaitForSecondsRealtime{pause};
        }
    }
}

eng::Routine ResourcePresenterBase::EmitWorld(eng::Ref<eng::SceneObject> start, GrantPlan plan) {
    const double pause = ParticlePause(burst, rateOverTime);
    eng::Random& random = eng::Random::Global();
    for (int i = 0; i < plan.count; ++i) {
        Torvik::UiParticleRenderer* renderer = particleRenderer.Get();
        eng::SceneObject* from = start.Get();
        if (renderer == nullptr || from == nullptr) {
            break;
        }
        const eng::Vector3 half = HalfRenderedSize(*from);
        // Halving the range again keeps the points in the middle half of the object: a half size
        // of 2 gives offsets between -1 and 1.
        const eng::Vector3 around = from->Transform().Position() + eng::Vector3{random.Range(-half.x, half.x) * 0.5f,
                                                                                random.Range(-half.y, half.y) * 0.5f,
                                                                                random.Range(-half.z, half.z) * 0.5f};
        const eng::Vector2 point = Torvik::TransformEx::WorldPointToLocalPoint(
            renderer->RectTransform(), around, Torvik::TransformEx::MainCamera(), canvas.Get());
        // The scatter was already made in world space, so the extent of 1 mainly serves to give
        // EmitOne a direction to fly in.
        EmitOne(point, {1, 1}, static_cast<float>(i) / static_cast<float>(plan.count));
        if (pause > 0) {
            co_await eng::WaitForSecondsRealtime{pause};
        }
    }
}

} // namespace Infrastructure
