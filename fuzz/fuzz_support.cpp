#include "fuzz/fuzz_support.h"

#include "platform/base/log.h"

__attribute__((weak)) void fuzz::Prepare() {}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    eng::Log::SetStderrEnabled(false);
    fuzz::Prepare();
    return 0;
}
