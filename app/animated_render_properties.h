#pragma once
// Lets animation clips drive the colour of an object's renderer ("material.color.r" .. ".a").
// It lives in the app because it joins two engine modules that must not know each other.

namespace orra::app {

void RegisterAnimatedRenderProperties();

} // namespace orra::app
