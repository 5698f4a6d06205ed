// The fused expansion and scaling: every source pixel becomes a square of its colour at the right
// place, only the rows asked for are written, and a destination too small is never written past.
#include "core/graphics/pixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

plat::Palette32 Ramp()
{
    plat::Palette32 p{};
    for (uint32_t i = 0; i < 256; ++i) p[i] = 0x00010203u * i + 0x00100000u;
    return p;
}

TEST(ExpandScaled, EachPixelBecomesASquareAndOnlyTheRowsAsked)
{
    struct Case { int width, height, top, bottom, scale; };
    const Case cases[] = {
        {7, 5, 0, 5, 1}, {7, 5, 0, 5, 2}, {7, 5, 1, 4, 3}, {9, 6, 2, 3, 4}, {5, 4, 0, 4, 5}, {640, 3, 1, 2, 2},
    };
    const plat::Palette32 palette = Ramp();
    constexpr uint32_t kUntouched = 0xDEADBEEF;
    for (const Case& c : cases) {
        const int srcPitch = c.width + 3;
        std::vector<uint8_t> src(static_cast<size_t>(srcPitch * c.height));
        for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 37 + 11);
        const int dstPitch = c.width * c.scale + 5;
        std::vector<uint32_t> dst(static_cast<size_t>(dstPitch * c.height * c.scale), kUntouched);
        plat::ExpandScaled(src, srcPitch, c.width, c.top, c.bottom, palette, c.scale, dst, dstPitch);
        int wrong = 0;
        for (int y = 0; y < c.height * c.scale; ++y)
            for (int x = 0; x < dstPitch; ++x) {
                const int sy = y / c.scale;
                const bool drawn = x < c.width * c.scale && sy >= c.top && sy < c.bottom;
                const uint32_t want = drawn ? palette[src[static_cast<size_t>(sy * srcPitch + x / c.scale)]] : kUntouched;
                wrong += dst[static_cast<size_t>(y * dstPitch + x)] != want;
            }
        EXPECT_EQ(wrong, 0) << c.width << "x" << c.height << " rows " << c.top << "-" << c.bottom << " at " << c.scale;
    }
}

TEST(ExpandScaled, TooSmallASourceOrDestinationWritesNothing)
{
    const plat::Palette32 palette = Ramp();
    std::vector<uint8_t> src(16 * 8, 1);
    struct Case { size_t srcSize, dstSize; int dstPitch; };
    const Case cases[] = {
        {16 * 8 - 1, 32 * 16, 32},  // the last source row is one byte short
        {16 * 8, 32 * 16 - 1, 32},  // the last square's last pixel does not fit
        {16 * 8, 32 * 16, 31},      // a destination row narrower than the scaled row
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> dst(c.dstSize, 7);
        plat::ExpandScaled(std::span(src).first(c.srcSize), 16, 16, 0, 8, palette, 2, dst, c.dstPitch);
        EXPECT_EQ(std::count(dst.begin(), dst.end(), 7u), static_cast<long>(dst.size())) << c.srcSize << " " << c.dstSize;
    }
}

}  // namespace
