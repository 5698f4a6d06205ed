// StretchBlt: a rectangle copied between two device contexts by nearest pixel, mirrored by
// negative extents, its colours mapped once per call for indexed sources.
#include <windows.h>

#include "core/graphics/colour_match.h"
#include "core/graphics/gdi.h"
#include "core/graphics/pixels.h"
#include "core/testing/testing.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace plat::gdi {
namespace {

// One destination row span after another; `columns` holds the source column of each destination
// pixel (or -1 where it falls outside the source).
struct Span2D {
    int dstX0, dstX1;  // destination columns written
    int dstY0, dstY1;
    int64_t x, w, sx, sw;  // normalised, w and sw positive
    int64_t y, h, sy, sh;
    bool flipX, flipY;
};

// Not stretched, not mirrored sideways, and all of the source rows and columns it reads are there.
bool OneToOne(const Span2D& a, const Canvas& src)
{
    if (a.w != a.sw || a.h != a.sh || a.flipX) return false;
    const int64_t sx0 = a.sx + (a.dstX0 - a.x), sx1 = a.sx + (a.dstX1 - a.x);
    const int64_t j0 = a.dstY0 - a.y, j1 = a.dstY1 - 1 - a.y;
    const int64_t sy0 = a.sy + (a.flipY ? a.sh - 1 - j1 : j0), sy1 = a.sy + (a.flipY ? a.sh - 1 - j0 : j1);
    return sx0 >= 0 && sx1 <= src.width && sy0 >= 0 && sy1 < src.height;
}

// An 8-bit rectangle copied one to one, its bytes through `lut`: a picture loaded into a surface
// of its own size. Rows that map every byte to itself are copied whole.
void CopyIndexedRows(const Canvas& dst, const Canvas& src, const Span2D& a, const std::array<uint32_t, 256>& lut)
{
    std::array<uint8_t, 256> bytes;
    bool same = true;
    for (size_t i = 0; i < 256; ++i) {
        bytes[i] = static_cast<uint8_t>(lut[i]);
        same = same && bytes[i] == i;
    }
    const int64_t sx0 = a.sx + (a.dstX0 - a.x);
    const size_t n = static_cast<size_t>(a.dstX1 - a.dstX0);
    for (int dy = a.dstY0; dy < a.dstY1; ++dy) {
        int64_t j = dy - a.y;
        if (a.flipY) j = a.sh - 1 - j;
        const uint8_t* in = src.Row(static_cast<int>(a.sy + j)) + sx0;
        uint8_t* out = dst.Row(dy) + a.dstX0;
        if (same) {
            std::memcpy(out, in, n);
            continue;
        }
        for (size_t x = 0; x < n; ++x) out[x] = bytes[in[x]];
    }
}

template <int SB, int DB, class Map>
void CopyRows(const Canvas& dst, const Canvas& src, const Span2D& a, const int* columns, Map map)
{
    for (int dy = a.dstY0; dy < a.dstY1; ++dy) {
        const int64_t i = dy - a.y;
        int64_t j = NearestSource(i, a.sh, a.h);
        if (a.flipY) j = a.sh - 1 - j;
        const int64_t sy = a.sy + j;
        if (sy < 0 || sy >= src.height) continue;
        const uint8_t* in = src.Row(static_cast<int>(sy));
        uint8_t* out = dst.Row(dy);
        for (int dx = a.dstX0; dx < a.dstX1; ++dx) {
            const int sx = columns[dx - a.dstX0];
            if (sx < 0) continue;
            WritePixel<DB>(out, dx, map(ReadPixel<SB>(in, sx)));
        }
    }
}

}  // namespace
}  // namespace plat::gdi

using namespace plat;
using namespace plat::gdi;

BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                       int wSrc, int hSrc, DWORD rop)
{
    if (auto f = InjectedFault("StretchBlt")) return static_cast<BOOL>(*f);
    if (rop != SRCCOPY) return FALSE;
    auto dst = CanvasOf(hdcDest);
    auto src = CanvasOf(hdcSrc);
    if (!dst || !src) return FALSE;
    if (wDest == 0 || hDest == 0) return TRUE;
    if (wSrc == 0 || hSrc == 0) return FALSE;

    // Negative extents mirror; normalise to positive extents and a flip.
    Span2D a{};
    a.x = xDest, a.w = wDest, a.sx = xSrc, a.sw = wSrc;
    a.y = yDest, a.h = hDest, a.sy = ySrc, a.sh = hSrc;
    a.flipX = (a.w < 0) != (a.sw < 0);
    a.flipY = (a.h < 0) != (a.sh < 0);
    if (a.w < 0) a.x += a.w, a.w = -a.w;
    if (a.sw < 0) a.sx += a.sw, a.sw = -a.sw;
    if (a.h < 0) a.y += a.h, a.h = -a.h;
    if (a.sh < 0) a.sy += a.sh, a.sh = -a.sh;
    a.dstX0 = static_cast<int>(std::clamp<int64_t>(a.x, 0, dst->width));
    a.dstX1 = static_cast<int>(std::clamp<int64_t>(a.x + a.w, 0, dst->width));
    a.dstY0 = static_cast<int>(std::clamp<int64_t>(a.y, 0, dst->height));
    a.dstY1 = static_cast<int>(std::clamp<int64_t>(a.y + a.h, 0, dst->height));
    if (a.dstX0 >= a.dstX1 || a.dstY0 >= a.dstY1) return TRUE;
    NoteDrawn(hdcDest, a.dstY0, a.dstY1);

    static std::vector<int> columns;  // grown only
    if (columns.size() < static_cast<size_t>(a.dstX1 - a.dstX0)) columns.resize(static_cast<size_t>(a.dstX1 - a.dstX0));
    for (int dx = a.dstX0; dx < a.dstX1; ++dx) {
        const int64_t i = dx - a.x;
        int64_t j = NearestSource(i, a.sw, a.w);
        if (a.flipX) j = a.sw - 1 - j;
        const int64_t sx = a.sx + j;
        columns[dx - a.dstX0] = (sx < 0 || sx >= src->width) ? -1 : static_cast<int>(sx);
    }

    const Canvas& d = *dst;
    const Canvas& s = *src;
    // An indexed source is mapped through its colour table once per call, not once per pixel.
    std::array<uint32_t, 256> lut{};
    if (s.Indexed()) {
        const int n = 1 << s.bpp;
        for (int i = 0; i < n; ++i) lut[i] = ValueFor(d, TableColour(s, static_cast<uint32_t>(i)));
    }
    DisplayMatcher& matcher = TheDisplayMatcher();
    const int* cols = columns.data();
    bool ok = WithBpp(s.bpp, [&](auto sb) {
        constexpr int SB = decltype(sb)::value;
        WithBpp(d.bpp, [&](auto db) {
            constexpr int DB = decltype(db)::value;
            if constexpr (SB == 8 && DB == 8) {
                if (OneToOne(a, s)) CopyIndexedRows(d, s, a, lut);
                else CopyRows<SB, DB>(d, s, a, cols, [&](uint32_t v) { return lut[v]; });
            } else if constexpr (SB <= 8) {
                CopyRows<SB, DB>(d, s, a, cols, [&](uint32_t v) { return lut[v]; });
            } else if constexpr (DB > 8) {
                CopyRows<SB, DB>(d, s, a, cols, [](uint32_t v) { return v; });
            } else {
                if (d.table == nullptr)
                    CopyRows<SB, DB>(d, s, a, cols, [&](uint32_t v) { return uint32_t{matcher.Match(v)}; });
                else
                    CopyRows<SB, DB>(d, s, a, cols, [&](uint32_t v) { return ValueFor(d, v); });
            }
        });
    });
    return ok ? TRUE : FALSE;
}
