// The texture helpers of ExtensionMethods (they need the renderer's CPU textures).
#include <algorithm>

#include "framework/helpers/extension_methods.h"
#include "platform/render/texture.h"

namespace Torvik::ExtensionMethods {

void DrawCircle(eng::Texture2D& texture, eng::Color color, int x, int y, int radius) {
    if (radius <= 0) {
        return;
    }
    const long long r2 = static_cast<long long>(radius) * radius;
    const int iMin = std::max(0, x - radius);
    const int iMax = std::min(texture.Width() - 1, x + radius);
    const int jMin = std::max(0, y - radius);
    const int jMax = std::min(texture.Height() - 1, y + radius);
    for (int j = jMin; j <= jMax; ++j) {
        for (int i = iMin; i <= iMax; ++i) {
            const long long dx = x - i;
            const long long dy = y - j;
            if (dx * dx + dy * dy < r2) {
                texture.SetPixel(i, j, color);
            }
        }
    }
}

} // namespace Torvik::ExtensionMethods
