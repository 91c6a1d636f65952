#pragma once
// A 32-bit integer that a memory search for the plain number cannot change unnoticed: it keeps a random
// non-zero key `k`, the enciphered value `v` = k + (value XOR k) and the check `c` = value. When the
// fields disagree it reads 0. All arithmetic wraps at 32 bits (done in unsigned, so never undefined).
//
// Stored in JSON as {"k":...,"v":...,"c":...}; the all-zero default reads 0.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/data/fields.h"

namespace Torvik {

struct CryptoInt {
    std::int32_t k = 0;
    std::int32_t v = 0;
    std::int32_t c = 0;
    ENG_FIELDS(k, v, c)

    CryptoInt() = default;
    // A fresh key is drawn for every assignment.
    CryptoInt(std::int32_t value); // NOLINT: implicit on purpose, profile counters are assigned ints

    // The plain value, or 0 when the fields were changed from outside.
    std::int32_t Value() const;
    operator std::int32_t() const { return Value(); } // NOLINT: implicit on purpose
    explicit operator std::string() const { return ToString(); }
    std::string ToString() const;

    // Value() + 1 with a new key; a tampered value becomes 1, INT32_MAX wraps to INT32_MIN.
    CryptoInt& operator++();
    CryptoInt operator++(int);

    static std::int32_t Encrypt(std::int32_t value, std::int32_t key);
    static std::int32_t Decrypt(std::int32_t value, std::int32_t key);

    // Draws one candidate key in [INT32_MIN, INT32_MAX - 1]; zero draws are drawn again. The default
    // generator is process-wide, seeded once from the local clock's 100 ns ticks.
    using KeyGenerator = std::function<std::int32_t()>;
    // Replaces the generator (tests); an empty function restores the default.
    static void SetKeyGenerator(KeyGenerator generator);
};

} // namespace Torvik
