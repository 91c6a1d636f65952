#pragma once
// Composite formatting of texts that designers and translators write: "Level {0}", "{1} of {0}".
//
// A placeholder is "{index[,alignment][:format]}":
//   index      the argument's position, from 0;
//   alignment  a minimum width in characters (UTF-8 code points); positive pads on the left (right
//              aligned), negative on the right (left aligned);
//   format     for numbers: "D[n]" integers with at least n digits, "F[n]" fixed with n decimals,
//              "N[n]" fixed with n decimals and "," between thousands (n defaults to 2 for F and N).
//              Texts and booleans ignore the format.
// "{{" and "}}" stand for single braces, also with an empty argument list.
// Without a format, integers are written in decimal, floating-point values in the shortest form that
// reads back exactly ("0.1", "2.5", "100"), booleans as "True"/"False". Decimals of F and N are
// rounded from the exact binary value (a tie rounds to even). The output never depends on the locale.

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/base/result.h"

namespace Torvik {

// One argument of a composite format; converts implicitly from texts, numbers and booleans.
class FormatArg {
public:
    enum class KindType { Text, Signed, Unsigned, Float, Double, Bool };

    FormatArg(const char* text) : kind_(KindType::Text), text_(text != nullptr ? text : "") {} // NOLINT
    FormatArg(std::string_view text) : kind_(KindType::Text), text_(text) {}                   // NOLINT
    FormatArg(const std::string& text) : kind_(KindType::Text), text_(text) {}                 // NOLINT
    FormatArg(bool value) : kind_(KindType::Bool), signed_(value ? 1 : 0) {}                   // NOLINT
    FormatArg(float value) : kind_(KindType::Float), double_(value) {}                         // NOLINT
    FormatArg(double value) : kind_(KindType::Double), double_(value) {}                       // NOLINT
    template <class I>
    requires(std::is_integral_v<I> && !std::is_same_v<I, bool> && !std::is_same_v<I, char>)
        FormatArg(I value) { // NOLINT: implicit, so calls read Format("{0}", {3})
        if constexpr (std::is_signed_v<I>) {
            kind_ = KindType::Signed;
            signed_ = value;
        } else {
            kind_ = KindType::Unsigned;
            unsigned_ = value;
        }
    }

    KindType Kind() const { return kind_; }
    const std::string& Text() const { return text_; }
    std::int64_t SignedValue() const { return signed_; }
    std::uint64_t UnsignedValue() const { return unsigned_; }
    double DoubleValue() const { return double_; }

private:
    KindType kind_ = KindType::Text;
    std::string text_;
    std::int64_t signed_ = 0;
    std::uint64_t unsigned_ = 0;
    double double_ = 0; // a float is kept exactly; it is written back as a float
};

class CompositeFormat {
public:
    // The formatted text, or what is wrong with the format (the first fault: an unclosed or stray
    // brace, an index beyond the arguments, a bad alignment, a format a number cannot take).
    static eng::ResultOf<std::string> TryFormat(std::string_view format, const std::vector<FormatArg>& args);
    // The formatted text. A faulty placeholder is copied as written (an unusable number format writes
    // the number plainly) and a warning names the first fault, so a bad translation still shows.
    static std::string Format(std::string_view format, const std::vector<FormatArg>& args);
};

} // namespace Torvik
