/*
 * Keeps one process-wide shaper pointer that SetCurrent writes and Current reads, with a static
 * pass-through shaper used while it is null.
 */
#include "text/text_shaper.h"

#include "platform/core/static_reset.h"

namespace Torvik {

namespace {

const TextShaper*& Installed() {
    static const TextShaper* shaper = [] {
        // Runs once, on first use; each static reset then clears the pointer.
        eng::RegisterStaticReset([] { Installed() = nullptr; });
        return nullptr;
    }();
    return shaper;
}

} // namespace

const TextShaper& TextShaper::Current() {
    static const UnchangedTextShaper unchanged;
    const TextShaper* shaper = Installed();
    return shaper != nullptr ? *shaper : unchanged;
}

void TextShaper::SetCurrent(const TextShaper* shaper) {
    Installed() = shaper;
}

} // namespace Torvik
