#pragma once
// A counter of one currency that animates gains: particles fly from where an amount was granted to the
// counter, and the number climbs with each arrival (a short shake of number and icon, every third
// arrival a sound) until it shows the true value. The game's rules (which value a kind shows) live in
// the concrete presenters above this layer; this is the part without them.
//
// `UiResourcePresenter<T>` is the base of a kind T (CRTP): each kind has its own statics, so coins and
// gems keep separate lists of live counters and separate sound counters. Everything runs on the main
// thread; the shake and the particles use unscaled time, the pauses between particles real time, so a
// grant made while the game is paused still animates.
//
// Decisions where amounts do not divide: a grant of `amount` above `maxParticles` sends `maxParticles`
// particles of amount / maxParticles each (a float: 110 over 20 gives 5.5, 21 gives 1.05); the
// clamp to Value() and the final jump to Value() keep the display exact. The default text rounds
// halves away from zero (2.5 reads "3", -2.5 reads "-3").

#include <functional>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/core/static_reset.h"
#include "platform/data/math_json.h"
#include "platform/math/min_max.h"
#include "platform/math/vector.h"
#include "platform/resources/asset_ref.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "widgets/ui_particles.h"

namespace Infrastructure {

enum class SourceType : int { Profile = 0, PlayingTotal = 1, PlayingGrabbed = 2, PlayingAvailable = 3 };

// The value of `source` among the four readings of one currency; 0 for any other source value.
int SourceValue(SourceType source, int profile, int playingTotal, int playingGrabbed, int playingAvailable);

// How a grant is split into particles: `count` particles adding `step` each. No particles for an
// amount or a `maxParticles` of 0 or less.
struct GrantPlan {
    int count = 0;
    float step = 0;
};
GrantPlan PlanGrant(int amount, int maxParticles);

// Real seconds between two particles of a grant: 1 / rateOverTime when not a burst and the rate is
// above 0.1 per second, else 0 (all in one frame).
double ParticlePause(bool burst, float rateOverTime);

// The number rounded half away from zero, as decimal text.
std::string DefaultConvert(float value);

// The statics of one kind.
struct PresenterKindStatics {
    int soundCounter = 0; // arrivals since the last sounding one, modulo 3
    std::function<std::string(float)> convertFunction = DefaultConvert;
};

class ResourcePresenterBase : public eng::Behaviour {
public:
    static constexpr float kShakeSeconds = 0.1f; // per arrival, unscaled
    static constexpr int kSoundEvery = 3;        // arrivals per particle sound
    static constexpr float kPitchSpread = 0.02f; // particle sound pitch 1 ± this

    SourceType source = SourceType::Profile;
    eng::Ref<eng::Text> text;
    eng::Vector2 textShakeRange{0.1f, 0.5f};
    eng::Ref<eng::Image> icon; // none: only the text shakes
    eng::Vector2 iconShakeRange{0.1f, 0.5f};
    eng::MinMaxValue startLifetime = eng::MinMaxValue::FromConstant(2); // seconds, at the life position
    eng::MinMaxValue startSpeed = eng::MinMaxValue::FromConstant(50);   // canvas units per second
    int maxParticles = 20;
    float rateOverTime = 0; // particles per second when not a burst
    bool burst = true;
    Torvik::EmitFrom emitFrom = Torvik::EmitFrom::Volume;
    eng::AssetRef<eng::AudioClip> particleSound;
    eng::AssetRef<eng::AudioClip> finishedSound;
    eng::Ref<Torvik::UiParticleRenderer> particleRenderer; // none: every grant jumps to Value()
    eng::Ref<eng::Canvas> canvas;                          // the nearest canvas above, set on Awake
    float shakeTime = 0;                                   // unscaled seconds left
    float currentValue = 0;                                // on display
    float currentStepValue = 0;                            // added by each arrival of the latest grant
    eng::Event<> OnParticleDead;
    eng::Event<> OnFinished;
    ENG_FIELDS(source, text, textShakeRange, icon, iconShakeRange, startLifetime, startSpeed, maxParticles,
               rateOverTime, burst, emitFrom, particleSound, finishedSound, particleRenderer)

    // The true value; 0 here, every concrete presenter reads its own.
    virtual int Value() const { return 0; }

    void Awake() override;
    void Update() override;

    // Shows Value() at once.
    void Refresh();
    // Starts the animation of a grant from `start`: the UI emission when it is a UI rectangle, the
    // world emission otherwise. Without a renderer, or with no particle to send, it finishes at once.
    void Present(eng::Transform& start, int amount);

    // What an arriving particle and the last one do (the renderer's events call them).
    void ParticleArrived();
    void Finish();

protected:
    virtual PresenterKindStatics& KindStatics() const = 0;
    // The sounds' way out; the audio manager's one-shot source by default.
    virtual void PlayClip(const eng::AssetRef<eng::AudioClip>& clip, float pitch);

    void Activate();
    void Deactivate();

private:
    void UpdateText();
    void EmitOne(eng::Vector2 point, eng::Vector2 extent, float lifePosition);
    eng::Routine EmitUi(eng::Ref<eng::RectTransform> start, GrantPlan plan);
    eng::Routine EmitWorld(eng::Ref<eng::SceneObject> start, GrantPlan plan);

    eng::SubscriptionBag rendererEvents_;
};

template <class T>
class UiResourcePresenter : public ResourcePresenterBase {
public:
    struct Statics : PresenterKindStatics {
        std::vector<T*> all; // the enabled presenters of this kind, in enabling order
    };
    // This kind's statics, restored to their defaults by eng::ResetStatics.
    static Statics& KindState() {
        static Statics statics;
        static const bool registered = [] {
            eng::RegisterStaticReset([] { statics = Statics{}; });
            return true;
        }();
        (void)registered;
        return statics;
    }

    // Animates a gain of `amount` from `start` on every enabled presenter of this kind; nothing for an
    // amount of 0 or less. The caller changes the underlying value itself.
    static void Add(eng::Transform& start, int amount) {
        if (amount <= 0) {
            return;
        }
        const std::vector<T*> presenters = KindState().all; // a handler may enable or disable one
        for (T* presenter : presenters) {
            presenter->Present(start, amount);
        }
    }
    // Every enabled presenter of this kind shows its true value at once; `amount` is not used.
    static void Remove(int /*amount*/) {
        const std::vector<T*> presenters = KindState().all;
        for (T* presenter : presenters) {
            presenter->Refresh();
        }
    }
    static void SetConvertFunction(std::function<std::string(float)> formatter) {
        KindState().convertFunction = std::move(formatter);
    }

    void OnEnable() override {
        KindState().all.push_back(static_cast<T*>(this));
        Activate();
    }
    void OnDisable() override {
        std::erase(KindState().all, static_cast<T*>(this));
        Deactivate();
    }

protected:
    PresenterKindStatics& KindStatics() const override { return KindState(); }
};

} // namespace Infrastructure
