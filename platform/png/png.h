// PNG files of 8-bit RGB or RGBA pixels, for captured frames and the desktop's icons, compressed by
// zlib. Not part of the game: the programs that write pictures link it on its own.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace plat::png {

// `pixels` holds `height` rows of `width` * `channels` bytes (3: RGB, 4: RGBA), the top row first.
// Empty when the sizes do not fit what `pixels` holds.
std::vector<uint8_t> Encode(int width, int height, int channels, std::span<const uint8_t> pixels);

}  // namespace plat::png
