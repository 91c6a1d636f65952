#pragma once
// Colour animations over a gradient (time 0 to 1) on a renderer's material or a UI graphic, their
// broadcaster, and the colour and material switchers.
//
// Renderer targets are written through the renderer's own material instance, so objects sharing a
// material do not change together. `Play` captures the current colour only when not already
// playing, and `Stop` restores it only while playing (a Stop without Play leaves the colour alone).

#include <memory>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/data/fields.h"
#include "platform/data/math_json.h"
#include "platform/math/color.h"
#include "platform/math/gradient.h"
#include "platform/render/material.h"
#include "platform/render/renderer.h"
#include "platform/resources/asset_ref.h"
#include "platform/resources/component_registry.h"
#include "platform/ui/graphic.h"
#include "widgets/motion_curves.h"
#include "widgets/motion_registry.h"

namespace Torvik {

enum class ColorAnimationMode : int { PingPong = 0, Loop = 1, Once = 2 };
// Which channels of the gradient's colour are written; the others keep the target's current ones.
enum class ColorCopyMode : int { All = 0, RGB = 1, Alpha = 2 };

// The time rule of the colour animations, on its own so that it can be checked as numbers.
struct ColorClock {
    ColorAnimationMode mode = ColorAnimationMode::PingPong;
    float speed = 1;         // gradient lengths per second
    float time = 0;          // 0 to 1
    float timeDirection = 1; // PingPong: +1 or -1
    void Advance(float deltaTime);
};

eng::Color CopyColor(eng::Color current, eng::Color from, ColorCopyMode mode);

// Everything both colour animations share; the target type decides where the colour lives.
class ColorAnimationBase : public BroadcastableBase<ColorAnimationBase> {
public:
    bool autoStart = true;
    ColorAnimationMode animationMode = ColorAnimationMode::PingPong;
    ColorCopyMode copyMode = ColorCopyMode::All;
    eng::Gradient color;
    float speed = 1;
    float time = 0;
    float timeDirection = 1;
    eng::Color initialColor;

    void Play(bool reset);
    void Stop();
    bool IsPlaying() const { return playing_; }
    // One animation step of `deltaTime` seconds: advance `time` by the mode, then write the colour.
    void Step(float deltaTime);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

protected:
    // False while the target cannot take a colour (missing, or the material index out of range).
    virtual bool Usable() const = 0;
    virtual eng::Color Current() const = 0;
    virtual void Write(eng::Color c) = 0;
    virtual void DefaultTarget() {}

private:
    bool playing_ = false;
};

class ColorAnimation3D : public ColorAnimationBase {
public:
    eng::Ref<eng::Renderer> target; // none authored: the renderer on the widget's object
    int targetMaterialElement = 0;
    ENG_FIELDS(autoStart, animationMode, copyMode, color, speed, target, time, timeDirection, targetMaterialElement)

protected:
    bool Usable() const override;
    eng::Color Current() const override;
    void Write(eng::Color c) override;
    void DefaultTarget() override;
};

class ColorAnimationAlways final : public ColorAnimation3D {
public:
    void Update() override;
};

class ColorAnimationOnView final : public ColorAnimation3D {
public:
    void OnEnable() override;
    void OnDisable() override;

private:
    ViewStepper view_;
};

// Steps once per frame.
class UiColorAnimation final : public ColorAnimationBase {
public:
    eng::Ref<eng::Graphic> target; // none authored: the graphic on the widget's object
    ENG_FIELDS(autoStart, animationMode, copyMode, color, speed, target, time, timeDirection)

    void Update() override;

protected:
    bool Usable() const override { return target.Get() != nullptr; }
    eng::Color Current() const override { return target->Color(); }
    void Write(eng::Color c) override { target->SetColor(c); }
    void DefaultTarget() override;
};

class ColorAnimationBroadcaster final : public eng::Behaviour {
public:
    std::string targetTag; // empty: every colour animation
    ENG_FIELDS(targetTag)
    void PlayAll(bool reset);
    void StopAll();
};

// Switchers: Set(index) picks entry `index` of the list; nothing when the target is missing, the
// index is outside the list or the material slot is outside the renderer's materials.
class ColorSet final : public eng::Behaviour {
public:
    eng::Ref<eng::Renderer> target;
    int targetMaterialElement = 0;
    std::vector<eng::Color> colors;
    ENG_FIELDS(target, targetMaterialElement, colors)
    void Set(int index);
};

class MaterialSet final : public eng::Behaviour {
public:
    eng::Ref<eng::Renderer> target;
    int targetMaterialElement = 0;
    std::vector<eng::AssetRef<eng::Material>> materials;
    ENG_FIELDS(target, targetMaterialElement, materials)
    // Puts the chosen material on the slot as its shared material (the slot's own instance, with any
    // colour written to it, is dropped so that the new material shows).
    void Set(int index);
};

class UiColorSet final : public eng::Behaviour {
public:
    eng::Ref<eng::Graphic> target;
    std::vector<eng::Color> list;
    ENG_FIELDS(target, list)
    void Set(int index);
};

void RegisterColorMotions(eng::ComponentRegistry& registry);

} // namespace Torvik
