// 8-bit palette pixels to 32-bit 0x00RRGGBB, for showing a frame and for capturing one.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <span>

namespace plat {

using Palette32 = std::array<uint32_t, 256>;

Palette32 ExpandPalette(std::span<const PALETTEENTRY, 256> palette);
uint32_t  PaletteColour(const PALETTEENTRY& entry);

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
