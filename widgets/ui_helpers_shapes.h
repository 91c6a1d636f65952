#pragma once
// Small geometry helpers of the UI kit: cubic Bezier lines, a progress bar, a camera projection that
// keeps the horizontal view on every screen shape, and an empty marker component.

#include "framework/ui/base.h"
#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/data/fields.h"
#include "platform/data/math_json.h"
#include "platform/math/matrix4x4.h"
#include "platform/math/vector.h"
#include "platform/render/camera.h"
#include "platform/render/line_renderer.h"
#include "platform/ui/rect_transform.h"

namespace Torvik {

struct Bezier {
    // The cubic Bezier point at t (not clamped) from `start` to `end`, whose inner control points are
    // start + startDirection and end + endDirection.
    static eng::Vector3 GetPoint(eng::Vector3 start, eng::Vector3 startDirection, eng::Vector3 end,
                                 eng::Vector3 endDirection, float t);
};

// Lays the positions of the LineRenderer on its object along a Bezier curve: position i of n at
// t = i / (n - 1) (a single position sits at the start). Setting any of the four values, or creating
// the component, rewrites every position.
class BezierLine : public eng::Behaviour {
public:
    template <class V>
    void VisitFields(V& v) {
        VisitAll(*this, v);
    }
    template <class V>
    void VisitFields(V& v) const {
        VisitAll(*this, v);
    }

    void Awake() override;

    eng::Vector3 StartPoint() const { return startPoint_; }
    eng::Vector3 StartDirection() const { return startDirection_; }
    eng::Vector3 EndPoint() const { return endPoint_; }
    eng::Vector3 EndDirection() const { return endDirection_; }
    void SetStartPoint(eng::Vector3 v);
    void SetStartDirection(eng::Vector3 v);
    void SetEndPoint(eng::Vector3 v);
    void SetEndDirection(eng::Vector3 v);
    // Rewrites the line's positions from the four values.
    void Rebuild();

private:
    template <class Self, class V>
    static void VisitAll(Self& self, V& v) {
        v("startPoint", self.startPoint_);
        v("startDirection", self.startDirection_);
        v("endPoint", self.endPoint_);
        v("endDirection", self.endDirection_);
    }

    eng::Vector3 startPoint_{0, 0, 0};
    eng::Vector3 startDirection_{0, 0, 0};
    eng::Vector3 endPoint_{0, 0, 0};
    eng::Vector3 endDirection_{0, 0, 0};
};

// A horizontal bar that fills its anchor: the bar's width is value × (anchor width − barBound.y), and a
// bar that would be barBound.x wide or narrower is hidden (a sliver of a rounded sprite looks broken).
// Refreshed on every SetValue and whenever the anchor's or its own rectangle changes size.
class UIProgressBar : public Base {
public:
    eng::Ref<eng::RectTransform> anchor;
    eng::Ref<eng::RectTransform> bar;
    eng::Vector2 barBound{0, 0}; // x: least visible width, y: margin; canvas units
    float value = 0;             // 0..1 once set through SetValue
    ENG_FIELDS(anchor, bar, barBound, value)

    void Awake() override;
    void Start() override;

    float Value() const { return value; }
    // Clamped to [0, 1].
    void SetValue(float value);
    void Refresh();

private:
    eng::SubscriptionBag sizeWatch_;
};

// On a camera: before it renders, its projection gets 1 / a as the first diagonal element and
// aspect / a as the second, with a = tan(fieldOfView in radians), so the horizontal extent of the view
// stays the same on every screen shape; blended draws are sorted by view depth. The field of view then
// acts as a horizontal half-angle: only values strictly between 0 and 90 degrees work, others leave the
// projection alone. Not for the game camera, whose field of view is vertical. Disables itself on an
// object without a camera.
class FitToWidthProjection : public eng::Behaviour {
public:
    void OnEnable() override;
    void OnDisable() override;

    // The camera's own perspective with the two diagonal elements replaced; the base unchanged when
    // the field of view is out of range.
    static eng::Matrix4x4 Projection(const eng::Matrix4x4& base, float fieldOfView, float aspect);

private:
    void Apply(eng::Camera& camera);
    eng::Subscription preRender_;
};

// An empty marker that templates put on brush objects; code finds brushes by it.
class BrushPrefab : public eng::Component {};

} // namespace Torvik
