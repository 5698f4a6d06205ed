// The pictures the art program writes: what the game's loader and palette code rely on, and the
// few places on the background that the game draws over.
#include "font/font8x16.h"

#include <gtest/gtest.h>

#include "support/process.h"
#include "support/scratch.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>
#include <zlib.h>

namespace {

const std::string kDataDir = PLOMEK_DATA_DIR;

std::vector<uint8_t> ReadAll(const std::string& path)
{
    return support::ReadBytes(path);
}

uint32_t Le32(const std::vector<uint8_t>& b, size_t at)
{
    uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);  // the test machine is little-endian, like the files
    return v;
}

uint16_t Le16(const std::vector<uint8_t>& b, size_t at)
{
    uint16_t v = 0;
    std::memcpy(&v, b.data() + at, 2);
    return v;
}

constexpr size_t kPixels = 14 + 40 + 1024;

struct Picture {
    std::vector<uint8_t> bytes;
    int width = 0, height = 0;

    explicit Picture(const std::string& name) : bytes(ReadAll(kDataDir + "/" + name))
    {
        if (bytes.size() >= kPixels) {
            width = static_cast<int>(Le32(bytes, 18));
            height = static_cast<int>(Le32(bytes, 22));
        }
    }
    // Top-left origin, as on screen; the file holds the bottom row first.
    uint8_t At(int x, int y) const
    {
        const size_t stride = (static_cast<size_t>(width) + 3) & ~size_t{3};
        return bytes.at(kPixels + static_cast<size_t>(height - 1 - y) * stride + x);
    }
    std::array<uint8_t, 3> Rgb(uint8_t index) const
    {
        const size_t e = 54 + 4 * size_t{index};
        return {bytes[e + 2], bytes[e + 1], bytes[e]};
    }
    int Brightness(int x, int y) const
    {
        const auto c = Rgb(At(x, y));
        return c[0] + c[1] + c[2];
    }
};

struct Expected {
    const char* name;
    int width, height;
};
const Expected kPictures[] = {
    {"back.bmp", 640, 480}, {"block.bmp", 16, 16}, {"gameover.bmp", 640, 480}, {"clear.bmp", 640, 480}};

TEST(Mkart, PicturesHaveTheHeadersTheLoaderReads)
{
    for (const auto& e : kPictures) {
        SCOPED_TRACE(e.name);
        const Picture p(e.name);
        ASSERT_GE(p.bytes.size(), kPixels);
        EXPECT_EQ(p.bytes[0], 'B');
        EXPECT_EQ(p.bytes[1], 'M');
        EXPECT_EQ(Le32(p.bytes, 2), p.bytes.size());
        EXPECT_EQ(Le32(p.bytes, 10), kPixels);
        EXPECT_EQ(Le32(p.bytes, 14), 40u);
        EXPECT_EQ(p.width, e.width);
        EXPECT_EQ(p.height, e.height);  // positive: bottom-up
        EXPECT_EQ(Le16(p.bytes, 26), 1);
        EXPECT_EQ(Le16(p.bytes, 28), 8);
        EXPECT_EQ(Le32(p.bytes, 30), 0u);  // uncompressed
        const uint32_t used = Le32(p.bytes, 46);
        EXPECT_TRUE(used == 256 || used == 0) << used;
        const size_t stride = (static_cast<size_t>(e.width) + 3) & ~size_t{3};
        EXPECT_EQ(p.bytes.size(), kPixels + stride * e.height);
    }
}

TEST(Mkart, PaletteHoldsEveryColourOnceAndTheNamedOnesExactly)
{
    const Picture back("back.bmp");
    ASSERT_GE(back.bytes.size(), kPixels);
    std::set<std::array<uint8_t, 3>> seen;
    for (int i = 0; i < 256; ++i) {
        EXPECT_TRUE(seen.insert(back.Rgb(static_cast<uint8_t>(i))).second) << "entry " << i << " repeats a colour";
        EXPECT_EQ(back.bytes[54 + 4 * i + 3], 0) << "reserved byte of entry " << i;
    }
    const std::array<uint8_t, 3> kNeeded[] = {{255, 255, 0}, {0, 0, 255}, {255, 0, 0}, {0, 0, 0}};
    for (const auto& c : kNeeded)
        EXPECT_TRUE(seen.count(c)) << int(c[0]) << "," << int(c[1]) << "," << int(c[2]);
}

TEST(Mkart, AllPicturesShareTheBackgroundsColourTable)
{
    const Picture back("back.bmp");
    for (const auto& e : kPictures) {
        const Picture p(e.name);
        ASSERT_GE(p.bytes.size(), kPixels) << e.name;
        EXPECT_TRUE(std::equal(back.bytes.begin() + 54, back.bytes.begin() + kPixels, p.bytes.begin() + 54)) << e.name;
    }
}

TEST(Mkart, ASecondRunWritesTheSameBytes)
{
    // Everything the run writes goes with the folder: the pictures and plomek.ico.
    const support::ScratchFolder dir("plomek-mkart");
    const std::string tool = PLOMEK_MKART;
    const std::string status = support::RunToEnd({tool, dir.Path().string()});
    for (const auto& e : kPictures) {
        const std::string again = (dir / e.name).string();
        EXPECT_EQ(ReadAll(again), ReadAll(kDataDir + "/" + e.name)) << e.name;
    }
    ASSERT_EQ(status, "exit code 0") << tool;
}

TEST(Mkart, WellIsFramedOutsideItsCells)
{
    // The game draws no outline, so every pixel just outside the cells must differ from all the
    // colours inside them.
    const Picture back("back.bmp");
    ASSERT_EQ(back.width, 640);
    std::set<uint8_t> inside;
    for (int y = 70; y < 326; ++y)
        for (int x = 200; x < 360; ++x) inside.insert(back.At(x, y));
    EXPECT_LE(inside.size(), 2u) << "a calm interior: a floor and perhaps faint lines";
    for (int x = 199; x <= 360; ++x) {
        EXPECT_FALSE(inside.count(back.At(x, 69))) << x;
        EXPECT_FALSE(inside.count(back.At(x, 326))) << x;
    }
    for (int y = 69; y <= 326; ++y) {
        EXPECT_FALSE(inside.count(back.At(199, y))) << y;
        EXPECT_FALSE(inside.count(back.At(360, y))) << y;
    }
}

TEST(Mkart, PlacesTheGameDrawsOnHoldNothingOfTheirOwn)
{
    // Labels and frames stay out of the digits' cells and the preview, on every picture that
    // shows them; a picture written upside down fails here too.
    struct Area {
        const char* picture;
        int l, t, r, b;
    };
    const Area kAreas[] = {
        {"back.bmp", 30, 30, 62, 46},      {"back.bmp", 30, 100, 110, 116}, {"back.bmp", 84, 134, 148, 198},
        {"gameover.bmp", 30, 30, 62, 46},  {"gameover.bmp", 30, 100, 110, 116},
        {"clear.bmp", 30, 30, 62, 46},
        // The best kept score, and the table of them on the end pictures: ten lines of 27 characters.
        {"back.bmp", 30, 258, 110, 274},
        {"gameover.bmp", 386, 138, 602, 334}, {"clear.bmp", 386, 138, 602, 334},
    };
    for (const auto& a : kAreas) {
        const Picture p(a.picture);
        ASSERT_EQ(p.width, 640) << a.picture;
        std::set<uint8_t> colours;
        for (int y = a.t; y < a.b; ++y)
            for (int x = a.l; x < a.r; ++x) colours.insert(p.At(x, y));
        EXPECT_EQ(colours.size(), 1u) << a.picture << " " << a.l << "," << a.t;
    }
}

TEST(Mkart, BlockIsLitFromTheTopLeft)
{
    const Picture block("block.bmp");
    ASSERT_EQ(block.width, 16);
    const int face = block.Brightness(8, 8);
    EXPECT_GT(block.Brightness(8, 0), face);
    EXPECT_GT(block.Brightness(0, 8), face);
    EXPECT_LT(block.Brightness(8, 15), face);
    EXPECT_LT(block.Brightness(15, 8), face);
}

TEST(Font, EveryPrintableCharacterHasItsOwnPicture)
{
    std::set<std::array<uint8_t, plat::kGlyphHeight>> seen;
    auto picture = [](unsigned char ch) {
        std::array<uint8_t, plat::kGlyphHeight> rows{};
        const auto g = plat::Glyph(ch);
        std::copy(g.begin(), g.end(), rows.begin());
        return rows;
    };
    for (int ch = 0x20; ch <= 0x7E; ++ch) {
        const auto rows = picture(static_cast<unsigned char>(ch));
        const bool blank = std::all_of(rows.begin(), rows.end(), [](uint8_t r) { return r == 0; });
        EXPECT_EQ(blank, ch == ' ') << char(ch);
        EXPECT_TRUE(seen.insert(rows).second) << char(ch) << " looks like another character";
    }
    // Anything else is the one hollow box, unlike every real character.
    const auto box = picture(0x00);
    EXPECT_FALSE(seen.count(box));
    for (unsigned char ch : {0x01, 0x1F, 0x7F, 0x80, 0xFF}) EXPECT_EQ(picture(ch), box) << int(ch);
}

}  // namespace

// The desktop's icons: PNG files of each size with an alpha channel, drawn by the art program.
namespace {

struct Png {
    int width = 0, height = 0, colourType = -1;
    std::vector<uint8_t> rgba;  // top row first
    bool ok = false;
};

uint32_t Be32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// Reads what the art program writes: zlib-compressed rows without filters.
Png ReadPng(const std::string& path)
{
    Png png;
    const std::vector<uint8_t> b = ReadAll(path);
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (b.size() < 8 || !std::equal(kSignature, kSignature + 8, b.begin())) return png;
    std::vector<uint8_t> z;
    for (size_t at = 8; at + 12 <= b.size();) {
        const uint32_t n = Be32(b, at);
        const std::string type(b.begin() + static_cast<std::ptrdiff_t>(at + 4), b.begin() + static_cast<std::ptrdiff_t>(at + 8));
        if (at + 12 + n > b.size()) return png;
        if (type == "IHDR") {
            png.width = static_cast<int>(Be32(b, at + 8));
            png.height = static_cast<int>(Be32(b, at + 12));
            png.colourType = b[at + 17];
        } else if (type == "IDAT") {
            z.insert(z.end(), b.begin() + static_cast<std::ptrdiff_t>(at + 8), b.begin() + static_cast<std::ptrdiff_t>(at + 8 + n));
        }
        at += 12 + n;
    }
    if (png.width <= 0 || png.height <= 0) return png;
    const size_t row = 1 + 4 * static_cast<size_t>(png.width);
    std::vector<uint8_t> raw(row * static_cast<size_t>(png.height) + 1);
    uLongf got = raw.size();
    if (uncompress(raw.data(), &got, z.data(), static_cast<uLong>(z.size())) != Z_OK) return png;
    raw.resize(got);
    if (raw.size() != row * static_cast<size_t>(png.height)) return png;
    for (int y = 0; y < png.height; ++y) {
        if (raw[static_cast<size_t>(y) * row] != 0) return png;
        png.rgba.insert(png.rgba.end(), raw.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(y) * row + 1),
                        raw.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(y + 1) * row));
    }
    png.ok = true;
    return png;
}

std::array<uint8_t, 4> PngAt(const Png& p, int x, int y)
{
    const size_t at = 4 * (static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x));
    return {p.rgba[at], p.rgba[at + 1], p.rgba[at + 2], p.rgba[at + 3]};
}

const std::string kIconDir = kDataDir + "/../icons";

TEST(MkartIcons, EverySizeIsAnRgbaPngOfThatSize)
{
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        const std::string path = kIconDir + "/plomek-" + std::to_string(size) + ".png";
        const Png p = ReadPng(path);
        ASSERT_TRUE(p.ok) << size;
        // Compressed: a quarter of the raw pixels at most (the 256 one is some 1 % of them).
        EXPECT_LT(std::filesystem::file_size(path), static_cast<uintmax_t>(size * size)) << size;
        EXPECT_EQ(p.width, size);
        EXPECT_EQ(p.height, size);
        EXPECT_EQ(p.colourType, 6) << size;
        // Rounded corners show the desktop through; the middle is solid.
        for (const auto& [x, y] : {std::pair{0, 0}, {size - 1, 0}, {0, size - 1}, {size - 1, size - 1}})
            EXPECT_EQ(PngAt(p, x, y)[3], 0) << size << " at " << x << "," << y;
        EXPECT_EQ(PngAt(p, size / 2, size / 2)[3], 255) << size;
        // The top block of the T piece is amber at every size: red high, blue low.
        const auto block = PngAt(p, size / 2, 17 * size / 32);
        EXPECT_GT(block[0], 200) << size;
        EXPECT_LT(block[2], 100) << size;
        // Just above the arrow's tip, the tile (at 16 the tip touches the rim).
        if (size >= 32) {
            EXPECT_LT(PngAt(p, size / 2, 3 * size / 32 - 1)[0], 100) << size;
        }
    }
}

TEST(MkartIcons, TheWebPagesIconsAreTheTileAtItsSizesAndAMaskableOne)
{
    const support::ScratchFolder dir("plomek-mkart");
    const std::string tool = PLOMEK_MKART;
    const std::string status = support::RunToEnd({tool, "--web-icons", dir.Path().string()});
    const Png small = ReadPng((dir / "icon-192.png").string());
    const Png large = ReadPng((dir / "icon-512.png").string());
    const Png mask = ReadPng((dir / "icon-maskable.png").string());
    ASSERT_EQ(status, "exit code 0") << tool;

    const struct { const Png& png; int size; bool maskable; } cases[] = {
        {small, 192, false}, {large, 512, false}, {mask, 512, true}};
    for (const auto& c : cases) {
        ASSERT_TRUE(c.png.ok) << c.size;
        EXPECT_EQ(c.png.width, c.size);
        EXPECT_EQ(c.png.height, c.size);
        EXPECT_EQ(c.png.colourType, 6);
        const int s = c.size;
        // A plain icon shows the page through its rounded corners; a maskable one is opaque to
        // the edges, since a launcher may cut it to any shape.
        for (const auto& [x, y] : {std::pair{0, 0}, {s - 1, 0}, {0, s - 1}, {s - 1, s - 1}, {s / 2, 0}})
            EXPECT_EQ(PngAt(c.png, x, y)[3], c.maskable ? 255 : (x == s / 2 ? 255 : 0)) << s << " at " << x << "," << y;
        // The amber block is in the middle, and on a maskable icon everything but the blue
        // background lies inside the circle of two fifths of the side that every mask keeps.
        const auto block = PngAt(c.png, s / 2, c.maskable ? s / 2 + s * 9 / 16 / 32 : 17 * s / 32);
        EXPECT_GT(block[0], 200) << s;
        EXPECT_LT(block[2], 100) << s;
        if (!c.maskable) continue;
        const auto edge = PngAt(c.png, 0, 0);
        int outside = 0;
        for (int y = 0; y < s; ++y)
            for (int x = 0; x < s; ++x) {
                const int dx = 2 * x + 1 - s, dy = 2 * y + 1 - s;  // doubled, from the middle
                if (dx * dx + dy * dy <= (4 * s / 5) * (4 * s / 5)) continue;
                if (PngAt(c.png, x, y) != edge) ++outside;
            }
        EXPECT_EQ(outside, 0);
    }
}

TEST(MkartIcons, The32PixelOneIsTheWindowsIcon)
{
    const Png p = ReadPng(kIconDir + "/plomek-32.png");
    ASSERT_TRUE(p.ok);
    const std::vector<uint8_t> ico = ReadAll(kDataDir + "/plomek.ico");
    constexpr size_t kDib = 6 + 16, kColours = kDib + 40, kXor = kColours + 64, kAnd = kXor + 512;
    ASSERT_EQ(ico.size(), kAnd + 128);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const size_t row = static_cast<size_t>(31 - y);  // bottom up
            const uint8_t pair = ico[kXor + row * 16 + static_cast<size_t>(x / 2)];
            const size_t index = x % 2 ? pair & 15 : pair >> 4;
            const bool transparent = (ico[kAnd + row * 4 + static_cast<size_t>(x / 8)] >> (7 - x % 8)) & 1;
            const auto px = PngAt(p, x, y);
            ASSERT_EQ(px[3], transparent ? 0 : 255) << x << "," << y;
            if (transparent) continue;
            EXPECT_EQ(px[0], ico[kColours + index * 4 + 2]) << x << "," << y;
            EXPECT_EQ(px[1], ico[kColours + index * 4 + 1]) << x << "," << y;
            EXPECT_EQ(px[2], ico[kColours + index * 4]) << x << "," << y;
        }
}

}  // namespace
