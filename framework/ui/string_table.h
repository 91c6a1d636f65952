#pragma once
// Texts of the UI by key. Until localized string files exist every key reads as itself, which is
// also what a missing key answers once they do ("a missing string key gives the key itself").

#include <string>
#include <string_view>

namespace Torvik {

class StringTable {
public:
    static std::string Get(std::string_view key);
};

} // namespace Torvik
