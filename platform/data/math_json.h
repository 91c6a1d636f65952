#pragma once
// JSON forms of the math types, for records that hold them (include this header instead of fields.h).
//
//   Vector2/3/4, Vector2Int/3Int, Quaternion   {"x","y"[,"z"[,"w"]]}
//   Color {"r","g","b","a"}, Color32 the same with integers 0..255
//   Rect {"x","y","width","height"}
//   Keyframe {"time","value","inTangent","outTangent"}
//   AnimationCurve {"keys":[...],"preWrapMode","postWrapMode"}; keys are sorted by time after reading
//   Gradient {"colorKeys":[{"color","time"}],"alphaKeys":[{"alpha","time"}],"mode"}
//   MinMaxValue {"mode","constantMin","constantMax","curveMin","curveMax","curveMultiplier"}
//   MinMaxColor {"mode","colorMin","colorMax","gradientMin","gradientMax"}
// Enums (WrapMode, GradientMode, MinMaxMode, ...) are integers. The usual reading rules apply: missing
// components keep their defaults (a Quaternion without "w" keeps w = 1), errors are located by path.

#include "platform/data/fields.h"
#include "platform/math/color.h"
#include "platform/math/curve.h"
#include "platform/math/gradient.h"
#include "platform/math/min_max.h"
#include "platform/math/quaternion.h"
#include "platform/math/rect.h"
#include "platform/math/vector.h"

namespace eng {

ENG_DECLARE_JSON_TRAITS(Vector2);
ENG_DECLARE_JSON_TRAITS(Vector3);
ENG_DECLARE_JSON_TRAITS(Vector4);
ENG_DECLARE_JSON_TRAITS(Vector2Int);
ENG_DECLARE_JSON_TRAITS(Vector3Int);
ENG_DECLARE_JSON_TRAITS(Quaternion);
ENG_DECLARE_JSON_TRAITS(Color);
ENG_DECLARE_JSON_TRAITS(Color32);
ENG_DECLARE_JSON_TRAITS(Rect);
ENG_DECLARE_JSON_TRAITS(Keyframe);
ENG_DECLARE_JSON_TRAITS(AnimationCurve);
ENG_DECLARE_JSON_TRAITS(GradientColorKey);
ENG_DECLARE_JSON_TRAITS(GradientAlphaKey);
ENG_DECLARE_JSON_TRAITS(Gradient);
ENG_DECLARE_JSON_TRAITS(MinMaxValue);
ENG_DECLARE_JSON_TRAITS(MinMaxColor);

} // namespace eng
