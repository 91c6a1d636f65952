#pragma once
// What every fuzz target shares: the input as text, a silent log, a scratch folder, and the check
// that turns a broken promise into a finding (libFuzzer keeps the input that aborted).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include <unistd.h>

namespace fuzz {

inline std::string_view Text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Set-up before the first input, after the log is silenced (damaged inputs log a warning each; written
// to standard error they would cost more than the read). A target that needs one defines it; the
// default does nothing.
void Prepare();

// Aborts with both texts shown (cut to 400 bytes): the input that got here is the finding.
[[noreturn]] inline void Fail(std::string_view what, std::string_view detail = {}) {
    constexpr std::size_t kShown = 400;
    std::fprintf(stderr, "fuzz check failed: %.*s\n%.*s\n", static_cast<int>(what.size()), what.data(),
                 static_cast<int>(detail.size() < kShown ? detail.size() : kShown), detail.data());
    std::abort();
}

// With ORRA_FUZZ_EXPLAIN set, says why an input was refused (for checking that seeds get far); the
// same variable keeps the log on standard error.
void Explain(std::string_view why);

inline void Check(bool condition, std::string_view what, std::string_view detail = {}) {
    if (!condition) {
        Fail(what, detail);
    }
}

// A folder of this process under the system's temporary folder, made on first use and removed at exit.
inline const std::filesystem::path& ScratchDir() {
    struct Scratch {
        std::filesystem::path path;
        Scratch() {
            path = std::filesystem::temp_directory_path() / ("orra-fuzz-" + std::to_string(::getpid()));
            std::filesystem::create_directories(path);
        }
        ~Scratch() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Scratch scratch;
    return scratch.path;
}

} // namespace fuzz
