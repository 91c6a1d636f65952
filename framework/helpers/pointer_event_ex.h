#pragma once
// Pointer data for controls that poll the pointer every frame instead of receiving events (the
// on-screen sticks and wheels).

#include <optional>

#include "platform/ui/event_system.h"
#include "platform/ui/pointer_events.h"

namespace Torvik::PointerEventEx {

// Fills `cached` with the primary pointer as it is now and returns it; `cached` is created on first
// use and reset on every later one, keeping only its position so that the movement can be measured.
//   position  the pointer's current position (mouse or first finger), screen pixels
//   delta     the movement since the previous call with the same `cached` (zero on the first)
//   button    the primary one
//   pointerEnter, enterEventCamera
//             the topmost UI hit under the pointer whose object is still alive, with its canvas's
//             event camera (null for overlays); both null when nothing is hit. The camera is only
//             valid for this frame.
// A null `eventSystem` stands for the current one; without any, nothing is filled and null returned.
// The input layer has no cursor lock and no scroll wheel, so there is nothing to copy for either.
eng::PointerEventData* GetEventData(eng::EventSystem* eventSystem, std::optional<eng::PointerEventData>& cached);

} // namespace Torvik::PointerEventEx
