#pragma once
// Texts of the UI by key. The framework reads every keyed text through here; the localization module,
// a layer above, installs its lookup at start-up. Without one every key reads as itself, which is also
// what a missing key answers once one is installed ("a missing string key gives the key itself").

#include <string>
#include <string_view>

namespace Torvik {

class StringTable {
public:
    using Source = std::string (*)(std::string_view key);

    // The installed lookup's text for `key`, or the key itself without one.
    static std::string Get(std::string_view key);
    // Installs the lookup (null restores keys read as themselves). Main thread only; reset between
    // tests.
    static void SetSource(Source source);
    static Source CurrentSource();
};

} // namespace Torvik
