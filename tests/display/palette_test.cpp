#include "display_fixture.h"

#include <stdlib.h>

#include <array>
#include <string>

#include "core/win32/resources.h"
#include "support/bmp_writer.h"

#include "display/bitmap.h"

namespace {

using Entries = std::array<PALETTEENTRY, 256>;

class PaletteTest : public dtest::DirectDrawFixture {
protected:
    void SetUp() override
    {
        DirectDrawFixture::SetUp();
        if (HasFatalFailure())
            return;
        ramp_ = Read(NULL);
    }

    Entries Read(const char* name)
    {
        Entries e{};
        IDirectDrawPalette* pal = DDPaletteFromBitmap(dd_, name);
        if (pal == NULL) {
            ADD_FAILURE() << "no palette";
            return e;
        }
        EXPECT_EQ(pal->GetEntries(0, 0, 256, e.data()), DD_OK);
        pal->Release();
        return e;
    }

    std::string Write(const char* file, const std::vector<uint8_t>& bytes)
    {
        const std::string path = dir_ + "/" + file;
        EXPECT_TRUE(testbmp::WriteFile(path, bytes));
        return path;
    }

    Entries ramp_{};
};

// Bytes after the two headers, all different within any one four-byte entry, none of them 0
// in the reserved place for long, so an exchange or a lost flag shows.
uint8_t Tail(size_t k)
{
    return uint8_t(k * 37 + 11);
}

// A file header and a 40-byte info header with the given fields, then `tail` bytes of Tail().
std::vector<uint8_t> Fixture(uint32_t biSize, uint16_t biBitCount, uint32_t biClrUsed, size_t tail)
{
    std::vector<uint8_t> b(54 + tail, 0);
    b[0] = 'B';
    b[1] = 'M';
    testbmp::PutU32(b, 2, uint32_t(b.size()));
    testbmp::PutU32(b, testbmp::kOffBitsAt, 54);
    testbmp::PutU32(b, testbmp::kInfoSizeAt, biSize);
    testbmp::PutU32(b, testbmp::kWidthAt, 4);
    testbmp::PutU32(b, testbmp::kHeightAt, 4);
    testbmp::PutU16(b, 26, 1);
    testbmp::PutU16(b, testbmp::kBitCountAt, biBitCount);
    testbmp::PutU32(b, testbmp::kClrUsedAt, biClrUsed);
    for (size_t k = 0; k < tail; k++)
        b[54 + k] = Tail(k);
    return b;
}

void ExpectEntry(const PALETTEENTRY& got, BYTE r, BYTE g, BYTE b, BYTE flags, int i)
{
    EXPECT_EQ(got.peRed, r) << "entry " << i;
    EXPECT_EQ(got.peGreen, g) << "entry " << i;
    EXPECT_EQ(got.peBlue, b) << "entry " << i;
    EXPECT_EQ(got.peFlags, flags) << "entry " << i;
}

}  // namespace

TEST_F(PaletteTest, NoNameAndMissingFileGiveTheDefaultRamp)
{
    struct Named { int i; BYTE r, g, b; };
    const Named kNamed[] = {{0, 0, 0, 0},     {255, 255, 255, 255}, {224, 255, 0, 0},   {28, 0, 255, 0},
                            {3, 0, 0, 255},   {100, 109, 36, 0},    {146, 145, 145, 170}};
    const std::string missing = dir_ + "/back.bmp";
    for (const char* name : {(const char*)NULL, missing.c_str()}) {
        SCOPED_TRACE(name ? name : "NULL");
        const Entries e = Read(name);
        for (const Named& n : kNamed)
            ExpectEntry(e[n.i], n.r, n.g, n.b, 0, n.i);
    }
}

TEST_F(PaletteTest, ColourTableOverTheRamp)
{
    // Entries below `exchanged` read red, green, blue; the rest hold the file's bytes as they
    // came, up to where the file ends, and the ramp after that.
    struct Case {
        const char* name;
        uint32_t biSize;
        uint16_t bits;
        uint32_t clrUsed;
        size_t tail;
        int exchanged;
    };
    const Case kCases[] = {
        {"8-bit, 256 colours", 40, 8, 0, 1024 + 40, 256},
        {"8-bit, two colours used", 40, 8, 2, 1024, 2},
        {"8-bit, more colours than entries", 40, 8, 300, 1024, 256},
        {"4-bit, ends inside the entries", 40, 4, 0, 64 + 500, 16},
        {"24-bit", 40, 24, 0, 1024, 0},
        {"124-byte info header", 124, 8, 0, 1024, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write("pal.bmp", Fixture(c.biSize, c.bits, c.clrUsed, c.tail));
        const Entries e = Read(path.c_str());
        for (int i = 0; i < 256; i++) {
            const size_t k = size_t(i) * 4;
            if (i < c.exchanged)
                ExpectEntry(e[i], Tail(k + 2), Tail(k + 1), Tail(k), Tail(k + 3), i);
            else if (k + 4 <= c.tail)
                ExpectEntry(e[i], Tail(k), Tail(k + 1), Tail(k + 2), Tail(k + 3), i);
            else
                ExpectEntry(e[i], ramp_[i].peRed, ramp_[i].peGreen, ramp_[i].peBlue, 0, i);
        }
    }
}

TEST_F(PaletteTest, FileEndingInsideTheHeaderFieldsKeepsTheRamp)
{
    // Each file claims 40 bytes of header and 8 bits: the fields it lacks must not pass for zeros.
    struct Case { const char* name; size_t length; };
    const Case kCases[] = {{"inside biBitCount", 29}, {"inside biClrUsed", 48}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto bytes = Fixture(40, 8, 0, 0);
        bytes.resize(c.length);
        const std::string path = Write("short.bmp", bytes);
        const Entries e = Read(path.c_str());
        for (int i = 0; i < 256; i++)
            ExpectEntry(e[i], ramp_[i].peRed, ramp_[i].peGreen, ramp_[i].peBlue, 0, i);
    }
}

TEST_F(PaletteTest, RefusedPaletteGivesNull)
{
    plat::ArmFault({"CreatePalette", "", DDERR_OUTOFMEMORY});
    EXPECT_EQ(DDPaletteFromBitmap(dd_, NULL), nullptr);
    EXPECT_EQ(plat::CountLiveObjects().palettes, 0);
}

// A bitmap resource is the file without its 14-byte file header: the info header first.
std::vector<uint8_t> ResourceOf(const std::vector<uint8_t>& file)
{
    return std::vector<uint8_t>(file.begin() + 14, file.end());
}

TEST_F(PaletteTest, ABitmapResourceGivesItsColoursBoundedByItsOwnSize)
{
    // The resource is read as it is, blue first, flags as stored; what it does not hold keeps the ramp.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int entries;  // read from the resource
    };
    auto lying = ResourceOf(Fixture(40, 8, 0, 2 * 4));         // claims 256 colours, holds 2
    auto longHeader = ResourceOf(Fixture(40, 8, 0, 16));
    testbmp::PutU32(longHeader, 0, 200);                        // a header longer than the resource
    auto shortHeader = ResourceOf(Fixture(40, 8, 0, 0));
    shortHeader.resize(30);                                     // ends inside the info header
    const Case kCases[] = {
        {"good", ResourceOf(Fixture(40, 8, 0, 1024)), 256},
        {"two colours used", ResourceOf(Fixture(40, 8, 2, 1024)), 2},
        {"short header", shortHeader, 0},
        {"lying size", lying, 2},
        {"header past the end", longHeader, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const plat::Resource table[] = {{0, plat::kBitmapResource, c.bytes, "Pal.BMP"}};
        plat::RegisterResources(table);
        plat::RecordCalls(true);
        const Entries e = Read("pal.bmp");
        EXPECT_TRUE(plat::WasCalled("FindResourceA", "pal.bmp"));
        EXPECT_FALSE(plat::WasCalled("_lopen")) << "a resource found, no file is opened";
        plat::RecordCalls(false);
        plat::ClearCalls();
        for (int i = 0; i < 256; i++) {
            const size_t k = size_t(i) * 4;
            if (i < c.entries)
                ExpectEntry(e[i], Tail(k + 2), Tail(k + 1), Tail(k), 0, i);
            else
                ExpectEntry(e[i], ramp_[i].peRed, ramp_[i].peGreen, ramp_[i].peBlue, 0, i);
        }
    }
    plat::RegisterResources({});
}

TEST_F(PaletteTest, AFailedReadGivesNoColoursFromTheFile)
{
    // A good 256-colour file whose reads fail one at a time: the file header, the info header, the
    // colour table. None may shift the later reads or exchange red and blue of the ramp.
    const std::string path = Write("back.bmp", Fixture(40, 8, 0, 1024 + 40));
    struct Case { const char* name; int skip; };
    const Case kCases[] = {{"file header", 0}, {"info header", 1}, {"colour table", 2}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        plat::ArmFault({"_lread", "", HFILE_ERROR, c.skip, 1});
        const Entries e = Read(path.c_str());
        plat::ClearFaults();
        for (int i = 0; i < 256; i++)
            ExpectEntry(e[i], ramp_[i].peRed, ramp_[i].peGreen, ramp_[i].peBlue, 0, i);
    }
    // The same file read whole gives its own colours, so the faults above were what kept them out.
    const Entries whole = Read(path.c_str());
    ExpectEntry(whole[1], Tail(6), Tail(5), Tail(4), Tail(7), 1);
}
