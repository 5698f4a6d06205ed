/*
 * Draws by writing palette indices into one array of bytes, each call replacing what lies under
 * it, so callers work from back to front. Whatever falls outside the canvas is dropped: Fill and
 * VerticalRamp clip their rectangle first, the other shapes go through Set pixel by pixel. Bevel
 * is built from Ring, and both kinds of lettering read the font through Ink.
 */
#include "art.h"

#include "font/font8x16.h"

#include <algorithm>

namespace mkart {
namespace {

// Thresholds 0 to 15, each once in a 4 x 4 tile. A fraction of 4 beats 0, 1, 2 and 3, so 4 pixels
// in 16 take the next shade.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// The top bit of a row is its leftmost pixel. Outside the glyph there is no ink, which BlockText
// relies on when it asks for the neighbours of a pixel at the border.
bool Ink(unsigned char ch, int gx, int gy)
{
    if (gx < 0 || gx >= plat::kGlyphWidth || gy < 0 || gy >= plat::kGlyphHeight)
        return false;
    return (plat::Glyph(ch)[gy] & (0x80u >> gx)) != 0;
}

}  // namespace

Canvas::Canvas(int width, int height, uint8_t fill)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height, fill)
{
}

// Outside the canvas the answer is 0, which is also a valid index, so a caller cannot tell the two
// apart.
uint8_t Canvas::At(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return 0;
    return pixels_[static_cast<size_t>(y) * width_ + x];
}

void Canvas::Set(int x, int y, uint8_t c)
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    pixels_[static_cast<size_t>(y) * width_ + x] = c;
}

// Clipped once rather than pixel by pixel: the page draws the pictures as it loads, where a long
// loop runs unoptimised. Left out of line, or it is copied into every caller: 1 kB more to download.
[[gnu::noinline]] void Canvas::Fill(Rect r, uint8_t c)
{
    const int l = std::max(r.l, 0), right = std::min(r.r, width_);
    // A rectangle wholly off one side ends up reversed here, and std::fill must not be given such
    // a range.
    if (l >= right) return;
    for (int y = std::max(r.t, 0); y < std::min(r.b, height_); ++y) {
        const auto row = pixels_.begin() + static_cast<std::ptrdiff_t>(y) * width_;
        std::fill(row + l, row + right, c);
    }
}

void Canvas::VerticalRamp(Rect r, const Ramp& ramp)
{
    // Counted from first row to last, so the last row lands exactly on the final shade; a single
    // row would otherwise divide by zero.
    const int span = r.b - r.t > 1 ? r.b - r.t - 1 : 1;
    const int l = std::max(r.l, 0), right = std::min(r.r, width_);
    for (int y = std::max(r.t, 0); y < std::min(r.b, height_); ++y) {
        // With 31 rows, row 1 gives 1 * 15 * 16 / 30 = 8: shade 0, with half its pixels in shade
        // 1. Measuring from r.t keeps the blend in place when the top is clipped.
        const int pos = (y - r.t) * (kRampSize - 1) * 16 / span;  // sixteenths of a shade
        const int shade = pos / 16;
        const int frac = pos % 16;
        uint8_t* row = pixels_.data() + static_cast<size_t>(y) * width_;
        for (int x = l; x < right; ++x)
            row[x] = ramp[(shade < kRampSize - 1 && kBayer[y & 3][x & 3] < frac) ? shade + 1 : shade];
    }
}

void Canvas::Ring(Rect in, int d, uint8_t topLeft, uint8_t bottomRight)
{
    const int l = in.l - d, t = in.t - d, r = in.r + d - 1, b = in.b + d - 1;
    for (int x = l; x <= r; ++x) Set(x, t, topLeft);
    for (int y = t; y <= b; ++y) Set(l, y, topLeft);
    // Drawn after the top and left sides, so the top right and bottom left corners take the
    // bottomRight colour.
    for (int x = l; x <= r; ++x) Set(x, b, bottomRight);
    for (int y = t; y <= b; ++y) Set(r, y, bottomRight);
}

void Canvas::Bevel(Rect in, int width, const Shades& s, bool raised)
{
    // Outermost ring dark all round; the rest lit from the top left (or from the bottom right
    // when sunken), brightest nearest the outside edge.
    for (int d = 1; d <= width; ++d) {
        // A width of 3 gives, from the inside out, light and dark, then hi and deep, then deep all
        // round. A width of 1 is the deep ring alone.
        const bool outer = d == width;
        const bool nearOuter = d == width - 1;
        uint8_t lit = nearOuter ? s.hi : s.light;
        uint8_t shade = nearOuter ? s.deep : s.dark;
        if (outer) lit = shade = s.deep;
        if (raised) Ring(in, d, lit, shade);
        else Ring(in, d, shade, lit);
    }
}

int TextWidth(std::string_view text, int scale)
{
    // Three letters at scale 2 take (3 * 8 - 1) * 2 = 46 pixels. Empty text is handled apart, or
    // it would come out negative.
    return text.empty() ? 0 : (static_cast<int>(text.size()) * plat::kGlyphWidth - 1) * scale;
}

void Canvas::Text(int x, int y, std::string_view text, uint8_t ink, int scale)
{
    for (size_t i = 0; i < text.size(); ++i)
        for (int gy = 0; gy < plat::kGlyphHeight; ++gy)
            for (int gx = 0; gx < plat::kGlyphWidth; ++gx)
                if (Ink(static_cast<unsigned char>(text[i]), gx, gy))
                    Fill({x + (static_cast<int>(i) * plat::kGlyphWidth + gx) * scale, y + gy * scale,
                          x + (static_cast<int>(i) * plat::kGlyphWidth + gx + 1) * scale, y + (gy + 1) * scale},
                         ink);
}

void Canvas::TextShadowed(int x, int y, std::string_view text, uint8_t ink, uint8_t shadow, int scale)
{
    // The shadow goes first so that the ink covers it where they overlap.
    Text(x + scale, y + scale, text, shadow, scale);
    Text(x, y, text, ink, scale);
}

void Canvas::TextOpaque(int x, int y, std::string_view text, uint8_t ink, uint8_t background)
{
    Fill({x, y, x + static_cast<int>(text.size()) * plat::kGlyphWidth, y + plat::kGlyphHeight}, background);
    Text(x, y, text, ink);
}

void Canvas::BlockText(int x, int y, std::string_view text, int cell, const Shades& s, uint8_t shadow,
                       bool solid)
{
    const int edge = cell >= 7 ? 2 : 1;
    // All shadows are laid before any letter, or a letter's shadow would darken the face of one
    // already drawn.
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < text.size(); ++i) {
            const auto ch = static_cast<unsigned char>(text[i]);
            for (int gy = 0; gy < plat::kGlyphHeight; ++gy) {
                for (int gx = 0; gx < plat::kGlyphWidth; ++gx) {
                    if (!Ink(ch, gx, gy)) continue;
                    const int px = x + (static_cast<int>(i) * plat::kGlyphWidth + gx) * cell;
                    const int py = y + gy * cell;
                    if (pass == 0) {  // a soft drop shadow under everything
                        Fill({px + cell / 2, py + cell / 2, px + cell + cell / 2, py + cell + cell / 2}, shadow);
                        continue;
                    }
                    // Every font pixel is a small block of its own, so the letters look built
                    // from the game's pieces; a solid letter is lit only along its outline.
                    const bool up = !solid || !Ink(ch, gx, gy - 1), down = !solid || !Ink(ch, gx, gy + 1);
                    const bool left = !solid || !Ink(ch, gx - 1, gy), right = !solid || !Ink(ch, gx + 1, gy);
                    for (int v = 0; v < cell; ++v) {
                        for (int u = 0; u < cell; ++u) {
                            uint8_t c = s.face;
                            // The dark sides are tested first and so win the corners they share
                            // with the lit ones. In a lone block with a cell of 8, columns across
                            // the middle run hi, light, four of face, dark, deep.
                            if ((right && u >= cell - edge) || (down && v >= cell - edge))
                                c = ((right && u == cell - 1) || (down && v == cell - 1)) ? s.deep : s.dark;
                            else if ((left && u < edge) || (up && v < edge))
                                c = ((left && u == 0) || (up && v == 0)) ? s.hi : s.light;
                            Set(px + u, py + v, c);
                        }
                    }
                }
            }
        }
    }
}

// Clear bits leave the canvas as it was, so the symbol has no background of its own.
void Canvas::Icon(int x, int y, const std::array<uint8_t, 16>& rows, uint8_t ink)
{
    for (int gy = 0; gy < 16; ++gy)
        for (int gx = 0; gx < 8; ++gx)
            if (rows[gy] & (0x80u >> gx))
                Set(x + gx, y + gy, ink);
}

// Copies every pixel, index 0 included: nothing is transparent. Indices are not translated, so
// both canvases must use the same palette.
void Canvas::Blit(const Canvas& src, int x, int y)
{
    for (int sy = 0; sy < src.Height(); ++sy)
        for (int sx = 0; sx < src.Width(); ++sx)
            Set(x + sx, y + sy, src.At(sx, sy));
}

}  // namespace mkart
