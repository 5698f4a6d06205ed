// The picture loader: which BMP files come out as which pixels, and which files are refused.
#include <gtest/gtest.h>
#include <windows.h>

#include "core/codecs/bmp.h"
#include "core/testing/testing.h"
#include "support/bmp_writer.h"
#include "support/scratch.h"

#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>

namespace {

using testbmp::Options;
using testbmp::Picture;

// At 8 bits a row is 7 bytes padded to 8, at 24 bits 21 padded to 24, and at 4 bits the last byte
// holds a single pixel.
constexpr int kW = 7;  // odd, so row padding matters
constexpr int kH = 3;  // rows differ, so a flipped picture shows
// Colours whose channels all differ, so a swapped channel or a wrong entry shows.
constexpr uint32_t kColours[5] = {0x123456, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};

// With five colours the rows read 0123401, 2340123 and 4012340, so no two are alike. One bit has
// only two indices, which alternate like a chessboard.
int IndexAt(int x, int y, int bits) { return bits == 1 ? (x + y) % 2 : (x + 2 * y) % 5; }

// The same picture at any depth: table order reversed against kColours, so an index read as a
// colour would show.
Picture MakePicture(int bits)
{
    Picture p;
    p.width = kW;
    p.height = kH;
    p.bits = bits;
    const int n = bits == 1 ? 2 : 5;
    // Above 8 bits there is no table, and each pixel holds its colour itself.
    if (bits <= 8)
        for (int i = n - 1; i >= 0; --i) p.colours.push_back(kColours[i]);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const int k = IndexAt(x, y, bits);
            // The table is stored backwards, so colour k sits at n - 1 - k: with five colours, k =
            // 1 is written as index 3, and entry 3 is 0xFF0000, the same as kColours[1].
            p.pixels.push_back(bits <= 8 ? static_cast<uint32_t>(n - 1 - k) : kColours[k]);
        }
    return p;
}

// A COLORREF keeps red in the lowest byte, the reverse of the 0xRRGGBB used here: 0x123456 becomes
// 0x563412.
COLORREF ToColorRef(uint32_t rgb) { return RGB(rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF); }

// Loads the bytes as a file through LoadImageA and reads every pixel back through a memory DC.
struct Loaded {
    // Stays false when the load gives NULL; bm is then all zero and pixels empty, so a test must
    // check ok before it indexes pixels.
    bool ok = false;
    BITMAP bm{};
    // Row by row from the top, so (x, y) is at y * width + x whichever way up the file stores its
    // rows.
    std::vector<COLORREF> pixels;
};

// A cx and cy of 0 ask for the picture's own size; other values have it scaled.
Loaded LoadAndRead(const std::vector<uint8_t>& bytes, int cx = 0, int cy = 0)
{
    Loaded out;
    const support::ScratchFolder scratch("plomek-bmp");
    const std::string path = (scratch / "picture.bmp").string();
    EXPECT_TRUE(testbmp::WriteFile(path, bytes));
    // LR_CREATEDIBSECTION keeps the bitmap at the file's depth instead of converting it to the
    // display's, which is what lets a test compare bmBitsPixel.
    HBITMAP bitmap = static_cast<HBITMAP>(
        LoadImageA(NULL, path.c_str(), IMAGE_BITMAP, cx, cy, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    if (bitmap == NULL) return out;
    // GetObjectA returns the number of bytes it filled in, so anything but the full size counts as
    // a failed load.
    out.ok = GetObjectA(bitmap, sizeof(BITMAP), &out.bm) == sizeof(BITMAP);
    HDC dc = CreateCompatibleDC(NULL);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // GetPixel gives the final colour with the table already applied, so pictures of every depth
    // can be compared in the same way.
    for (int y = 0; y < out.bm.bmHeight; ++y)
        for (int x = 0; x < out.bm.bmWidth; ++x) out.pixels.push_back(GetPixel(dc, x, y));
    // The bitmap has to leave the DC before it is deleted, since DeleteObject fails on one that is
    // still selected.
    SelectObject(dc, old);
    DeleteDC(dc);
    EXPECT_TRUE(DeleteObject(bitmap));
    return out;
}

struct VariantCase {
    const char* name;
    int bits;
    Options options;
};

TEST(Bmp, VariantsDecodeToTheSamePixels)
{
    // The variants differ in how the file is laid out, not in what it shows. The core header is
    // the odd one out: it has 16-bit sides and 3-byte colour entries, where the later headers have
    // 32-bit sides and 4-byte entries.
    const VariantCase cases[] = {
        {"1-bit", 1, {}},
        {"4-bit, 5 colours", 4, {}},
        {"4-bit, full table, biClrUsed 0", 4, {.clrUsed = 0}},
        {"8-bit, 5 colours", 8, {}},
        {"8-bit top-down", 8, {.topDown = true}},
        {"8-bit, 124-byte header", 8, {.infoSize = 124}},
        {"8-bit, 108-byte header, top-down", 8, {.topDown = true, .infoSize = 108}},
        {"8-bit, OS/2 core header", 8, {.infoSize = 12}},
        {"24-bit", 24, {}},
        {"24-bit top-down, 124-byte header", 24, {.topDown = true, .infoSize = 124}},
        {"32-bit", 32, {}},
        {"32-bit bit fields", 32, {.compression = testbmp::kBitfields}},
        {"32-bit bit fields, 124-byte header", 32, {.compression = testbmp::kBitfields, .infoSize = 124}},
        {"RLE8", 8, {.compression = testbmp::kRle8}},
        {"RLE4", 4, {.compression = testbmp::kRle4}},
        {"RLE8, 124-byte header", 8, {.compression = testbmp::kRle8, .infoSize = 124}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Picture p = MakePicture(c.bits);
        // A biClrUsed of 0 stands for the full table, 2^4 = 16 entries at this depth, so the five
        // colours are filled up to 16 with a grey that no pixel uses.
        if (c.options.clrUsed == 0)
            while (p.colours.size() < 16) p.colours.push_back(0x777777);
        const Loaded got = LoadAndRead(testbmp::Build(p, c.options));
        ASSERT_TRUE(got.ok);
        EXPECT_EQ(got.bm.bmWidth, kW);
        EXPECT_EQ(got.bm.bmHeight, kH);
        EXPECT_EQ(got.bm.bmBitsPixel, c.bits);  // the file's depth is kept
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                EXPECT_EQ(got.pixels[y * kW + x], ToColorRef(kColours[IndexAt(x, y, c.bits)])) << x << "," << y;
    }
}

// Hand-made streams with end-of-line and delta escapes; skipped pixels are index 0.
TEST(Bmp, RleEscapes)
{
    struct RleCase {
        const char* name;
        int bits;
        std::vector<uint8_t> stream;
        int expected[kH][kW];  // top row first, indices
    };
    // The RLE8 stream starts on the bottom row: a run of three 1s, the literals 2 3 4 and a
    // padding byte, then end of line. The delta 0, 2, 4, 1 moves 4 right and 1 up to the top row,
    // where two 4s land in columns 4 and 5, and 0, 1 ends the picture. In RLE4 a run alternates
    // the two halves of its byte, so 3, 0x12 gives 1 2 1, and its three literals take two bytes
    // and need no padding.
    const RleCase cases[] = {
        {"RLE8",
         8,
         {3, 1, 0, 3, 2, 3, 4, 0, 0, 0, 0, 2, 4, 1, 2, 4, 0, 1},
         {{0, 0, 0, 0, 4, 4, 0}, {0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 2, 3, 4, 0}}},
        {"RLE4",
         4,
         {3, 0x12, 0, 3, 0x23, 0x40, 0, 0, 0, 2, 4, 1, 2, 0x44, 0, 1},
         {{0, 0, 0, 0, 4, 4, 0}, {0, 0, 0, 0, 0, 0, 0}, {1, 2, 1, 2, 3, 4, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Picture p;
        p.width = kW;
        p.height = kH;
        p.bits = c.bits;
        // Entry 0 is black and differs from the rest, so pixels the stream skips can be told from
        // those it draws.
        p.colours = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
        const Loaded got = LoadAndRead(testbmp::Build(
            p, {.compression = c.bits == 8 ? testbmp::kRle8 : testbmp::kRle4, .givenRle = true, .rle = c.stream}));
        ASSERT_TRUE(got.ok);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                EXPECT_EQ(got.pixels[y * kW + x], ToColorRef(p.colours[c.expected[y][x]])) << x << "," << y;
    }
}

TEST(Bmp, MalformedFilesAreRefused)
{
    using Patch = void (*)(std::vector<uint8_t>&);
    struct BadCase {
        const char* name;
        int bits;
        Options options;
        // Spoils one thing in a finished file; nullptr where the options alone already make the
        // file a bad one.
        Patch patch;
    };
    using testbmp::PutU16;
    using testbmp::PutU32;
    // The streams are meant for the picture of 7 by 3. A run of 8 is one pixel too long, as are 4
    // literals after a run of 4; a delta of 4 up leaves the 3 rows, and after four line ends the
    // run that follows lies above the picture.
    auto rleStream = [](std::vector<uint8_t> stream) {
        return Options{.compression = testbmp::kRle8, .givenRle = true, .rle = std::move(stream)};
    };
    // The numbers sit just past a limit where there is one: 16385 against a side of at most 16384,
    // 257 colours against 2^8, 17 against 2^4. INT_MIN has a case of its own because negating it,
    // as for other top-down heights, overflows an int. Two sides of 16384 are each allowed, but
    // need 2^28 bytes of pixels that the file does not have. The bit-field case writes at 54, the
    // 14-byte file header plus a 40-byte info header, where the red mask begins.
    const BadCase cases[] = {
        {"empty", 8, {}, [](auto& f) { f.clear(); }},
        {"file header only", 8, {}, [](auto& f) { f.resize(14); }},
        {"no BM signature", 8, {}, [](auto& f) { f[1] = 'X'; }},
        {"info header size 0", 8, {}, [](auto& f) { PutU32(f, testbmp::kInfoSizeAt, 0); }},
        {"info header size 41", 8, {}, [](auto& f) { PutU32(f, testbmp::kInfoSizeAt, 41); }},
        {"info header past the end", 8, {}, [](auto& f) { PutU32(f, testbmp::kInfoSizeAt, 124); }},
        {"width 0", 8, {}, [](auto& f) { PutU32(f, testbmp::kWidthAt, 0); }},
        {"negative width", 8, {}, [](auto& f) { PutU32(f, testbmp::kWidthAt, static_cast<uint32_t>(-7)); }},
        {"width over the cap", 8, {}, [](auto& f) { PutU32(f, testbmp::kWidthAt, 16385); }},
        {"height 0", 8, {}, [](auto& f) { PutU32(f, testbmp::kHeightAt, 0); }},
        {"height over the cap", 8, {}, [](auto& f) { PutU32(f, testbmp::kHeightAt, 16385); }},
        {"top-down height over the cap", 8, {}, [](auto& f) { PutU32(f, testbmp::kHeightAt, static_cast<uint32_t>(-16385)); }},
        {"height INT_MIN", 8, {}, [](auto& f) { PutU32(f, testbmp::kHeightAt, 0x80000000u); }},
        {"huge picture in a small file", 8, {},
         [](auto& f) { PutU32(f, testbmp::kWidthAt, 16384), PutU32(f, testbmp::kHeightAt, 16384); }},
        {"7 bits per pixel", 8, {}, [](auto& f) { PutU16(f, testbmp::kBitCountAt, 7); }},
        {"unknown compression", 8, {}, [](auto& f) { PutU32(f, testbmp::kCompressionAt, 9); }},
        {"RLE8 on a 4-bit picture", 4, {}, [](auto& f) { PutU32(f, testbmp::kCompressionAt, 1); }},
        {"pixel offset past the end", 8, {},
         [](auto& f) { PutU32(f, testbmp::kOffBitsAt, static_cast<uint32_t>(f.size() + 1)); }},
        {"pixel offset inside the header", 8, {}, [](auto& f) { PutU32(f, testbmp::kOffBitsAt, 20); }},
        {"pixel offset 4 GiB", 8, {}, [](auto& f) { PutU32(f, testbmp::kOffBitsAt, 0xFFFFFFFFu); }},
        {"last row cut short", 8, {}, [](auto& f) { f.pop_back(); }},
        {"24-bit rows cut short", 24, {}, [](auto& f) { f.resize(f.size() - 10); }},
        {"colour table past the end", 8, {}, [](auto& f) { PutU32(f, testbmp::kClrUsedAt, 256); }},
        {"biClrUsed above 2^bits, 8-bit", 8, {}, [](auto& f) { PutU32(f, testbmp::kClrUsedAt, 257); }},
        {"biClrUsed above 2^bits, 4-bit", 4, {}, [](auto& f) { PutU32(f, testbmp::kClrUsedAt, 17); }},
        {"biClrUsed 2^32-1", 8, {}, [](auto& f) { PutU32(f, testbmp::kClrUsedAt, 0xFFFFFFFFu); }},
        {"bit fields other than 8-8-8", 32, {.compression = testbmp::kBitfields},
         [](auto& f) { PutU32(f, 54, 0x0000F800); }},
        {"RLE8 top-down", 8, {.topDown = true, .compression = testbmp::kRle8}, nullptr},
        {"RLE8 run past the end of the row", 8, rleStream({8, 1, 0, 1}), nullptr},
        {"RLE8 literal past the end of the row", 8, rleStream({4, 1, 0, 4, 1, 2, 3, 4, 0, 1}), nullptr},
        {"RLE8 literal past the end of the file", 8, rleStream({0, 5, 1, 2}), nullptr},
        {"RLE8 delta past the right edge", 8, rleStream({0, 2, 8, 0, 0, 1}), nullptr},
        {"RLE8 delta past the top", 8, rleStream({0, 2, 0, 4, 0, 1}), nullptr},
        {"RLE8 more lines than the picture", 8, rleStream({0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1}), nullptr},
        {"RLE8 delta cut off", 8, rleStream({1, 1, 0, 2, 1}), nullptr},
        {"RLE8 pair cut off", 8, rleStream({1, 1, 0}), nullptr},
        {"RLE4 run past the end of the row", 4,
         Options{.compression = testbmp::kRle4, .givenRle = true, .rle = {8, 0x11, 0, 1}}, nullptr},
        {"RLE4 literal past the end of the file", 4,
         Options{.compression = testbmp::kRle4, .givenRle = true, .rle = {0, 6, 0x12}}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case begins as a freshly built file, so no patch carries over into the next.
        std::vector<uint8_t> file = testbmp::Build(MakePicture(c.bits), c.options);
        if (c.patch) c.patch(file);
        EXPECT_FALSE(plat::bmp::Decode(file).has_value());
    }
    // The same refusals reach the game as NULL from LoadImageA.
    std::vector<uint8_t> bad = testbmp::Build(MakePicture(8));
    // A single byte less leaves the last stored row incomplete.
    bad.pop_back();
    EXPECT_FALSE(LoadAndRead(bad).ok);
}

// The two refusals that stand between a hostile file and a write past the decoder's buffers, each
// reached by a file that passes every check before it: the same file with the one field or
// instruction put right decodes.
TEST(Bmp, EachGuardAgainstAWritePastTheBuffersIsReachedByAFileOfItsOwn)
{
    struct Pair {
        const char* name;
        Picture picture;
        Options bad, good;
    };
    Picture fourBit;  // 17 colour entries really in the file, for a table of 16
    fourBit.width = 2;
    fourBit.height = 1;
    fourBit.bits = 4;
    for (uint32_t i = 0; i < 17; ++i) fourBit.colours.push_back(0x010101u * i);
    fourBit.pixels = {1, 2};
    Picture eightBit;
    eightBit.width = 4;
    eightBit.height = 1;
    eightBit.bits = 8;
    // Four entries, enough for the indices 1, 2 and 3 that the streams below draw.
    eightBit.colours = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    eightBit.pixels = {0, 0, 0, 0};
    auto rle = [](std::vector<uint8_t> stream) {
        return Options{.compression = testbmp::kRle8, .givenRle = true, .rle = std::move(stream)};
    };
    // In the first pair the 17th entry is really there, so a check of the file's length alone
    // would let it through. In the second, both streams hold the same instructions in a different
    // order: a line end after the only row is accepted, and it is the three pixels drawn after it
    // that are refused. The 0 behind the literals 1, 2, 3 pads them to an even length.
    const Pair pairs[] = {
        {"biClrUsed above 2^bits with the entries there", fourBit, {.clrUsed = 17}, {.clrUsed = 16}},
        // The end of the last line leaves the decoder on the row past the picture.
        {"RLE8 literal run after the last line", eightBit, rle({0, 0, 0, 3, 1, 2, 3, 0}), rle({0, 3, 1, 2, 3, 0, 0, 0})},
    };
    for (const auto& c : pairs) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(plat::bmp::Decode(testbmp::Build(c.picture, c.bad)).has_value());
        EXPECT_TRUE(plat::bmp::Decode(testbmp::Build(c.picture, c.good)).has_value());
    }
}

TEST(Bmp, RequestedSizeScalesTheLoadedPicture)
{
    Picture p;
    p.width = 2;
    p.height = 1;
    p.bits = 24;
    p.pixels = {0xFF0000, 0x0000FF};
    const Loaded got = LoadAndRead(testbmp::Build(p), 4, 2);
    ASSERT_TRUE(got.ok);
    EXPECT_EQ(got.bm.bmWidth, 4);
    EXPECT_EQ(got.bm.bmHeight, 2);
    const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
    // Each source pixel becomes a block of 2 by 2 with no blending at the border. Comparing whole
    // vectors checks the number of pixels as well.
    const std::vector<COLORREF> expected = {red, red, blue, blue, red, red, blue, blue};
    EXPECT_EQ(got.pixels, expected);

    // A requested size is held to the same limits as a file's: past the side cap, or 1 GiB of pixels.
    p.bits = 32;
    EXPECT_FALSE(LoadAndRead(testbmp::Build(p), 16385, 1).ok);
    // Both sides are within the cap, but at 4 bytes a pixel 16384 * 16384 comes to exactly 2^30
    // bytes, and that is already refused.
    EXPECT_FALSE(LoadAndRead(testbmp::Build(p), 16384, 16384).ok);
}

TEST(Bmp, LoadImageWithoutAFileGivesNull)
{
    const support::ScratchFolder scratch("plomek-bmp");
    const std::string missing = (scratch / "missing.bmp").string();
    EXPECT_EQ(LoadImageA(NULL, missing.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION), nullptr);
    // The program has no bitmap resources, even when a file of that name exists.
    const std::string path = (scratch / "present.bmp").string();
    ASSERT_TRUE(testbmp::WriteFile(path, testbmp::Build(MakePicture(8))));
    // Without LR_LOADFROMFILE the name means a resource in the module, not a path.
    EXPECT_EQ(LoadImageA(GetModuleHandleA(NULL), path.c_str(), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION), nullptr);
    EXPECT_EQ(LoadImageA(NULL, path.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE), nullptr);
    EXPECT_EQ(LoadImageA(NULL, NULL, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
    // MAKEINTRESOURCEA packs a small number into the pointer, so there is no string behind it and
    // it must be turned away before anything reads it as a path.
    EXPECT_EQ(LoadImageA(NULL, MAKEINTRESOURCEA(5), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
    // A directory is not a picture.
    EXPECT_EQ(LoadImageA(NULL, scratch.Path().c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE),
              nullptr);

    // The same path loads once the arguments are right, which shows that the refusals above came
    // from the arguments and not from the file.
    HANDLE good = LoadImageA(NULL, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    EXPECT_NE(good, nullptr);
    DeleteObject(good);

    // The file has just been loaded from this path and is still there, so the NULL below comes
    // from the armed fault.
    plat::ArmFault({.operation = "LoadImageA", .subject = path, .result = 0});
    EXPECT_EQ(LoadImageA(NULL, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION), nullptr);
    // Disarmed before the test ends, so that the fault cannot reach a later load.
    plat::ClearFaults();
    std::filesystem::remove(path);
}

}  // namespace
