#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>

#include "platform/base/log.h"

namespace {
bool Explaining() {
    static const bool explaining = std::getenv("ORRA_FUZZ_EXPLAIN") != nullptr;
    return explaining;
}
} // namespace

__attribute__((weak)) void fuzz::Prepare() {}

void fuzz::Explain(std::string_view why) {
    if (Explaining()) {
        std::fprintf(stderr, "refused: %.*s\n", static_cast<int>(why.size()), why.data());
    }
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    eng::Log::SetStderrEnabled(Explaining());
    fuzz::Prepare();
    return 0;
}
