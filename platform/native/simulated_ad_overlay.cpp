#include "platform/native/simulated_ad_overlay.h"

#include <cmath>

#include "platform/core/input.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace eng {

namespace {

// Above every canvas the game builds.
constexpr int kSortingOrder = 30000;

RectTransform* Element(const std::string& name, Transform& parent, Vector2 anchorMin, Vector2 anchorMax,
                       Vector2 size = {0, 0}) {
    SceneObject* o = World::Current().CreateObject(name, &parent);
    RectTransform* rt = o->AddComponent<RectTransform>();
    rt->SetAnchors(anchorMin, anchorMax);
    rt->SetPivot({0.5f, 0.5f});
    rt->SetAnchoredPosition({0, 0});
    rt->SetSizeDelta(size);
    return rt;
}

Text* Label(Transform& parent, const std::string& text, int size) {
    RectTransform* rt = Element("Label", parent, {0, 0}, {1, 1});
    Text* label = rt->SceneObject().AddComponent<Text>();
    label->SetText(text);
    label->SetFontSize(size);
    label->SetAlignment(TextAnchor::MiddleCenter);
    label->SetColor(Color::White());
    label->SetRaycastTarget(false);
    return label;
}

} // namespace

SimulatedAdOverlay* SimulatedAdOverlay::Open(Options options) {
    World& world = World::Current();
    eng::SceneObject* root = world.CreateObject("SimulatedAd");
    world.MakePersistent(root);
    Canvas* canvas = root->AddComponent<Canvas>();
    canvas->SetRenderMode(RenderMode::ScreenSpaceOverlay);
    canvas->SetSortingOrder(kSortingOrder);
    canvas->SetScaleMode(CanvasScaleMode::ScaleWithScreenSize);
    canvas->SetReferenceResolution({1080, 1920});

    // The shade takes every pointer event: nothing below can be touched while the ad is open.
    RectTransform* shade = Element("Shade", root->Transform(), {0, 0}, {1, 1});
    shade->SceneObject().AddComponent<Image>()->SetColor({0.05f, 0.05f, 0.08f, 0.92f});

    SimulatedAdOverlay* overlay = root->AddComponent<SimulatedAdOverlay>();
    overlay->options_ = std::move(options);
    overlay->remaining_ = std::max(0.0, overlay->options_.seconds);
    overlay->label_ = Label(shade->Transform(), "", 56);

    RectTransform* close = Element("Close", shade->Transform(), {1, 1}, {1, 1}, {240, 120});
    close->SetAnchoredPosition({-150, -100});
    close->SceneObject().AddComponent<Image>()->SetColor({0.35f, 0.35f, 0.4f, 1.0f});
    Label(close->Transform(), "Close", 48);
    Ref<SimulatedAdOverlay> ref(overlay);
    close->SceneObject().AddComponent<Button>()->OnClick().AddListener([ref] {
        if (SimulatedAdOverlay* o = ref.Get()) {
            o->Close();
        }
    });
    overlay->closeButton_ = &close->SceneObject();
    overlay->Refresh();
    return overlay;
}

void SimulatedAdOverlay::Update() {
    if (closed_) {
        return;
    }
    // A full-screen ad takes the device's back key: the screen under it never sees it (the screen
    // manager reads it in the late update).
    World::Current().Input().keysDown[static_cast<int>(KeyCode::Escape)] = false;
    remaining_ = std::max(0.0, remaining_ - static_cast<double>(Time::UnscaledDeltaTime()));
    Refresh();
}

void SimulatedAdOverlay::Close() {
    if (closed_ || !closeShown_) {
        return;
    }
    closed_ = true;
    if (options_.onClose) {
        options_.onClose();
    }
    World::Current().Destroy(&SceneObject());
}

void SimulatedAdOverlay::Refresh() {
    closeShown_ = remaining_ <= 0;
    closeButton_->SetActive(closeShown_);
    std::string text = "Simulated " + options_.type + " ad\n" + options_.placement + "\n\n";
    text += closeShown_ ? std::string("You may close it") : std::to_string(static_cast<int>(std::ceil(remaining_)));
    if (text != label_->GetText()) {
        label_->SetText(std::move(text));
    }
}

} // namespace eng
