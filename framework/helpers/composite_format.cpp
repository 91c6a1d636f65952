#include "framework/helpers/composite_format.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "platform/base/log.h"

namespace Torvik {

namespace {

constexpr int kMaxPrecision = 30;   // digits after the point for F and N, and digits for D
constexpr int kMaxAlignment = 1000; // characters; wider paddings are refused as faults

std::size_t CodePoints(std::string_view text) {
    std::size_t n = 0;
    for (unsigned char ch : text) {
        n += (ch & 0xC0) != 0x80 ? 1 : 0;
    }
    return n;
}

std::string NonFinite(double value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    return value < 0 ? "-Infinity" : "Infinity";
}

std::string Shortest(const FormatArg& arg) {
    char buffer[64];
    std::to_chars_result r{};
    if (arg.Kind() == FormatArg::KindType::Float) {
        r = std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(arg.DoubleValue()));
    } else {
        r = std::to_chars(buffer, buffer + sizeof buffer, arg.DoubleValue());
    }
    return std::string(buffer, r.ptr);
}

std::string Plain(const FormatArg& arg) {
    switch (arg.Kind()) {
    case FormatArg::KindType::Text:
        return arg.Text();
    case FormatArg::KindType::Bool:
        return arg.SignedValue() != 0 ? "True" : "False";
    case FormatArg::KindType::Signed:
        return std::to_string(arg.SignedValue());
    case FormatArg::KindType::Unsigned:
        return std::to_string(arg.UnsignedValue());
    case FormatArg::KindType::Float:
    case FormatArg::KindType::Double:
        return std::isfinite(arg.DoubleValue()) ? Shortest(arg) : NonFinite(arg.DoubleValue());
    }
    return {};
}

bool IsNumber(const FormatArg& arg) {
    return arg.Kind() != FormatArg::KindType::Text && arg.Kind() != FormatArg::KindType::Bool;
}

std::string Fixed(const FormatArg& arg, int decimals) {
    if (arg.Kind() == FormatArg::KindType::Signed || arg.Kind() == FormatArg::KindType::Unsigned) {
        std::string digits = Plain(arg);
        if (decimals > 0) {
            digits += '.';
            digits.append(static_cast<std::size_t>(decimals), '0');
        }
        return digits;
    }
    const double value = arg.DoubleValue();
    if (!std::isfinite(value)) {
        return NonFinite(value);
    }
    char buffer[400]; // the largest double has 309 integer digits
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    std::string text(buffer, r.ptr);
    // "-0.00" reads as zero to a player.
    if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) {
        text.erase(0, 1);
    }
    return text;
}

std::string Grouped(std::string fixed) {
    if (fixed.find_first_not_of("-0123456789.") != std::string::npos) {
        return fixed; // NaN, Infinity
    }
    const std::size_t start = fixed[0] == '-' ? 1 : 0;
    std::size_t end = fixed.find('.');
    if (end == std::string::npos) {
        end = fixed.size();
    }
    for (std::size_t i = end; i > start + 3; i -= 3) {
        fixed.insert(i - 3, 1, ',');
    }
    return fixed;
}

// Writes one argument with a format; an empty result with `error` set when the number cannot take it.
std::string Formatted(const FormatArg& arg, std::string_view spec, std::string& error) {
    if (spec.empty() || !IsNumber(arg)) {
        return Plain(arg);
    }
    const char letter = static_cast<char>(spec[0] & ~0x20); // upper case
    int precision = -1;
    if (spec.size() > 1) {
        const char* first = spec.data() + 1;
        const char* last = spec.data() + spec.size();
        int n = 0;
        const auto r = std::from_chars(first, last, n);
        if (r.ec != std::errc{} || r.ptr != last || n < 0 || n > kMaxPrecision) {
            error = "unknown format \"" + std::string(spec) + "\"";
            return Plain(arg);
        }
        precision = n;
    }
    switch (letter) {
    case 'D': {
        if (arg.Kind() != FormatArg::KindType::Signed && arg.Kind() != FormatArg::KindType::Unsigned) {
            error = "format \"" + std::string(spec) + "\" needs an integer";
            return Plain(arg);
        }
        std::string digits = Plain(arg);
        const bool negative = digits[0] == '-';
        if (negative) {
            digits.erase(0, 1);
        }
        if (static_cast<int>(digits.size()) < precision) {
            digits.insert(0, static_cast<std::size_t>(precision) - digits.size(), '0');
        }
        return negative ? "-" + digits : digits;
    }
    case 'F':
        return Fixed(arg, precision < 0 ? 2 : precision);
    case 'N':
        return Grouped(Fixed(arg, precision < 0 ? 2 : precision));
    default:
        error = "unknown format \"" + std::string(spec) + "\"";
        return Plain(arg);
    }
}

struct Placeholder {
    std::size_t index = 0;
    int alignment = 0;
    std::string_view spec;
};

// Reads "index[,alignment][:format]" (the text between the braces).
bool ParsePlaceholder(std::string_view body, Placeholder& out, std::string& error) {
    auto trim = [](std::string_view s) {
        while (!s.empty() && s.front() == ' ') {
            s.remove_prefix(1);
        }
        while (!s.empty() && s.back() == ' ') {
            s.remove_suffix(1);
        }
        return s;
    };
    std::string_view head = body;
    if (const std::size_t colon = body.find(':'); colon != std::string_view::npos) {
        head = body.substr(0, colon);
        out.spec = body.substr(colon + 1);
    }
    std::string_view indexText = head;
    std::string_view alignText;
    if (const std::size_t comma = head.find(','); comma != std::string_view::npos) {
        indexText = head.substr(0, comma);
        alignText = trim(head.substr(comma + 1));
        if (alignText.empty()) {
            error = "missing alignment in \"{" + std::string(body) + "}\"";
            return false;
        }
    }
    indexText = trim(indexText);
    const auto readInt = [](std::string_view text, auto& value) {
        const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
        return !text.empty() && r.ec == std::errc{} && r.ptr == text.data() + text.size();
    };
    if (indexText.empty() || indexText[0] == '-' || indexText[0] == '+' || !readInt(indexText, out.index)) {
        error = "bad index in \"{" + std::string(body) + "}\"";
        return false;
    }
    if (!alignText.empty() && (alignText[0] == '+' || !readInt(alignText, out.alignment) ||
                               out.alignment > kMaxAlignment || out.alignment < -kMaxAlignment)) {
        error = "bad alignment in \"{" + std::string(body) + "}\"";
        return false;
    }
    return true;
}

// Formats into `out`; returns the first fault (empty when there was none).
std::string FormatInto(std::string_view format, const std::vector<FormatArg>& args, std::string& out) {
    std::string firstError;
    auto fault = [&](std::string message) {
        if (firstError.empty()) {
            firstError = std::move(message);
        }
    };
    out.reserve(format.size());
    std::size_t i = 0;
    while (i < format.size()) {
        const char ch = format[i];
        if (ch == '}') {
            if (i + 1 < format.size() && format[i + 1] == '}') {
                out += '}';
                i += 2;
            } else {
                fault("stray '}' at " + std::to_string(i));
                out += '}';
                ++i;
            }
            continue;
        }
        if (ch != '{') {
            out += ch;
            ++i;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '{') {
            out += '{';
            i += 2;
            continue;
        }
        const std::size_t close = format.find('}', i + 1);
        const std::size_t nextOpen = format.find('{', i + 1);
        if (close == std::string_view::npos || (nextOpen != std::string_view::npos && nextOpen < close)) {
            fault("unclosed '{' at " + std::to_string(i));
            out += '{';
            ++i;
            continue;
        }
        const std::string_view body = format.substr(i + 1, close - i - 1);
        const std::string_view written = format.substr(i, close - i + 1);
        i = close + 1;
        Placeholder p;
        std::string error;
        if (!ParsePlaceholder(body, p, error)) {
            fault(error);
            out += written;
            continue;
        }
        if (p.index >= args.size()) {
            fault("index " + std::to_string(p.index) + " in \"" + std::string(written) + "\" but " +
                  std::to_string(args.size()) + " argument(s)");
            out += written;
            continue;
        }
        std::string value = Formatted(args[p.index], p.spec, error);
        if (!error.empty()) {
            fault(error);
        }
        const std::size_t width = static_cast<std::size_t>(p.alignment < 0 ? -p.alignment : p.alignment);
        const std::size_t length = CodePoints(value);
        const std::size_t pad = width > length ? width - length : 0;
        if (p.alignment > 0) {
            out.append(pad, ' ');
        }
        out += value;
        if (p.alignment < 0) {
            out.append(pad, ' ');
        }
    }
    return firstError;
}

} // namespace

eng::ResultOf<std::string> CompositeFormat::TryFormat(std::string_view format, const std::vector<FormatArg>& args) {
    std::string out;
    std::string error = FormatInto(format, args, out);
    if (!error.empty()) {
        return eng::ResultOf<std::string>::Fail("format \"" + std::string(format) + "\": " + error);
    }
    return out;
}

std::string CompositeFormat::Format(std::string_view format, const std::vector<FormatArg>& args) {
    std::string out;
    if (std::string error = FormatInto(format, args, out); !error.empty()) {
        eng::Log::Warning("format \"" + std::string(format) + "\": " + error);
    }
    return out;
}

} // namespace Torvik
