#include "platform/physics/collision_matrix.h"

#include <string>

#include "platform/core/layers.h"
#include "platform/data/json_reader.h"

namespace eng {

bool CollisionMatrix::ShouldCollide(int a, int b) const {
    if (a < 0 || a >= 32 || b < 0 || b >= 32) {
        return false;
    }
    return ((rows_[a] >> b) & 1u) != 0;
}

void CollisionMatrix::SetCollision(int a, int b, bool collide) {
    if (a < 0 || a >= 32 || b < 0 || b >= 32) {
        return;
    }
    if (collide) {
        rows_[a] |= 1u << b;
        rows_[b] |= 1u << a;
    } else {
        rows_[a] &= ~(1u << b);
        rows_[b] &= ~(1u << a);
    }
}

namespace {
ResultOf<int> ReadLayer(const json::Value& v, const std::string& where) {
    if (v.IsInteger()) {
        const std::int64_t i = v.AsInt64();
        if (i < 0 || i >= Layers::kCount) {
            return ResultOf<int>::Fail(where + ": layer index " + std::to_string(i) + " is outside 0..31");
        }
        return static_cast<int>(i);
    }
    if (v.IsString()) {
        const int layer = Layers::NameToLayer(v.AsString());
        if (layer < 0) {
            return ResultOf<int>::Fail(where + ": unknown layer \"" + v.AsString() + "\"");
        }
        return layer;
    }
    return ResultOf<int>::Fail(where + ": expected a layer name or index");
}
} // namespace

ResultOf<CollisionMatrix> CollisionMatrix::FromJson(const json::Value& value) {
    using R = ResultOf<CollisionMatrix>;
    if (!value.IsObject()) {
        return R::Fail("collision matrix: expected an object");
    }
    CollisionMatrix m;
    const json::Value* ignore = value.Find("ignore");
    if (ignore == nullptr) {
        return m;
    }
    if (!ignore->IsArray()) {
        return R::Fail("collision matrix: \"ignore\" must be an array of layer pairs");
    }
    for (std::size_t i = 0; i < ignore->size(); ++i) {
        const json::Value& pair = (*ignore)[i];
        const std::string where = "ignore[" + std::to_string(i) + "]";
        if (!pair.IsArray() || pair.size() != 2) {
            return R::Fail(where + ": expected a pair of layers");
        }
        auto a = ReadLayer(pair[0], where);
        if (!a) {
            return R::Fail(a.Message());
        }
        auto b = ReadLayer(pair[1], where);
        if (!b) {
            return R::Fail(b.Message());
        }
        m.SetCollision(*a, *b, false);
    }
    return m;
}

ResultOf<CollisionMatrix> CollisionMatrix::Parse(std::string_view text) {
    auto parsed = json::Parse(text);
    if (!parsed) {
        return ResultOf<CollisionMatrix>::Fail(parsed.Message());
    }
    return FromJson(*parsed);
}

} // namespace eng
