// orra: the game's executable.

#include <cstdio>
#include <string_view>
#include <vector>

#include "app/application.h"
#include "app/options.h"

int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    auto options = orra::app::ParseOptions(args);
    if (!options) {
        std::fprintf(stderr, "orra: %s\n", options.Message().c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(orra::app::HelpText().c_str(), stdout);
        return 0;
    }
    return orra::app::RunApplication(*options);
}
