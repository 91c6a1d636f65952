#include "platform/device/machine_identity.h"

#include <unistd.h>

#include <array>
#include <cctype>
#include <string_view>

#include "platform/storage/files.h"

namespace eng {

namespace {

std::string Trimmed(std::string_view s) {
    std::size_t begin = 0;
    std::size_t end = s.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(s[begin]))) {
        ++begin;
    }
    while (end > begin && std::isspace(static_cast<unsigned char>(s[end - 1]))) {
        --end;
    }
    return std::string(s.substr(begin, end - begin));
}

std::string SystemHostName() {
    std::array<char, 256> buffer{};
    if (::gethostname(buffer.data(), buffer.size() - 1) != 0) {
        return {};
    }
    return buffer.data();
}

} // namespace

std::string SystemMachineIdentity::Identifier() const {
    for (const std::filesystem::path& file : sources_.files) {
        if (ResultOf<std::string> text = ReadAllText(file)) {
            std::string machine = Trimmed(*text);
            if (!machine.empty()) {
                return machine;
            }
        }
    }
    return Trimmed(sources_.hostName ? sources_.hostName() : SystemHostName());
}

} // namespace eng
