#include "framework/ui/string_table.h"

namespace Torvik {

std::string StringTable::Get(std::string_view key) {
    return std::string(key);
}

} // namespace Torvik
