#pragma once
// The UI's part of the frame (the world's UI step, unscaled time):
//   1. layout: every root canvas is posed and sized for the screen, then every element below it is
//      placed in its parent's rectangle, top down; the drawing list is rebuilt;
//   2. pointer events of the frame (EventSystem), then the focused input field's typing;
//   3. motion: scroll inertia and clamping, colour fades, selectable states.
// The renderer draws `drawList()` in its order; the list holds references, so it stays safe to read
// at any time (entries whose graphic is gone read null).
//
// One UI system serves one world: create it after the world and destroy it before (the app and the
// test fixture own it). The last one created is current.

#include <vector>

#include "platform/core/world.h"
#include "platform/ui/event_system.h"

namespace eng {

class InputField;
class RectTransform;
class ScrollRect;
class Selectable;

struct UiSystemSettings {
    int order = 0; // among the world's systems
    EventSystemSettings events{};
};

class UiSystem final : public EngineSystem {
public:
    explicit UiSystem(World& world, UiSystemSettings settings = {});
    ~UiSystem() override;
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    static UiSystem* Current();

    void UiUpdate() override;
    // Presses in progress end (without clicks) when the application goes to the background.
    void ApplicationPause(bool paused) override;
    void OnObjectDestroyed(SceneObject& object) override;

    // Runs the layout step alone (code that needs positions before the frame's UI step).
    void Layout();
    eng::EventSystem& EventSystem() { return events_; }
    // Every enabled graphic on an enabled root canvas, bottom first (see canvas.h for the order).
    const std::vector<UiDrawItem>& DrawList() const { return drawList_; }
    // An input field is focused: the window should show the on-screen keyboard.
    bool TextInputWanted() const;

private:
    struct Batch {
        Canvas* canvas;
        std::size_t sceneOrder;
        std::vector<Graphic*> graphics;
    };
    void Visit(SceneObject& object, int batch, const RectTransform* parent, Vector2 screen);

    World& world_;
    UiSystem* previous_ = nullptr;
    eng::EventSystem events_;
    std::vector<Batch> batches_;
    std::vector<UiDrawItem> drawList_;
    std::vector<Ref<Selectable>> selectables_;
    std::vector<Ref<ScrollRect>> scrollRects_;
    std::vector<Ref<InputField>> inputFields_;
};

} // namespace eng
