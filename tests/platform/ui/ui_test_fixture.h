#pragma once
// A headless world with a UI system, a 1080 x 1920 screen and helpers to build canvases, boxes and
// scripted pointer input.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/input.h"
#include "platform/testing/world_fixture.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_camera.h"
#include "platform/ui/image.h"
#include "platform/ui/pointer_events.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace eng::testing {

// Writes "<object>:<event>" for every pointer event it receives.
class Recorder : public Behaviour,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler,
                 public IPointerEnterHandler,
                 public IPointerExitHandler,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler {
public:
    explicit Recorder(std::vector<std::string>* log) : log_(log) {}
    void OnPointerDown(PointerEventData&) override { Add("down"); }
    void OnPointerUp(PointerEventData&) override { Add("up"); }
    void OnPointerClick(PointerEventData&) override { Add("click"); }
    void OnPointerEnter(PointerEventData&) override { Add("enter"); }
    void OnPointerExit(PointerEventData&) override { Add("exit"); }
    void OnBeginDrag(PointerEventData&) override { Add("begindrag"); }
    void OnDrag(PointerEventData&) override { Add("drag"); }
    void OnEndDrag(PointerEventData&) override { Add("enddrag"); }

private:
    void Add(const char* what) { log_->push_back(SceneObject().Name() + ":" + what); }
    std::vector<std::string>* log_;
};

// An orthographic camera looking along +z from `position`: one world unit is `pixelsPerUnit` pixels
// and the screen centre looks at the camera's x, y.
class FakeCamera : public Component, public CanvasCamera {
public:
    float pixelsPerUnit = 100;
    Vector3 WorldToScreenPoint(Vector3 world) const override {
        const Vector3 p = Transform().Position();
        const Vector2 half = Input::ScreenSize() * 0.5f;
        return {(world.x - p.x) * pixelsPerUnit + half.x, (world.y - p.y) * pixelsPerUnit + half.y, world.z - p.z};
    }
    Ray ScreenPointToRay(Vector2 screen) const override {
        const Vector3 p = Transform().Position();
        const Vector2 offset = (screen - Input::ScreenSize() * 0.5f) / pixelsPerUnit;
        return Ray({p.x + offset.x, p.y + offset.y, p.z}, Vector3::Forward());
    }
};

class UiTest : public WorldTest {
protected:
    UiTest() {
        Input::SetScreenSize({1080, 1920});
        ui_ = std::make_unique<UiSystem>(World());
    }
    ~UiTest() override { ui_.reset(); }

    UiSystem& Ui() { return *ui_; }
    EventSystem& Events() { return ui_->EventSystem(); }

    Canvas* MakeCanvas(const std::string& name = "Canvas", int sortingOrder = 0) {
        auto* canvas = World().CreateObject(name)->AddComponent<Canvas>();
        canvas->SetSortingOrder(sortingOrder);
        return canvas;
    }
    // An element whose rectangle is `r` in its parent's space measured from the parent's bottom left.
    template <class T = Image>
    T* MakeBox(const std::string& name, Component* parent, Rect r) {
        SceneObject* o = World().CreateObject(name, &parent->Transform());
        RectTransform* rt = o->AddComponent<RectTransform>();
        rt->SetAnchors({0, 0}, {0, 0});
        rt->SetPivot({0, 0});
        rt->SetAnchoredPosition(r.Position());
        rt->SetSizeDelta(r.Size());
        return o->AddComponent<T>();
    }
    Recorder* Record(Component* c) { return c->SceneObject().AddComponent<Recorder>(&log_); }

    void Pointer(PointerPhase phase, Vector2 at, int id = 0) { Input::QueuePointer({id, phase, at}); }
    // Down and up at the same point within one frame.
    void Tap(Vector2 at, int id = 0) {
        Pointer(PointerPhase::Down, at, id);
        Pointer(PointerPhase::Up, at, id);
        Step();
    }

    std::vector<std::string> log_;

private:
    std::unique_ptr<UiSystem> ui_;
};

} // namespace eng::testing
