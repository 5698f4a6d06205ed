// The layer's shared pixel code: the one nearest-pixel rule, row access at every depth, the ramp.
#include "core/codecs/bmp.h"
#include "core/graphics/pixels.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// Asks for each destination index on its own, so no result depends on the one before. `from` is
// the source length and `to` the destination length, and the list holds `to` entries.
std::vector<int64_t> Sources(int64_t from, int64_t to)
{
    std::vector<int64_t> v;
    for (int64_t i = 0; i < to; ++i) v.push_back(plat::NearestSource(i, from, to));
    return v;
}

// Gets the same mapping by walking a NearestSteps from `first`. Source is read before Next moves
// on, so the first entry belongs to index `first` itself and the list holds `to - first` entries.
std::vector<int64_t> Stepped(int64_t first, int64_t from, int64_t to)
{
    std::vector<int64_t> v;
    plat::NearestSteps steps(first, from, to);
    for (int64_t i = first; i < to; ++i, steps.Next()) v.push_back(steps.Source());
    return v;
}

}  // namespace

TEST(Pixels, ThreeStretchedOntoSevenAndSevenOntoThreeFollowTheFloorRule)
{
    // The source is i * from / to rounded down: index 3 gives 9 / 7 = 1 and index 5 gives 15 / 7 =
    // 2. Shrinking, index 2 gives 14 / 3 = 4.
    EXPECT_EQ(Sources(3, 7), (std::vector<int64_t>{0, 0, 0, 1, 1, 2, 2}));
    EXPECT_EQ(Sources(7, 3), (std::vector<int64_t>{0, 2, 4}));
    EXPECT_EQ(Stepped(0, 3, 7), Sources(3, 7));
    EXPECT_EQ(Stepped(0, 7, 3), Sources(7, 3));
    EXPECT_EQ(Stepped(4, 3, 7), (std::vector<int64_t>{1, 2, 2}));  // starting inside, as a clipped blit does
    EXPECT_EQ(Sources(640, 640), Stepped(0, 640, 640));
    for (int64_t i = 0; i < 640; ++i) ASSERT_EQ(plat::NearestSource(i, 640, 640), i);
}

TEST(Pixels, ALoadedPictureScalesByTheSameRule)
{
    plat::bmp::Image row;
    row.width = 3;
    row.height = 1;
    row.bitsPerPixel = 8;
    row.stride = plat::bmp::StrideFor(3, 8);
    row.colours.assign(256, RGBQUAD{});
    // Three 8-bit pixels padded to a four-byte row. The last 0 is padding and must not turn up in
    // the scaled row.
    row.pixels = {10, 20, 30, 0};
    auto wide = plat::bmp::Scaled(row, 7, 1);
    ASSERT_TRUE(wide);
    EXPECT_EQ(std::vector<uint8_t>(wide->Row(0), wide->Row(0) + 7), (std::vector<uint8_t>{10, 10, 10, 20, 20, 30, 30}));
    // Shrinking reads columns 0, 2 and 4 of the wide row, so 30 is lost and the round trip does
    // not restore the picture.
    auto back = plat::bmp::Scaled(*wide, 3, 1);
    ASSERT_TRUE(back);
    EXPECT_EQ(std::vector<uint8_t>(back->Row(0), back->Row(0) + 3), (std::vector<uint8_t>{10, 10, 20}));
}

TEST(Pixels, EveryDepthReadsBackWhatWasWritten)
{
    for (int bpp : {1, 4, 8, 24, 32}) {
        SCOPED_TRACE(bpp);
        std::vector<uint8_t> row(4 * 8, 0);
        // Values are cut to what the depth holds. 32 bits shares the 24-bit mask, so its top byte
        // is never set here.
        const uint32_t mask = bpp >= 24 ? 0xFFFFFFu : (1u << bpp) - 1;
        for (int x = 0; x < 8; ++x) plat::WritePixel(row.data(), x, bpp, (0x9A3C5Bu * (x + 1)) & mask);
        // Reading starts only after all eight writes, so a write that spoils a neighbour sharing
        // its byte shows up.
        for (int x = 0; x < 8; ++x) EXPECT_EQ(plat::ReadPixel(row.data(), x, bpp), (0x9A3C5Bu * (x + 1)) & mask) << x;
    }
    const uint8_t bits[] = {0x80, 0x5A};
    EXPECT_EQ(plat::ReadPixel<1>(bits, 0), 1u);  // bit 7 is the leftmost pixel
    EXPECT_EQ(plat::ReadPixel<4>(bits + 1, 0), 0x5u);
    EXPECT_EQ(plat::ReadPixel<4>(bits + 1, 1), 0xAu);
    const uint8_t bgr[] = {0x01, 0x02, 0x03};
    EXPECT_EQ(plat::ReadPixel<24>(bgr, 0), 0x030201u);
}

TEST(Pixels, TheRampHasThreeBitsRedThreeGreenTwoBlue)
{
    const auto& ramp = plat::DefaultRamp();
    EXPECT_EQ(ramp[0].peRed + ramp[0].peGreen + ramp[0].peBlue, 0);
    EXPECT_EQ(ramp[255].peRed, 255);
    EXPECT_EQ(ramp[255].peGreen, 255);
    EXPECT_EQ(ramp[255].peBlue, 255);
    EXPECT_EQ(ramp[0xE0].peRed, 255);
    EXPECT_EQ(ramp[0xE0].peGreen, 0);
    EXPECT_EQ(ramp[0x1C].peGreen, 255);
    EXPECT_EQ(ramp[0x03].peBlue, 255);
    // 0x20 is 001 000 00 in bits: red level 1 of 7, and 255 / 7 rounds down to 36.
    EXPECT_EQ(ramp[0x20].peRed, 255 / 7);
    // A COLORREF keeps red in its low byte, so RGB(1, 2, 3) is 0x030201 and the conversion swaps
    // red and blue.
    EXPECT_EQ(plat::RgbOf(RGB(1, 2, 3)), 0x010203u);
    EXPECT_EQ(plat::ColorRefOf(0x010203u), RGB(1, 2, 3));
}

// The desktop's pixels and the page's canvas take one palette in their own orders.
TEST(Pixels, APaletteExpandsForTheDesktopAndForACanvas)
{
    std::array<PALETTEENTRY, 256> palette{};
    palette[1] = {0x12, 0x34, 0x56, 0};
    palette[255] = PALETTEENTRY{0xFF, 0x00, 0x80, 0x04};
    const plat::Palette32 xrgb = plat::ExpandPalette(palette), rgba = plat::ExpandPaletteRgba(palette);
    EXPECT_EQ(xrgb[1], 0x123456u);
    // Red sits in the low byte and alpha is filled with 0xFF, so 12, 34, 56 becomes FF 56 34 12.
    EXPECT_EQ(rgba[1], 0xFF563412u);
    EXPECT_EQ(xrgb[255], 0xFF0080u);
    EXPECT_EQ(rgba[255], 0xFF8000FFu);  // the flags are no colour
    EXPECT_EQ(rgba[0], 0xFF000000u);
}
