/*
 * Drives FlipScreen, BltWithRetry and RestoreSurfaces through chosen DirectDraw answers and lost
 * surfaces, and checks the counters, pixels and recorded calls they leave. Each test works in a
 * fresh process, since the display lives in globals that one case would otherwise hand to the
 * next. Faults are mostly armed after start-up, so that start-up itself succeeds and its calls
 * stay out of the record; the palette test arms its fault first because start-up has to meet it.
 * One table of answers serves both the flip and the blit.
 */
#include "display_fixture.h"

#include "support/game_harness.h"

#include "game/game.h"

using namespace dtest;
using harness::InFreshProcess;
using harness::StartOnTestPictures;

namespace {

// What DirectDraw answers first, how often, and what the game must make of it.
struct RetryCase {
    const char* name;
    HRESULT answer;   // DD_OK: nothing armed
    // How many calls in a row get the answer before one goes through.
    int times;
    int calls;        // Flip or Blt calls made
    bool done;        // the flip counted, or the blit landed
    // Seen from outside as a Restore of the primary and a board marked dirty.
    bool restored;
};

// Only a busy surface is tried again: three busy answers and the call that succeeds make 4 calls.
// A lost surface is restored, but the flip or blit that met the loss is not repeated, so it makes
// 1 call and is not done. Other errors are dropped after 1 call.
const RetryCase kRetries[] = {
    {"ok", DD_OK, 0, 1, true, false},
    {"lost", DDERR_SURFACELOST, 1, 1, false, true},
    {"still drawing", DDERR_WASSTILLDRAWING, 3, 4, true, false},
    {"other error", DDERR_GENERIC, 1, 1, false, false},
};

}  // namespace

TEST(Flip, EachAnswerOfFlip)
{
    for (const RetryCase& c : kRetries) {
        SCOPED_TRACE(c.name);
        InFreshProcess([&c] {
            StartOnTestPictures();
            // Starting from 5 shows that a good flip adds one to the counter and that a failed one
            // leaves it alone rather than resetting it.
            g_nFlipCount = 5;
            g_bBoardDirty = FALSE;
            const uint64_t presents = headless::Presents();
            plat::RecordCalls(true);
            if (c.answer != DD_OK)
                plat::ArmFault({"Flip", "primary", c.answer, 0, c.times});

            FlipScreen();
            EXPECT_EQ(plat::CallCount("Flip"), c.calls);
            EXPECT_EQ(g_nFlipCount, c.done ? 6 : 5);
            // Shown or not, a flip takes a frame's time: one that fails presents nothing new.
            EXPECT_EQ(headless::Presents(), presents + 1);
            EXPECT_EQ(headless::Frames().back().changed.Empty(), !c.done);
            EXPECT_EQ(plat::WasCalled("Restore", "primary"), c.restored);
            EXPECT_EQ(g_bBoardDirty, c.restored ? TRUE : FALSE);
        });
    }
}

TEST(Flip, EachAnswerOfABlit)
{
    for (const RetryCase& c : kRetries) {
        SCOPED_TRACE(c.name);
        InFreshProcess([&c] {
            StartOnTestPictures();
            // A zeroed back buffer makes the first pixel tell whether the blit landed. This needs
            // the background's palette index to be other than 0.
            FillPixels(g_pDDSBackBuffer, 0);
            g_bBoardDirty = FALSE;
            plat::RecordCalls(true);
            if (c.answer != DD_OK)
                plat::ArmFault({"Blt", "backbuffer", c.answer, 0, c.times});

            RECT rc = {0, 0, 640, 480};
            BltWithRetry(g_pDDSBackBuffer, &rc, g_pDDSBackGround, &rc);
            EXPECT_EQ(plat::CallCount("Blt"), c.calls);
            const auto back = Pixels(g_pDDSBackBuffer);
            ASSERT_FALSE(back.empty());
            EXPECT_EQ(back[0] == uint8_t(harness::PaletteIndexOf(harness::kBackground)), c.done);
            EXPECT_EQ(plat::WasCalled("Restore", "primary"), c.restored);
            EXPECT_EQ(g_bBoardDirty, c.restored ? TRUE : FALSE);
        });
    }
}

TEST(Restore, FrontNotRestorableTouchesNothingElse)
{
    InFreshProcess([] {
        StartOnTestPictures();
        g_bBoardDirty = FALSE;
        plat::RecordCalls(true);
        plat::ArmFault({"Restore", "primary", DDERR_WRONGMODE});

        EXPECT_EQ(RestoreSurfaces(), DDERR_WRONGMODE);
        // The whole record is searched, not just its end: once the primary fails, no other surface
        // may be restored and no picture read.
        for (const auto& call : plat::Calls())
            EXPECT_TRUE(call.operation == "Restore" && call.subject == "primary")
                << call.operation << " " << call.subject;
        EXPECT_FALSE(g_bBoardDirty);
    });
}

TEST(Restore, BackgroundNotRestorableKeepsItsPictureButReloadsTheOthers)
{
    InFreshProcess([] {
        StartOnTestPictures();
        plat::RecordCalls(true);
        // offscreen2 holds back.bmp. With no count given, the fault answers every Restore of it.
        plat::ArmFault({"Restore", "offscreen2", DDERR_OUTOFMEMORY});

        // The background's error is returned even though the later surfaces are restored, so the
        // caller learns that the restore was incomplete.
        EXPECT_EQ(RestoreSurfaces(), DDERR_OUTOFMEMORY);
        EXPECT_FALSE(plat::WasCalled("LoadImageA", "back.bmp"));
        for (const char* file : {"gameover.bmp", "block.bmp", "clear.bmp"})
            EXPECT_TRUE(plat::WasCalled("LoadImageA", file)) << file;
        EXPECT_TRUE(plat::WasCalled("Restore", "offscreen1"));  // the board cache
        EXPECT_TRUE(g_bBoardDirty);
    });
}

TEST(Restore, LostSurfacesGetTheirPicturesBack)
{
    InFreshProcess([] {
        StartOnTestPictures();
        // The same pointers are read before and after the loss, so the restore must refill the
        // existing surfaces rather than replace them.
        IDirectDrawSurface4* const pictures[] = {g_pDDSBackGround, g_pDDSClear, g_pDDSBlock, g_pDDSBackEnd};
        std::vector<std::vector<uint8_t>> before;
        for (IDirectDrawSurface4* pdds : pictures)
            before.push_back(Pixels(pdds));
        // Index 2 is the block picture. Without this check, pictures that were blank from the
        // start would compare equal and prove nothing.
        ASSERT_EQ(before[2][0], uint8_t(harness::PaletteIndexOf(harness::kBlock)));

        plat::LoseSurfaces();
        g_bBoardDirty = FALSE;
        EXPECT_EQ(RestoreSurfaces(), DD_OK);
        for (size_t i = 0; i < std::size(pictures); i++)
            EXPECT_EQ(Pixels(pictures[i]), before[i]) << "picture " << i;
        EXPECT_TRUE(g_bBoardDirty);
        // The back buffer and the board cache have no picture file to compare, so only their loss
        // is checked.
        EXPECT_EQ(g_pDDSBackBuffer->IsLost(), DD_OK);
        EXPECT_EQ(g_pDDSOne->IsLost(), DD_OK);
    });
}

TEST(Restore, LostFlipRestoresSoTheNextFlipShows)
{
    InFreshProcess([] {
        StartOnTestPictures();
        plat::LoseSurfaces();
        g_nFlipCount = 0;

        // This flip meets the loss and spends itself on the restore, so the count stays 0 until
        // the next one.
        FlipScreen();
        EXPECT_EQ(g_nFlipCount, 0);
        FlipScreen();
        EXPECT_EQ(g_nFlipCount, 1);
    });
}

TEST(Restore, ADisplayTakenAwayReachesTheSurfacesThroughTheBackend)
{
    InFreshProcess([] {
        StartOnTestPictures();
        ASSERT_EQ(g_pDDSBackBuffer->IsLost(), DD_OK);
        // Here the loss starts in the headless backend instead of plat::LoseSurfaces, and pumping
        // messages carries it to the surfaces.
        headless::SetScript(headless::Script().LoseSurfaces());
        harness::PumpMessages();
        EXPECT_EQ(g_pDDSFront->IsLost(), DDERR_SURFACELOST);
        EXPECT_EQ(g_pDDSBackBuffer->IsLost(), DDERR_SURFACELOST);
        EXPECT_EQ(g_pDDSBackGround->IsLost(), DDERR_SURFACELOST);
        EXPECT_EQ(RestoreSurfaces(), DD_OK);
        EXPECT_EQ(g_pDDSBackBuffer->IsLost(), DD_OK);
    });
}

// A palette that could not be made or attached at start-up is tried again at the next restore.
TEST(Restore, APaletteThatFailedAtStartUpIsTriedAgain)
{
    for (const char* failing : {"CreatePalette", "SetPalette"}) {
        SCOPED_TRACE(failing);
        InFreshProcess([failing] {
            harness::FreshStart();
            harness::EnterTestPictures();
            // Armed for one call only: start-up meets the failure and the later restore gets
            // through.
            plat::ArmFault({failing, "", DDERR_GENERIC, 0, 1});
            ASSERT_EQ(StartUp(), DD_OK);
            const int block = harness::PaletteIndexOf(harness::kBlock);
            // Flips first so that the palette read belongs to a new frame, then packs the block's
            // entry as red, green, blue: 0x12, 0x34 and 0x56 give 0x123456.
            auto shown = [block] {
                FlipScreen();
                const PALETTEENTRY e = headless::Frames().back().palette[static_cast<size_t>(block)];
                return (uint32_t{e.peRed} << 16) | (uint32_t{e.peGreen} << 8) | e.peBlue;
            };
            EXPECT_NE(shown(), harness::kBlock) << "the display's own colours at first";
            EXPECT_EQ(RestoreSurfaces(), DD_OK);
            EXPECT_NE(g_pDDPalette, nullptr);
            EXPECT_EQ(shown(), harness::kBlock);
            // After a failed SetPalette, a palette already made must not stay alive beside a
            // second one.
            EXPECT_EQ(plat::CountLiveObjects().palettes, 1);
        });
    }
}
