#include "platform/data/json_reader.h"

#include <charconv>
#include <string>
#include <system_error>

#include "platform/data/utf8.h"

namespace eng::json {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

class Parser {
public:
    Parser(std::string_view text, ParseOptions options)
        : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()), options_(options) {}

// GCC 12 at -O2 reports the moved-from alternatives of Value's variant as "maybe uninitialized"
// when the parsed root is moved into the result; the variant is always initialised.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
    ResultOf<Value> Run() {
        Value root;
        if (ParseValue(root)) {
            SkipWhitespace();
            if (p_ != end_) {
                Fail(p_, "expected end of input");
            }
        }
        if (errorAt_) {
            return ResultOf<Value>::Fail(Located());
        }
        return root;
    }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

private:
    bool Fail(const char* at, std::string message) {
        if (!errorAt_) {
            errorAt_ = at;
            error_ = std::move(message);
        }
        return false;
    }

    std::string Located() const {
        std::size_t line = 1;
        std::size_t column = 1;
        for (const char* p = begin_; p < errorAt_; ++p) {
            if (*p == '\n') {
                ++line;
                column = 1;
            } else if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80) {
                ++column;
            }
        }
        return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + error_;
    }

    void SkipWhitespace() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) {
            ++p_;
        }
    }

    bool ParseLiteral(std::string_view word, Value value, Value& out) {
        if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) {
            return Fail(p_, "expected a value");
        }
        p_ += word.size();
        out = std::move(value);
        return true;
    }

    bool ParseValue(Value& out) {
        SkipWhitespace();
        if (p_ == end_) {
            return Fail(p_, "expected a value");
        }
        switch (*p_) {
        case '{':
            return ParseObject(out);
        case '[':
            return ParseArray(out);
        case '"': {
            std::string s;
            if (!ParseString(s)) {
                return false;
            }
            out = Value(std::move(s));
            return true;
        }
        case 't':
            return ParseLiteral("true", Value(true), out);
        case 'f':
            return ParseLiteral("false", Value(false), out);
        case 'n':
            return ParseLiteral("null", Value(), out);
        default:
            if (*p_ == '-' || IsDigit(*p_)) {
                return ParseNumber(out);
            }
            return Fail(p_, "expected a value");
        }
    }

    bool Enter() {
        if (++depth_ > options_.maxDepth) {
            return Fail(p_, "nesting deeper than " + std::to_string(options_.maxDepth) + " levels");
        }
        return true;
    }

    bool ParseObject(Value& out) {
        if (!Enter()) {
            return false;
        }
        ++p_; // '{'
        out = Value::Object();
        SkipWhitespace();
        if (p_ != end_ && *p_ == '}') {
            ++p_;
            --depth_;
            return true;
        }
        for (;;) {
            SkipWhitespace();
            if (p_ == end_ || *p_ != '"') {
                return Fail(p_, out.empty() ? "expected a member name or '}'" : "expected a member name");
            }
            const char* nameAt = p_;
            std::string name;
            if (!ParseString(name)) {
                return false;
            }
            SkipWhitespace();
            if (p_ == end_ || *p_ != ':') {
                return Fail(p_, "expected ':'");
            }
            ++p_;
            Value value;
            if (!ParseValue(value)) {
                return false;
            }
            if (!out.Insert(std::move(name), std::move(value))) {
                // NOLINTNEXTLINE(bugprone-use-after-move): a refused Insert leaves its arguments unmoved
                return Fail(nameAt, "duplicate member \"" + name + "\"");
            }
            SkipWhitespace();
            if (p_ != end_ && *p_ == ',') {
                ++p_;
                continue;
            }
            if (p_ != end_ && *p_ == '}') {
                ++p_;
                --depth_;
                return true;
            }
            return Fail(p_, "expected ',' or '}'");
        }
    }

    bool ParseArray(Value& out) {
        if (!Enter()) {
            return false;
        }
        ++p_; // '['
        out = Value::Array();
        SkipWhitespace();
        if (p_ != end_ && *p_ == ']') {
            ++p_;
            --depth_;
            return true;
        }
        for (;;) {
            Value item;
            if (!ParseValue(item)) {
                return false;
            }
            out.Push(std::move(item));
            SkipWhitespace();
            if (p_ != end_ && *p_ == ',') {
                ++p_;
                continue;
            }
            if (p_ != end_ && *p_ == ']') {
                ++p_;
                --depth_;
                return true;
            }
            return Fail(p_, "expected ',' or ']'");
        }
    }

    // Reads four hex digits after "\u"; p_ points at the first.
    bool ParseHex4(const char* escapeAt, char32_t& out) {
        if (end_ - p_ < 4) {
            return Fail(escapeAt, "expected four hex digits after \\u");
        }
        char32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const int d = HexDigit(p_[i]);
            if (d < 0) {
                return Fail(escapeAt, "expected four hex digits after \\u");
            }
            v = (v << 4) | static_cast<char32_t>(d);
        }
        p_ += 4;
        out = v;
        return true;
    }

    bool ParseEscape(std::string& out) {
        const char* escapeAt = p_;
        ++p_; // '\\'
        if (p_ == end_) {
            return Fail(escapeAt, "unterminated string");
        }
        const char c = *p_++;
        switch (c) {
        case '"':
        case '\\':
        case '/':
            out += c;
            return true;
        case 'b':
            out += '\b';
            return true;
        case 'f':
            out += '\f';
            return true;
        case 'n':
            out += '\n';
            return true;
        case 'r':
            out += '\r';
            return true;
        case 't':
            out += '\t';
            return true;
        case 'u': {
            char32_t cp = 0;
            if (!ParseHex4(escapeAt, cp)) {
                return false;
            }
            if (cp >= 0xDC00 && cp <= 0xDFFF) {
                return Fail(escapeAt, "unpaired surrogate in \\u escape");
            }
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                char32_t low = 0;
                if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') {
                    return Fail(escapeAt, "unpaired surrogate in \\u escape");
                }
                p_ += 2;
                if (!ParseHex4(escapeAt, low)) {
                    return false;
                }
                if (low < 0xDC00 || low > 0xDFFF) {
                    return Fail(escapeAt, "unpaired surrogate in \\u escape");
                }
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            }
            utf8::Append(out, cp);
            return true;
        }
        default:
            return Fail(escapeAt, "invalid escape sequence");
        }
    }

    bool ParseString(std::string& out) {
        const char* openAt = p_;
        ++p_; // '"'
        for (;;) {
            const char* run = p_;
            while (p_ != end_) {
                const auto c = static_cast<unsigned char>(*p_);
                if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') {
                    break;
                }
                ++p_;
            }
            out.append(run, p_);
            if (p_ == end_) {
                return Fail(openAt, "unterminated string");
            }
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                ++p_;
                return true;
            }
            if (c == '\\') {
                if (!ParseEscape(out)) {
                    return false;
                }
            } else if (c < 0x20) {
                return Fail(p_, "control character in string (must be escaped)");
            } else {
                const std::string_view rest(p_, static_cast<std::size_t>(end_ - p_));
                const std::size_t length = utf8::SequenceLength(rest, 0);
                if (length == 0) {
                    return Fail(p_, "invalid UTF-8 in string");
                }
                out.append(p_, length);
                p_ += length;
            }
        }
    }

    // A literal too large or too small for a double. Returns true when it is too small, from the
    // decimal exponent of its first significant digit.
    static bool IsUnderflow(const char* begin, const char* end) {
        const char* p = begin;
        if (*p == '-') {
            ++p;
        }
        long magnitude = 0;
        bool seenSignificant = false;
        while (p != end && IsDigit(*p)) {
            if (*p != '0' || seenSignificant) {
                if (seenSignificant) {
                    ++magnitude;
                }
                seenSignificant = true;
            }
            ++p;
        }
        if (p != end && *p == '.') {
            ++p;
            while (!seenSignificant && p != end && IsDigit(*p)) {
                --magnitude;
                seenSignificant = *p != '0';
                ++p;
            }
            while (p != end && IsDigit(*p)) {
                ++p;
            }
        }
        long exponent = 0;
        if (p != end && (*p == 'e' || *p == 'E')) {
            ++p;
            bool negative = false;
            if (*p == '+' || *p == '-') {
                negative = *p == '-';
                ++p;
            }
            while (p != end && IsDigit(*p)) {
                if (exponent < 100000) {
                    exponent = exponent * 10 + (*p - '0');
                }
                ++p;
            }
            if (negative) {
                exponent = -exponent;
            }
        }
        return magnitude + exponent < 0;
    }

    bool ParseNumber(Value& out) {
        const char* start = p_;
        bool negative = false;
        if (*p_ == '-') {
            negative = true;
            ++p_;
        }
        if (p_ == end_ || !IsDigit(*p_)) {
            return Fail(p_, "expected a digit");
        }
        if (*p_ == '0') {
            ++p_;
            if (p_ != end_ && IsDigit(*p_)) {
                return Fail(p_, "leading zeros are not allowed");
            }
        } else {
            while (p_ != end_ && IsDigit(*p_)) {
                ++p_;
            }
        }
        bool integral = true;
        if (p_ != end_ && *p_ == '.') {
            ++p_;
            if (p_ == end_ || !IsDigit(*p_)) {
                return Fail(p_, "expected a digit after '.'");
            }
            while (p_ != end_ && IsDigit(*p_)) {
                ++p_;
            }
            integral = false;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) {
                ++p_;
            }
            if (p_ == end_ || !IsDigit(*p_)) {
                return Fail(p_, "expected a digit in the exponent");
            }
            while (p_ != end_ && IsDigit(*p_)) {
                ++p_;
            }
            integral = false;
        }
        if (integral) {
            std::int64_t i = 0;
            auto r = std::from_chars(start, p_, i);
            if (r.ec == std::errc() && r.ptr == p_) {
                out = Value(i);
                return true;
            }
            if (!negative) {
                std::uint64_t u = 0;
                r = std::from_chars(start, p_, u);
                if (r.ec == std::errc() && r.ptr == p_) {
                    out = Value(u);
                    return true;
                }
            }
        }
        double d = 0.0;
        const auto r = std::from_chars(start, p_, d);
        if (r.ec == std::errc::result_out_of_range) {
            if (!IsUnderflow(start, p_)) {
                return Fail(start, "number out of range");
            }
            d = negative ? -0.0 : 0.0;
        } else if (r.ec != std::errc() || r.ptr != p_) {
            return Fail(start, "invalid number");
        }
        out = Value(d);
        float f = 0.0f;
        const auto rf = std::from_chars(start, p_, f);
        if (rf.ec == std::errc() && rf.ptr == p_) {
            out.SetParsedFloat(f);
        }
        return true;
    }

    const char* begin_;
    const char* p_;
    const char* end_;
    ParseOptions options_;
    std::size_t depth_ = 0;
    const char* errorAt_ = nullptr;
    std::string error_;
};

} // namespace

ResultOf<Value> Parse(std::string_view text, ParseOptions options) {
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    return Parser(text, options).Run();
}

} // namespace eng::json
