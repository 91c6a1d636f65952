#pragma once
// JSON text output, independent of the process locale.
//
// Numbers:
//  - integers are written exactly, unsigned ones up to UINT64_MAX;
//  - a double is written as the shortest text that reads back as the same double, a 32-bit float as the
//    shortest text that reads back as the same float (0.1f is "0.1", not "0.10000000149011612");
//  - a floating value with no fraction or exponent in that text gets ".0" (3.0 is "3.0", -0.0 is "-0.0"),
//    so it reads back as a floating value and the sign of zero survives;
//  - NaN and the infinities have no JSON form and are written as null. Reading null into a number
//    field is reported as an error and leaves the field's default, which is safer than a made-up number.
// Strings are escaped: '"', '\\' and the control characters below U+0020 ("\n", "\t", ... or "\u00XX").
// Invalid UTF-8 never reaches the output: every byte that is not part of a well-formed sequence
// (a lone continuation byte, a lead byte whose sequence is cut short, an overlong form, an encoded
// surrogate, a code point above U+10FFFF, bytes 0xF8-0xFF) is replaced by U+FFFD, one per byte.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/data/json_value.h"

namespace eng {

struct WriteOptions {
    // One member or item per line, nested levels indented by `indent` spaces.
    bool pretty = false;
    int indent = 2;
};

// Writes JSON piece by piece, into text or into a json::Value (see ForValue), without building a document
// first. Calls must form one well-nested value: Key() before every member value inside an object, matching
// Begin/End pairs; misuse is asserted in debug builds.
class JsonWriter {
public:
    explicit JsonWriter(WriteOptions options = {});
    // A writer that builds a json::Value instead of text; take it with TakeValue().
    static JsonWriter ForValue();

    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    void Key(std::string_view name);

    void Null();
    void Value(bool b);
    template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) void Value(T v) {
        if constexpr (std::is_signed_v<T>) {
            WriteInt(static_cast<std::int64_t>(v));
        } else {
            WriteUInt(static_cast<std::uint64_t>(v));
        }
    }
    void Value(double d);
    void Value(float f);
    void Value(std::string_view s);
    void Value(const char* s) { Value(std::string_view(s)); }
    void Value(const std::string& s) { Value(std::string_view(s)); }
    void Value(const json::Value& v);

    const std::string& Text() const { return out_; }
    std::string TakeText() { return std::move(out_); }
    json::Value TakeValue() { return std::move(root_); }

private:
    struct Frame {
        bool object = false;
        bool hasItems = false;
    };
    void BeforeValue();
    void Begin(bool object);
    void End(bool object);
    void WriteInt(std::int64_t v);
    void WriteUInt(std::uint64_t v);
    void AddToTree(json::Value v);
    void NewLine(std::size_t depth);

    WriteOptions options_;
    std::string out_;
    std::vector<Frame> frames_;
    bool afterKey_ = false;

    // Building a json::Value instead of text.
    bool tree_ = false;
    json::Value root_;
    std::vector<json::Value*> open_;
    std::string key_;
};

// Appends `s` as a quoted JSON string, escaped and with invalid UTF-8 replaced (see the header comment).
void AppendJsonString(std::string& out, std::string_view s);
// Appends the shortest text for the number (see the header comment).
void AppendJsonNumber(std::string& out, double d);
void AppendJsonNumber(std::string& out, float f);

namespace json {

std::string Write(const Value& value, WriteOptions options = {});

} // namespace json

} // namespace eng
