#include "app/options.h"

#include <charconv>
#include <cmath>
#include <functional>

namespace orra::app {

namespace {

struct Switch {
    const char* name;
    const char* value; // placeholder shown in the help, or nullptr for a flag
    const char* help;
};

const Switch kSwitches[] = {
    {"--headless", nullptr, "run without a window or sound (null back ends)"},
    {"--frames", "N", "stop after N frames"},
    {"--seconds", "S", "stop after S seconds"},
    {"--fixed-dt", "S", "advance every frame by exactly S seconds (deterministic runs)"},
    {"--data-dir", "DIR", "keep player data in DIR (the cache goes to DIR/cache)"},
    {"--resources", "DIR", "load packaged resources from DIR"},
    {"--seed", "N", "seed of the random generator"},
    {"--log-file", "FILE", "append the log to FILE as well"},
    {"--screenshot", "FILE", "write a PNG picture of a frame to FILE (works without a display)"},
    {"--screenshot-frame", "N", "the frame to capture (default: the last frame of --frames, else 1)"},
    {"--screenshot-size", "WxH", "capture at this size instead of the window's"},
    {"--view", "TEMPLATE", "show one template (a screen, the robot, a level) under a turntable camera"},
    {"--simulation", "FILE", "behaviour of the simulated native services (ads, remote config, rating)"},
    {"--input-script", "FILE", "feed the timed pointer and key events of FILE (see the README)"},
    {"--record-input", "FILE", "write the run's pointer and key events to FILE as an input script"},
    {"--help", nullptr, "show this help and exit"},
};

bool ParseInt(std::string_view s, std::int64_t& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool ParseUInt(std::string_view s, std::uint64_t& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool ParseSeconds(std::string_view s, double& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(out);
}

} // namespace

eng::ResultOf<Options> ParseOptions(const std::vector<std::string_view>& args) {
    using R = eng::ResultOf<Options>;
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        std::string_view value;
        bool inlineValue = false;
        if (auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            inlineValue = true;
        }
        const Switch* sw = nullptr;
        for (const Switch& s : kSwitches) {
            if (arg == s.name) {
                sw = &s;
            }
        }
        if (sw == nullptr) {
            return R::Fail("unknown switch '" + std::string(args[i]) + "' (see --help)");
        }
        if (sw->value == nullptr) {
            if (inlineValue) {
                return R::Fail(std::string(sw->name) + " takes no value");
            }
        } else if (!inlineValue) {
            if (i + 1 >= args.size()) {
                return R::Fail(std::string(sw->name) + " needs a value: " + sw->name + " " + sw->value);
            }
            value = args[++i];
        }
        auto bad = [&](const char* expected) {
            return R::Fail("bad value '" + std::string(value) + "' for " + sw->name + ": expected " + expected);
        };
        if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--help") {
            o.help = true;
        } else if (arg == "--frames") {
            std::int64_t n = 0;
            if (!ParseInt(value, n) || n < 0) {
                return bad("a whole number of frames, 0 or more");
            }
            o.frames = n;
        } else if (arg == "--seconds") {
            double s = 0;
            if (!ParseSeconds(value, s) || s < 0) {
                return bad("a number of seconds, 0 or more");
            }
            o.seconds = s;
        } else if (arg == "--fixed-dt") {
            double s = 0;
            if (!ParseSeconds(value, s) || s <= 0 || s > 1) {
                return bad("seconds per frame, above 0 and at most 1");
            }
            o.fixedDt = s;
        } else if (arg == "--seed") {
            if (!ParseUInt(value, o.seed)) {
                return bad("a whole number, 0 or more");
            }
            o.seedGiven = true;
        } else if (arg == "--screenshot-frame") {
            std::int64_t n = 0;
            if (!ParseInt(value, n) || n < 1) {
                return bad("a frame number, 1 or more");
            }
            o.screenshotFrame = n;
        } else if (arg == "--screenshot-size") {
            const auto x = value.find('x');
            std::int64_t w = 0;
            std::int64_t h = 0;
            if (x == std::string_view::npos || !ParseInt(value.substr(0, x), w) || !ParseInt(value.substr(x + 1), h) ||
                w < 16 || h < 16 || w > 8192 || h > 8192) {
                return bad("a size such as 1080x1920, each side 16 to 8192");
            }
            o.screenshotWidth = static_cast<int>(w);
            o.screenshotHeight = static_cast<int>(h);
        } else if (arg == "--data-dir" || arg == "--resources" || arg == "--log-file" || arg == "--screenshot" ||
                   arg == "--view" || arg == "--simulation" || arg == "--input-script" || arg == "--record-input") {
            if (value.empty()) {
                return bad("a path");
            }
            std::string& target = arg == "--data-dir"       ? o.dataDir
                                  : arg == "--resources"    ? o.resourcesDir
                                  : arg == "--log-file"     ? o.logFile
                                  : arg == "--screenshot"   ? o.screenshot
                                  : arg == "--view"         ? o.view
                                  : arg == "--simulation"   ? o.simulation
                                  : arg == "--input-script" ? o.inputScript
                                                            : o.recordInput;
            target = std::string(value);
        }
    }
    if ((o.screenshotFrame || o.screenshotWidth > 0) && o.screenshot.empty()) {
        return R::Fail("--screenshot-frame and --screenshot-size need --screenshot FILE");
    }
    if (!o.recordInput.empty() && o.recordInput == o.inputScript) {
        return R::Fail("--record-input would overwrite the --input-script it plays: name another file");
    }
    return o;
}

std::string HelpText() {
    std::string out = "Usage: orra [switches]\n\nA robot cleans or fights its way through short levels.\n\nSwitches:\n";
    for (const Switch& s : kSwitches) {
        std::string left = std::string("  ") + s.name + (s.value ? std::string(" ") + s.value : std::string());
        if (left.size() < 28) {
            left.resize(28, ' ');
        } else {
            left += "  ";
        }
        out += left + s.help + "\n";
    }
    return out;
}

} // namespace orra::app
