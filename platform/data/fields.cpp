#include "platform/data/fields.h"

#include <cmath>

namespace eng {

namespace {

// Map keys that read well after a dot; others are shown quoted in brackets.
bool IsPlainName(std::string_view name) {
    if (name.empty()) {
        return false;
    }
    for (const char c : name) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit && c != '-') {
            return false;
        }
    }
    return true;
}

// |d| at or beyond this rounds to infinity as a float: FLT_MAX plus half of its last unit (2^128 - 2^103).
constexpr double kFloatOverflow = 340282356779733661637539395458142568448.0;

} // namespace

std::string ReadError::Text() const {
    return path.empty() ? message : path + ": " + message;
}

void ReadContext::Error(std::string message) {
    ++errorCount_;
    if (errors_.size() < kMaxKeptErrors) {
        errors_.push_back(ReadError{Path(), std::move(message)});
    }
}

void ReadContext::TypeError(std::string_view expected, const json::Value& found) {
    std::string message = "expected ";
    message += expected;
    message += ", found ";
    message += json::TypeDescription(found.Type());
    Error(std::move(message));
}

std::string ReadContext::Path() const {
    std::string out;
    for (const Segment& s : path_) {
        if (s.isIndex) {
            out += '[';
            out += std::to_string(s.index);
            out += ']';
        } else if (IsPlainName(s.name)) {
            if (!out.empty()) {
                out += '.';
            }
            out += s.name;
        } else {
            out += '[';
            AppendJsonString(out, s.name);
            out += ']';
        }
    }
    return out;
}

namespace fields_detail {

bool IsIntegral(double d) {
    return std::isfinite(d) && std::trunc(d) == d;
}

std::string NumberText(const json::Value& value) {
    return json::Write(value);
}

void IntegerRangeError(ReadContext& context, const json::Value& found, std::string min, std::string max) {
    context.Error("expected an integer in [" + min + ", " + max + "], found " + NumberText(found));
}

bool ReadFloat(const json::Value& value, float& out, ReadContext& context) {
    double d = 0.0;
    if (!value.TryGetDouble(d)) {
        context.TypeError("a number", value);
        return false;
    }
    if (std::fabs(d) >= kFloatOverflow) {
        context.Error("expected a number within the 32-bit float range, found " + NumberText(value));
        return false;
    }
    float parsed = 0.0f;
    out = value.TryGetParsedFloat(parsed) ? parsed : static_cast<float>(d);
    return true;
}

} // namespace fields_detail

ResultOf<std::map<std::string, std::vector<std::string>>> ReadStringListMap(std::string_view text) {
    using Lists = std::map<std::string, std::vector<std::string>>;
    Lists lists;
    const Result result = FromJson(text, lists);
    if (!result) {
        return ResultOf<Lists>::Fail(result.Message());
    }
    return lists;
}

} // namespace eng
