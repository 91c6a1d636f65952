#pragma once
// The root of a UI tree: how it is placed (over the screen, in front of a camera, or in the world),
// its drawing order among canvases, and its scale.
//
// Screen-space canvases cover the screen; their root rectangle is the screen size divided by the
// scale factor, so one canvas unit is `scaleFactor` pixels. With ScaleWithScreenSize the factor
// follows the screen: log2 of the width ratio and of the height ratio (screen / reference) are mixed
// by matchWidthOrHeight (0 width, 1 height) and raised back to a power of two. An overlay canvas is
// posed so that its world space is screen pixels (x, y from the bottom left, z = 0). A camera canvas
// faces the camera at planeDistance and fills its view; without a camera it behaves as an overlay.
// World-space canvases keep the pose and size they were given and need a camera for pointer input.
//
// Drawing order, bottom to top: camera and world canvases, then overlay canvases; within each,
// ascending sortingOrder, ties in scene order. Inside a canvas, parents are drawn before their
// children and earlier siblings before later ones. A canvas below another canvas is part of it.

#include <functional>
#include <string>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/data/math_json.h"
#include "platform/math/vector.h"
#include "platform/resources/template_field_context.h"

namespace eng {

class CanvasCamera;
class RectTransform;

enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };
enum class CanvasScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };

class Canvas final : public Behaviour {
public:
    void Awake() override;

    eng::RenderMode RenderMode() const { return renderMode_; }
    void SetRenderMode(eng::RenderMode mode) {
        renderMode_ = mode;
        Refresh();
    }
    int SortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(int order) { sortingOrder_ = order; }

    CanvasScaleMode ScaleMode() const { return scaleMode_; }
    void SetScaleMode(CanvasScaleMode mode) {
        scaleMode_ = mode;
        Refresh();
    }
    // Pixels, e.g. 1080 x 1920 for a portrait phone layout.
    Vector2 ReferenceResolution() const { return referenceResolution_; }
    void SetReferenceResolution(Vector2 pixels) {
        referenceResolution_ = pixels;
        Refresh();
    }
    float MatchWidthOrHeight() const { return matchWidthOrHeight_; }
    void SetMatchWidthOrHeight(float match);
    // The factor for the current screen (Input::screenSize()); ConstantPixelSize and world-space
    // canvases use the constant one.
    float ScaleFactor() const;
    void SetScaleFactor(float constant);
    static float ComputeScaleFactor(Vector2 screen, Vector2 reference, float matchWidthOrHeight);

    // World units between the camera and a camera canvas.
    float PlaneDistance() const { return planeDistance_; }
    void SetPlaneDistance(float distance) {
        planeDistance_ = distance;
        Refresh();
    }
    // A camera component (the renderer's, implementing CanvasCamera). Camera and world canvases without
    // one use the default camera (see SetDefaultCameraResolver).
    const Ref<Component>& WorldCamera() const { return worldCamera_; }
    void SetWorldCamera(Component* camera) {
        worldCamera_ = camera;
        Refresh();
    }
    // The camera pointer input on this canvas is seen through: null for overlays and for camera
    // canvases without a camera.
    const CanvasCamera* EventCamera() const;
    // Installed by the renderer: the camera canvases use when none is set ("the main camera"); reset
    // between tests.
    static void SetDefaultCameraResolver(std::function<Component*()> resolver);

    // No canvas above this one.
    bool IsRootCanvas() const;
    // The root canvas of this canvas's tree (itself when it is a root).
    Canvas* RootCanvas();
    // Poses the root canvas and sizes its rectangle for this screen (the UI step calls it).
    void ApplyRootLayout(Vector2 screenSize);

    template <class V>
    void VisitFields(V& v) {
        VisitAll(*this, v);
    }
    template <class V>
    void VisitFields(V& v) const {
        VisitAll(*this, v);
    }

private:
    template <class Self, class V>
    static void VisitAll(Self& self, V& v) {
        v("renderMode", self.renderMode_);
        v("sortingOrder", self.sortingOrder_);
        v("scaleMode", self.scaleMode_);
        v("referenceResolution", self.referenceResolution_);
        v("matchWidthOrHeight", self.matchWidthOrHeight_);
        v("scaleFactor", self.scaleFactor_);
        v("planeDistance", self.planeDistance_);
        v("worldCamera", self.worldCamera_);
    }
    Component* ResolveCamera() const;
    // Re-poses a root canvas at once, so its rectangle is right before the next UI step.
    void Refresh();

    eng::RenderMode renderMode_ = RenderMode::ScreenSpaceOverlay;
    int sortingOrder_ = 0;
    CanvasScaleMode scaleMode_ = CanvasScaleMode::ConstantPixelSize;
    Vector2 referenceResolution_{1080, 1920};
    float matchWidthOrHeight_ = 0;
    float scaleFactor_ = 1;
    float planeDistance_ = 100;
    Ref<Component> worldCamera_;
};

} // namespace eng
