// Text: TextOutA with the built-in 8 x 16 font, and the colours and background mode it draws with.
#include <windows.h>

#include "font/font8x16.h"
#include "core/graphics/gdi.h"
#include "core/graphics/pixels.h"
#include "core/testing/testing.h"

#include <algorithm>
#include <utility>

using namespace plat;
using namespace plat::gdi;

COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color)
{
    if (auto f = InjectedFault("SetBkColor")) return static_cast<COLORREF>(*f);
    DcObject* dc = FindDC(hdc);
    if (dc == nullptr) return CLR_INVALID;
    return std::exchange(dc->background, color);
}

COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color)
{
    if (auto f = InjectedFault("SetTextColor")) return static_cast<COLORREF>(*f);
    DcObject* dc = FindDC(hdc);
    if (dc == nullptr) return CLR_INVALID;
    return std::exchange(dc->text, color);
}

int WINAPI SetBkMode(HDC hdc, int mode)
{
    if (auto f = InjectedFault("SetBkMode")) return static_cast<int>(*f);
    DcObject* dc = FindDC(hdc);
    if (dc == nullptr || (mode != OPAQUE && mode != TRANSPARENT)) return 0;
    return std::exchange(dc->bkMode, mode);
}

BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c)
{
    if (auto f = InjectedFault("TextOutA")) return static_cast<BOOL>(*f);
    DcObject* dc = FindDC(hdc);
    auto canvas = CanvasOf(hdc);
    if (dc == nullptr || !canvas || c < 0 || (lpString == NULL && c > 0)) return FALSE;
    const Canvas& cv = *canvas;
    const uint32_t ink = ValueFor(cv, RgbOf(dc->text & 0x00FFFFFFu));
    const uint32_t paper = ValueFor(cv, RgbOf(dc->background & 0x00FFFFFFu));
    const bool opaque = dc->bkMode == OPAQUE;
    const int64_t top = y;
    const int row0 = static_cast<int>(std::clamp<int64_t>(top, 0, cv.height));
    const int row1 = static_cast<int>(std::clamp<int64_t>(top + kGlyphHeight, 0, cv.height));
    NoteDrawn(hdc, row0, row1);
    for (int k = 0; k < c; ++k) {
        const int64_t left = static_cast<int64_t>(x) + int64_t{kGlyphWidth} * k;
        if (left >= cv.width) break;
        if (left + kGlyphWidth <= 0) continue;
        const auto glyph = Glyph(static_cast<unsigned char>(lpString[k]));
        const int col0 = static_cast<int>(std::max<int64_t>(left, 0));
        const int col1 = static_cast<int>(std::min<int64_t>(left + kGlyphWidth, cv.width));
        for (int py = row0; py < row1; ++py) {
            const uint8_t bits = glyph[static_cast<size_t>(py - top)];
            for (int px = col0; px < col1; ++px) {
                const bool on = (bits >> (7 - (px - left))) & 1;
                if (on)
                    PutValue(cv, px, py, ink);
                else if (opaque)
                    PutValue(cv, px, py, paper);
            }
        }
    }
    return TRUE;
}

BOOL WINAPI GetTextExtentPoint32A(HDC hdc, LPCSTR lpString, int c, LPSIZE psizl)
{
    if (auto f = InjectedFault("GetTextExtentPoint32A")) return static_cast<BOOL>(*f);
    if (FindDC(hdc) == nullptr || psizl == nullptr || c < 0 || (lpString == NULL && c > 0)) return FALSE;
    // One cell per character, whatever it is: the font is fixed-width.
    psizl->cx = static_cast<LONG>(std::min<int64_t>(int64_t{kGlyphWidth} * c, 0x7FFFFFFF));
    psizl->cy = kGlyphHeight;
    return TRUE;
}

BOOL WINAPI ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCSTR lpString, UINT c,
                        const INT* lpDx)
{
    if (auto f = InjectedFault("ExtTextOutA")) return static_cast<BOOL>(*f);
    // Our text has one spacing only; a caller's own character widths are not something we draw.
    DcObject* dc = FindDC(hdc);
    auto canvas = CanvasOf(hdc);
    if (dc == nullptr || !canvas || lpDx != nullptr || c > 0x7FFFFFFF || (lpString == NULL && c > 0)) return FALSE;
    if ((options & ETO_OPAQUE) && lprect != nullptr) {
        const Canvas& cv = *canvas;
        const uint32_t paper = ValueFor(cv, RgbOf(dc->background & 0x00FFFFFFu));
        const int left = std::clamp<int>(lprect->left, 0, cv.width), right = std::clamp<int>(lprect->right, 0, cv.width);
        const int top = std::clamp<int>(lprect->top, 0, cv.height), bottom = std::clamp<int>(lprect->bottom, 0, cv.height);
        if (top < bottom) NoteDrawn(hdc, top, bottom);
        for (int py = top; py < bottom; ++py)
            for (int px = left; px < right; ++px) PutValue(cv, px, py, paper);
    }
    return c == 0 ? TRUE : TextOutA(hdc, x, y, lpString, static_cast<int>(c));
}
