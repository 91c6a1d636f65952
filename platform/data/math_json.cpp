#include "platform/data/math_json.h"

#include <algorithm>
#include <string_view>

namespace eng {

namespace {

template <class T, class M>
struct Field {
    std::string_view name;
    M T::*member;
};

template <class T, class M>
constexpr Field<T, M> F(std::string_view name, M T::*member) {
    return {name, member};
}

template <class T, class... M>
void WriteObject(JsonWriter& writer, const T& value, const Field<T, M>&... fields) {
    writer.BeginObject();
    ((writer.Key(fields.name), WriteJson(writer, value.*fields.member)), ...);
    writer.EndObject();
}

template <class T, class... M>
bool ReadObject(const json::Value& value, T& out, ReadContext& context, const Field<T, M>&... fields) {
    if (!value.IsObject()) {
        context.TypeError("an object", value);
        return false;
    }
    (ReadMember(value, fields.name, out.*fields.member, context), ...);
    return true;
}

} // namespace

// Write and Read from one list of named members.
#define ENG_MATH_JSON(Type, ...)                                                                                       \
    void JsonTraits<Type>::Write(JsonWriter& writer, const Type& value) {                                              \
        WriteObject(writer, value, __VA_ARGS__);                                                                       \
    }                                                                                                                  \
    bool JsonTraits<Type>::Read(const json::Value& value, Type& out, ReadContext& context) {                           \
        return ReadObject(value, out, context, __VA_ARGS__);                                                           \
    }

ENG_MATH_JSON(Vector2, F("x", &Vector2::x), F("y", &Vector2::y))
ENG_MATH_JSON(Vector3, F("x", &Vector3::x), F("y", &Vector3::y), F("z", &Vector3::z))
ENG_MATH_JSON(Vector4, F("x", &Vector4::x), F("y", &Vector4::y), F("z", &Vector4::z), F("w", &Vector4::w))
ENG_MATH_JSON(Vector2Int, F("x", &Vector2Int::x), F("y", &Vector2Int::y))
ENG_MATH_JSON(Vector3Int, F("x", &Vector3Int::x), F("y", &Vector3Int::y), F("z", &Vector3Int::z))
ENG_MATH_JSON(Quaternion, F("x", &Quaternion::x), F("y", &Quaternion::y), F("z", &Quaternion::z),
              F("w", &Quaternion::w))
ENG_MATH_JSON(Color, F("r", &Color::r), F("g", &Color::g), F("b", &Color::b), F("a", &Color::a))
ENG_MATH_JSON(Color32, F("r", &Color32::r), F("g", &Color32::g), F("b", &Color32::b), F("a", &Color32::a))
ENG_MATH_JSON(Rect, F("x", &Rect::x), F("y", &Rect::y), F("width", &Rect::width), F("height", &Rect::height))
ENG_MATH_JSON(Keyframe, F("time", &Keyframe::time), F("value", &Keyframe::value), F("inTangent", &Keyframe::inTangent),
              F("outTangent", &Keyframe::outTangent))
ENG_MATH_JSON(GradientColorKey, F("color", &GradientColorKey::color), F("time", &GradientColorKey::time))
ENG_MATH_JSON(GradientAlphaKey, F("alpha", &GradientAlphaKey::alpha), F("time", &GradientAlphaKey::time))
ENG_MATH_JSON(Gradient, F("colorKeys", &Gradient::colorKeys), F("alphaKeys", &Gradient::alphaKeys),
              F("mode", &Gradient::mode))
ENG_MATH_JSON(MinMaxValue, F("mode", &MinMaxValue::mode), F("constantMin", &MinMaxValue::constantMin),
              F("constantMax", &MinMaxValue::constantMax), F("curveMin", &MinMaxValue::curveMin),
              F("curveMax", &MinMaxValue::curveMax), F("curveMultiplier", &MinMaxValue::curveMultiplier))
ENG_MATH_JSON(MinMaxColor, F("mode", &MinMaxColor::mode), F("colorMin", &MinMaxColor::colorMin),
              F("colorMax", &MinMaxColor::colorMax), F("gradientMin", &MinMaxColor::gradientMin),
              F("gradientMax", &MinMaxColor::gradientMax))

#undef ENG_MATH_JSON

void JsonTraits<AnimationCurve>::Write(JsonWriter& writer, const AnimationCurve& value) {
    WriteObject(writer, value, F("keys", &AnimationCurve::keys), F("preWrapMode", &AnimationCurve::preWrapMode),
                F("postWrapMode", &AnimationCurve::postWrapMode));
}

bool JsonTraits<AnimationCurve>::Read(const json::Value& value, AnimationCurve& out, ReadContext& context) {
    if (!ReadObject(value, out, context, F("keys", &AnimationCurve::keys),
                    F("preWrapMode", &AnimationCurve::preWrapMode), F("postWrapMode", &AnimationCurve::postWrapMode))) {
        return false;
    }
    // Evaluation relies on time order; hand-edited files need not keep it.
    std::stable_sort(out.keys.begin(), out.keys.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    return true;
}

} // namespace eng
