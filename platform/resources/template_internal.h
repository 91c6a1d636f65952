#pragma once
// Internal to the template sources: what the parser and the builder share for their messages.

#include <string>
#include <string_view>

#include "platform/data/json_writer.h"

namespace eng::detail {

// `s` as a JSON string literal, so that messages show names exactly, quotes and controls escaped.
inline std::string Quoted(std::string_view s) {
    std::string out;
    AppendJsonString(out, s);
    return out;
}

} // namespace eng::detail
