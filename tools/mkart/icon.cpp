// The program's icon, resource 101: one 32 x 32 image in 16 colours, in the .ico format that both
// windres and our own layer read.
#include "art.h"

#include "core/codecs/bytes.h"

#include <algorithm>

namespace mkart {
namespace {

// The icon's own 16 colours; index 0 is also what shows through the transparent corners.
constexpr Rgb kIconColours[16] = {
    {0, 0, 0},       {16, 20, 48},   {28, 34, 78},   {52, 60, 120}, {150, 160, 200}, {230, 232, 245},
    {255, 206, 96},  {240, 152, 40}, {176, 92, 16},  {96, 48, 8},   {255, 255, 0},   {0, 0, 255},
    {255, 0, 0},     {96, 200, 255}, {40, 120, 200}, {255, 255, 255},
};
enum : uint8_t { kNone = 0, kDeep = 1, kNavy = 2, kRim = 3, kSteel = 4, kSteelHi = 5,
                 kAmberHi = 6, kAmber = 7, kAmberDark = 8, kAmberDeep = 9, kArrow = 13, kArrowDark = 14 };

void PutBlock(std::array<std::array<uint8_t, 32>, 32>& px, int x0, int y0)
{
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            uint8_t c = kAmber;
            if (x == 7 || y == 7) c = kAmberDeep;
            else if (x == 6 || y == 6) c = kAmberDark;
            else if (x == 0 || y == 0) c = kAmberHi;
            px[y0 + y][x0 + x] = c;
        }
}

// One sample of the icon at `size` pixels, drawn on a grid `ss` times finer. Sizes up to 32 take
// one sample a pixel and stay crisp; the larger ones are smoothed from 4 x 4.
struct IconLayout {
    int size, ss, p;      // pixels, samples a pixel, samples a side
    int line;             // rim, bevel and arrow width in samples: a 32nd of the side, at least a pixel
    int radius;
};

Rgb Mix(Rgb a, Rgb b, int num, int den)
{
    auto m = [&](uint8_t x, uint8_t y) { return static_cast<uint8_t>((x * (den - num) + y * num) / den); };
    return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

// False where the sample lies outside the rounded tile.
bool IconSample(const IconLayout& l, int sx, int sy, Rgb& out)
{
    const int edge = l.p - 1 - l.radius;
    const int dx = sx < l.radius ? l.radius - sx : sx > edge ? sx - edge : 0;
    const int dy = sy < l.radius ? l.radius - sy : sy > edge ? sy - edge : 0;
    const int d2 = dx * dx + dy * dy;
    if (d2 > l.radius * l.radius) return false;
    const int inner = l.radius - l.line;
    const bool rim = d2 > inner * inner || sx < l.line || sy < l.line || sx >= l.p - l.line || sy >= l.p - l.line;
    if (rim) out = kIconColours[kRim];
    // Small sizes have two tones, split at the middle; larger ones a smooth fall from top to bottom.
    else if (l.size <= 32) out = kIconColours[sy < l.p / 2 ? kNavy : kDeep];
    else out = Mix(Mix(kIconColours[kNavy], kIconColours[kRim], 1, 3), kIconColours[kDeep], sy, l.p);

    // The arrow: a chevron pointing up, its dark edge below it.
    const int cx = l.p / 2;
    const int ax = sx >= cx ? sx - cx : cx - 1 - sx;
    const int ay = sy - 3 * l.p / 32;
    if (ax < 6 * l.p / 32 && ay >= ax && ay < ax + 2 * l.line)
        out = kIconColours[ay < ax + l.line ? kArrow : kArrowDark];

    // The T piece of four blocks, lit from the top left like the game's block.
    static constexpr int kBlocks[4][2] = {{12, 13}, {4, 21}, {12, 21}, {20, 21}};
    for (const auto& b : kBlocks) {
        const int x0 = b[0] * l.p / 32, x1 = (b[0] + 8) * l.p / 32;
        const int y0 = b[1] * l.p / 32, y1 = (b[1] + 8) * l.p / 32;
        if (sx < x0 || sx >= x1 || sy < y0 || sy >= y1) continue;
        const int lx = sx - x0, ly = sy - y0, w = x1 - x0, bevel = l.line;
        // Below 8 pixels a block has no room for the middle shade.
        const bool roomy = w >= 6 * bevel;
        uint8_t c = kAmber;
        if (lx >= w - bevel || ly >= w - bevel) c = kAmberDeep;
        else if (roomy && (lx >= w - 2 * bevel || ly >= w - 2 * bevel)) c = kAmberDark;
        else if (lx < bevel || ly < bevel) c = kAmberHi;
        out = kIconColours[c];
        // A glint where there is room for one.
        if (l.size >= 64 && lx >= 3 * bevel / 2 && lx < 3 * bevel && ly >= 3 * bevel / 2 && ly < 3 * bevel)
            out = Mix(kIconColours[kAmberHi], kIconColours[kSteelHi], 2, 3);
    }
    return true;
}

}  // namespace

Image DrawIcon(int size)
{
    IconLayout l{};
    l.size = size;
    l.ss = size <= 32 ? 1 : 4;
    l.p = size * l.ss;
    l.line = std::max(l.ss, size * l.ss / 32);
    l.radius = 3 * l.p / 32 < 2 * l.ss ? 2 * l.ss : 3 * l.p / 32;

    Image img{size, size, std::vector<Rgba>(static_cast<size_t>(size) * static_cast<size_t>(size))};
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            int r = 0, g = 0, b = 0, n = 0;
            for (int j = 0; j < l.ss; j++)
                for (int i = 0; i < l.ss; i++) {
                    Rgb c;
                    if (!IconSample(l, x * l.ss + i, y * l.ss + j, c)) continue;
                    r += c.r;
                    g += c.g;
                    b += c.b;
                    ++n;
                }
            if (n == 0) continue;
            const int all = l.ss * l.ss;
            img.pixels[static_cast<size_t>(y * size + x)] = {static_cast<uint8_t>(r / n), static_cast<uint8_t>(g / n),
                                                             static_cast<uint8_t>(b / n),
                                                             static_cast<uint8_t>((255 * n + all / 2) / all)};
        }
    return img;
}

Image DrawMaskableIcon(int size)
{
    // The tile's corners stay inside the middle circle (two fifths of the side in radius) that
    // every launcher's mask keeps; the rest is the tile's deepest blue, to the edges.
    const int tile = size * 9 / 16;
    const Image inner = DrawIcon(tile);
    const Rgb deep = kIconColours[kDeep];
    Image img{size, size, std::vector<Rgba>(static_cast<size_t>(size) * static_cast<size_t>(size), {deep.r, deep.g, deep.b, 255})};
    const int at = (size - tile) / 2;
    for (int y = 0; y < tile; y++)
        for (int x = 0; x < tile; x++) {
            const Rgba& s = inner.pixels[static_cast<size_t>(y * tile + x)];
            Rgba& d = img.pixels[static_cast<size_t>((at + y) * size + at + x)];
            auto over = [&](uint8_t top, uint8_t under) {
                return static_cast<uint8_t>((top * s.a + under * (255 - s.a) + 127) / 255);
            };
            d = {over(s.r, d.r), over(s.g, d.g), over(s.b, d.b), 255};
        }
    return img;
}

std::vector<uint8_t> EncodeIcon()
{
    // A rounded navy tile: a T piece of amber blocks rising under an arrow, like the game.
    std::array<std::array<uint8_t, 32>, 32> px{};
    std::array<std::array<bool, 32>, 32> opaque{};
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) {
            const int dx = x < 3 ? 3 - x : x > 28 ? x - 28 : 0;
            const int dy = y < 3 ? 3 - y : y > 28 ? y - 28 : 0;
            if (dx * dx + dy * dy > 9) continue;
            opaque[y][x] = true;
            const bool edge = dx * dx + dy * dy > 4 || x == 0 || y == 0 || x == 31 || y == 31;
            px[y][x] = edge ? kRim : (y < 16 ? kNavy : kDeep);
        }
    // The arrow: a chevron pointing up, over the piece.
    for (int i = 0; i < 6; i++) {
        px[3 + i][15 - i] = kArrow;
        px[3 + i][16 + i] = kArrow;
        px[4 + i][15 - i] = kArrowDark;
        px[4 + i][16 + i] = kArrowDark;
    }
    PutBlock(px, 12, 13);
    PutBlock(px, 4, 21);
    PutBlock(px, 12, 21);
    PutBlock(px, 20, 21);

    constexpr uint32_t kXorBytes = 32 * 32 / 2;  // 4 bits a pixel, rows already 4-byte aligned
    constexpr uint32_t kAndBytes = 32 * 4;       // 1 bit a pixel
    constexpr uint32_t kImageBytes = 40 + 16 * 4 + kXorBytes + kAndBytes;

    std::vector<uint8_t> out;
    // Icon directory with its one entry.
    plat::AppendLe16(out, 0);
    plat::AppendLe16(out, 1);  // an icon
    plat::AppendLe16(out, 1);  // one image
    out.push_back(32);
    out.push_back(32);
    out.push_back(16);  // colours
    out.push_back(0);
    plat::AppendLe16(out, 1);  // planes
    plat::AppendLe16(out, 4);  // bits per pixel
    plat::AppendLe32(out, kImageBytes);
    plat::AppendLe32(out, 6 + 16);
    // The image: a DIB of twice the height, colour rows then the transparency mask, bottom up.
    plat::AppendLe32(out, 40);
    plat::AppendLe32(out, 32);
    plat::AppendLe32(out, 64);
    plat::AppendLe16(out, 1);
    plat::AppendLe16(out, 4);
    plat::AppendLe32(out, 0);
    plat::AppendLe32(out, kXorBytes + kAndBytes);
    plat::AppendLe32(out, 0);
    plat::AppendLe32(out, 0);
    plat::AppendLe32(out, 16);
    plat::AppendLe32(out, 0);
    for (const Rgb& c : kIconColours) {
        out.push_back(c.b);
        out.push_back(c.g);
        out.push_back(c.r);
        out.push_back(0);
    }
    for (int y = 31; y >= 0; y--)
        for (int x = 0; x < 32; x += 2)
            out.push_back(static_cast<uint8_t>(px[y][x] << 4 | px[y][x + 1]));
    for (int y = 31; y >= 0; y--)
        for (int x = 0; x < 32; x += 8) {
            uint8_t bits = 0;
            for (int b = 0; b < 8; b++)
                if (!opaque[y][x + b]) bits |= static_cast<uint8_t>(0x80 >> b);
            out.push_back(bits);
        }
    return out;
}

}  // namespace mkart
