// Text in a picture, checked glyph by glyph against the layer's 8 x 16 font at scale 1: a failure
// names the character that is wrong, not just that some pixels are.
#pragma once

#include <gtest/gtest.h>

#include "font/font8x16.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace support {

struct TextColours {
    uint32_t ink = 0;
    uint32_t paper = 0;
};

// `text` at (x, y) in `picture` (anything with Pixel(x, y) giving 0xRRGGBB): each glyph's pixels
// the ink where the font has ink and the paper elsewhere. With `want` unset, the first ink and the
// first paper pixel set the colours and every other must match them; `found` is told which they were.
template <typename Picture>
::testing::AssertionResult TextAt(const Picture& picture, int x, int y, std::string_view text,
                                  std::optional<TextColours> want = std::nullopt, TextColours* found = nullptr)
{
    TextColours colours = want.value_or(TextColours{});
    bool haveInk = want.has_value(), havePaper = want.has_value();
    std::string wrong;
    for (size_t i = 0; i < text.size(); i++) {
        const auto glyph = plat::Glyph(static_cast<unsigned char>(text[i]));
        int bad = 0;
        for (int dy = 0; dy < plat::kGlyphHeight; dy++)
            for (int dx = 0; dx < plat::kGlyphWidth; dx++) {
                const uint32_t p = picture.Pixel(x + plat::kGlyphWidth * static_cast<int>(i) + dx, y + dy);
                const bool isInk = (glyph[dy] >> (7 - dx)) & 1;
                uint32_t& colour = isInk ? colours.ink : colours.paper;
                bool& have = isInk ? haveInk : havePaper;
                if (!have) {
                    colour = p;
                    have = true;
                }
                bad += p != colour;
            }
        if (bad > 0)
            wrong += " '" + std::string(1, text[i]) + "' (" + std::to_string(bad) + " pixels)";
    }
    if (found) *found = colours;
    if (wrong.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << text << "\" at " << x << "," << y << " is wrong in" << wrong;
}

}  // namespace support
