// The layer's pixels: the 3-3-2 ramp a display shows without a palette, colour packing, pixel
// access in rows of 1, 4, 8, 24 and 32 bits, the one nearest-pixel rule every stretch uses, and
// 8-bit frames expanded to 32 bits (and scaled by whole steps) for showing and capturing them.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

namespace plat {

using Palette256 = std::array<PALETTEENTRY, 256>;

// 3 bits red, 3 green, 2 blue: what the display shows until the game sets a palette, the same
// ramp the game builds its own palette over.
const Palette256& DefaultRamp();

// Colours inside the layer are 0x00RRGGBB; COLORREF (0x00BBGGRR) only at the API. A palette
// entry's colour is PaletteColour, below.
constexpr uint32_t RgbOf(COLORREF c) { return (c & 0xFFu) << 16 | (c & 0xFF00u) | (c >> 16 & 0xFFu); }
constexpr COLORREF ColorRefOf(uint32_t rgb) { return (rgb & 0xFFu) << 16 | (rgb & 0xFF00u) | (rgb >> 16 & 0xFFu); }
constexpr uint32_t RgbOf(const RGBQUAD& q) { return uint32_t{q.rgbRed} << 16 | uint32_t{q.rgbGreen} << 8 | q.rgbBlue; }

// Pixel `x` of a row: an index for 1, 4 and 8 bits (bit 7 of a byte is its leftmost pixel), a
// colour 0x00RRGGBB for 24 bits (stored B, G, R) and 32 bits (stored B, G, R, 0).
template <int Bpp>
uint32_t ReadPixel(const uint8_t* row, int x)
{
    if constexpr (Bpp == 1) return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    else if constexpr (Bpp == 4) return (x & 1) ? (row[x >> 1] & 0x0Fu) : (row[x >> 1] >> 4);
    else if constexpr (Bpp == 8) return row[x];
    else if constexpr (Bpp == 24) return uint32_t{row[3 * x + 2]} << 16 | uint32_t{row[3 * x + 1]} << 8 | row[3 * x];
    else return uint32_t{row[4 * x + 2]} << 16 | uint32_t{row[4 * x + 1]} << 8 | row[4 * x];
}

template <int Bpp>
void WritePixel(uint8_t* row, int x, uint32_t value)
{
    if constexpr (Bpp == 1) {
        const uint8_t mask = static_cast<uint8_t>(0x80u >> (x & 7));
        row[x >> 3] = static_cast<uint8_t>((value & 1) ? (row[x >> 3] | mask) : (row[x >> 3] & ~mask));
    } else if constexpr (Bpp == 4) {
        uint8_t& b = row[x >> 1];
        b = (x & 1) ? static_cast<uint8_t>((b & 0xF0) | (value & 0x0F)) : static_cast<uint8_t>((b & 0x0F) | (value << 4));
    } else if constexpr (Bpp == 8) {
        row[x] = static_cast<uint8_t>(value);
    } else if constexpr (Bpp == 24) {
        row[3 * x] = static_cast<uint8_t>(value);
        row[3 * x + 1] = static_cast<uint8_t>(value >> 8);
        row[3 * x + 2] = static_cast<uint8_t>(value >> 16);
    } else {
        const uint32_t v = value & 0x00FFFFFFu;
        std::memcpy(row + 4 * x, &v, 4);
    }
}

// Calls f(std::integral_constant<int, Bpp>{}) for a depth rows are read in; false for any other.
template <class F>
bool WithBpp(int bpp, F&& f)
{
    switch (bpp) {
    case 1: f(std::integral_constant<int, 1>{}); return true;
    case 4: f(std::integral_constant<int, 4>{}); return true;
    case 8: f(std::integral_constant<int, 8>{}); return true;
    case 24: f(std::integral_constant<int, 24>{}); return true;
    case 32: f(std::integral_constant<int, 32>{}); return true;
    default: return false;
    }
}

// The same at a depth known only at run time; 1, 4 and 8 bits and 24 and 32 as above.
uint32_t ReadPixel(const uint8_t* row, int x, int bpp);
void     WritePixel(uint8_t* row, int x, int bpp, uint32_t value);

// Nearest pixel: stretching `from` pixels onto `to`, pixel i takes source pixel floor(i * from / to).
// Floor, because the game stretches a picture only to its own size or a 640 x 480 one to 640 x 480,
// where every rule is the identity, and it is the rule DirectDraw's Blt tests have always pinned.
constexpr int64_t NearestSource(int64_t i, int64_t from, int64_t to) { return i * from / to; }

// NearestSource for i, i + 1, i + 2, ... without a division per pixel.
class NearestSteps {
public:
    NearestSteps(int64_t first, int64_t from, int64_t to)
        : q_(first * from / to), r_(first * from % to), qStep_(from / to), rStep_(from % to), to_(to)
    {
    }
    int64_t Source() const { return q_; }
    void Next()
    {
        q_ += qStep_;
        r_ += rStep_;
        if (r_ >= to_) {
            r_ -= to_;
            ++q_;
        }
    }

private:
    int64_t q_, r_, qStep_, rStep_, to_;
};

// ---- 8-bit frames as 0x00RRGGBB ----

using Palette32 = std::array<uint32_t, 256>;

Palette32 ExpandPalette(std::span<const PALETTEENTRY, 256> palette);
uint32_t  PaletteColour(const PALETTEENTRY& entry);
// The same colours as a canvas keeps them: R, G, B and an opaque A, in that order in memory.
Palette32 ExpandPaletteRgba(std::span<const PALETTEENTRY, 256> palette);

// `dst` holds at least `width` pixels per row, `dstPitch` pixels apart; `src` rows are `srcPitch`
// bytes apart. Rows beyond what `src` holds are left alone.
void ExpandPixels(std::span<const uint8_t> src, int srcPitch, int width, int height, const Palette32& palette,
                  std::span<uint32_t> dst, int dstPitch);

// Rows [top, bottom) of `src` through `palette`, each pixel repeated `scale` times across and down,
// in one pass: source pixel (x, y) fills the square at (x * scale, y * scale) of `dst`, whose rows
// are `dstPitch` pixels apart. Nothing is written unless all of it fits in `src` and `dst`.
void ExpandScaled(std::span<const uint8_t> src, int srcPitch, int width, int top, int bottom,
                  const Palette32& palette, int scale, std::span<uint32_t> dst, int dstPitch);

}  // namespace plat
