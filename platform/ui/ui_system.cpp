#include "platform/ui/ui_system.h"

#include <algorithm>

#include "platform/ui/canvas.h"
#include "platform/ui/input_field.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/selectable.h"

namespace eng {

namespace {
UiSystem* gCurrent = nullptr;
}

UiSystem::UiSystem(World& world, UiSystemSettings settings)
    : world_(world), previous_(gCurrent), events_(settings.events) {
    gCurrent = this;
    world_.AddSystem(this, settings.order);
    events_.SetTargets(&drawList_);
}

UiSystem::~UiSystem() {
    world_.RemoveSystem(this);
    if (gCurrent == this) {
        gCurrent = previous_;
    }
}

UiSystem* UiSystem::Current() {
    return gCurrent;
}

void UiSystem::Layout() {
    batches_.clear();
    selectables_.clear();
    scrollRects_.clear();
    inputFields_.clear();
    const Vector2 screen = world_.Input().screenSize;
    for (Scene* scene : {&world_.CurrentScene(), &world_.PersistentScene()}) {
        const auto& roots = scene->Roots();
        for (std::size_t i = 0; i < roots.size(); ++i) {
            Visit(*roots[i], -1, nullptr, screen);
        }
    }
    // Camera and world canvases below overlays; then by sorting order; ties keep scene order.
    std::stable_sort(batches_.begin(), batches_.end(), [](const Batch& a, const Batch& b) {
        const bool overlayA = a.canvas->RenderMode() == RenderMode::ScreenSpaceOverlay;
        const bool overlayB = b.canvas->RenderMode() == RenderMode::ScreenSpaceOverlay;
        if (overlayA != overlayB) {
            return !overlayA;
        }
        return a.canvas->SortingOrder() < b.canvas->SortingOrder();
    });
    drawList_.clear();
    for (const Batch& b : batches_) {
        for (Graphic* g : b.graphics) {
            drawList_.push_back({g, b.canvas});
        }
    }
}

void UiSystem::Visit(SceneObject& object, int batch, const RectTransform* parent, Vector2 screen) {
    if (!object.Alive() || !object.ActiveInHierarchy()) {
        return;
    }
    RectTransform* rt = object.GetComponent<RectTransform>();
    if (Canvas* canvas = object.GetComponent<Canvas>()) {
        if (!canvas->IsActiveAndEnabled()) {
            return; // a disabled canvas hides its whole tree
        }
        if (batch < 0) {
            canvas->ApplyRootLayout(screen);
            batches_.push_back({canvas, batches_.size(), {}});
            batch = static_cast<int>(batches_.size()) - 1;
            parent = nullptr; // a root canvas is never placed in a parent rectangle
        }
    }
    if (batch >= 0) {
        if (rt != nullptr && parent != nullptr) {
            rt->ApplyLayout(parent->Rect());
        }
        for (const auto& c : object.Components()) {
            Component* component = c.get();
            if (!component->Alive() || !component->IsActiveAndEnabled()) {
                continue;
            }
            if (auto* g = dynamic_cast<Graphic*>(component)) {
                batches_[static_cast<std::size_t>(batch)].graphics.push_back(g);
            }
            if (auto* s = dynamic_cast<Selectable*>(component)) {
                selectables_.push_back(s);
            }
            if (auto* s = dynamic_cast<ScrollRect*>(component)) {
                scrollRects_.push_back(s);
            }
            if (auto* f = dynamic_cast<InputField*>(component)) {
                inputFields_.push_back(f);
            }
        }
    }
    // By index: a size-changed listener may add children while we walk.
    for (std::size_t i = 0; i < object.Children().size(); ++i) {
        Visit(*object.Children()[i], batch, batch >= 0 ? rt : nullptr, screen);
    }
}

void UiSystem::UiUpdate() {
    Layout();
    events_.Process(world_.Input().pointerEvents, world_.Time().unscaledTime);
    for (const Ref<InputField>& f : inputFields_) {
        if (InputField* field = f.Get(); field != nullptr && field->Alive()) {
            field->ProcessKeyboard();
        }
    }
    const float dt = world_.Time().unscaledDeltaTime;
    for (const Ref<ScrollRect>& s : scrollRects_) {
        if (ScrollRect* scroll = s.Get(); scroll != nullptr && scroll->IsActiveAndEnabled()) {
            scroll->Tick(dt);
        }
    }
    for (const UiDrawItem& item : drawList_) {
        if (Graphic* g = item.graphic.Get()) {
            g->AdvanceFade(dt);
        }
    }
    for (const Ref<Selectable>& s : selectables_) {
        if (Selectable* selectable = s.Get(); selectable != nullptr && selectable->Alive()) {
            selectable->RefreshState();
        }
    }
}

void UiSystem::OnObjectDestroyed(SceneObject& object) {
    if (events_.CurrentSelected() == &object) {
        events_.SetSelected(nullptr);
    }
}

bool UiSystem::TextInputWanted() const {
    return std::any_of(inputFields_.begin(), inputFields_.end(), [](const Ref<InputField>& f) {
        const InputField* field = f.Get();
        return field != nullptr && field->IsFocused();
    });
}

void UiSystem::ApplicationPause(bool paused) {
    if (paused) {
        EventSystem().CancelAll();
    }
}

} // namespace eng
