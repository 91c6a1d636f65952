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
    const Vector2 screen = world_.input().screenSize;
    for (Scene* scene : {&world_.currentScene(), &world_.persistentScene()}) {
        const auto& roots = scene->roots();
        for (std::size_t i = 0; i < roots.size(); ++i) {
            Visit(*roots[i], -1, nullptr, screen);
        }
    }
    // Camera and world canvases below overlays; then by sorting order; ties keep scene order.
    std::stable_sort(batches_.begin(), batches_.end(), [](const Batch& a, const Batch& b) {
        const bool overlayA = a.canvas->renderMode() == RenderMode::ScreenSpaceOverlay;
        const bool overlayB = b.canvas->renderMode() == RenderMode::ScreenSpaceOverlay;
        if (overlayA != overlayB) {
            return !overlayA;
        }
        return a.canvas->sortingOrder() < b.canvas->sortingOrder();
    });
    drawList_.clear();
    for (const Batch& b : batches_) {
        for (Graphic* g : b.graphics) {
            drawList_.push_back({g, b.canvas});
        }
    }
}

void UiSystem::Visit(SceneObject& object, int batch, const RectTransform* parent, Vector2 screen) {
    if (!object.alive() || !object.activeInHierarchy()) {
        return;
    }
    RectTransform* rt = object.GetComponent<RectTransform>();
    if (Canvas* canvas = object.GetComponent<Canvas>()) {
        if (!canvas->isActiveAndEnabled()) {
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
            rt->ApplyLayout(parent->rect());
        }
        for (const auto& c : object.components()) {
            Component* component = c.get();
            if (!component->alive() || !component->isActiveAndEnabled()) {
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
    for (std::size_t i = 0; i < object.children().size(); ++i) {
        Visit(*object.children()[i], batch, batch >= 0 ? rt : nullptr, screen);
    }
}

void UiSystem::UiUpdate() {
    Layout();
    events_.Process(world_.input().pointerEvents, world_.time().unscaledTime);
    for (const Ref<InputField>& f : inputFields_) {
        if (InputField* field = f.get(); field != nullptr && field->alive()) {
            field->ProcessKeyboard();
        }
    }
    const float dt = world_.time().unscaledDeltaTime;
    for (const Ref<ScrollRect>& s : scrollRects_) {
        if (ScrollRect* scroll = s.get(); scroll != nullptr && scroll->isActiveAndEnabled()) {
            scroll->Tick(dt);
        }
    }
    for (const UiDrawItem& item : drawList_) {
        if (Graphic* g = item.graphic.get()) {
            g->AdvanceFade(dt);
        }
    }
    for (const Ref<Selectable>& s : selectables_) {
        if (Selectable* selectable = s.get(); selectable != nullptr && selectable->alive()) {
            selectable->RefreshState();
        }
    }
}

void UiSystem::OnObjectDestroyed(SceneObject& object) {
    if (events_.currentSelected() == &object) {
        events_.SetSelected(nullptr);
    }
}

bool UiSystem::textInputWanted() const {
    return std::any_of(inputFields_.begin(), inputFields_.end(), [](const Ref<InputField>& f) {
        const InputField* field = f.get();
        return field != nullptr && field->isFocused();
    });
}

void UiSystem::ApplicationPause(bool paused) {
    if (paused) {
        eventSystem().CancelAll();
    }
}

} // namespace eng
