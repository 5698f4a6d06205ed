// Shared by the display tests: start-up on the test pictures and a look at what it left behind.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>
#include <ddraw.h>

#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/testing/testing.h"
#include "headless/headless.h"
#include "support/direct_draw.h"
#include "support/fresh_start.h"
#include "support/scratch.h"

#include "app/winmain.h"
#include "display/display.h"

namespace dtest {

// Passes InitWindowAndDisplay's result on unchanged, so a test can compare it with the code of the
// fault it armed.
inline HRESULT StartUp()
{
    return InitWindowAndDisplay(GetModuleHandleA(NULL), SW_SHOWDEFAULT);
}

inline void ExpectDisplayGone()
{
    EXPECT_EQ(g_pDirectDraw, nullptr);
    EXPECT_EQ(g_pDDSFront, nullptr);
    EXPECT_EQ(g_pDDSBackBuffer, nullptr);
    EXPECT_EQ(g_pDDSOne, nullptr);
    EXPECT_EQ(g_pDDSBackGround, nullptr);
    EXPECT_EQ(g_pDDSBackEnd, nullptr);
    EXPECT_EQ(g_pDDSBlock, nullptr);
    EXPECT_EQ(g_pDDSClear, nullptr);
    EXPECT_EQ(g_pDDPalette, nullptr);
    EXPECT_EQ(g_pClipper, nullptr);
    // The null pointers alone would miss an object whose global was cleared without a Release; the
    // live counts catch that leak.
    const auto live = plat::CountLiveObjects();
    EXPECT_EQ(live.directDraws, 0);
    EXPECT_EQ(live.surfaces, 0);
    EXPECT_EQ(live.palettes, 0);
    EXPECT_EQ(live.clippers, 0);
}

// The surface's bytes, row by row without the padding.
inline std::vector<uint8_t> Pixels(IDirectDrawSurface4* pdds)
{
    DDSURFACEDESC2 ddsd = {};
    ddsd.dwSize = sizeof(ddsd);
    // A failed lock is recorded and gives an empty vector, so callers must check for empty before
    // they index a pixel.
    if (pdds->Lock(NULL, &ddsd, 0, NULL) != DD_OK) {
        ADD_FAILURE() << "cannot lock the surface";
        return {};
    }
    // Bytes of visible pixels in a row: 640 pixels at 8 bits give 640 * 1 = 640. lPitch may be
    // larger, so source rows step by the pitch and output rows by this.
    const size_t row = size_t(ddsd.dwWidth) * (ddsd.ddpfPixelFormat.dwRGBBitCount / 8);
    std::vector<uint8_t> out(row * ddsd.dwHeight);
    const auto* p = static_cast<const uint8_t*>(ddsd.lpSurface);
    for (DWORD y = 0; y < ddsd.dwHeight; y++)
        std::memcpy(out.data() + y * row, p + size_t(y) * ddsd.lPitch, row);
    pdds->Unlock(NULL);
    return out;
}

inline void FillPixels(IDirectDrawSurface4* pdds, uint8_t value)
{
    DDSURFACEDESC2 ddsd = {};
    ddsd.dwSize = sizeof(ddsd);
    // The assertion leaves only this helper; the calling test runs on with the surface unfilled.
    ASSERT_EQ(pdds->Lock(NULL, &ddsd, 0, NULL), DD_OK);
    auto* p = static_cast<uint8_t*>(ddsd.lpSurface);
    for (DWORD y = 0; y < ddsd.dwHeight; y++)
        std::memset(p + size_t(y) * ddsd.lPitch, value, ddsd.dwWidth * (ddsd.ddpfPixelFormat.dwRGBBitCount / 8));
    pdds->Unlock(NULL);
}

// A DirectDraw object of its own and an empty folder for fixtures, for tests of the picture routines.
class DirectDrawFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        harness::FreshStart();
        dd_ = harness::NewDirectDraw4();
        ASSERT_NE(dd_, nullptr);
    }
    void TearDown() override
    {
        // TearDown runs even after the assertion in SetUp has failed, when dd_ is still null.
        if (dd_)
            dd_->Release();
    }

    IDirectDraw4* dd_ = NULL;
    support::ScratchFolder scratch_{"plomek-display"};
    // Built from scratch_, so it must stay declared after it.
    std::string dir_ = scratch_.Path().string();
};

}  // namespace dtest
