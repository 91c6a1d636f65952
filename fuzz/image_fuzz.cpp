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
    const std::string shape = std::to_string(t.Width()) + "x" + std::to_string(t.Height());
    fuzz::Check(t.Width() > 0 && t.Height() > 0, "a decoded image has no pixels", shape);
    fuzz::Check(t.Pixels().size() == static_cast<std::size_t>(t.Width()) * static_cast<std::size_t>(t.Height()) * 4,
                "the pixels do not fill the image", shape);
    return 0;
}
