#include "framework/ui/string_table.h"

#include "platform/core/static_reset.h"

namespace Torvik {

namespace {

StringTable::Source& Installed() {
    static StringTable::Source source = [] {
        eng::RegisterStaticReset([] { Installed() = nullptr; });
        return nullptr;
    }();
    return source;
}

} // namespace

std::string StringTable::Get(std::string_view key) {
    if (Source source = Installed()) {
        return source(key);
    }
    return std::string(key);
}

void StringTable::SetSource(Source source) {
    Installed() = source;
}

StringTable::Source StringTable::CurrentSource() {
    return Installed();
}

} // namespace Torvik
