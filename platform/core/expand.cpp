// 8-bit palette pixels expanded to 0x00RRGGBB.
#include "core/expand.h"

#include <cstddef>

namespace plat {

uint32_t PaletteColour(const PALETTEENTRY& e)
{
    return (uint32_t{e.peRed} << 16) | (uint32_t{e.peGreen} << 8) | uint32_t{e.peBlue};
}

Palette32 ExpandPalette(std::span<const PALETTEENTRY, 256> palette)
{
    Palette32 out{};
    for (size_t i = 0; i < 256; ++i) out[i] = PaletteColour(palette[i]);
    return out;
}

void ExpandPixels(std::span<const uint8_t> src, int srcPitch, int width, int height, const Palette32& palette,
                  std::span<uint32_t> dst, int dstPitch)
{
    // A pitch smaller than the width would make rows overlap, so such a call, like an empty size,
    // writes nothing.
    if (width <= 0 || height <= 0 || srcPitch < width || dstPitch < width) return;
    const size_t w = static_cast<size_t>(width);
    for (size_t y = 0; y < static_cast<size_t>(height); ++y) {
        const size_t s = y * static_cast<size_t>(srcPitch);
        const size_t d = y * static_cast<size_t>(dstPitch);
        // Both spans are checked before a row is touched: with width 4, source pitch 8 and 20
        // source bytes, rows start at 0, 8 and 16, and the fourth row ends the copy.
        if (s + w > src.size() || d + w > dst.size()) return;
        const uint8_t* in = src.data() + s;
        uint32_t* out = dst.data() + d;
        for (size_t x = 0; x < w; ++x) out[x] = palette[in[x]];
    }
}

}  // namespace plat
