// The program's icon, resource 101: one 32 x 32 image in 16 colours, in the .ico format that both
// windres and our own layer read.
#include "art.h"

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

}  // namespace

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
    Put16(out, 0);
    Put16(out, 1);  // an icon
    Put16(out, 1);  // one image
    out.push_back(32);
    out.push_back(32);
    out.push_back(16);  // colours
    out.push_back(0);
    Put16(out, 1);  // planes
    Put16(out, 4);  // bits per pixel
    Put32(out, kImageBytes);
    Put32(out, 6 + 16);
    // The image: a DIB of twice the height, colour rows then the transparency mask, bottom up.
    Put32(out, 40);
    Put32(out, 32);
    Put32(out, 64);
    Put16(out, 1);
    Put16(out, 4);
    Put32(out, 0);
    Put32(out, kXorBytes + kAndBytes);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 16);
    Put32(out, 0);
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
