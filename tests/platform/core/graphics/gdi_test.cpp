// GDI objects, stretching copies, colour matching, pixels and text on DIBs and surface memory.
#include <gtest/gtest.h>
#include <windows.h>

#include "font/font8x16.h"
#include "core/graphics/colour_match.h"
#include "core/graphics/gdi.h"
#include "core/testing/testing.h"
#include "support/bmp_writer.h"
#include "support/scratch.h"

#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using testbmp::Picture;

constexpr uint8_t kUntouched = 0xEE;

// Surface memory with a margin on every side, so a write outside the surface is seen.
struct Surface {
    static constexpr int kMargin = 8;
    int width, height, bpp, pitch;
    std::vector<uint8_t> memory;

    Surface(int w, int h, int bitsPerPixel = 8)
        : width(w), height(h), bpp(bitsPerPixel), pitch(w * bitsPerPixel / 8 + kMargin),
          memory(static_cast<size_t>(pitch) * (h + 2 * kMargin), kUntouched)
    {
    }
    uint8_t* Origin() { return memory.data() + static_cast<size_t>(kMargin) * pitch + kMargin; }
    plat::PixelView View() { return {Origin(), width, height, pitch, bpp}; }
    uint8_t Index(int x, int y) { return Origin()[static_cast<ptrdiff_t>(y) * pitch + x]; }
    uint32_t Xrgb(int x, int y)
    {
        const uint8_t* p = Origin() + static_cast<ptrdiff_t>(y) * pitch + 4 * x;
        return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
    }
    // Everything outside width x height (margins and pitch padding) still holds its fill.
    bool OutsideUntouched()
    {
        const int rowBytes = width * bpp / 8;
        for (int y = -kMargin; y < height + kMargin; ++y)
            for (int x = -kMargin; x < pitch - kMargin; ++x) {
                const bool inside = y >= 0 && y < height && x >= 0 && x < rowBytes;
                if (!inside && Origin()[static_cast<ptrdiff_t>(y) * pitch + x] != kUntouched) return false;
            }
        return true;
    }
};

// A display palette whose interesting entries sit at known places: everything else a dull grey
// that no test colour is near, a duplicate of red at a higher index.
constexpr int kRed = 10, kGreen = 20, kBlue = 30, kYellow = 40, kWhite = 50, kRedAgain = 60, kBlack = 70;
std::array<PALETTEENTRY, 256> TestPalette()
{
    std::array<PALETTEENTRY, 256> p;
    p.fill(PALETTEENTRY{90, 90, 90, 0});
    p[kRed] = {255, 0, 0, 0};
    p[kGreen] = {0, 255, 0, 0};
    p[kBlue] = {0, 0, 255, 0};
    p[kYellow] = {255, 255, 0, 0};
    p[kWhite] = {255, 255, 255, 0};
    p[kRedAgain] = {255, 0, 0, 0};
    p[kBlack] = {0, 0, 0, 0};
    return p;
}

HBITMAP LoadPicture(const Picture& picture, const testbmp::Options& options = {})
{
    const support::ScratchFolder scratch("plomek-gdi");
    const std::string path = (scratch / "gdi.bmp").string();
    EXPECT_TRUE(testbmp::WriteFile(path, testbmp::Build(picture, options)));
    HANDLE h = LoadImageA(NULL, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    return static_cast<HBITMAP>(h);
}

// A bitmap selected into a fresh memory DC, freed at the end of the scope.
struct MemoryPicture {
    HBITMAP bitmap;
    HDC dc;
    HGDIOBJ old;
    explicit MemoryPicture(HBITMAP b) : bitmap(b), dc(CreateCompatibleDC(NULL)), old(SelectObject(dc, b)) {}
    ~MemoryPicture()
    {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
};

Picture Indexed8(int w, int h, std::vector<uint32_t> colours, std::vector<uint32_t> pixels)
{
    return Picture{w, h, 8, std::move(colours), std::move(pixels)};
}

Picture Rgb24(int w, int h, std::vector<uint32_t> pixels) { return Picture{w, h, 24, {}, std::move(pixels)}; }

class Gdi : public ::testing::Test {
protected:
    void SetUp() override { plat::SetDisplayPalette(TestPalette()); }
};

TEST_F(Gdi, GetObjectGivesTheDibFields)
{
    struct Case {
        int bits, widthBytes;
    };
    const Case cases[] = {{1, 4}, {4, 4}, {8, 8}, {24, 24}, {32, 28}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        Picture p{7, 3, c.bits, {}, std::vector<uint32_t>(21, 1)};
        if (c.bits <= 8) p.colours = {0x000000, 0xFFFFFF};
        HBITMAP b = LoadPicture(p);
        ASSERT_NE(b, nullptr);
        BITMAP bm{};
        EXPECT_EQ(GetObjectA(b, sizeof bm, &bm), static_cast<int>(sizeof bm));
        EXPECT_EQ(bm.bmType, 0);
        EXPECT_EQ(bm.bmWidth, 7);
        EXPECT_EQ(bm.bmHeight, 3);
        EXPECT_EQ(bm.bmWidthBytes, c.widthBytes);
        EXPECT_EQ(bm.bmPlanes, 1);
        EXPECT_EQ(bm.bmBitsPixel, c.bits);
        EXPECT_NE(bm.bmBits, nullptr);
        EXPECT_EQ(GetObjectA(b, sizeof bm - 1, &bm), 0);
        EXPECT_TRUE(DeleteObject(b));
    }
}

TEST_F(Gdi, SelectObjectHandsBackThePreviousBitmap)
{
    HBITMAP b = LoadPicture(Indexed8(2, 2, {0xFF0000}, {0, 0, 0, 0}));
    ASSERT_NE(b, nullptr);
    HDC dc = CreateCompatibleDC(NULL);
    ASSERT_NE(dc, nullptr);
    HGDIOBJ initial = SelectObject(dc, b);
    ASSERT_NE(initial, nullptr);
    BITMAP bm{};
    ASSERT_EQ(GetObjectA(initial, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 1);
    EXPECT_EQ(bm.bmHeight, 1);
    EXPECT_EQ(bm.bmBitsPixel, 1);

    // One DC at a time, and not freed while it is in one.
    HDC other = CreateCompatibleDC(NULL);
    EXPECT_EQ(SelectObject(other, b), nullptr);
    EXPECT_FALSE(DeleteObject(b));
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 0, 0));

    EXPECT_EQ(SelectObject(dc, initial), b);
    EXPECT_EQ(SelectObject(other, b), initial);
    EXPECT_TRUE(DeleteDC(other));  // deleting the DC lets go of its bitmap
    EXPECT_TRUE(DeleteObject(b));
    EXPECT_TRUE(DeleteDC(dc));

    // Stale now: refused, not followed.
    EXPECT_EQ(GetObjectA(b, sizeof bm, &bm), 0);
    EXPECT_FALSE(DeleteObject(b));
    EXPECT_FALSE(DeleteDC(dc));
    EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID);
}

TEST_F(Gdi, BogusHandlesFailSafely)
{
    HBITMAP b = LoadPicture(Indexed8(1, 1, {0xFF0000}, {0}));
    HDC memory = CreateCompatibleDC(NULL);
    HDC live = CreateCompatibleDC(NULL);
    DeleteDC(memory);  // a stale DC
    Surface s(4, 4);
    HDC surface = plat::OpenSurfaceDC(s.View());
    const HDC bogusDCs[] = {NULL, reinterpret_cast<HDC>(0x1234), reinterpret_cast<HDC>(~uintptr_t{0}), memory,
                            reinterpret_cast<HDC>(b), reinterpret_cast<HDC>(GetStockObject(BLACK_BRUSH))};
    for (HDC dc : bogusDCs) {
        SCOPED_TRACE(reinterpret_cast<uintptr_t>(dc));
        EXPECT_EQ(SelectObject(dc, b), nullptr);
        EXPECT_FALSE(DeleteDC(dc));
        EXPECT_FALSE(StretchBlt(dc, 0, 0, 1, 1, live, 0, 0, 1, 1, SRCCOPY));
        EXPECT_FALSE(StretchBlt(surface, 0, 0, 1, 1, dc, 0, 0, 1, 1, SRCCOPY));
        EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID);
        EXPECT_EQ(SetPixel(dc, 0, 0, 0), CLR_INVALID);
        EXPECT_EQ(SetBkColor(dc, 0), CLR_INVALID);
        EXPECT_EQ(SetTextColor(dc, 0), CLR_INVALID);
        EXPECT_EQ(SetBkMode(dc, TRANSPARENT), 0);
        EXPECT_FALSE(TextOutA(dc, 0, 0, "1", 1));
    }
    EXPECT_EQ(CreateCompatibleDC(reinterpret_cast<HDC>(0x1234)), nullptr);
    const HGDIOBJ bogusObjects[] = {NULL, reinterpret_cast<HGDIOBJ>(0x1234), reinterpret_cast<HGDIOBJ>(live)};
    for (HGDIOBJ h : bogusObjects) {
        BITMAP bm{};
        EXPECT_EQ(GetObjectA(h, sizeof bm, &bm), 0);
        EXPECT_FALSE(DeleteObject(h));
        EXPECT_EQ(SelectObject(live, h), nullptr);
    }
    // A surface DC takes no bitmap and is closed only by its surface.
    EXPECT_EQ(SelectObject(surface, b), nullptr);
    EXPECT_FALSE(DeleteDC(surface));
    EXPECT_TRUE(s.OutsideUntouched());
    plat::CloseSurfaceDC(surface);
    EXPECT_EQ(GetPixel(surface, 0, 0), CLR_INVALID);
    EXPECT_NE(GetStockObject(BLACK_BRUSH), nullptr);
    EXPECT_TRUE(DeleteDC(live));
    EXPECT_TRUE(DeleteObject(b));
}

// A DC is taken and given back several times a frame, so its slot's generation goes round within
// minutes: every handle must still fit the 32 bits a browser's pointer has (else the 256th use of a
// slot drew nothing and was never given back), and a handle given back must stay refused.
TEST_F(Gdi, ADcTakenAndGivenBackForHoursKeepsWorking)
{
    Surface s(16, 16);
    HDC before = nullptr;
    for (int i = 0; i < 70000; ++i) {
        HDC surface = plat::OpenSurfaceDC(s.View());
        HDC memory = CreateCompatibleDC(NULL);
        ASSERT_NE(surface, nullptr) << i;
        ASSERT_NE(memory, nullptr) << i;
        ASSERT_LE(reinterpret_cast<uintptr_t>(surface), 0xFFFFFFFFu) << i;
        ASSERT_LE(reinterpret_cast<uintptr_t>(memory), 0xFFFFFFFFu) << i;
        ASSERT_TRUE(TextOutA(surface, 0, 0, "1", 1)) << i;
        ASSERT_EQ(SetBkMode(before, TRANSPARENT), 0) << i;
        ASSERT_TRUE(DeleteDC(memory)) << i;
        ASSERT_FALSE(plat::CloseSurfaceDC(surface).Empty()) << i;
        before = surface;
    }
}

TEST_F(Gdi, StretchBltScalesIntoAnEightBitSurface)
{
    // Source colour table in another order than the display palette, so indices must be mapped.
    const std::vector<uint32_t> table = {0x0000FF, 0xFFFF00, 0xFF0000, 0x00FF00};
    const int toDisplay[] = {kBlue, kYellow, kRed, kGreen};
    // 4 x 4 made of 2 x 2 blocks, so halving it keeps one pixel per block whatever pixel is sampled.
    MemoryPicture pic(LoadPicture(Indexed8(4, 4, table, {0, 0, 1, 1, 0, 0, 1, 1, 2, 2, 3, 3, 2, 2, 3, 3})));
    struct Case {
        const char* name;
        int w, h;
    };
    const Case cases[] = {{"1:1", 4, 4}, {"2x up", 8, 8}, {"halved", 2, 2}, {"wide", 8, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Surface s(8, 8);
        HDC dc = plat::OpenSurfaceDC(s.View());
        ASSERT_TRUE(StretchBlt(dc, 0, 0, c.w, c.h, pic.dc, 0, 0, 4, 4, SRCCOPY));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                if (x >= c.w || y >= c.h) {
                    EXPECT_EQ(s.Index(x, y), kUntouched) << x << "," << y;
                    continue;
                }
                const int sx = x * 4 / c.w, sy = y * 4 / c.h;
                const int srcIndex = (sy / 2) * 2 + (sx / 2);
                EXPECT_EQ(s.Index(x, y), toDisplay[srcIndex]) << x << "," << y;
            }
        EXPECT_TRUE(s.OutsideUntouched());
        plat::CloseSurfaceDC(dc);
    }
}

// A negative width or height on either side mirrors that axis; on both sides of one axis they cancel.
// Three rows or columns of three colours, so a mirror that starts one place off shows.
TEST_F(Gdi, StretchBltMirrorsByNegativeExtents)
{
    const std::vector<uint32_t> table = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};
    const int R = kRed, G = kGreen, B = kBlue;
    MemoryPicture column(LoadPicture(Indexed8(1, 3, table, {0, 1, 2})));
    MemoryPicture row(LoadPicture(Indexed8(3, 1, table, {0, 1, 2})));
    struct Case {
        const char* name;
        bool vertical;
        int dst0, dstExtent, src0, srcExtent;
        std::vector<int> expected;  // down the column, or along the row
    };
    const Case cases[] = {
        {"upside down by the destination", true, 3, -3, 0, 3, {B, G, R}},
        {"upside down by the source", true, 0, 3, 3, -3, {B, G, R}},
        {"both negative: upright", true, 3, -3, 3, -3, {R, G, B}},
        {"upside down and doubled", true, 6, -6, 0, 3, {B, B, G, G, R, R}},
        {"upside down and shrunk to one row: the bottom one", true, 1, -1, 0, 3, {B}},
        {"right to left by the destination", false, 3, -3, 0, 3, {B, G, R}},
        {"right to left by the source, doubled", false, 0, 6, 3, -3, {B, B, G, G, R, R}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Surface s(8, 8);
        HDC dc = plat::OpenSurfaceDC(s.View());
        const int n = static_cast<int>(c.expected.size());
        if (c.vertical)
            ASSERT_TRUE(StretchBlt(dc, 0, c.dst0, 1, c.dstExtent, column.dc, 0, c.src0, 1, c.srcExtent, SRCCOPY));
        else
            ASSERT_TRUE(StretchBlt(dc, c.dst0, 0, c.dstExtent, 1, row.dc, c.src0, 0, c.srcExtent, 1, SRCCOPY));
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(c.vertical ? s.Index(0, i) : s.Index(i, 0), c.expected[static_cast<size_t>(i)]) << i;
        EXPECT_EQ(c.vertical ? s.Index(0, n) : s.Index(n, 0), kUntouched);
        EXPECT_EQ(c.vertical ? s.Index(1, 0) : s.Index(0, 1), kUntouched);
        EXPECT_TRUE(s.OutsideUntouched());
        plat::CloseSurfaceDC(dc);
    }
}

TEST_F(Gdi, StretchBltClipsToBothBitmaps)
{
    MemoryPicture pic(LoadPicture(Rgb24(2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00})));
    Surface s(4, 4);
    HDC dc = plat::OpenSurfaceDC(s.View());
    // Destination hangs off the top-left corner; the source rectangle hangs off the picture's right.
    ASSERT_TRUE(StretchBlt(dc, -1, -1, 4, 2, pic.dc, 0, 0, 4, 2, SRCCOPY));
    // Destination columns -1..2 take source columns 0..3; only 0 and 1 exist. Row -1 is off the
    // surface, so row 0 shows the picture's bottom row.
    EXPECT_EQ(s.Index(0, 0), kYellow);
    EXPECT_EQ(s.Index(1, 0), kUntouched);
    EXPECT_EQ(s.Index(2, 0), kUntouched);
    EXPECT_EQ(s.Index(0, 1), kUntouched);
    // Entirely outside: nothing drawn, still a success.
    EXPECT_TRUE(StretchBlt(dc, 100, 100, 4, 4, pic.dc, 0, 0, 2, 2, SRCCOPY));
    EXPECT_TRUE(StretchBlt(dc, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, pic.dc, 0, 0, INT32_MAX, INT32_MAX, SRCCOPY));
    EXPECT_TRUE(s.OutsideUntouched());
    EXPECT_FALSE(StretchBlt(dc, 0, 0, 2, 2, pic.dc, 0, 0, 2, 2, 0x00EE0086));  // SRCPAINT: not ours
    plat::CloseSurfaceDC(dc);
}

// A picture in the display's own palette, copied one to one as the game loads its pictures: its
// pixels arrive as they are (an entry repeated lower down stands for its colour), bottom-up or
// top-down, whatever part of either side the rectangles leave out.
TEST_F(Gdi, APictureInTheDisplayPaletteArrivesAsItIs)
{
    const auto palette = TestPalette();
    std::vector<uint32_t> table;
    for (const PALETTEENTRY& e : palette) table.push_back(uint32_t{e.peRed} << 16 | uint32_t{e.peGreen} << 8 | e.peBlue);
    auto lowest = [&](uint32_t i) {
        uint32_t j = 0;
        while (table[j] != table[i]) ++j;
        return static_cast<uint8_t>(j);
    };
    constexpr int kW = 9, kH = 5;
    std::vector<uint32_t> pixels;
    for (uint32_t i = 0; i < kW * kH; ++i) pixels.push_back(i * 37 % 256);
    pixels[3] = kRedAgain;
    struct Case {
        const char* name;
        bool topDown;
        int x, y, w, h, sx, sy;
    };
    const Case cases[] = {
        {"whole, bottom-up", false, 0, 0, kW, kH, 0, 0},
        {"whole, top-down", true, 0, 0, kW, kH, 0, 0},
        {"a part, placed further in", false, 2, 1, 5, 3, 3, 1},
        {"hanging off the surface's top left", false, -2, -1, kW, kH, 0, 0},
        {"reading past the picture's right and bottom", true, 0, 0, kW, kH, 4, 2},
        {"reading from before the picture's left", false, 0, 0, kW, kH, -3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testbmp::Options options;
        options.topDown = c.topDown;
        MemoryPicture pic(LoadPicture(Indexed8(kW, kH, table, pixels), options));
        Surface s(12, 8);
        HDC dc = plat::OpenSurfaceDC(s.View());
        ASSERT_TRUE(StretchBlt(dc, c.x, c.y, c.w, c.h, pic.dc, c.sx, c.sy, c.w, c.h, SRCCOPY));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 12; ++x) {
                const int px = x - c.x + c.sx, py = y - c.y + c.sy;
                const bool drawn = x - c.x < c.w && y - c.y < c.h && x >= c.x && y >= c.y && px >= 0 && px < kW &&
                                   py >= 0 && py < kH;
                const uint8_t want = drawn ? lowest(pixels[static_cast<size_t>(py * kW + px)]) : kUntouched;
                ASSERT_EQ(s.Index(x, y), want) << x << "," << y;
            }
        EXPECT_TRUE(s.OutsideUntouched());
        plat::CloseSurfaceDC(dc);
    }
}

TEST_F(Gdi, ColoursMatchTheDisplayPalette)
{
    struct Case {
        uint32_t rgb;
        int index;
    };
    // Exact colours take their entry, the lowest of equal ones; others the nearest.
    const Case cases[] = {
        {0xFF0000, kRed},   {0xF80808, kRed},   {0x00FF00, kGreen}, {0xFFFFFF, kWhite},
        {0xF0F0E0, kWhite}, {0xFFF010, kYellow}, {0x101010, kBlack}, {0x5A5A5A, 0},  // grey: entry 0 first
    };
    std::vector<uint32_t> colours;
    for (const auto& c : cases) colours.push_back(c.rgb);
    const int n = static_cast<int>(std::size(cases));
    std::vector<uint32_t> indices;
    for (int i = 0; i < n; ++i) indices.push_back(static_cast<uint32_t>(i));
    // The same colours through both roads: a colour table (mapped once per call) and 24-bit pixels.
    MemoryPicture indexed(LoadPicture(Indexed8(n, 1, colours, indices)));
    MemoryPicture direct(LoadPicture(Rgb24(n, 1, colours)));
    for (HDC src : {indexed.dc, direct.dc}) {
        Surface s(n, 1);
        HDC dc = plat::OpenSurfaceDC(s.View());
        ASSERT_TRUE(StretchBlt(dc, 0, 0, n, 1, src, 0, 0, n, 1, SRCCOPY));
        for (int i = 0; i < n; ++i) EXPECT_EQ(s.Index(i, 0), cases[i].index) << std::hex << cases[i].rgb;
        plat::CloseSurfaceDC(dc);
    }
}

// Against a plain search over all 256 entries: many colours, a palette with clusters and repeats.
TEST_F(Gdi, MatchingAgreesWithAFullSearch)
{
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    std::array<PALETTEENTRY, 256> palette;
    for (int i = 0; i < 256; ++i) {
        const uint32_t v = next();
        // Half the entries crowd one corner, so boxes there have many candidates.
        const int range = i < 128 ? 256 : 48;
        palette[i] = {static_cast<BYTE>(v % range), static_cast<BYTE>(v / 256 % range), static_cast<BYTE>(v / 65536 % range), 0};
    }
    palette[200] = palette[17];  // a repeat: the lower index must win
    plat::SetDisplayPalette(palette);
    constexpr int kSide = 64;
    std::vector<uint32_t> colours;
    for (int i = 0; i < kSide * kSide; ++i) colours.push_back(next() & 0xFFFFFF);
    colours[0] = uint32_t{palette[200].peRed} << 16 | uint32_t{palette[200].peGreen} << 8 | palette[200].peBlue;
    MemoryPicture pic(LoadPicture(Rgb24(kSide, kSide, colours)));
    Surface s(kSide, kSide);
    HDC dc = plat::OpenSurfaceDC(s.View());
    ASSERT_TRUE(StretchBlt(dc, 0, 0, kSide, kSide, pic.dc, 0, 0, kSide, kSide, SRCCOPY));
    for (int i = 0; i < kSide * kSide; ++i) {
        const int r = colours[i] >> 16 & 0xFF, g = colours[i] >> 8 & 0xFF, b = colours[i] & 0xFF;
        int best = INT32_MAX, bestIndex = -1;
        for (int e = 0; e < 256; ++e) {
            const int d = (palette[e].peRed - r) * (palette[e].peRed - r) +
                          (palette[e].peGreen - g) * (palette[e].peGreen - g) + (palette[e].peBlue - b) * (palette[e].peBlue - b);
            if (d < best) best = d, bestIndex = e;
        }
        ASSERT_EQ(s.Index(i % kSide, i / kSide), bestIndex) << std::hex << colours[i];
    }
    EXPECT_EQ(s.Index(0, 0), 17);
    plat::CloseSurfaceDC(dc);
}

TEST_F(Gdi, MatchingFollowsAPaletteChange)
{
    MemoryPicture pic(LoadPicture(Rgb24(1, 1, {0xFF0000})));
    Surface s(1, 1);
    HDC dc = plat::OpenSurfaceDC(s.View());
    ASSERT_TRUE(StretchBlt(dc, 0, 0, 1, 1, pic.dc, 0, 0, 1, 1, SRCCOPY));
    EXPECT_EQ(s.Index(0, 0), kRed);
    auto moved = TestPalette();
    moved[kRed] = {0, 0, 0, 0};
    moved[kRedAgain] = {0, 0, 0, 0};
    moved[200] = {255, 0, 0, 0};
    plat::SetDisplayPalette(moved);
    ASSERT_TRUE(StretchBlt(dc, 0, 0, 1, 1, pic.dc, 0, 0, 1, 1, SRCCOPY));
    EXPECT_EQ(s.Index(0, 0), 200);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));
    plat::CloseSurfaceDC(dc);
}

TEST_F(Gdi, ThirtyTwoBitSurfacesTakeExactColours)
{
    MemoryPicture pic(LoadPicture(Indexed8(2, 1, {0x123456, 0xABCDEF}, {1, 0})));
    Surface s(2, 1, 32);
    HDC dc = plat::OpenSurfaceDC(s.View());
    ASSERT_TRUE(StretchBlt(dc, 0, 0, 2, 1, pic.dc, 0, 0, 2, 1, SRCCOPY));
    EXPECT_EQ(s.Xrgb(0, 0), 0x00ABCDEFu);
    EXPECT_EQ(s.Xrgb(1, 0), 0x00123456u);
    EXPECT_EQ(SetPixel(dc, 1, 0, RGB(1, 2, 3)), RGB(1, 2, 3));
    EXPECT_EQ(s.Xrgb(1, 0), 0x00010203u);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0xAB, 0xCD, 0xEF));

    // An 8-bit surface as the source stands for the display palette's colours.
    Surface eight(1, 1);
    eight.Origin()[0] = kYellow;
    HDC src = plat::OpenSurfaceDC(eight.View());
    ASSERT_TRUE(StretchBlt(dc, 0, 0, 1, 1, src, 0, 0, 1, 1, SRCCOPY));
    EXPECT_EQ(s.Xrgb(0, 0), 0x00FFFF00u);
    EXPECT_TRUE(s.OutsideUntouched());
    plat::CloseSurfaceDC(src);
    plat::CloseSurfaceDC(dc);
}

TEST_F(Gdi, SetPixelWritesTheNearestPaletteColour)
{
    Surface s(3, 2);
    HDC dc = plat::OpenSurfaceDC(s.View());
    EXPECT_EQ(SetPixel(dc, 2, 1, RGB(250, 6, 3)), RGB(255, 0, 0));
    EXPECT_EQ(s.Index(2, 1), kRed);
    EXPECT_EQ(GetPixel(dc, 2, 1), RGB(255, 0, 0));
    EXPECT_EQ(SetPixel(dc, 0, 0, RGB(255, 255, 255)), RGB(255, 255, 255));
    EXPECT_EQ(s.Index(0, 0), kWhite);
    for (auto [x, y] : std::array<std::pair<int, int>, 4>{{{-1, 0}, {3, 0}, {0, 2}, {0, -1}}}) {
        EXPECT_EQ(SetPixel(dc, x, y, RGB(255, 0, 0)), CLR_INVALID);
        EXPECT_EQ(GetPixel(dc, x, y), CLR_INVALID);
    }
    EXPECT_TRUE(s.OutsideUntouched());
    plat::CloseSurfaceDC(dc);
}

TEST_F(Gdi, TextFillsItsCellsAndNothingElse)
{
    Surface s(40, 24);
    HDC dc = plat::OpenSurfaceDC(s.View());
    EXPECT_EQ(SetBkColor(dc, RGB(0, 0, 255)), RGB(255, 255, 255));   // white by default
    EXPECT_EQ(SetTextColor(dc, RGB(255, 255, 0)), RGB(0, 0, 0));     // black by default
    const char text[] = "4\x80";  // a digit and a byte with no picture: the box
    ASSERT_TRUE(TextOutA(dc, 3, 5, text, 2));
    int ink = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x) {
            const int k = (x - 3) / plat::kGlyphWidth;
            const bool inCell = x >= 3 && x < 3 + 2 * plat::kGlyphWidth && y >= 5 && y < 5 + plat::kGlyphHeight;
            if (!inCell) {
                EXPECT_EQ(s.Index(x, y), kUntouched) << x << "," << y;
                continue;
            }
            const uint8_t row = plat::Glyph(static_cast<unsigned char>(text[k]))[y - 5];
            const bool on = (row >> (7 - (x - 3) % plat::kGlyphWidth)) & 1;
            ink += on;
            EXPECT_EQ(s.Index(x, y), on ? kYellow : kBlue) << x << "," << y;
        }
    EXPECT_GT(ink, 10);

    // Transparent: only the glyph's own pixels are drawn. Off the edges: clipped.
    Surface t(12, 10);
    HDC dc2 = plat::OpenSurfaceDC(t.View());
    EXPECT_EQ(SetBkMode(dc2, TRANSPARENT), OPAQUE);
    ASSERT_TRUE(TextOutA(dc2, -4, -8, "8888", 4));
    int drawn = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x)
            if (t.Index(x, y) != kUntouched) {
                ++drawn;
                EXPECT_EQ(t.Index(x, y), kBlack);
            }
    EXPECT_GT(drawn, 0);
    EXPECT_TRUE(TextOutA(dc2, INT32_MAX - 3, INT32_MAX - 3, "8888", 4));
    EXPECT_TRUE(TextOutA(dc2, 0, 0, "", 0));
    EXPECT_FALSE(TextOutA(dc2, 0, 0, "8", -1));
    EXPECT_TRUE(s.OutsideUntouched());
    EXPECT_TRUE(t.OutsideUntouched());
    plat::CloseSurfaceDC(dc2);
    plat::CloseSurfaceDC(dc);
}

TEST_F(Gdi, TextIsMeasuredInCellsAndABoxFillsWithTheBackground)
{
    Surface s(40, 30);
    HDC dc = plat::OpenSurfaceDC(s.View());
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32A(dc, "PAUSED", 6, &size));
    EXPECT_EQ(size.cx, 6 * plat::kGlyphWidth);
    EXPECT_EQ(size.cy, plat::kGlyphHeight);
    EXPECT_FALSE(GetTextExtentPoint32A(dc, "x", -1, &size));
    EXPECT_FALSE(GetTextExtentPoint32A(dc, "x", 1, nullptr));

    SetBkColor(dc, RGB(0, 0, 255));
    SetTextColor(dc, RGB(255, 255, 0));
    // The box, clipped to the surface, in the background colour; the text over it as TextOutA draws it.
    const RECT box = {-5, 2, 30, 28};
    ASSERT_TRUE(ExtTextOutA(dc, 10, 6, ETO_OPAQUE, &box, "1", 1, nullptr));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool inBox = x < 30 && y >= 2 && y < 28;
            const bool inCell = x >= 10 && x < 18 && y >= 6 && y < 22;
            if (!inBox) {
                EXPECT_EQ(s.Index(x, y), kUntouched) << x << "," << y;
            } else if (!inCell) {
                EXPECT_EQ(s.Index(x, y), kBlue) << x << "," << y;
            }
        }
    const INT widths[] = {8};
    EXPECT_FALSE(ExtTextOutA(dc, 0, 0, 0, nullptr, "1", 1, widths)) << "spacing of the caller's own is not drawn";
    EXPECT_TRUE(s.OutsideUntouched());
    plat::CloseSurfaceDC(dc);
}

TEST_F(Gdi, TextOnAThirtyTwoBitSurfaceUsesExactColours)
{
    Surface s(8, 16, 32);
    HDC dc = plat::OpenSurfaceDC(s.View());
    SetBkColor(dc, RGB(1, 2, 3));
    SetTextColor(dc, RGB(200, 100, 50));
    ASSERT_TRUE(TextOutA(dc, 0, 0, "#", 1));
    const auto glyph = plat::Glyph('#');
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(s.Xrgb(x, y), ((glyph[y] >> (7 - x)) & 1) ? 0x00C86432u : 0x00010203u) << x << "," << y;
    EXPECT_TRUE(s.OutsideUntouched());
    plat::CloseSurfaceDC(dc);
}

}  // namespace

namespace {

// Tests of the game's failure paths arm these; each operation answers with the armed value.
TEST_F(Gdi, OperationsAnswerWithAnArmedFault)
{
    MemoryPicture pic(LoadPicture(Indexed8(1, 1, {0xFF0000}, {0})));
    Surface s(2, 2);
    HDC dc = plat::OpenSurfaceDC(s.View());
    plat::ArmFault({.operation = "CreateCompatibleDC", .subject = "", .result = 0, .count = 1});
    EXPECT_EQ(CreateCompatibleDC(NULL), nullptr);
    plat::ArmFault({.operation = "StretchBlt", .subject = "", .result = 0, .count = 1});
    EXPECT_FALSE(StretchBlt(dc, 0, 0, 1, 1, pic.dc, 0, 0, 1, 1, SRCCOPY));
    EXPECT_EQ(s.Index(0, 0), kUntouched);
    plat::ArmFault({.operation = "GetPixel", .subject = "", .result = 0x123, .count = 1});
    EXPECT_EQ(GetPixel(pic.dc, 0, 0), 0x123u);
    plat::ArmFault({.operation = "TextOutA", .subject = "", .result = 0, .count = 1});
    EXPECT_FALSE(TextOutA(dc, 0, 0, "1", 1));
    EXPECT_EQ(s.Index(0, 0), kUntouched);
    // Each fault was for one call only.
    EXPECT_TRUE(StretchBlt(dc, 0, 0, 1, 1, pic.dc, 0, 0, 1, 1, SRCCOPY));
    EXPECT_EQ(s.Index(0, 0), kRed);
    EXPECT_EQ(GetPixel(pic.dc, 0, 0), RGB(255, 0, 0));
    plat::CloseSurfaceDC(dc);
}

}  // namespace
