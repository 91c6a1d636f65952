#pragma once
// One declaration of a record's fields drives both its JSON writer and its reader.
//
//     struct Player {
//         std::string name = "robot";
//         int coins = 0;
//         std::vector<int> levels;
//         ENG_FIELDS(name, coins, levels)
//     };
//     std::string text = eng::ToJson(player);            // {"name":"robot","coins":0,"levels":[]}
//     eng::Result r = eng::FromJson(text, player);
//
// The struct must be declared at namespace or class scope (a class local to a function cannot hold the
// member templates that the macro declares). ENG_FIELDS generates `template <class V> void VisitFields(V& v)` (and a
// const twin) calling v("name", name), v("coins", coins), ... in the declared order; the JSON names are the member
// names exactly as written.
//
// Writing emits the members in declared order. Reading:
//  - members may come in any order; missing members keep their current (default) values; unknown
//    members are ignored;
//  - a member of the wrong type or out of range for its field (a string for an int, 300 for a uint8_t,
//    3.5 for an int) leaves that field untouched and adds an error to the ReadContext, located by its
//    path: "inner.levels[2]: expected an integer, found a string";
//  - reading carries on after an error, so everything readable is filled in. FromJson / ReadValue return
//    failure with the first error's text when any error was collected; a caller that prefers a partly
//    read record to none may ignore that result (pass a ReadContext to see every error);
//  - a vector or map is replaced as a whole by what was read; an item that fails keeps its type's default
//    value (items of a vector stay at their positions). A std::array must have exactly its length;
//  - numbers: an integer member reads into a float field; a float literal reads into an integer field only
//    when it is integral (3.0 yes, 3.5 no) and in range; int64 and uint64 are exact to their limits;
//  - std::optional: null empties it, a value fills it, an absent member leaves it as it is. An empty
//    optional is written as null (not omitted, so that a default that is not empty round-trips);
//  - enums are written and read as their underlying integer; any value of that type is accepted;
//  - map keys are written sorted (byte order), so the output is stable.
//
// Other types join through JsonTraits, without changes here. Specialise it in the namespace eng:
//
//     template <>
//     struct eng::JsonTraits<Tint> {
//         static void Write(eng::JsonWriter& w, const Tint& t) { w.Value(t.name); }
//         // Returns true when `out` was assigned, false when it was left untouched; either way report
//         // problems through ctx.Error()/ctx.TypeError(), which add the current path.
//         static bool Read(const eng::json::Value& v, Tint& out, eng::ReadContext& ctx) {
//             if (!v.isString()) {
//                 ctx.TypeError("a string", v);
//                 return false;
//             }
//             out = Tint::Named(v.AsString());
//             return true;
//         }
//     };
//
// Nested reads that want a located path use ReadMember()/ReadJson() with ctx.Member()/ctx.Index().
// To keep the bodies out of headers, declare the specialisation with ENG_DECLARE_JSON_TRAITS(Tint) in
// the namespace eng and define JsonTraits<Tint>::Write and ::Read in a .cpp file.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/base/result.h"
#include "platform/data/json_reader.h"
#include "platform/data/json_value.h"
#include "platform/data/json_writer.h"

namespace eng {

struct ReadError {
    std::string path; // "inner.levels[2]"; empty for the document itself
    std::string message;
    // "path: message", or the message alone at the top.
    std::string Text() const;
};

// Collects located errors while a value is read.
class ReadContext {
public:
    // Errors beyond this many are counted but not kept, so hostile input cannot fill memory.
    static constexpr std::size_t kMaxKeptErrors = 100;

    // Adds an error at the current path.
    void Error(std::string message);
    // Adds "expected <expected>, found <description of found>" at the current path.
    void TypeError(std::string_view expected, const json::Value& found);

    bool Ok() const { return errorCount_ == 0; }
    const std::vector<ReadError>& Errors() const { return errors_; }
    std::size_t ErrorCount() const { return errorCount_; }
    // The current location, formatted as in errors.
    std::string Path() const;

    // Keeps a path segment pushed while it lives.
    class [[nodiscard]] Scope {
    public:
        explicit Scope(ReadContext& context) : context_(context) {}
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        ~Scope() { context_.path_.pop_back(); }

    private:
        ReadContext& context_;
    };
    // The name must outlive the scope (member names of records and of the json::Value being read do).
    Scope Member(std::string_view name) {
        path_.push_back(Segment{name, 0, false});
        return Scope(*this);
    }
    Scope Index(std::size_t index) {
        path_.push_back(Segment{{}, index, true});
        return Scope(*this);
    }

private:
    struct Segment {
        std::string_view name;
        std::size_t index = 0;
        bool isIndex = false;
    };
    std::vector<Segment> path_;
    std::vector<ReadError> errors_;
    std::size_t errorCount_ = 0;
};

// Writes and reads one type; specialise for types of your own (see the header comment).
template <class T>
struct JsonTraits;

template <class T>
void WriteJson(JsonWriter& writer, const T& value) {
    JsonTraits<T>::Write(writer, value);
}

// True when `out` was assigned (possibly with errors reported for parts of it), false when it was left
// untouched because the value had the wrong type or range.
template <class T>
bool ReadJson(const json::Value& value, T& out, ReadContext& context) {
    return JsonTraits<T>::Read(value, out, context);
}

// Reads the member `name` of `object` into `out` when present, with the name on the error path.
// Returns false only when the member was present but could not be read.
template <class T>
bool ReadMember(const json::Value& object, std::string_view name, T& out, ReadContext& context) {
    const json::Value* member = object.Find(name);
    if (!member) {
        return true;
    }
    auto scope = context.Member(name);
    return ReadJson(*member, out, context);
}

namespace fields_detail {

constexpr std::size_t CountNames(std::string_view list) {
    return list.empty() ? 0 : static_cast<std::size_t>(std::count(list.begin(), list.end(), ',')) + 1;
}

template <std::size_t N>
constexpr std::array<std::string_view, N> SplitNames(std::string_view list) {
    std::array<std::string_view, N> names{};
    for (std::size_t i = 0; i < N; ++i) {
        const std::size_t comma = list.find(',');
        std::string_view name = list.substr(0, comma);
        while (!name.empty() && name.front() == ' ') {
            name.remove_prefix(1);
        }
        while (!name.empty() && name.back() == ' ') {
            name.remove_suffix(1);
        }
        names[i] = name;
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    return names;
}

template <class V, std::size_t N, class... F>
void Visit(V& visitor, const std::array<std::string_view, N>& names, F&... fields) {
    static_assert(N == sizeof...(F), "ENG_FIELDS: every name must be a plain member name");
    std::size_t i = 0;
    (visitor(names[i++], fields), ...);
}

struct Probe {
    template <class F>
    void operator()(std::string_view, F&) {}
};

struct WriteVisitor {
    JsonWriter& writer;
    template <class F>
    void operator()(std::string_view name, const F& field) {
        writer.Key(name);
        WriteJson(writer, field);
    }
};

struct ReadVisitor {
    const json::Value& object;
    ReadContext& context;
    template <class F>
    void operator()(std::string_view name, F& field) {
        ReadMember(object, name, field, context);
    }
};

bool IsIntegral(double d);
// "3.5", "300": the offending number as text, for messages.
std::string NumberText(const json::Value& value);
void IntegerRangeError(ReadContext& context, const json::Value& found, std::string min, std::string max);

template <class T>
bool ReadInteger(const json::Value& value, T& out, ReadContext& context) {
    if (!value.IsNumber()) {
        context.TypeError("an integer", value);
        return false;
    }
    if constexpr (std::is_signed_v<T>) {
        std::int64_t i = 0;
        if (value.TryGetInt64(i) && i >= std::numeric_limits<T>::min() && i <= std::numeric_limits<T>::max()) {
            out = static_cast<T>(i);
            return true;
        }
    } else {
        std::uint64_t u = 0;
        if (value.TryGetUInt64(u) && u <= std::numeric_limits<T>::max()) {
            out = static_cast<T>(u);
            return true;
        }
    }
    if (value.IsFloat() && !IsIntegral(value.AsDouble())) {
        context.Error("expected an integer, found " + NumberText(value));
        return false;
    }
    IntegerRangeError(context, value, std::to_string(std::numeric_limits<T>::min()),
                      std::to_string(std::numeric_limits<T>::max()));
    return false;
}

bool ReadFloat(const json::Value& value, float& out, ReadContext& context);

template <class Map>
void WriteStringMap(JsonWriter& writer, const Map& map) {
    std::vector<const typename Map::value_type*> entries;
    entries.reserve(map.size());
    for (const auto& entry : map) {
        entries.push_back(&entry);
    }
    std::sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    writer.BeginObject();
    for (const auto* entry : entries) {
        writer.Key(entry->first);
        WriteJson(writer, entry->second);
    }
    writer.EndObject();
}

template <class Map>
bool ReadStringMap(const json::Value& value, Map& out, ReadContext& context) {
    if (!value.IsObject()) {
        context.TypeError("an object", value);
        return false;
    }
    Map result;
    for (const json::Member& member : value.Members()) {
        auto scope = context.Member(member.name);
        typename Map::mapped_type item{};
        ReadJson(member.value, item, context);
        result.emplace(member.name, std::move(item));
    }
    out = std::move(result);
    return true;
}

} // namespace fields_detail

// A type whose fields are declared with ENG_FIELDS.
template <class T>
concept HasJsonFields = requires(const T& record, fields_detail::Probe& probe) {
    record.VisitFields(probe);
};

template <HasJsonFields T>
struct JsonTraits<T> {
    static void Write(JsonWriter& writer, const T& record) {
        writer.BeginObject();
        fields_detail::WriteVisitor visitor{writer};
        record.VisitFields(visitor);
        writer.EndObject();
    }
    static bool Read(const json::Value& value, T& record, ReadContext& context) {
        if (!value.IsObject()) {
            context.TypeError("an object", value);
            return false;
        }
        fields_detail::ReadVisitor visitor{value, context};
        record.VisitFields(visitor);
        return true;
    }
};

template <>
struct JsonTraits<bool> {
    static void Write(JsonWriter& writer, bool b) { writer.Value(b); }
    static bool Read(const json::Value& value, bool& out, ReadContext& context) {
        if (!value.IsBool()) {
            context.TypeError("a boolean", value);
            return false;
        }
        out = value.AsBool();
        return true;
    }
};

template <class T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) struct JsonTraits<T> {
    static void Write(JsonWriter& writer, T v) { writer.Value(v); }
    static bool Read(const json::Value& value, T& out, ReadContext& context) {
        return fields_detail::ReadInteger(value, out, context);
    }
};

template <>
struct JsonTraits<double> {
    static void Write(JsonWriter& writer, double d) { writer.Value(d); }
    static bool Read(const json::Value& value, double& out, ReadContext& context) {
        if (!value.TryGetDouble(out)) {
            context.TypeError("a number", value);
            return false;
        }
        return true;
    }
};

template <>
struct JsonTraits<float> {
    static void Write(JsonWriter& writer, float f) { writer.Value(f); }
    static bool Read(const json::Value& value, float& out, ReadContext& context) {
        return fields_detail::ReadFloat(value, out, context);
    }
};

template <>
struct JsonTraits<std::string> {
    static void Write(JsonWriter& writer, const std::string& s) { writer.Value(s); }
    static bool Read(const json::Value& value, std::string& out, ReadContext& context) {
        if (!value.IsString()) {
            context.TypeError("a string", value);
            return false;
        }
        out = value.AsString();
        return true;
    }
};

template <class T>
requires std::is_enum_v<T>
struct JsonTraits<T> {
    using Underlying = std::underlying_type_t<T>;
    static void Write(JsonWriter& writer, T v) { WriteJson(writer, static_cast<Underlying>(v)); }
    static bool Read(const json::Value& value, T& out, ReadContext& context) {
        Underlying u{};
        if (!ReadJson(value, u, context)) {
            return false;
        }
        out = static_cast<T>(u);
        return true;
    }
};

template <class T, class A>
struct JsonTraits<std::vector<T, A>> {
    static void Write(JsonWriter& writer, const std::vector<T, A>& items) {
        writer.BeginArray();
        for (const auto& item : items) {
            WriteJson<T>(writer, item);
        }
        writer.EndArray();
    }
    static bool Read(const json::Value& value, std::vector<T, A>& out, ReadContext& context) {
        if (!value.IsArray()) {
            context.TypeError("an array", value);
            return false;
        }
        std::vector<T, A> result;
        result.reserve(value.size());
        const auto items = value.Items();
        for (std::size_t i = 0; i < items.size(); ++i) {
            auto scope = context.Index(i);
            T item{};
            ReadJson(items[i], item, context);
            result.push_back(std::move(item));
        }
        out = std::move(result);
        return true;
    }
};

template <class T, std::size_t N>
struct JsonTraits<std::array<T, N>> {
    static void Write(JsonWriter& writer, const std::array<T, N>& items) {
        writer.BeginArray();
        for (const T& item : items) {
            WriteJson(writer, item);
        }
        writer.EndArray();
    }
    static bool Read(const json::Value& value, std::array<T, N>& out, ReadContext& context) {
        if (!value.IsArray()) {
            context.TypeError("an array", value);
            return false;
        }
        if (value.size() != N) {
            context.Error("expected an array of " + std::to_string(N) + " items, found " +
                          std::to_string(value.size()));
            return false;
        }
        for (std::size_t i = 0; i < N; ++i) {
            auto scope = context.Index(i);
            ReadJson(value[i], out[i], context);
        }
        return true;
    }
};

template <class T, class C, class A>
struct JsonTraits<std::map<std::string, T, C, A>> {
    using Map = std::map<std::string, T, C, A>;
    static void Write(JsonWriter& writer, const Map& map) {
        if constexpr (std::is_same_v<C, std::less<std::string>> || std::is_same_v<C, std::less<>>) {
            writer.BeginObject(); // already in byte order
            for (const auto& [key, item] : map) {
                writer.Key(key);
                WriteJson(writer, item);
            }
            writer.EndObject();
        } else {
            fields_detail::WriteStringMap(writer, map);
        }
    }
    static bool Read(const json::Value& value, Map& out, ReadContext& context) {
        return fields_detail::ReadStringMap(value, out, context);
    }
};

template <class T, class H, class E, class A>
struct JsonTraits<std::unordered_map<std::string, T, H, E, A>> {
    using Map = std::unordered_map<std::string, T, H, E, A>;
    static void Write(JsonWriter& writer, const Map& map) { fields_detail::WriteStringMap(writer, map); }
    static bool Read(const json::Value& value, Map& out, ReadContext& context) {
        return fields_detail::ReadStringMap(value, out, context);
    }
};

template <class T>
struct JsonTraits<std::optional<T>> {
    static void Write(JsonWriter& writer, const std::optional<T>& v) {
        if (v) {
            WriteJson(writer, *v);
        } else {
            writer.Null();
        }
    }
    static bool Read(const json::Value& value, std::optional<T>& out, ReadContext& context) {
        if (value.IsNull()) {
            out.reset();
            return true;
        }
        T item = out ? *out : T{};
        if (!ReadJson(value, item, context)) {
            return false;
        }
        out = std::move(item);
        return true;
    }
};

// Free-form data is kept as it is.
template <>
struct JsonTraits<json::Value> {
    static void Write(JsonWriter& writer, const json::Value& v) { writer.Value(v); }
    static bool Read(const json::Value& value, json::Value& out, ReadContext&) {
        out = value;
        return true;
    }
};

template <class T>
std::string ToJson(const T& value, WriteOptions options = {}) {
    JsonWriter writer(options);
    WriteJson(writer, value);
    return writer.TakeText();
}

template <class T>
json::Value ToValue(const T& value) {
    JsonWriter writer = JsonWriter::ForValue();
    WriteJson(writer, value);
    return writer.TakeValue();
}

// Fills `out` from `value`, collecting every error in `context`; fails with the first error of this read.
template <class T>
Result ReadValue(const json::Value& value, T& out, ReadContext& context) {
    const std::size_t before = context.Errors().size();
    const std::size_t countBefore = context.ErrorCount();
    ReadJson(value, out, context);
    if (context.ErrorCount() == countBefore) {
        return Result::Ok();
    }
    if (context.Errors().size() > before) {
        return Result::Fail(context.Errors()[before].Text());
    }
    return Result::Fail("too many read errors");
}

template <class T>
Result ReadValue(const json::Value& value, T& out) {
    ReadContext context;
    return ReadValue(value, out, context);
}

// Parses and reads. A parse error leaves `out` untouched; read errors behave as in ReadValue.
template <class T>
Result FromJson(std::string_view text, T& out, ReadContext& context) {
    auto parsed = json::Parse(text);
    if (!parsed) {
        return Result::Fail(parsed.Message());
    }
    return ReadValue(*parsed, out, context);
}

template <class T>
Result FromJson(std::string_view text, T& out) {
    ReadContext context;
    return FromJson(text, out, context);
}

// A JSON object whose members are arrays of strings, as used by localisation tables and content lists.
// Any other shape is an error naming the member ("greeting[1]: expected a string, found an integer").
ResultOf<std::map<std::string, std::vector<std::string>>> ReadStringListMap(std::string_view text);

} // namespace eng

// Declares the record's fields; place inside the struct, after (or before) the members it names.
#define ENG_FIELDS(...)                                                                                                \
    template <class EngFieldVisitor>                                                                                   \
    void VisitFields(EngFieldVisitor& engFieldVisitor) {                                                               \
        static constexpr auto engFieldNames =                                                                          \
            ::eng::fields_detail::SplitNames<::eng::fields_detail::CountNames(#__VA_ARGS__)>(#__VA_ARGS__);            \
        ::eng::fields_detail::Visit(engFieldVisitor, engFieldNames, __VA_ARGS__);                                      \
    }                                                                                                                  \
    template <class EngFieldVisitor>                                                                                   \
    void VisitFields(EngFieldVisitor& engFieldVisitor) const {                                                         \
        static constexpr auto engFieldNames =                                                                          \
            ::eng::fields_detail::SplitNames<::eng::fields_detail::CountNames(#__VA_ARGS__)>(#__VA_ARGS__);            \
        ::eng::fields_detail::Visit(engFieldVisitor, engFieldNames, __VA_ARGS__);                                      \
    }

// Declares JsonTraits<Type> with out-of-line Write and Read; use in the namespace eng.
#define ENG_DECLARE_JSON_TRAITS(Type)                                                                                  \
    template <>                                                                                                        \
    struct JsonTraits<Type> {                                                                                          \
        static void Write(JsonWriter& writer, const Type& value);                                                      \
        static bool Read(const json::Value& value, Type& out, ReadContext& context);                                   \
    }
