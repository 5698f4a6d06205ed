// The 3-3-2 ramp and pixel access at a depth known only at run time.
#include "core/pixels.h"

namespace plat {
namespace {

Palette256 MakeDefaultRamp()
{
    Palette256 p{};
    for (int i = 0; i < 256; ++i)
        p[i] = PALETTEENTRY{static_cast<BYTE>(((i >> 5) & 7) * 255 / 7), static_cast<BYTE>(((i >> 2) & 7) * 255 / 7),
                            static_cast<BYTE>((i & 3) * 255 / 3), 0};
    return p;
}

}  // namespace

const Palette256& DefaultRamp()
{
    static const Palette256 ramp = MakeDefaultRamp();
    return ramp;
}

uint32_t ReadPixel(const uint8_t* row, int x, int bpp)
{
    uint32_t value = 0;
    WithBpp(bpp, [&](auto b) { value = ReadPixel<decltype(b)::value>(row, x); });
    return value;
}

void WritePixel(uint8_t* row, int x, int bpp, uint32_t value)
{
    WithBpp(bpp, [&](auto b) { WritePixel<decltype(b)::value>(row, x, value); });
}

}  // namespace plat
