#pragma once
// Log lines of the native plug-in ("OnLogReceived"). They are not queued: each non-empty line goes
// straight to the console sink on the thread it arrived on, coloured by its first letter. The debug
// console connects here when it exists; until then the lines are dropped.

#include <functional>
#include <string>
#include <string_view>

#include "platform/math/color.h"

namespace Nimbet {

class PluginLog {
public:
    // Called from any thread; keep it quick and thread-safe.
    using Sink = std::function<void(const std::string& line, eng::Color color)>;

    static void SetConsoleSink(Sink sink);
    // Red-grey for "E...", yellow-grey for "W...", grey otherwise.
    static eng::Color ColorFor(std::string_view line);
    // Forwards a non-empty line to the sink; an empty one is ignored.
    static void Receive(const std::string& line);
};

} // namespace Nimbet
