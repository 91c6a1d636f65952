#pragma once
// A readable dump of values for logs (request headers, records).
//
//   none (null pointer, empty optional)  "[null]"
//   callback                             "[<type name>]"
//   enum, number, bool, string           "[<text>]"
//   sequence or map                      "{" + item dumps separated by spaces + "}"; a map entry and
//                                        a pair dump as records with the members Key and Value
//   record with ENG_FIELDS               "{}" at depth 0 or less, else "{" + name + dump at depth - 1
//                                        for each field, separated by spaces, + "}", prefixed with a
//                                        line feed when longer than 100 characters
// Collections do not use up a level; records do. C++ records have no properties, so only the Field
// flag selects members.

#include <charconv>
#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "platform/core/component.h"
#include "platform/data/fields.h"

namespace Torvik::DebugEx {

enum MemberType : int { Field = 2, Property = 4 };

namespace detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsFunction : std::false_type {};
template <class R, class... A>
struct IsFunction<std::function<R(A...)>> : std::true_type {};
template <class T>
struct IsPair : std::false_type {};
template <class A, class B>
struct IsPair<std::pair<A, B>> : std::true_type {};

template <class T>
concept Iterable = requires(const T& t) {
    t.begin();
    t.end();
};
template <class T>
concept MapLike = Iterable<T> && requires {
    typename T::mapped_type;
};
template <class T>
concept Pointer = std::is_pointer_v<T> || requires(const T& t) {
    typename T::element_type;
    t.get();
};
template <class T>
concept FieldRecord = eng::HasJsonFields<T>;

template <class T>
std::string Dump(const T& value, int memberTypes, int levels);

inline std::string Bracket(std::string_view text) {
    std::string out = "[";
    out += text;
    out += ']';
    return out;
}

template <class T>
std::string Number(T value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

inline std::string CloseRecord(std::string text) {
    if (text.size() > 1 && text.back() == ' ') {
        text.pop_back();
    }
    text += '}';
    if (text.size() > 100) {
        text.insert(text.begin(), '\n');
    }
    return text;
}

template <class K, class V>
std::string DumpEntry(const K& key, const V& value, int memberTypes, int levels) {
    if (levels <= 0) {
        return "{}";
    }
    if ((memberTypes & Field) == 0) {
        return CloseRecord("{");
    }
    std::string text = "{Key" + Dump(key, memberTypes, levels - 1) + " Value" + Dump(value, memberTypes, levels - 1);
    return CloseRecord(text + " ");
}

template <class T>
std::string Dump(const T& value, int memberTypes, int levels) {
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<U, std::nullptr_t>) {
        return "[null]";
    } else if constexpr (std::is_same_v<U, bool>) {
        return Bracket(value ? "True" : "False");
    } else if constexpr (std::is_enum_v<U>) {
        return Bracket(Number(static_cast<std::underlying_type_t<U>>(value)));
    } else if constexpr (std::is_arithmetic_v<U>) {
        if constexpr (std::is_same_v<U, char>) {
            return Bracket(std::string_view(&value, 1));
        } else {
            return Bracket(Number(value));
        }
    } else if constexpr (std::is_convertible_v<const U&, std::string_view>) {
        if constexpr (std::is_pointer_v<U>) {
            if (value == nullptr) {
                return "[null]";
            }
        }
        return Bracket(std::string_view(value));
    } else if constexpr (IsOptional<U>::value) {
        return value ? Dump(*value, memberTypes, levels) : "[null]";
    } else if constexpr (IsFunction<U>::value) {
        return value ? Bracket(eng::ShortTypeName(typeid(U))) : "[null]";
    } else if constexpr (IsPair<U>::value) {
        return DumpEntry(value.first, value.second, memberTypes, levels);
    } else if constexpr (Pointer<U>) {
        if (!value) {
            return "[null]";
        }
        return Dump(*value, memberTypes, levels);
    } else if constexpr (Iterable<U>) {
        std::string text = "{";
        for (const auto& item : value) {
            if constexpr (MapLike<U>) {
                text += DumpEntry(item.first, item.second, memberTypes, levels);
            } else {
                text += Dump(item, memberTypes, levels);
            }
            text += ' ';
        }
        if (text.size() > 3) {
            text.pop_back();
        }
        return text + "}";
    } else if constexpr (FieldRecord<U>) {
        if (levels <= 0) {
            return "{}";
        }
        std::string text = "{";
        if ((memberTypes & Field) != 0) {
            auto visitor = [&](std::string_view name, const auto& field) {
                text += name;
                text += Dump(field, memberTypes, levels - 1);
                text += ' ';
            };
            value.VisitFields(visitor);
        }
        return CloseRecord(std::move(text));
    } else {
        return Bracket(eng::ShortTypeName(typeid(U)));
    }
}

} // namespace detail

template <class T>
std::string GetStringDebug(const T& value, int memberTypes = Field | Property, int levels = 1) {
    return detail::Dump(value, memberTypes, levels);
}

} // namespace Torvik::DebugEx
