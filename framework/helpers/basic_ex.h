#pragma once
// String, number and callback helpers used across the framework and the game.
//
// "None" texts are std::optional<std::string> (or a null C string); the overloads below accept
// every string form so that literals, std::string and optional texts all resolve without casts.
// Number parsing is locale-independent (std::from_chars), consumes the whole text (blanks around
// the number are allowed, anything else after it is not) and answers with the caller's default.

#include <array>
#include <concepts>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/log.h"
#include "platform/core/event.h"
#include "platform/math/random.h"

namespace Torvik::BasicEx {

// Stands for exactly std::optional<std::string>, so that literals and std::string pick the
// std::string_view overloads without ambiguity.
template <class T>
concept OptionalText = std::same_as<T, std::optional<std::string>>;

bool IsNullOrEmpty(const char* text);
bool IsNullOrEmpty(std::string_view text);
template <OptionalText T>
bool IsNullOrEmpty(const T& text) {
    return !text || text->empty();
}
template <class T>
bool IsNullOrEmpty(const std::vector<T>* items) {
    return items == nullptr || items->empty();
}
template <class T>
bool IsNullOrEmpty(std::span<const T> items) {
    return items.empty();
}

bool HasContent(const char* text);
bool HasContent(std::string_view text);
// The length is counted in characters (code points) of the UTF-8 text; a byte that starts no
// well-formed sequence counts as one character.
bool HasContent(std::string_view text, int minLength);
template <OptionalText T>
bool HasContent(const T& text) {
    return text && !text->empty();
}
template <OptionalText T>
bool HasContent(const T& text, int minLength) {
    return text && HasContent(std::string_view(*text), minLength);
}

std::vector<std::uint8_t> GetBytes(std::string_view text);

// The text without a leading byte order mark: a UTF-8 mark is dropped, a UTF-16 text (either byte
// order) is converted to UTF-8. None or empty gives the empty string.
std::string GetWithoutBOM(std::string_view text);
template <OptionalText T>
std::string GetWithoutBOM(const T& text) {
    return text ? GetWithoutBOM(std::string_view(*text)) : std::string();
}

// True when the text, lower-cased, is exactly "true".
bool ToBoolean(std::string_view text);

int ToInt(std::string_view text, int defaultValue);
float ToFloat(std::string_view text, float defaultValue);
template <OptionalText T>
int ToInt(const T& text, int defaultValue) {
    return text ? ToInt(std::string_view(*text), defaultValue) : defaultValue;
}
template <OptionalText T>
float ToFloat(const T& text, float defaultValue) {
    return text ? ToFloat(std::string_view(*text), defaultValue) : defaultValue;
}
// Nearest integer, halves to even (0.5 -> 0, 1.5 -> 2, -0.5 -> 0); NaN gives 0 and values beyond
// the int range give its ends.
int ToInt(float value);

inline bool Between(float x, float x1, float x2) {
    return x1 <= x && x <= x2;
}

// 32 upper-case hex digits of the MD5 of the ASCII bytes of text + salt; every character outside
// ASCII (one UTF-8 sequence, or a stray byte) counts as '?'.
std::string ComputeMD5(std::string_view text, std::string_view salt);

// Double quotes become apostrophes (texts pasted into generated code or JSON by hand); none stays none.
std::optional<std::string> CleanFromCode(const std::optional<std::string>& text);

// The object as T, or null when it is not a T (or null).
template <class T, class U>
T* As(U* object) {
    return dynamic_cast<T*>(object);
}

// A uniformly chosen element. The array form answers the default for fewer than two elements (a
// one-element array included); the list form only for an empty list.
template <class T>
T RandomOne(std::span<const T> array, T defaultValue) {
    if (array.size() < 2) {
        return defaultValue;
    }
    return array[static_cast<std::size_t>(eng::Random::Global().Range(0, static_cast<int>(array.size())))];
}
template <class T, std::size_t N>
T RandomOne(const std::array<T, N>& array, T defaultValue) {
    return RandomOne(std::span<const T>(array), std::move(defaultValue));
}
template <class T>
T RandomOne(const std::vector<T>* list, T defaultValue) {
    if (list == nullptr || list->empty()) {
        return defaultValue;
    }
    return (*list)[static_cast<std::size_t>(eng::Random::Global().Range(0, static_cast<int>(list->size())))];
}
template <class T>
T RandomOne(const std::vector<T>& list, T defaultValue) {
    return RandomOne(&list, std::move(defaultValue));
}

// Calls every subscriber separately in subscription order, over a copy of the list taken before
// the first call; an exception is logged and the others still run. A missing event does nothing.
template <class... Params, class... Given>
void SafeInvoke(const eng::Event<Params...>* event, Given&&... args) {
    if (event != nullptr) {
        event->SafeInvoke(std::forward<Given>(args)...);
    }
}
template <class... Params, class... Given>
void SafeInvoke(const eng::Event<Params...>& event, Given&&... args) {
    event.SafeInvoke(std::forward<Given>(args)...);
}
// A single callback: an empty one does nothing, an exception is logged instead of thrown.
template <class... Params, class... Given>
void SafeInvoke(const std::function<void(Params...)>& callback, Given&&... args) {
    if (!callback) {
        return;
    }
    try {
        callback(std::forward<Given>(args)...);
    } catch (const std::exception& e) {
        eng::Log::Error(std::string("Exception in callback: ") + e.what());
    } catch (...) {
        eng::Log::Error("Exception in callback: unknown exception");
    }
}

} // namespace Torvik::BasicEx
