#include "support/legible.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "font/font8x16.h"

namespace harness {
namespace {

int Luma(uint32_t rgb)
{
    return (299 * int((rgb >> 16) & 0xFF) + 587 * int((rgb >> 8) & 0xFF) + 114 * int(rgb & 0xFF)) / 1000;
}

}  // namespace

uint32_t ExpectLegible(const headless::Frame& f, int x, int y, const std::string& text)
{
    uint32_t ink = 0, paper = 0;
    bool haveInk = false, havePaper = false;
    int wrong = 0;
    for (size_t i = 0; i < text.size(); i++) {
        const auto glyph = plat::Glyph(static_cast<unsigned char>(text[i]));
        for (int dy = 0; dy < plat::kGlyphHeight; dy++)
            for (int dx = 0; dx < plat::kGlyphWidth; dx++) {
                const uint32_t p = f.Pixel(x + plat::kGlyphWidth * int(i) + dx, y + dy);
                const bool isInk = (glyph[dy] >> (7 - dx)) & 1;
                uint32_t& want = isInk ? ink : paper;
                bool& have = isInk ? haveInk : havePaper;
                if (!have) {
                    want = p;
                    have = true;
                }
                wrong += p != want;
            }
    }
    EXPECT_EQ(wrong, 0) << "\"" << text << "\" at " << x << "," << y << " is not drawn cleanly";
    EXPECT_GE(std::abs(Luma(ink) - Luma(paper)), 90) << "\"" << text << "\": ink " << std::hex << ink
                                                     << " on " << paper;
    return ink;
}

}  // namespace harness
