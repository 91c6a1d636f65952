// Texts that designers, translators and remote values write, through the composite formatter and the
// number and text helpers. The first byte picks the helper; the rest is its text.
//   formatter  TryFormat either fails or agrees with Format, for arguments of every kind;
//   numbers    the default comes back only when the text is not a number: two defaults tell it;
//              blanks around the text change nothing;
//   others     byte order marks, booleans, MD5, times from any 8 bytes read as a double.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "framework/helpers/basic_ex.h"
#include "framework/helpers/composite_format.h"
#include "framework/helpers/utils.h"
#include "fuzz/fuzz_support.h"

namespace {

void Formatter(std::string_view format) {
    static const std::vector<Torvik::FormatArg> args = {
        "text",
        "\xC3\xA9t\xC3\xA9",
        -42,
        7u,
        std::numeric_limits<std::int64_t>::min(),
        std::numeric_limits<std::uint64_t>::max(),
        3.5f,
        2.0 / 3.0,
        -0.0,
        1e300,
        std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(),
        true,
    };
    const eng::ResultOf<std::string> strict = Torvik::CompositeFormat::TryFormat(format, args);
    const std::string lenient = Torvik::CompositeFormat::Format(format, args);
    if (strict) {
        fuzz::Check(*strict == lenient, "Format and TryFormat disagree on a valid format",
                    std::string(format) + "\n" + *strict + "\n" + lenient);
    }
}

void Numbers(std::string_view text) {
    using Torvik::BasicEx::ToFloat;
    using Torvik::BasicEx::ToInt;
    const int a = ToInt(text, 7);
    const int b = ToInt(text, 8);
    fuzz::Check(a == b || (a == 7 && b == 8), "ToInt answers neither a number nor the default", text);
    const std::string padded = " " + std::string(text) + " ";
    fuzz::Check(ToInt(padded, 7) == a, "blanks around a text change ToInt", text);

    const float f = ToFloat(text, 7.0f);
    const float g = ToFloat(text, 8.0f);
    const bool same = f == g || (f != f && g != g); // NaN text reads as NaN both times
    fuzz::Check(same || (f == 7.0f && g == 8.0f), "ToFloat answers neither a number nor the default", text);
    const float p = ToFloat(padded, 7.0f);
    fuzz::Check(p == f || (p != p && f != f), "blanks around a text change ToFloat", text);
}

void Others(std::string_view text) {
    (void)Torvik::BasicEx::GetWithoutBOM(text);
    (void)Torvik::BasicEx::ToBoolean(text);
    const std::string md5 = Torvik::BasicEx::ComputeMD5(text, "salt");
    fuzz::Check(md5.size() == 32, "an MD5 is not 32 digits", md5);
    if (text.size() >= sizeof(double) + 1) {
        double seconds = 0;
        std::memcpy(&seconds, text.data(), sizeof seconds);
        (void)Torvik::Utils::TimeToString(seconds, static_cast<signed char>(text[sizeof seconds]));
        float value = 0;
        std::memcpy(&value, text.data(), sizeof value);
        (void)Torvik::BasicEx::ToInt(value);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view text = fuzz::Text(data + 1, size - 1);
    switch (data[0] % 3) {
    case 0:
        Formatter(text);
        break;
    case 1:
        Numbers(text);
        break;
    default:
        Others(text);
        break;
    }
    return 0;
}
