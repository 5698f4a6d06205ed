/*
 * Checks how a picture file gets onto a DirectDraw surface and how a colour becomes a pixel value,
 * by comparing the surface's bytes after the call. The fixture writes a small four-colour picture
 * for each test and makes the surfaces, some with known pixels in them. Armed faults make Lock,
 * GetDC or CreateCompatibleDC fail, and they are cleared before the pixels are read back, so that
 * the check does not meet them itself.
 */
#include "display_fixture.h"

#include <stdlib.h>

#include <string>

#include "support/bmp_writer.h"

#include "display/bitmap.h"

using namespace dtest;

namespace {

// Default-ramp indices of the pure colours, which the display shows while no palette is set.
constexpr uint8_t kRed = 224;
// The indices fit three bits of red, three of green and two of blue: 7 << 5 is 224, 7 << 2 is 28,
// the low two bits give 3, and all eight give 255.
constexpr uint8_t kGreen = 28;
constexpr uint8_t kBlue = 3;
constexpr uint8_t kWhite = 255;

class BitmapTest : public DirectDrawFixture {
protected:
    void SetUp() override
    {
        DirectDrawFixture::SetUp();
        // An ASSERT that fails in the base SetUp returns from that function alone, so it has to be
        // asked about here.
        if (HasFatalFailure())
            return;

        // Four quarters in four colours: a stretch that misses a quarter or an edge shows.
        testbmp::Picture quarters;
        // The pixels run from the top row down: red and green above, blue and white below.
        quarters.width = 2;
        quarters.height = 2;
        quarters.bits = 24;
        quarters.pixels = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
        quartersPath_ = dir_ + "/quarters.bmp";
        ASSERT_TRUE(testbmp::WriteFile(quartersPath_, testbmp::Build(quarters)));
    }

    // The caller holds the reference. A failed creation is reported but does not stop the test,
    // and the pointer may then be null.
    IDirectDrawSurface4* Surface(DWORD width, DWORD height, DWORD bits = 8)
    {
        DDSURFACEDESC2 ddsd = harness::OffscreenDesc(width, height, static_cast<int>(bits));
        IDirectDrawSurface4* pdds = NULL;
        EXPECT_EQ(dd_->CreateSurface(&ddsd, &pdds, NULL), DD_OK);
        return pdds;
    }

    // First row of a 4 x 1 8-bit surface: pixel (0, 0) and three neighbours that share its word.
    IDirectDrawSurface4* Row(uint8_t first)
    {
        IDirectDrawSurface4* pdds = Surface(4, 1);
        DDSURFACEDESC2 ddsd = {};
        ddsd.dwSize = sizeof(ddsd);
        EXPECT_EQ(pdds->Lock(NULL, &ddsd, 0, NULL), DD_OK);
        // The neighbours are not zero, so a value read without masking, or a write that is too
        // wide, shows.
        const uint8_t row[4] = {first, 0xAB, 0xCD, 0xEF};
        std::memcpy(ddsd.lpSurface, row, sizeof(row));
        pdds->Unlock(NULL);
        return pdds;
    }

    std::string quartersPath_;
};

const std::vector<uint8_t> kRow100 = {100, 0xAB, 0xCD, 0xEF};

}  // namespace

TEST_F(BitmapTest, PixelValueOfAColourPutsPixelZeroBack)
{
    IDirectDrawSurface4* pdds = Row(100);
    // Finding the index means drawing the colour at pixel zero and reading it, so the old 100 has
    // to be restored afterwards.
    EXPECT_EQ(DDPixelValueOf(pdds, RGB(255, 0, 0)), DWORD(kRed));
    EXPECT_EQ(Pixels(pdds), kRow100);
    EXPECT_EQ(DDPixelValueOf(pdds, RGB(0, 0, 255)), DWORD(kBlue));
    EXPECT_EQ(Pixels(pdds), kRow100);
}

TEST_F(BitmapTest, PixelValueOfNoColourOnlyReads)
{
    IDirectDrawSurface4* pdds = Row(100);
    plat::RecordCalls(true);
    // The four bytes read as the word 0xEFCDAB64; its low 8 bits are 0x64, which is 100.
    EXPECT_EQ(DDPixelValueOf(pdds, CLR_INVALID), 100u);
    EXPECT_FALSE(plat::WasCalled("GetDC"));
    EXPECT_FALSE(plat::WasCalled("SetPixel"));
    EXPECT_EQ(Pixels(pdds), kRow100);
}

TEST_F(BitmapTest, PixelValueOfA32BitSurfaceIsTheWholeWord)
{
    IDirectDrawSurface4* pdds = Surface(2, 1, 32);
    ASSERT_NE(pdds, nullptr);
    DDSURFACEDESC2 ddsd = {};
    ddsd.dwSize = sizeof(ddsd);
    ASSERT_EQ(pdds->Lock(NULL, &ddsd, 0, NULL), DD_OK);
    // The top bit is set, so a mask that loses the high byte would show.
    const uint32_t word = 0x80123456;
    std::memcpy(ddsd.lpSurface, &word, sizeof(word));
    pdds->Unlock(NULL);

    EXPECT_EQ(DDPixelValueOf(pdds, CLR_INVALID), word);
    // RGB keeps red in its low byte, while the surface has red above green and blue, so the bytes
    // come out in the opposite order.
    EXPECT_EQ(DDPixelValueOf(pdds, RGB(0x12, 0x34, 0x56)), 0x00123456u);
}

TEST_F(BitmapTest, PixelValueOfWaitsOutABusyLockAndGivesUpOnARefusedOne)
{
    struct Case { HRESULT answer; int times; DWORD value; };
    // Three busy answers are outlasted and the fourth Lock gives the colour. The -1 keeps the
    // other fault in force, and the answer is CLR_INVALID.
    const Case kCases[] = {{DDERR_WASSTILLDRAWING, 3, kRed}, {DDERR_SURFACELOST, -1, CLR_INVALID}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.answer);
        IDirectDrawSurface4* pdds = Row(100);
        plat::ArmFault({"Lock", "", c.answer, 0, c.times});
        EXPECT_EQ(DDPixelValueOf(pdds, RGB(255, 0, 0)), c.value);
        plat::ClearFaults();
        EXPECT_EQ(Pixels(pdds), kRow100);
        pdds->Release();
    }
}

TEST_F(BitmapTest, LoadingAMissingPictureGivesNullAndSaysNothing)
{
    const std::string missing = dir_ + "/nothing.bmp";
    EXPECT_EQ(DDLoadBitmap(dd_, missing.c_str(), 0, 0), nullptr);
    EXPECT_TRUE(plat::DebugLines().empty());
    // A failed load must not leave a surface behind.
    EXPECT_EQ(plat::CountLiveObjects().surfaces, 0);
}

TEST_F(BitmapTest, RefreshingFromAMissingPictureFailsAndSaysSo)
{
    IDirectDrawSurface4* pdds = Row(100);
    const std::string missing = dir_ + "/nothing.bmp";
    EXPECT_EQ(DDRefreshBitmap(pdds, missing.c_str()), E_FAIL);
    EXPECT_EQ(plat::DebugLines(), std::vector<std::string>{"handle is null\n"});
    EXPECT_EQ(Pixels(pdds), kRow100);
}

TEST_F(BitmapTest, CopyWithoutAMemoryContextCopiesNothingAndGivesGetDCsAnswer)
{
    struct Case { HRESULT getDC; };
    // The result is GetDC's even though nothing was copied, so DD_OK alone does not prove a copy.
    const Case kCases[] = {{DD_OK}, {DDERR_DCALREADYCREATED}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.getDC);
        // The lines pile up over the cases, so the new one is counted from here.
        const size_t lines = plat::DebugLines().size();
        IDirectDrawSurface4* pdds = Row(100);
        HBITMAP hbm = (HBITMAP)LoadImageA(NULL, quartersPath_.c_str(), IMAGE_BITMAP, 0, 0,
                                          LR_LOADFROMFILE | LR_CREATEDIBSECTION);
        ASSERT_NE(hbm, nullptr);
        plat::ArmFault({"CreateCompatibleDC", "", 0});
        if (c.getDC != DD_OK)
            plat::ArmFault({"GetDC", "", c.getDC});

        EXPECT_EQ(DDCopyBitmap(pdds, hbm, 0, 0, 0, 0), c.getDC);
        ASSERT_EQ(plat::DebugLines().size(), lines + 1);
        EXPECT_EQ(plat::DebugLines().back(), "createcompatible dc failed\n");
        plat::ClearFaults();
        EXPECT_EQ(Pixels(pdds), kRow100);
        EXPECT_TRUE(DeleteObject(hbm));  // not left selected anywhere
        pdds->Release();
    }
}

TEST_F(BitmapTest, CopyOfTheWholePictureStretchesOverTheWholeSurface)
{
    // Four times as wide and three times as high as the picture, so each source pixel must cover a
    // block of 4 by 3. The zeros passed to the copy ask for the whole picture.
    IDirectDrawSurface4* pdds = Surface(8, 6);
    HBITMAP hbm = (HBITMAP)LoadImageA(NULL, quartersPath_.c_str(), IMAGE_BITMAP, 0, 0,
                                      LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    ASSERT_NE(hbm, nullptr);
    EXPECT_EQ(DDCopyBitmap(pdds, hbm, 0, 0, 0, 0), DD_OK);
    DeleteObject(hbm);

    const auto px = Pixels(pdds);
    ASSERT_EQ(px.size(), 48u);
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 8; x++) {
            const uint8_t want = y < 3 ? (x < 4 ? kRed : kGreen) : (x < 4 ? kBlue : kWhite);
            EXPECT_EQ(px[y * 8 + x], want) << x << "," << y;
        }

    // Loading keeps the picture's own size; refreshing keeps the surface's.
    IDirectDrawSurface4* loaded = DDLoadBitmap(dd_, quartersPath_.c_str(), 0, 0);
    ASSERT_NE(loaded, nullptr);
    // Four pixels in all: the zero sizes gave a 2 x 2 surface.
    EXPECT_EQ(Pixels(loaded), (std::vector<uint8_t>{kRed, kGreen, kBlue, kWhite}));
    // Wiped first, so that the match below can come only from the refresh.
    FillPixels(pdds, 0);
    EXPECT_EQ(DDRefreshBitmap(pdds, quartersPath_.c_str()), DD_OK);
    EXPECT_EQ(Pixels(pdds), px);
}
