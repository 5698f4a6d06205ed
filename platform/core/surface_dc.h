// Where GDI meets DirectDraw inside the layer: a device context drawn straight onto surface
// memory (IDirectDrawSurface4::GetDC), and the display palette that 8-bit pixels stand for.
#pragma once

#include <windows.h>

#include <cstdint>
#include <span>

namespace plat {

struct PixelView {
    uint8_t* bits = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;          // bytes per row
    int bitsPerPixel = 8;   // 8 (palette indices) or 32 (0x00RRGGBB)
};

// A device context whose drawing lands in `view` until CloseSurfaceDC. 8-bit pixels are matched
// against the display palette.
HDC  OpenSurfaceDC(const PixelView& view);
void CloseSurfaceDC(HDC dc);

// Set by DirectDraw whenever the palette on the primary surface is attached or changed.
void SetDisplayPalette(std::span<const PALETTEENTRY, 256> entries);
std::span<const PALETTEENTRY, 256> DisplayPalette();

}  // namespace plat
