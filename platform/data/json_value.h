#pragma once
// An in-memory JSON document: one Value is null, a boolean, a number, a string, an array or an object.
//
// Numbers keep the kind they were written with:
//  - Integer: an exact 64-bit value. Values in [INT64_MIN, INT64_MAX] are held signed; values in
//    (INT64_MAX, UINT64_MAX] are held unsigned and flagged (isUnsignedBig()). AsInt64() refuses those,
//    AsUInt64() refuses negative ones; both accept an integral Float in range (3.0 reads as 3, 3.5 does not).
//  - Float: a double, plus a flag telling that it was made from a 32-bit float, so that the writer prints
//    the shortest text that reads back as that same float rather than the double's longer expansion.
//
// Objects keep their members in insertion order. A member name appears at most once: Set() replaces the
// value in place, Insert() refuses a duplicate. Lookup is a linear scan on small objects; once an object
// grows past kIndexThreshold members it keeps a hash index beside the members, updated as members are
// added, so lookups stay O(1) and a const Value can be searched from several threads at once.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace eng::json {

enum class Type : std::uint8_t { Null, Bool, Integer, Float, String, Array, Object };

// "null", "a boolean", "an integer", "a number", "a string", "an array", "an object": for error messages.
std::string_view TypeDescription(Type type);

struct Member;

class Value {
public:
    // Objects with more members than this keep a hash index for Find().
    static constexpr std::size_t kIndexThreshold = 16;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : data_(b) {}
    template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) Value(T v) {
        // Unsigned values above INT64_MAX keep their bits (wrapping to a negative int64) and a flag.
        if constexpr (std::is_unsigned_v<T>) {
            unsignedBig_ = static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(INT64_MAX);
        }
        data_ = static_cast<std::int64_t>(v);
    }
    Value(double d) : data_(d) {}
    // Remembers that the number is a 32-bit float (see the header comment).
    Value(float f) : data_(static_cast<double>(f)), single_(true) {}
    Value(const char* s) : data_(std::string(s)) {}
    Value(std::string_view s) : data_(std::string(s)) {}
    Value(std::string s) : data_(std::move(s)) {}

    static eng::json::Value Object();
    static eng::json::Value Array();

    eng::json::Type Type() const { return static_cast<eng::json::Type>(data_.index()); }
    bool IsNull() const { return Type() == Type::Null; }
    bool IsBool() const { return Type() == Type::Bool; }
    bool IsInteger() const { return Type() == Type::Integer; }
    bool IsFloat() const { return Type() == Type::Float; }
    bool IsNumber() const { return IsInteger() || IsFloat(); }
    bool IsString() const { return Type() == Type::String; }
    bool IsArray() const { return Type() == Type::Array; }
    bool IsObject() const { return Type() == Type::Object; }
    // An Integer above INT64_MAX, held as uint64.
    bool IsUnsignedBig() const { return IsInteger() && unsignedBig_; }
    // A Float made from a 32-bit float.
    bool IsSingle() const { return IsFloat() && single_; }

    // Checked conversions: false (and `out` untouched) when the value is not representable.
    // Integers convert to double with rounding to nearest above 2^53.
    bool TryGetInt64(std::int64_t& out) const;
    bool TryGetUInt64(std::uint64_t& out) const;
    bool TryGetDouble(double& out) const;

    // Lenient accessors: the fallback when the value is of another type or out of range.
    bool AsBool(bool fallback = false) const;
    std::int64_t AsInt64(std::int64_t fallback = 0) const;
    std::uint64_t AsUInt64(std::uint64_t fallback = 0) const;
    double AsDouble(double fallback = 0.0) const;
    // An empty string when the value is not a string.
    const std::string& AsString() const;

    // Arrays: number of items; objects: number of members; 0 otherwise.
    std::size_t size() const;
    bool empty() const { return size() == 0; }
    // Empty spans when the value is not of that kind.
    std::span<const eng::json::Value> Items() const;
    std::span<const Member> Members() const;

    // Array item; the index must be below size().
    const eng::json::Value& operator[](std::size_t index) const;
    eng::json::Value& operator[](std::size_t index);

    // The member's value, or null when the value is not an object or has no such member.
    const eng::json::Value* Find(std::string_view name) const;
    eng::json::Value* Find(std::string_view name);

    // Builders. Push turns a null value into an array and Set/Insert turn it into an object;
    // calling them on a value of another kind is a programming error (asserted).
    eng::json::Value& Push(eng::json::Value item);
    // Adds the member or replaces the value of an existing one (its position is kept).
    eng::json::Value& Set(std::string_view name, eng::json::Value value);
    // Adds the member; returns false and leaves both arguments unmoved when the name is already present.
    bool Insert(std::string&& name, eng::json::Value&& value);
    void Reserve(std::size_t count);

    friend bool operator==(const eng::json::Value& a, const eng::json::Value& b);

private:
    struct ObjectData {
        ObjectData() = default;
        ObjectData(const ObjectData& o);
        ObjectData(ObjectData&&) noexcept = default;
        ObjectData& operator=(const ObjectData& o);
        ObjectData& operator=(ObjectData&&) noexcept = default;
        ~ObjectData();

        struct Hash {
            using is_transparent = void;
            std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
        };
        using Index = std::unordered_map<std::string, std::uint32_t, Hash, std::equal_to<>>;

        std::vector<Member> members;
        std::unique_ptr<Index> index;

        std::ptrdiff_t Locate(std::string_view name) const;
        void Append(std::string name, eng::json::Value value);
    };

    ObjectData& EnsureObject();
    std::vector<eng::json::Value>& EnsureArray();

    // Alternatives in the order of Type.
    std::variant<std::monostate, bool, std::int64_t, double, std::string, std::vector<eng::json::Value>, ObjectData>
        data_;
    bool unsignedBig_ = false;
    bool single_ = false;
    // A parsed decimal that is not integral also keeps its nearest float: converting the nearest
    // double to float rounds twice and misses for a few values (7.038531e-26 is one).
    bool hasParsedFloat_ = false;
    float parsedFloat_ = 0.0f;

public:
    // The nearest float to a parsed number; false when this value was not parsed from a decimal.
    bool TryGetParsedFloat(float& out) const {
        if (!hasParsedFloat_) {
            return false;
        }
        out = parsedFloat_;
        return true;
    }
    void SetParsedFloat(float f) {
        hasParsedFloat_ = true;
        parsedFloat_ = f;
    }
};

struct Member {
    std::string name;
    Value value;
};

} // namespace eng::json
