// Any bytes at all into the picture decoder: it may refuse them, never misbehave.
#include "core/codecs/bmp.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto image = plat::bmp::Decode(std::span<const uint8_t>(data, size));
    if (image && image->width <= 64 && image->height <= 64) {
        // Touch every row the decoder claims to have, and the resize the loader does for a requested size.
        volatile uint8_t sink = 0;
        for (int y = 0; y < image->height; ++y) sink = sink + image->Row(y)[image->stride - 1];
        auto scaled = plat::bmp::Scaled(*image, image->width * 2 + 1, image->height / 2 + 1);
        if (!scaled) __builtin_trap();  // small pictures always scale
    }
    return 0;
}
