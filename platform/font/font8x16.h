// The layer's one text font: 8 x 16 pixel cells for printable ASCII, our own drawing, so text
// looks the same on every machine. Also used by the art tool for the pictures' labels.
#pragma once

#include <cstdint>
#include <span>

namespace plat {

constexpr int kGlyphWidth = 8;
constexpr int kGlyphHeight = 16;

// Sixteen rows from the top; bit 7 of a row is its leftmost pixel. Characters outside 0x20..0x7E
// give a hollow box.
std::span<const uint8_t, kGlyphHeight> Glyph(unsigned char c);

}  // namespace plat
