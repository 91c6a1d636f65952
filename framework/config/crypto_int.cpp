#include "framework/config/crypto_int.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>

#include "platform/core/static_reset.h"

namespace Torvik {

namespace {

// Seconds between 0001-01-01 and 1970-01-01; the clock counts 100 ns ticks from the former.
constexpr std::int64_t kUnixEpochSeconds = 62135596800LL;

// The low 32 bits of the local time's tick count (100 ns units since year 1).
std::uint32_t LocalTicksLow32() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    std::tm local{};
    ::localtime_r(&t, &local);
    const auto sinceUnix = duration_cast<nanoseconds>(now.time_since_epoch()).count();
    const std::uint64_t ticks = static_cast<std::uint64_t>(sinceUnix / 100) +
                                static_cast<std::uint64_t>(local.tm_gmtoff + kUnixEpochSeconds) * 10'000'000ULL;
    return static_cast<std::uint32_t>(ticks);
}

// SplitMix64 over one process-wide counter: every draw differs, also for values made within one tick
// (seeding a fresh generator per value would repeat keys then) and across threads.
std::atomic<std::uint64_t>& GeneratorState() {
    static std::atomic<std::uint64_t> state{LocalTicksLow32()};
    return state;
}

std::int32_t DefaultDraw() {
    constexpr std::uint64_t kGamma = 0x9E3779B97F4A7C15ULL;
    for (;;) {
        std::uint64_t z = GeneratorState().fetch_add(kGamma, std::memory_order_relaxed) + kGamma;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        z ^= z >> 31;
        const auto u = static_cast<std::uint32_t>(z >> 32);
        if (u != 0xFFFFFFFFu) {
            // 0 .. 2^32 - 2 mapped onto INT32_MIN .. INT32_MAX - 1, uniformly.
            return static_cast<std::int32_t>(static_cast<std::int64_t>(u) + INT32_MIN);
        }
    }
}

CryptoInt::KeyGenerator& Generator() {
    static CryptoInt::KeyGenerator generator;
    return generator;
}

std::int32_t DrawKey() {
    const CryptoInt::KeyGenerator& injected = Generator();
    std::int32_t key = 0;
    while (key == 0) {
        key = injected ? injected() : DefaultDraw();
    }
    return key;
}

std::uint32_t U(std::int32_t x) {
    return static_cast<std::uint32_t>(x);
}

// Two's complement conversion back to signed; defined for every value since C++20.
std::int32_t S(std::uint32_t x) {
    return static_cast<std::int32_t>(x);
}

} // namespace

CryptoInt::CryptoInt(std::int32_t value) : k(DrawKey()), v(Encrypt(value, k)), c(value) {}

std::int32_t CryptoInt::Value() const {
    const std::int32_t d = Decrypt(v, k);
    return d == c ? d : 0;
}

std::string CryptoInt::ToString() const {
    return std::to_string(Value());
}

CryptoInt& CryptoInt::operator++() {
    *this = CryptoInt(S(U(Value()) + 1u));
    return *this;
}

CryptoInt CryptoInt::operator++(int) {
    CryptoInt before = *this;
    ++*this;
    return before;
}

std::int32_t CryptoInt::Encrypt(std::int32_t value, std::int32_t key) {
    return S(U(key) + (U(value) ^ U(key)));
}

std::int32_t CryptoInt::Decrypt(std::int32_t value, std::int32_t key) {
    return S(U(key) ^ (U(value) - U(key)));
}

void CryptoInt::SetKeyGenerator(KeyGenerator generator) {
    static const bool registered = [] {
        eng::RegisterStaticReset([] { Generator() = nullptr; });
        return true;
    }();
    (void)registered;
    Generator() = std::move(generator);
}

} // namespace Torvik
