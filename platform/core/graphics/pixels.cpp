// The 3-3-2 ramp, pixel access at a depth known only at run time, and frames expanded to 32 bits.
#include "core/graphics/pixels.h"

#include <cstddef>
#include <cstring>

namespace plat {
namespace {

// Supplies the default 256-colour ramp, single-pixel access at a run-time depth, and the widening
// of 8-bit frames to 32 bits. A palette is first expanded into 256 ready-made words, so that each
// pixel then costs one look-up. Both frame expanders work row by row through the same row
// templates; the plain one tests each row against the buffers as it goes, the scaled one tests its
// last row before writing anything.
Palette256 MakeDefaultRamp()
{
    Palette256 p{};
    // Three bits of red, three of green, two of blue, each stretched to 0..255 and rounded down:
    // index 73 has the parts 2, 2 and 1, giving 72, 72, 85.
    for (int i = 0; i < 256; ++i)
        p[i] = PALETTEENTRY{static_cast<BYTE>(((i >> 5) & 7) * 255 / 7), static_cast<BYTE>(((i >> 2) & 7) * 255 / 7),
                            static_cast<BYTE>((i & 3) * 255 / 3), 0};
    return p;
}

}  // namespace

const Palette256& DefaultRamp()
{
    // Built at the first call, so a reference bound while another file's statics are being set up
    // still finds it filled.
    static const Palette256 ramp = MakeDefaultRamp();
    return ramp;
}

uint32_t ReadPixel(const uint8_t* row, int x, int bpp)
{
    uint32_t value = 0;
    // WithBpp hands over the depth as a type, whose value picks the template at compile time.
    WithBpp(bpp, [&](auto b) { value = ReadPixel<decltype(b)::value>(row, x); });
    return value;
}

void WritePixel(uint8_t* row, int x, int bpp, uint32_t value)
{
    WithBpp(bpp, [&](auto b) { WritePixel<decltype(b)::value>(row, x, value); });
}

// ---- 8-bit frames as 0x00RRGGBB ----

uint32_t PaletteColour(const PALETTEENTRY& e)
{
    return (uint32_t{e.peRed} << 16) | (uint32_t{e.peGreen} << 8) | uint32_t{e.peBlue};
}

Palette32 ExpandPalette(std::span<const PALETTEENTRY, 256> palette)
{
    Palette32 out{};
    for (size_t i = 0; i < 256; ++i) out[i] = PaletteColour(palette[i]);
    return out;
}

Palette32 ExpandPaletteRgba(std::span<const PALETTEENTRY, 256> palette)
{
    Palette32 out{};
    for (size_t i = 0; i < 256; ++i) {
        const PALETTEENTRY& p = palette[i];
        // Red goes lowest, so a little-endian machine stores the bytes as R, G, B, A, with alpha
        // full: 12, 34, 56 in hex becomes 0xFF563412.
        out[i] = 0xFF000000u | uint32_t{p.peBlue} << 16 | uint32_t{p.peGreen} << 8 | p.peRed;
    }
    return out;
}

namespace {

// One source row, widened by a scale known when compiled, so the inner loop is straight stores.
template <int kScale>
void ExpandRow(const uint8_t* in, size_t width, const Palette32& palette, uint32_t* out)
{
    size_t x = 0;
    // Four at a time: the table look-ups are independent, and the stores go out together.
    for (; x + 4 <= width; x += 4, out += 4 * kScale) {
        const uint32_t a = palette[in[x]], b = palette[in[x + 1]], c = palette[in[x + 2]], d = palette[in[x + 3]];
        for (int k = 0; k < kScale; ++k) out[k] = a;
        for (int k = 0; k < kScale; ++k) out[kScale + k] = b;
        for (int k = 0; k < kScale; ++k) out[2 * kScale + k] = c;
        for (int k = 0; k < kScale; ++k) out[3 * kScale + k] = d;
    }
    // Takes the up to three pixels left over: of a width of 10, the loop above does 8 and this one
    // 2.
    for (; x < width; ++x, out += kScale) {
        const uint32_t v = palette[in[x]];
        for (int k = 0; k < kScale; ++k) out[k] = v;
    }
}

void ExpandRowAnyScale(const uint8_t* in, size_t width, const Palette32& palette, size_t scale, uint32_t* out)
{
    for (size_t x = 0; x < width; ++x, out += scale) {
        const uint32_t v = palette[in[x]];
        for (size_t k = 0; k < scale; ++k) out[k] = v;
    }
}

}  // namespace

void ExpandPixels(std::span<const uint8_t> src, int srcPitch, int width, int height, const Palette32& palette,
                  std::span<uint32_t> dst, int dstPitch)
{
    if (width <= 0 || height <= 0 || srcPitch < width || dstPitch < width) return;
    const size_t w = static_cast<size_t>(width);
    for (size_t y = 0; y < static_cast<size_t>(height); ++y) {
        const size_t s = y * static_cast<size_t>(srcPitch);
        const size_t d = y * static_cast<size_t>(dstPitch);
        // Only the row's width has to fit, so the last row may lack its padding. Rows written
        // before a stop stay written.
        if (s + w > src.size() || d + w > dst.size()) return;
        ExpandRow<1>(src.data() + s, w, palette, dst.data() + d);
    }
}

void ExpandScaled(std::span<const uint8_t> src, int srcPitch, int width, int top, int bottom,
                  const Palette32& palette, int scale, std::span<uint32_t> dst, int dstPitch)
{
    if (width <= 0 || top < 0 || bottom <= top || srcPitch < width || scale <= 0) return;
    const size_t w = static_cast<size_t>(width), s = static_cast<size_t>(scale);
    const size_t sp = static_cast<size_t>(srcPitch), dp = static_cast<size_t>(dstPitch);
    // A negative pitch turns huge when cast to size_t and would pass the width test, hence the
    // test of its sign.
    if (dstPitch <= 0 || dp < w * s) return;
    const size_t last = static_cast<size_t>(bottom) - 1;
    if (last * sp + w > src.size()) return;
    // Row `last` ends furthest into the buffer, so its test covers the others. With bottom 2,
    // scale 3, width 4 and pitch 12, dst needs (1 * 3 + 2) * 12 + 12 = 72 words.
    if ((last * s + s - 1) * dp + w * s > dst.size()) return;

    for (size_t y = static_cast<size_t>(top); y <= last; ++y) {
        const uint8_t* in = src.data() + y * sp;
        // Placed by the row's number in the whole picture, not within the band: dst must start at
        // picture row 0 even when `top` does not.
        uint32_t* out = dst.data() + y * s * dp;
        switch (scale) {
        case 1: ExpandRow<1>(in, w, palette, out); break;
        case 2: ExpandRow<2>(in, w, palette, out); break;
        case 3: ExpandRow<3>(in, w, palette, out); break;
        case 4: ExpandRow<4>(in, w, palette, out); break;
        default: ExpandRowAnyScale(in, w, palette, s, out); break;
        }
        // The other rows of the square are the same row again.
        for (size_t k = 1; k < s; ++k) std::memcpy(out + k * dp, out, w * s * sizeof(uint32_t));
    }
}

}  // namespace plat
