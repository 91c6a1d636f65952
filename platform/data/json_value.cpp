#include "platform/data/json_value.h"

#include <cassert>
#include <cmath>

namespace eng::json {

namespace {

const std::string kEmptyString;

// 2^63 and 2^64 are exact doubles; the ranges below are half-open at the top.
constexpr double kTwoTo63 = 9223372036854775808.0;
constexpr double kTwoTo64 = 18446744073709551616.0;

bool IsIntegral(double d) {
    return std::isfinite(d) && std::trunc(d) == d;
}

} // namespace

std::string_view TypeDescription(Type type) {
    switch (type) {
    case Type::Null:
        return "null";
    case Type::Bool:
        return "a boolean";
    case Type::Integer:
        return "an integer";
    case Type::Float:
        return "a number";
    case Type::String:
        return "a string";
    case Type::Array:
        return "an array";
    case Type::Object:
        return "an object";
    }
    return "an unknown value";
}

Value::ObjectData::ObjectData(const ObjectData& o)
    : members(o.members), index(o.index ? std::make_unique<Index>(*o.index) : nullptr) {}

Value::ObjectData& Value::ObjectData::operator=(const ObjectData& o) {
    if (this != &o) {
        members = o.members;
        index = o.index ? std::make_unique<Index>(*o.index) : nullptr;
    }
    return *this;
}

Value::ObjectData::~ObjectData() = default;

std::ptrdiff_t Value::ObjectData::Locate(std::string_view name) const {
    if (index) {
        auto it = index->find(name);
        return it == index->end() ? -1 : static_cast<std::ptrdiff_t>(it->second);
    }
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (members[i].name == name) {
            return static_cast<std::ptrdiff_t>(i);
        }
    }
    return -1;
}

void Value::ObjectData::Append(std::string name, Value value) {
    const auto position = static_cast<std::uint32_t>(members.size());
    if (index) {
        index->emplace(name, position);
    }
    members.push_back(Member{std::move(name), std::move(value)});
    if (!index && members.size() > kIndexThreshold) {
        index = std::make_unique<Index>();
        index->reserve(members.size() * 2);
        for (std::uint32_t i = 0; i < members.size(); ++i) {
            index->emplace(members[i].name, i);
        }
    }
}

Value Value::Object() {
    eng::json::Value v;
    v.data_.emplace<ObjectData>();
    return v;
}

Value Value::Array() {
    eng::json::Value v;
    v.data_.emplace<std::vector<eng::json::Value>>();
    return v;
}

bool Value::TryGetInt64(std::int64_t& out) const {
    if (const auto* i = std::get_if<std::int64_t>(&data_)) {
        if (unsignedBig_) {
            return false;
        }
        out = *i;
        return true;
    }
    if (const auto* d = std::get_if<double>(&data_)) {
        if (IsIntegral(*d) && *d >= -kTwoTo63 && *d < kTwoTo63) {
            out = static_cast<std::int64_t>(*d);
            return true;
        }
    }
    return false;
}

bool Value::TryGetUInt64(std::uint64_t& out) const {
    if (const auto* i = std::get_if<std::int64_t>(&data_)) {
        if (!unsignedBig_ && *i < 0) {
            return false;
        }
        out = static_cast<std::uint64_t>(*i);
        return true;
    }
    if (const auto* d = std::get_if<double>(&data_)) {
        if (IsIntegral(*d) && *d >= 0.0 && *d < kTwoTo64) {
            out = static_cast<std::uint64_t>(*d);
            return true;
        }
    }
    return false;
}

bool Value::TryGetDouble(double& out) const {
    if (const auto* d = std::get_if<double>(&data_)) {
        out = *d;
        return true;
    }
    if (const auto* i = std::get_if<std::int64_t>(&data_)) {
        out = unsignedBig_ ? static_cast<double>(static_cast<std::uint64_t>(*i)) : static_cast<double>(*i);
        return true;
    }
    return false;
}

bool Value::AsBool(bool fallback) const {
    const auto* b = std::get_if<bool>(&data_);
    return b ? *b : fallback;
}

std::int64_t Value::AsInt64(std::int64_t fallback) const {
    std::int64_t out = fallback;
    TryGetInt64(out);
    return out;
}

std::uint64_t Value::AsUInt64(std::uint64_t fallback) const {
    std::uint64_t out = fallback;
    TryGetUInt64(out);
    return out;
}

double Value::AsDouble(double fallback) const {
    double out = fallback;
    TryGetDouble(out);
    return out;
}

const std::string& Value::AsString() const {
    const auto* s = std::get_if<std::string>(&data_);
    return s ? *s : kEmptyString;
}

std::size_t Value::size() const {
    if (const auto* a = std::get_if<std::vector<eng::json::Value>>(&data_)) {
        return a->size();
    }
    if (const auto* o = std::get_if<ObjectData>(&data_)) {
        return o->members.size();
    }
    return 0;
}

std::span<const Value> Value::Items() const {
    if (const auto* a = std::get_if<std::vector<eng::json::Value>>(&data_)) {
        return *a;
    }
    return {};
}

std::span<const Member> Value::Members() const {
    if (const auto* o = std::get_if<ObjectData>(&data_)) {
        return o->members;
    }
    return {};
}

const Value& Value::operator[](std::size_t index) const {
    const auto* a = std::get_if<std::vector<eng::json::Value>>(&data_);
    assert(a && index < a->size());
    return (*a)[index];
}

Value& Value::operator[](std::size_t index) {
    auto* a = std::get_if<std::vector<eng::json::Value>>(&data_);
    assert(a && index < a->size());
    return (*a)[index];
}

const Value* Value::Find(std::string_view name) const {
    const auto* o = std::get_if<ObjectData>(&data_);
    if (!o) {
        return nullptr;
    }
    const auto at = o->Locate(name);
    return at < 0 ? nullptr : &o->members[static_cast<std::size_t>(at)].value;
}

Value* Value::Find(std::string_view name) {
    return const_cast<eng::json::Value*>(static_cast<const eng::json::Value&>(*this).Find(name));
}

Value::ObjectData& Value::EnsureObject() {
    if (IsNull()) {
        data_.emplace<ObjectData>();
    }
    assert(IsObject());
    return std::get<ObjectData>(data_);
}

std::vector<Value>& Value::EnsureArray() {
    if (IsNull()) {
        data_.emplace<std::vector<eng::json::Value>>();
    }
    assert(IsArray());
    return std::get<std::vector<eng::json::Value>>(data_);
}

Value& Value::Push(eng::json::Value item) {
    auto& a = EnsureArray();
    a.push_back(std::move(item));
    return a.back();
}

Value& Value::Set(std::string_view name, eng::json::Value value) {
    auto& o = EnsureObject();
    const auto at = o.Locate(name);
    if (at >= 0) {
        auto& slot = o.members[static_cast<std::size_t>(at)].value;
        slot = std::move(value);
        return slot;
    }
    o.Append(std::string(name), std::move(value));
    return o.members.back().value;
}

bool Value::Insert(std::string&& name, eng::json::Value&& value) {
    auto& o = EnsureObject();
    if (o.Locate(name) >= 0) {
        return false;
    }
    o.Append(std::move(name), std::move(value));
    return true;
}

void Value::Reserve(std::size_t count) {
    if (auto* a = std::get_if<std::vector<eng::json::Value>>(&data_)) {
        a->reserve(count);
    } else if (auto* o = std::get_if<ObjectData>(&data_)) {
        o->members.reserve(count);
    }
}

bool operator==(const Value& a, const Value& b) {
    if (a.Type() != b.Type()) {
        return false;
    }
    switch (a.Type()) {
    case Type::Null:
        return true;
    case Type::Bool:
        return std::get<bool>(a.data_) == std::get<bool>(b.data_);
    case Type::Integer:
        return a.unsignedBig_ == b.unsignedBig_ && std::get<std::int64_t>(a.data_) == std::get<std::int64_t>(b.data_);
    case Type::Float:
        return std::get<double>(a.data_) == std::get<double>(b.data_);
    case Type::String:
        return std::get<std::string>(a.data_) == std::get<std::string>(b.data_);
    case Type::Array:
        return std::get<std::vector<Value>>(a.data_) == std::get<std::vector<Value>>(b.data_);
    case Type::Object: {
        const auto& am = std::get<Value::ObjectData>(a.data_).members;
        const auto& bm = std::get<Value::ObjectData>(b.data_).members;
        if (am.size() != bm.size()) {
            return false;
        }
        for (std::size_t i = 0; i < am.size(); ++i) {
            if (am[i].name != bm[i].name || !(am[i].value == bm[i].value)) {
                return false;
            }
        }
        return true;
    }
    }
    return false;
}

} // namespace eng::json
