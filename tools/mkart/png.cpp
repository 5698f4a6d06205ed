// The desktop's icons as PNG, with their alpha channel.
#include "art.h"

#include "png/png.h"

namespace mkart {

std::vector<uint8_t> EncodePng(const Image& image)
{
    std::vector<uint8_t> rgba;
    rgba.reserve(image.pixels.size() * 4);
    for (const Rgba& p : image.pixels) rgba.insert(rgba.end(), {p.r, p.g, p.b, p.a});
    return plat::png::Encode(image.width, image.height, 4, rgba);
}

}  // namespace mkart
