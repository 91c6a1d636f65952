#include "platform/device/address_opener.h"

#include <SDL.h>

namespace eng {

bool SystemAddressOpener::Open(const std::string& address) {
    return SDL_OpenURL(address.c_str()) == 0;
}

} // namespace eng
