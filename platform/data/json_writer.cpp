#include "platform/data/json_writer.h"

#include <cassert>
#include <charconv>
#include <cmath>

#include "platform/data/utf8.h"

namespace eng {

namespace {

constexpr char kHex[] = "0123456789abcdef";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD

// Appends the floating text, adding ".0" when it has neither a fraction nor an exponent.
void AppendFloatingText(std::string& out, const char* begin, const char* end) {
    out.append(begin, end);
    for (const char* p = begin; p != end; ++p) {
        if (*p == '.' || *p == 'e' || *p == 'E') {
            return;
        }
    }
    out += ".0";
}

} // namespace

void AppendJsonString(std::string& out, std::string_view s) {
    out += '"';
    std::size_t i = 0;
    while (i < s.size()) {
        // Copy the longest run that needs no attention in one go.
        std::size_t run = i;
        while (run < s.size()) {
            const auto c = static_cast<unsigned char>(s[run]);
            if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') {
                break;
            }
            ++run;
        }
        out.append(s.data() + i, run - i);
        i = run;
        if (i == s.size()) {
            break;
        }
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            const std::size_t length = utf8::SequenceLength(s, i);
            if (length == 0) {
                out += kReplacement;
                ++i;
            } else {
                out.append(s.data() + i, length);
                i += length;
            }
            continue;
        }
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
            break;
        }
        ++i;
    }
    out += '"';
}

void AppendJsonNumber(std::string& out, double d) {
    if (!std::isfinite(d)) {
        out += "null";
        return;
    }
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, d);
    AppendFloatingText(out, buffer, result.ptr);
}

void AppendJsonNumber(std::string& out, float f) {
    if (!std::isfinite(f)) {
        out += "null";
        return;
    }
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, f);
    AppendFloatingText(out, buffer, result.ptr);
}

JsonWriter::JsonWriter(WriteOptions options) : options_(options) {
    if (options_.indent < 0) {
        options_.indent = 0;
    }
}

JsonWriter JsonWriter::ForValue() {
    JsonWriter w;
    w.tree_ = true;
    return w;
}

void JsonWriter::NewLine(std::size_t depth) {
    out_ += '\n';
    out_.append(depth * static_cast<std::size_t>(options_.indent), ' ');
}

void JsonWriter::BeforeValue() {
    if (frames_.empty()) {
        return;
    }
    Frame& top = frames_.back();
    if (top.object) {
        assert(afterKey_ && "a member value needs a Key() first");
        afterKey_ = false;
        return;
    }
    if (tree_) {
        return;
    }
    if (top.hasItems) {
        out_ += ',';
    }
    if (options_.pretty) {
        NewLine(frames_.size());
    }
    top.hasItems = true;
}

void JsonWriter::Key(std::string_view name) {
    assert(!frames_.empty() && frames_.back().object && !afterKey_);
    afterKey_ = true;
    if (tree_) {
        key_.assign(name);
        return;
    }
    Frame& top = frames_.back();
    if (top.hasItems) {
        out_ += ',';
    }
    if (options_.pretty) {
        NewLine(frames_.size());
    }
    top.hasItems = true;
    AppendJsonString(out_, name);
    out_ += options_.pretty ? ": " : ":";
}

void JsonWriter::AddToTree(json::Value v) {
    if (open_.empty()) {
        root_ = std::move(v);
        return;
    }
    json::Value& parent = *open_.back();
    if (parent.IsArray()) {
        parent.Push(std::move(v));
    } else {
        parent.Set(key_, std::move(v));
    }
}

void JsonWriter::Begin(bool object) {
    BeforeValue();
    if (tree_) {
        json::Value container = object ? json::Value::Object() : json::Value::Array();
        json::Value* slot = &root_;
        if (open_.empty()) {
            root_ = std::move(container);
        } else if (open_.back()->IsArray()) {
            slot = &open_.back()->Push(std::move(container));
        } else {
            slot = &open_.back()->Set(key_, std::move(container));
        }
        open_.push_back(slot);
    } else {
        out_ += object ? '{' : '[';
    }
    frames_.push_back(Frame{object, false});
}

void JsonWriter::End(bool object) {
    assert(!frames_.empty() && frames_.back().object == object && !afterKey_);
    const bool hadItems = frames_.back().hasItems;
    frames_.pop_back();
    if (tree_) {
        open_.pop_back();
        return;
    }
    if (hadItems && options_.pretty) {
        NewLine(frames_.size());
    }
    out_ += object ? '}' : ']';
}

void JsonWriter::BeginObject() {
    Begin(true);
}
void JsonWriter::EndObject() {
    End(true);
}
void JsonWriter::BeginArray() {
    Begin(false);
}
void JsonWriter::EndArray() {
    End(false);
}

void JsonWriter::Null() {
    BeforeValue();
    if (tree_) {
        AddToTree(json::Value());
    } else {
        out_ += "null";
    }
}

void JsonWriter::Value(bool b) {
    BeforeValue();
    if (tree_) {
        AddToTree(json::Value(b));
    } else {
        out_ += b ? "true" : "false";
    }
}

void JsonWriter::WriteInt(std::int64_t v) {
    BeforeValue();
    if (tree_) {
        AddToTree(json::Value(v));
        return;
    }
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    out_.append(buffer, result.ptr);
}

void JsonWriter::WriteUInt(std::uint64_t v) {
    BeforeValue();
    if (tree_) {
        AddToTree(json::Value(v));
        return;
    }
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    out_.append(buffer, result.ptr);
}

void JsonWriter::Value(double d) {
    BeforeValue();
    if (tree_) {
        AddToTree(std::isfinite(d) ? json::Value(d) : json::Value());
    } else {
        AppendJsonNumber(out_, d);
    }
}

void JsonWriter::Value(float f) {
    BeforeValue();
    if (tree_) {
        AddToTree(std::isfinite(f) ? json::Value(f) : json::Value());
    } else {
        AppendJsonNumber(out_, f);
    }
}

void JsonWriter::Value(std::string_view s) {
    BeforeValue();
    if (tree_) {
        AddToTree(json::Value(s));
    } else {
        AppendJsonString(out_, s);
    }
}

void JsonWriter::Value(const json::Value& v) {
    if (tree_) {
        BeforeValue();
        AddToTree(v);
        return;
    }
    switch (v.Type()) {
    case json::Type::Null:
        Null();
        break;
    case json::Type::Bool:
        Value(v.AsBool());
        break;
    case json::Type::Integer:
        if (v.IsUnsignedBig()) {
            WriteUInt(v.AsUInt64());
        } else {
            WriteInt(v.AsInt64());
        }
        break;
    case json::Type::Float:
        if (v.IsSingle()) {
            Value(static_cast<float>(v.AsDouble()));
        } else {
            Value(v.AsDouble());
        }
        break;
    case json::Type::String:
        Value(std::string_view(v.AsString()));
        break;
    case json::Type::Array:
        BeginArray();
        for (const json::Value& item : v.Items()) {
            Value(item);
        }
        EndArray();
        break;
    case json::Type::Object:
        BeginObject();
        for (const json::Member& m : v.Members()) {
            Key(m.name);
            Value(m.value);
        }
        EndObject();
        break;
    }
}

namespace json {

std::string Write(const Value& value, WriteOptions options) {
    JsonWriter writer(options);
    writer.Value(value);
    return writer.TakeText();
}

} // namespace json

} // namespace eng
