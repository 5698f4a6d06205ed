/*
 * Checks text in a frame twice: first its glyph shapes, then the brightness gap between the two
 * colours found on the way.
 */
#include "support/legible.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/glyphs.h"

namespace harness {
namespace {

// Weighted brightness, 0 to 255: pure red gives 299 * 255 / 1000 = 76.
int Luma(uint32_t rgb)
{
    return (299 * int((rgb >> 16) & 0xFF) + 587 * int((rgb >> 8) & 0xFF) + 114 * int(rgb & 0xFF)) / 1000;
}

}  // namespace

uint32_t ExpectLegible(const headless::Frame& f, int x, int y, const std::string& text)
{
    support::TextColours found;
    EXPECT_TRUE(support::TextAt(f, x, y, text, std::nullopt, &found));
    EXPECT_GE(std::abs(Luma(found.ink) - Luma(found.paper)), 90)
        << "\"" << text << "\": ink " << std::hex << found.ink << " on " << found.paper;
    return found.ink;
}

}  // namespace harness
