// Text: TextOutA with the built-in 8 x 16 font, and the colours and background mode it draws with.
#include <windows.h>

#include "font/font8x16.h"
#include "core/graphics/gdi.h"
#include "core/graphics/pixels.h"
#include "core/testing/testing.h"

#include "core/graphics/colour_match.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

using namespace plat;
using namespace plat::gdi;

// Draws fixed-width text and keeps the colours and background mode it is drawn with. The setters
// only store values in the device context; TextOutA reads them at each call, turns them into pixel
// values and packs them with the string into a TextRun. A run for an 8-bit surface's context is
// handed to its owner, while other runs go through DrawTextRun at once and the touched rows are
// reported with NoteDrawn. ExtTextOutA fills its rectangle first and then relies on TextOutA for
// the characters.
COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color)
{
    if (auto f = InjectedFault("SetBkColor")) return static_cast<COLORREF>(*f);
    DcObject* dc = FindDC(hdc);
    if (dc == nullptr) return CLR_INVALID;
    return std::exchange(dc->background, color);
}

// Stored as given and returned unconverted by the next call, so a caller can put the old colour
// back. Matching to the target's pixels waits until text is drawn.
COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color)
{
    if (auto f = InjectedFault("SetTextColor")) return static_cast<COLORREF>(*f);
    DcObject* dc = FindDC(hdc);
    if (dc == nullptr) return CLR_INVALID;
    return std::exchange(dc->text, color);
}

// An unknown mode leaves the current one in place and returns 0, the same answer as for an unknown
// context.
int WINAPI SetBkMode(HDC hdc, int mode)
{
    if (auto f = InjectedFault("SetBkMode")) return static_cast<int>(*f);
    DcObject* dc = FindDC(hdc);
    if (dc == nullptr || (mode != OPAQUE && mode != TRANSPARENT)) return 0;
    return std::exchange(dc->bkMode, mode);
}

namespace plat::gdi {
namespace {

// A glyph row's eight bits as eight bytes, 0xFF where the bit is set, leftmost first: one row of
// a glyph is then written as one word, whatever the colours.
constexpr std::array<uint64_t, 256> MakeMasks()
{
    // Byte i of the word is the pixel i places from the left, which relies on little-endian
    // storage: row 0x81 becomes 0xFF000000000000FF, its lowest byte written to the lowest address.
    std::array<uint64_t, 256> m{};
    for (int bits = 0; bits < 256; ++bits)
        for (int i = 0; i < 8; ++i)
            if ((bits >> (7 - i)) & 1) m[static_cast<size_t>(bits)] |= uint64_t{0xFF} << (8 * i);
    return m;
}
constexpr std::array<uint64_t, 256> kRowMasks = MakeMasks();

}  // namespace

// Clips the run to the canvas and returns the rows it spans, or an empty range when it lies wholly
// above or below. Positions are 64-bit so that a start near the int limit plus the glyph offsets
// cannot overflow.
backend::Rows DrawTextRun(const Canvas& cv, const TextRun& run)
{
    const int64_t top = run.y;
    const int row0 = static_cast<int>(std::clamp<int64_t>(top, 0, cv.height));
    const int row1 = static_cast<int>(std::clamp<int64_t>(top + kGlyphHeight, 0, cv.height));
    if (row0 >= row1) return {};
    // The multiplication repeats one byte eight times, 0x0A giving 0x0A0A0A0A0A0A0A0A; the mask
    // keeps higher bits from spilling into neighbouring bytes.
    const uint64_t inkWord = uint64_t{0x0101010101010101} * (run.ink & 0xFF);
    const uint64_t paperWord = uint64_t{0x0101010101010101} * (run.paper & 0xFF);
    for (int k = 0; k < run.count; ++k) {
        const int64_t left = run.x + int64_t{kGlyphWidth} * k;
        // Later glyphs lie further right, so the first one past the right edge ends the run, while
        // one off the left edge is only skipped.
        if (left >= cv.width) break;
        if (left + kGlyphWidth <= 0) continue;
        const auto glyph = Glyph(static_cast<unsigned char>(run.chars[k]));
        // The word write touches eight bytes, so the whole cell must be inside the row: on a
        // 640-pixel canvas a glyph at 632 qualifies, one at 633 does not.
        if (cv.bpp == 8 && left >= 0 && left + kGlyphWidth <= cv.width) {
            for (int py = row0; py < row1; ++py) {
                const uint64_t mask = kRowMasks[glyph[static_cast<size_t>(py - top)]];
                uint8_t* at = cv.Row(py) + left;
                uint64_t word;
                if (run.opaque) {
                    word = (inkWord & mask) | (paperWord & ~mask);
                } else {
                    // Transparent text merges with the pixels already there. memcpy is used
                    // because a glyph may start at an unaligned address.
                    std::memcpy(&word, at, sizeof word);
                    word = (inkWord & mask) | (word & ~mask);
                }
                std::memcpy(at, &word, sizeof word);
            }
            continue;
        }
        // Cut by an edge, or wider pixels: one at a time.
        const int col0 = static_cast<int>(std::max<int64_t>(left, 0));
        const int col1 = static_cast<int>(std::min<int64_t>(left + kGlyphWidth, cv.width));
        for (int py = row0; py < row1; ++py) {
            const uint8_t bits = glyph[static_cast<size_t>(py - top)];
            for (int px = col0; px < col1; ++px) {
                // Counted from the glyph's own left edge, not the clipped one: with left at -3,
                // column 0 tests bit 4.
                const bool on = (bits >> (7 - (px - left))) & 1;
                if (on)
                    PutValue(cv, px, py, run.ink);
                else if (run.opaque)
                    PutValue(cv, px, py, run.paper);
            }
        }
    }
    return {row0, row1};
}

}  // namespace plat::gdi

// A negative count is refused, and a null string is accepted only with a count of zero. The run
// borrows the caller's characters; nothing here copies them.
BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c)
{
    if (auto f = InjectedFault("TextOutA")) return static_cast<BOOL>(*f);
    DcObject* dc = FindDC(hdc);
    if (dc == nullptr || c < 0 || (lpString == NULL && c > 0)) return FALSE;
    TextRun run;
    run.x = x;
    run.y = y;
    run.chars = lpString;
    run.count = c;
    run.opaque = dc->bkMode == OPAQUE;
    if (dc->owner && dc->view.bitsPerPixel == 8) {
        // A surface's own: the colours matched against the display palette, as its canvas would be.
        run.ink = TheDisplayMatcher().Match(RgbOf(dc->text & 0x00FFFFFFu));
        run.paper = TheDisplayMatcher().Match(RgbOf(dc->background & 0x00FFFFFFu));
        dc->owner->TakeText(run);
        return TRUE;
    }
    auto canvas = CanvasOf(hdc);
    if (!canvas) return FALSE;
    run.ink = ValueFor(*canvas, RgbOf(dc->text & 0x00FFFFFFu));
    run.paper = ValueFor(*canvas, RgbOf(dc->background & 0x00FFFFFFu));
    const backend::Rows drawn = DrawTextRun(*canvas, run);
    NoteDrawn(hdc, drawn.top, drawn.bottom);
    return TRUE;
}

// The width is computed in 64 bits and capped, since 268435456 characters of 8 pixels would
// already exceed a LONG. An empty string still has the full glyph height.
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
    // The count limit keeps the later cast to int from turning negative.
    if (dc == nullptr || !canvas || lpDx != nullptr || c > 0x7FFFFFFF || (lpString == NULL && c > 0)) return FALSE;
    // The rectangle takes the background colour whatever the background mode, and is filled before
    // the text so that it cannot cover it.
    if ((options & ETO_OPAQUE) && lprect != nullptr) {
        const Canvas& cv = *canvas;
        const uint32_t paper = ValueFor(cv, RgbOf(dc->background & 0x00FFFFFFu));
        const int left = std::clamp<int>(lprect->left, 0, cv.width), right = std::clamp<int>(lprect->right, 0, cv.width);
        const int top = std::clamp<int>(lprect->top, 0, cv.height), bottom = std::clamp<int>(lprect->bottom, 0, cv.height);
        if (top < bottom) NoteDrawn(hdc, top, bottom);
        for (int py = top; py < bottom; ++py)
            for (int px = left; px < right; ++px) PutValue(cv, px, py, paper);
    }
    // With no characters the call ends after the fill, without entering TextOutA or its injected
    // fault.
    return c == 0 ? TRUE : TextOutA(hdc, x, y, lpString, static_cast<int>(c));
}
