// Captured frames as PNG pictures.
#include "headless/headless.h"

#include "png/png.h"


namespace headless {

// Packs each 0x00RRGGBB value into three bytes, red first, so 0x00123456 becomes 12 34 56. Values
// beyond width * height are ignored.
std::vector<uint8_t> EncodePng(int width, int height, std::span<const uint32_t> xrgb)
{
    // The signs are tested first, so the casts to size_t never turn a negative size into a huge
    // one.
    if (width <= 0 || height <= 0 ||
        xrgb.size() < static_cast<size_t>(width) * static_cast<size_t>(height))
        return {};
    std::vector<uint8_t> rgb;
    rgb.reserve(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    for (const uint32_t p : xrgb.first(static_cast<size_t>(width) * static_cast<size_t>(height))) {
        rgb.push_back(static_cast<uint8_t>(p >> 16));
        rgb.push_back(static_cast<uint8_t>(p >> 8));
        rgb.push_back(static_cast<uint8_t>(p));
    }
    return plat::png::Encode(width, height, 3, rgb);
}

}  // namespace headless
