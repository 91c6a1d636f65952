#include "platform/ui/event_system.h"

#include <exception>
#include <string>

#include "platform/base/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/rect_mask.h"
#include "platform/ui/selectable.h"

namespace eng {

namespace {

EventSystem* gCurrent = nullptr;

// The active and enabled components of `o` that implement H.
template <class H>
std::vector<H*> Handlers(SceneObject& o) {
    std::vector<H*> out;
    if (!o.Alive() || !o.ActiveInHierarchy()) {
        return out;
    }
    for (const auto& c : o.Components()) {
        if (c->Alive() && c->IsActiveAndEnabled()) {
            if (auto* h = dynamic_cast<H*>(c.get())) {
                out.push_back(h);
            }
        }
    }
    return out;
}

// The nearest object from `o` up through its parents with a handler of H.
template <class H>
SceneObject* FindHandler(SceneObject* o) {
    for (; o != nullptr; o = o->Parent()) {
        if (!Handlers<H>(*o).empty()) {
            return o;
        }
    }
    return nullptr;
}

// Calls every handler of H on `o`; an exception is logged and the others still run.
template <class H, class F>
void Execute(SceneObject* o, PointerEventData& data, const char* what, F&& call) {
    if (o == nullptr) {
        return;
    }
    for (H* h : Handlers<H>(*o)) {
        data.ResetUsed();
        try {
            call(*h, data);
        } catch (const std::exception& e) {
            Log::Error(std::string("Exception in ") + what + " on '" + o->Name() + "': " + e.what());
        } catch (...) {
            Log::Error(std::string("Exception in ") + what + " on '" + o->Name() + "'");
        }
    }
}

SceneObject* SelectableOwner(SceneObject* o) {
    for (; o != nullptr; o = o->Parent()) {
        if (!Handlers<Selectable>(*o).empty()) {
            return o;
        }
    }
    return nullptr;
}

std::vector<SceneObject*> Chain(SceneObject* hit) {
    std::vector<SceneObject*> chain;
    for (SceneObject* o = hit; o != nullptr; o = o->Parent()) {
        chain.insert(chain.begin(), o);
    }
    return chain;
}

} // namespace

EventSystem::EventSystem(EventSystemSettings settings) : settings_(settings), previous_(gCurrent) {
    gCurrent = this;
}

EventSystem::~EventSystem() {
    if (gCurrent == this) {
        gCurrent = previous_;
    }
}

EventSystem* EventSystem::Current() {
    return gCurrent;
}

float EventSystem::Threshold() const {
    const float dpi = World::HasCurrent() ? World::Current().Input().dpiScale : 1.0f;
    return settings_.dragThreshold * (dpi > 0 ? dpi : 1.0f);
}

void EventSystem::SetMultiTouchEnabled(bool enabled) {
    settings_.multiTouch = enabled;
    if (enabled) {
        return;
    }
    for (auto& [id, p] : pointers_) {
        if (id != 0) {
            Release(p, p.data.position, true);
        }
    }
    // A handler may turn multi-touch off while Process still holds the record of the pointer it
    // handles (a second finger's tap that starts play): the records are then forgotten after the
    // frame's events.
    if (processing_ == 0) {
        ForgetOtherPointers();
    }
}

void EventSystem::ForgetOtherPointers() {
    std::erase_if(pointers_, [](const auto& entry) { return entry.first != 0; });
}

void EventSystem::Process(const std::vector<PointerEvent>& events, double now) {
    ++processing_;
    struct Done {
        EventSystem& self;
        ~Done() {
            if (--self.processing_ == 0 && !self.settings_.multiTouch) {
                self.ForgetOtherPointers();
            }
        }
    } done{*this};
    for (const PointerEvent& e : events) {
        if (!settings_.multiTouch && e.pointerId != 0) {
            continue;
        }
        PointerType& p = pointers_[e.pointerId];
        p.data.pointerId = e.pointerId;
        switch (e.phase) {
        case PointerPhase::Down:
            if (p.down) { // a missed release: end the old press first
                Release(p, p.data.position, true);
            }
            Down(p, e.position, now);
            break;
        case PointerPhase::Move:
            Move(p, e.position);
            break;
        case PointerPhase::Up:
            Release(p, e.position, false);
            break;
        case PointerPhase::Cancel:
            Release(p, e.position, true);
            break;
        }
    }
}

void EventSystem::Down(PointerType& p, Vector2 position, double now) {
    PointerEventData& d = p.data;
    d.delta = position - d.position;
    d.position = position;
    d.pressPosition = position;
    d.dragging = false;
    d.eligibleForClick = true;
    const UiRaycastHit hit = Raycast(position);
    SceneObject* hitObject = hit.Object();
    d.pressEventCamera = hit.camera;
    d.enterEventCamera = hit.camera;
    UpdateHover(p, hitObject);

    // Pressing anything but the selected element (or nothing) drops the selection.
    if (SelectableOwner(hitObject) != selected_.Get()) {
        SetSelected(nullptr);
    }

    SceneObject* downTarget = FindHandler<IPointerDownHandler>(hitObject);
    SceneObject* clickTarget = FindHandler<IPointerClickHandler>(hitObject);
    SceneObject* pressed = downTarget != nullptr ? downTarget : clickTarget;
    if (pressed != nullptr && p.lastClickTarget.Get() == pressed && now - p.lastPressTime < settings_.multiClickTime) {
        ++d.clickCount;
    } else {
        d.clickCount = 1;
    }
    p.lastPressTime = now;
    p.lastClickTarget = pressed;
    d.clickTime = now;
    d.rawPointerPress = hitObject;
    d.pointerPress = pressed;
    d.pointerDrag = FindHandler<IDragHandler>(hitObject);
    p.clickTarget = clickTarget;
    p.down = true;
    Execute<IPointerDownHandler>(downTarget, d, "OnPointerDown",
                                 [](IPointerDownHandler& h, PointerEventData& e) { h.OnPointerDown(e); });
}

void EventSystem::Move(PointerType& p, Vector2 position) {
    PointerEventData& d = p.data;
    d.delta = position - d.position;
    d.position = position;
    const UiRaycastHit hit = Raycast(position);
    d.enterEventCamera = hit.camera;
    UpdateHover(p, hit.Object());
    if (!p.down) {
        return;
    }
    if (!d.dragging && (position - d.pressPosition).Magnitude() >= Threshold()) {
        d.eligibleForClick = false;
        d.dragging = true;
        SceneObject* drag = d.pointerDrag.Get();
        if (drag != nullptr) {
            Execute<IBeginDragHandler>(drag, d, "OnBeginDrag",
                                       [](IBeginDragHandler& h, PointerEventData& e) { h.OnBeginDrag(e); });
        }
        // The dragged element takes over: the pressed one (a button in a list) lets go.
        SceneObject* pressed = d.pointerPress.Get();
        if (drag != nullptr && pressed != nullptr && pressed != drag) {
            Execute<IPointerUpHandler>(pressed, d, "OnPointerUp",
                                       [](IPointerUpHandler& h, PointerEventData& e) { h.OnPointerUp(e); });
            d.pointerPress = nullptr;
            p.clickTarget = nullptr;
        }
    }
    if (d.dragging) {
        Execute<IDragHandler>(d.pointerDrag.Get(), d, "OnDrag",
                              [](IDragHandler& h, PointerEventData& e) { h.OnDrag(e); });
    }
}

void EventSystem::Release(PointerType& p, Vector2 position, bool cancelled) {
    PointerEventData& d = p.data;
    if (p.down && position != d.position) {
        Move(p, position);
    }
    d.delta = position - d.position;
    d.position = position;
    const UiRaycastHit hit = Raycast(position);
    if (p.down) {
        p.down = false;
        Execute<IPointerUpHandler>(d.pointerPress.Get(), d, "OnPointerUp",
                                   [](IPointerUpHandler& h, PointerEventData& e) { h.OnPointerUp(e); });
        SceneObject* clickTarget = p.clickTarget.Get();
        if (!cancelled && d.eligibleForClick && clickTarget != nullptr &&
            FindHandler<IPointerClickHandler>(hit.Object()) == clickTarget) {
            Execute<IPointerClickHandler>(clickTarget, d, "OnPointerClick",
                                          [](IPointerClickHandler& h, PointerEventData& e) { h.OnPointerClick(e); });
        }
        if (d.dragging && d.pointerDrag) {
            Execute<IEndDragHandler>(d.pointerDrag.Get(), d, "OnEndDrag",
                                     [](IEndDragHandler& h, PointerEventData& e) { h.OnEndDrag(e); });
        }
    }
    d.dragging = false;
    d.eligibleForClick = false;
    d.pointerPress = nullptr;
    d.pointerDrag = nullptr;
    p.clickTarget = nullptr;
    d.enterEventCamera = hit.camera;
    UpdateHover(p, cancelled || settings_.exitOnRelease ? nullptr : hit.Object());
}

void EventSystem::UpdateHover(PointerType& p, SceneObject* hit) {
    const std::vector<SceneObject*> chain = Chain(hit);
    std::size_t common = 0;
    while (common < chain.size() && common < p.hovered.size() && p.hovered[common].Get() == chain[common]) {
        ++common;
    }
    // Left: deepest first. Entered: outermost first.
    const std::vector<Ref<SceneObject>> old = std::move(p.hovered);
    p.hovered.assign(chain.begin(), chain.end());
    p.data.pointerEnter = hit;
    for (std::size_t i = old.size(); i > common; --i) {
        Execute<IPointerExitHandler>(old[i - 1].Get(), p.data, "OnPointerExit",
                                     [](IPointerExitHandler& h, PointerEventData& e) { h.OnPointerExit(e); });
    }
    for (std::size_t i = common; i < chain.size(); ++i) {
        Execute<IPointerEnterHandler>(chain[i], p.data, "OnPointerEnter",
                                      [](IPointerEnterHandler& h, PointerEventData& e) { h.OnPointerEnter(e); });
    }
}

UiRaycastHit EventSystem::Raycast(Vector2 screenPoint) const {
    std::vector<UiRaycastHit> all = RaycastAll(screenPoint);
    return all.empty() ? UiRaycastHit{} : all.front();
}

std::vector<UiRaycastHit> EventSystem::RaycastAll(Vector2 screenPoint) const {
    std::vector<UiRaycastHit> hits;
    if (targets_ == nullptr) {
        return hits;
    }
    const Canvas* cachedCanvas = nullptr;
    const CanvasCamera* camera = nullptr;
    bool hittable = false;
    for (auto it = targets_->rbegin(); it != targets_->rend(); ++it) {
        Graphic* g = it->graphic.Get();
        const Canvas* canvas = it->canvas.Get();
        if (g == nullptr || canvas == nullptr || !g->Alive() || !g->IsActiveAndEnabled() || !g->RaycastTarget()) {
            continue;
        }
        if (canvas != cachedCanvas) {
            cachedCanvas = canvas;
            camera = canvas->EventCamera();
            hittable =
                canvas->IsActiveAndEnabled() && (camera != nullptr || canvas->RenderMode() != RenderMode::WorldSpace);
        }
        if (!hittable) {
            continue;
        }
        const SceneObject& o = g->SceneObject();
        if (!CanvasGroup::BlocksRaycasts(o) || !RectMask::IsVisibleAt(o, screenPoint, camera) ||
            !g->Raycast(screenPoint, camera)) {
            continue;
        }
        hits.push_back({g, camera});
    }
    return hits;
}

bool EventSystem::IsPointerOverUi(int pointerId) const {
    auto it = pointers_.find(pointerId);
    return it != pointers_.end() && it->second.data.pointerEnter.Alive();
}

const PointerEventData* EventSystem::Pointer(int pointerId) const {
    auto it = pointers_.find(pointerId);
    return it == pointers_.end() ? nullptr : &it->second.data;
}

void EventSystem::SetSelected(SceneObject* object) {
    if (selecting_ || object == selected_.Get()) {
        return;
    }
    selecting_ = true;
    SceneObject* old = selected_.Get();
    selected_ = object;
    if (old != nullptr) {
        for (const auto& c : old->Components()) {
            if (auto* s = dynamic_cast<Selectable*>(c.get()); s != nullptr && s->Alive()) {
                s->OnDeselect();
            }
        }
    }
    if (object != nullptr) {
        for (const auto& c : object->Components()) {
            if (auto* s = dynamic_cast<Selectable*>(c.get()); s != nullptr && s->Alive()) {
                s->OnSelect();
            }
        }
    }
    selecting_ = false;
}

void EventSystem::CancelAll() {
    for (auto& [id, p] : pointers_) {
        Release(p, p.data.position, true);
    }
}

} // namespace eng
