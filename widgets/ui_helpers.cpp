/*
 * Registers the UI helper widgets with the component registry, each under a string equal to its
 * class name. The strings are separate literals, so renaming a class does not change its
 * registered name.
 */
#include "widgets/ui_helpers.h"

#include "platform/resources/asset_ref.h"
#include "widgets/ui_helpers_animation.h"
#include "widgets/ui_helpers_lists.h"
#include "widgets/ui_helpers_shapes.h"
#include "widgets/ui_juicy_button.h"

namespace Torvik::widgets {

void RegisterHelpers(eng::ComponentRegistry& registry) {
    registry.Register<UIDragable>("UIDragable");
    registry.Register<UIScrollOptimizer>("UIScrollOptimizer");
    registry.Register<UiJuicyButton>("UiJuicyButton");
    registry.Register<SimpleAnimation>("SimpleAnimation");
    registry.Register<SequentialAnimation>("SequentialAnimation");
    registry.Register<OldUIColorAnimation>("OldUIColorAnimation");
    registry.Register<BezierLine>("BezierLine");
    registry.Register<UIProgressBar>("UIProgressBar");
    registry.Register<FitToWidthProjection>("FitToWidthProjection");
    // Takes the registration call for types without fields, unlike the widgets above.
    registry.RegisterWithoutFields<BrushPrefab>("BrushPrefab");
}

} // namespace Torvik::widgets
