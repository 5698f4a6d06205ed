// GDI's objects as the rest of the core sees them (gdi.cpp): a device context drawn straight onto
// DirectDraw surface memory (IDirectDrawSurface4::GetDC), and, for the stretching and text calls,
// where a device context's pixels are and how a colour is written into them.
#pragma once

#include <windows.h>

#include "core/backend.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace plat {

struct PixelView {
    uint8_t* bits = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;          // bytes per row
    int bitsPerPixel = 8;   // 8 (palette indices) or 32 (0x00RRGGBB)
};

// One TextOutA: the characters at (x, y) in the built-in font, with the values that stand for
// the text's and the background's colours in the pixels written, matched once for the run.
struct TextRun {
    int64_t x = 0, y = 0;
    const char* chars = nullptr;
    int count = 0;
    uint32_t ink = 0, paper = 0;
    bool opaque = true;
};

// What stands behind a surface's device context: the surface is told before anything reads or
// writes its pixels through the DC, and takes text runs itself (drawn now or with its next writes).
class SurfaceDCOwner {
public:
    virtual void TouchPixels() = 0;
    virtual void TakeText(const TextRun& run) = 0;

protected:
    ~SurfaceDCOwner() = default;
};

// A device context whose drawing lands in `view` until CloseSurfaceDC, which says which rows it
// drew on. 8-bit pixels are matched against the display palette. `owner`, when given, learns of
// every use of the pixels and draws the text.
HDC           OpenSurfaceDC(const PixelView& view, SurfaceDCOwner* owner = nullptr);
backend::Rows CloseSurfaceDC(HDC dc);

namespace gdi {

// Where a device context's pixels are: rows `step` bytes apart (negative for bottom-up DIBs).
struct Canvas {
    uint8_t* row0 = nullptr;
    ptrdiff_t step = 0;
    int width = 0;
    int height = 0;
    int bpp = 8;
    const RGBQUAD* table = nullptr;  // indexed DIB; the display palette when null and bpp is 8
    int tableSize = 0;

    uint8_t* Row(int y) const { return row0 + step * y; }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    bool Indexed() const { return bpp <= 8; }
};

struct DcObject {
    HGDIOBJ bitmap = nullptr;  // memory DC
    PixelView view;            // surface DC
    HGDIOBJ brush = nullptr;
    COLORREF background = RGB(255, 255, 255);
    COLORREF text = RGB(0, 0, 0);
    int bkMode = OPAQUE;
    backend::Rows drawn;       // surface DC: the rows drawn on so far
    SurfaceDCOwner* owner = nullptr;  // surface DC
};

// The device context behind a handle, or null; where its pixels are, or nothing (no bitmap).
DcObject* FindDC(HDC dc);
std::optional<Canvas> CanvasOf(HDC dc);

// The colour 0x00RRGGBB an index of an indexed canvas stands for.
uint32_t TableColour(const Canvas& c, uint32_t index);
// The colour of pixel (x, y), inside the canvas.
uint32_t ColourAt(const Canvas& c, int x, int y);
// The value that stands for `rgb` in a canvas: an index for indexed ones, the colour otherwise.
uint32_t ValueFor(const Canvas& c, uint32_t rgb);
void     PutValue(const Canvas& c, int x, int y, uint32_t value);

// Draws a run into a canvas, clipped to it: whole glyph rows at once into 8-bit pixels. The rows
// it may have written.
backend::Rows DrawTextRun(const Canvas& c, const TextRun& run);

// Every call that draws on a device context says which rows it may have written, so that a
// surface learns of them when its DC comes back.
void NoteDrawn(HDC dc, int top, int bottom);

}  // namespace gdi
}  // namespace plat
