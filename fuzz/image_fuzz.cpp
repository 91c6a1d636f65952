// Image bytes of any kind through the texture decoder: it refuses them or yields a texture of a
// positive size whose pixels fill it exactly.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/render/texture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    eng::ResultOf<std::shared_ptr<eng::Texture2D>> texture = eng::Texture2D::FromImageBytes({data, size});
    if (!texture) {
        return 0;
    }
    const eng::Texture2D& t = **texture;
    const std::string shape = std::to_string(t.width()) + "x" + std::to_string(t.height());
    fuzz::Check(t.width() > 0 && t.height() > 0, "a decoded image has no pixels", shape);
    fuzz::Check(t.pixels().size() == static_cast<std::size_t>(t.width()) * static_cast<std::size_t>(t.height()) * 4,
                "the pixels do not fill the image", shape);
    return 0;
}
