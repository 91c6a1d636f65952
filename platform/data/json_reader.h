#pragma once
// Strict JSON text input (RFC 8259), independent of the process locale.
//
// Accepted beyond the RFC: a UTF-8 byte order mark at the very start is skipped. Nothing else: no
// comments, no trailing commas, no single quotes, no NaN. The text must be valid UTF-8, and a member
// name may appear only once per object.
//
// Numbers: a literal without fraction or exponent becomes an Integer when it fits 64 bits (signed, or
// unsigned up to UINT64_MAX); a longer one becomes a Float. Other literals become Floats; one too large
// for a double is an error, one too small becomes zero of the same sign.
//
// Errors read "line 3, column 14: expected ',' or '}'". Lines and columns start at 1; a column counts
// characters (UTF-8 sequences), not bytes.

#include <cstddef>
#include <string_view>

#include "platform/base/result.h"
#include "platform/data/json_value.h"

namespace eng::json {

struct ParseOptions {
    // Arrays and objects nested deeper than this are refused, so hostile input cannot exhaust the stack.
    std::size_t maxDepth = 256;
};

ResultOf<Value> Parse(std::string_view text, ParseOptions options = {});

} // namespace eng::json
