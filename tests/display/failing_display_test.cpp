// A display that fails for good: the game keeps a frame's pace, gives up on a surface that stays
// busy after a bounded time, and restores lost surfaces at most once a frame. A failure that passes
// is met as before.
#include "display_fixture.h"

#include "support/game_harness.h"

#include "display/bitmap.h"
#include "game/game.h"
#include "render/frame.h"

using harness::InFreshProcess;
using harness::StartOnTestPictures;

namespace {

// Frames of the game as its main loop runs them while active.
void RunFrames(int frames)
{
    for (int i = 0; i < frames; i++)
        FrameStep();
}

}  // namespace

TEST(FailingDisplay, AFlipThatFailsForGoodKeepsTheFramesPace)
{
    // Each failing flip is presented as a frame with nothing new, which is where a backend keeps
    // the display's pace; none of them counts.
    struct Case { const char* name; const char* operation; const char* subject; HRESULT answer; bool lose; };
    const Case kCases[] = {
        {"Flip fails", "Flip", "primary", DDERR_GENERIC, false},
        {"primary cannot be restored", "Restore", "primary", DDERR_WRONGMODE, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        InFreshProcess([&c] {
            StartOnTestPictures();
            InitGame();
            if (c.lose)
                plat::LoseSurfaces();
            plat::ArmFault({c.operation, c.subject, c.answer});
            g_nFlipCount = 0;
            const uint64_t presents = headless::Presents();
            const DWORD start = GetTickCount();
            plat::RecordCalls(true);

            RunFrames(30);
            EXPECT_EQ(headless::Presents(), presents + 30);
            EXPECT_TRUE(headless::Frames().back().changed.Empty());
            EXPECT_EQ(GetTickCount() - start, 30u * 16u) << "the clock ran at the frames' pace";
            EXPECT_EQ(g_nFlipCount, 0);
            // A primary that stays lost is tried once a frame, and no picture is read for it.
            if (c.lose) {
                EXPECT_EQ(plat::CallCount("Restore", "primary"), 30);
                EXPECT_FALSE(plat::WasCalled("LoadImageA"));
            }
        });
    }
}

TEST(FailingDisplay, ABusySurfaceIsGivenUpAfterABoundedTime)
{
    // The clock runs on by 1 ms at every read, as a real one does while the game tries again.
    // Busy for less than the bound: done, as always; busy for good: the step's failure path.
    struct Case { const char* name; int busyAnswers; bool done; };
    const Case kCases[] = {
        {"busy for a while", int(kBusyGiveUpMs) - 10, true},
        {"busy for good", -1, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        InFreshProcess([&c] {
            StartOnTestPictures();
            headless::SetReadStep(1);
            headless::SetFrameStep(0);
            g_nFlipCount = 0;
            plat::ArmFault({"Flip", "primary", DDERR_WASSTILLDRAWING, 0, c.busyAnswers});
            DWORD start = GetTickCount();
            FlipScreen();
            EXPECT_EQ(g_nFlipCount, c.done ? 1 : 0);
            EXPECT_LE(GetTickCount() - start, kBusyGiveUpMs + 5);
            plat::ClearFaults();

            dtest::FillPixels(g_pDDSBackBuffer, 0);
            plat::ArmFault({"Blt", "backbuffer", DDERR_WASSTILLDRAWING, 0, c.busyAnswers});
            RECT rc = {0, 0, 640, 480};
            start = GetTickCount();
            BltWithRetry(g_pDDSBackBuffer, &rc, g_pDDSBackGround, &rc);
            EXPECT_LE(GetTickCount() - start, kBusyGiveUpMs + 5);
            const auto back = dtest::Pixels(g_pDDSBackBuffer);
            ASSERT_FALSE(back.empty());
            EXPECT_EQ(back[0] == uint8_t(harness::PaletteIndexOf(harness::kBackground)), c.done);
            plat::ClearFaults();

            // The colour key's look-up locks without waiting; a lock that never comes is no value.
            plat::ArmFault({"Lock", "offscreen2", DDERR_WASSTILLDRAWING, 0, c.busyAnswers});
            start = GetTickCount();
            const DWORD value = DDPixelValueOf(g_pDDSBackGround, CLR_INVALID);
            EXPECT_LE(GetTickCount() - start, kBusyGiveUpMs + 5);
            EXPECT_EQ(value == CLR_INVALID, !c.done);
        });
    }
}

TEST(FailingDisplay, APictureThatStaysLostIsReloadedOnceAFrameNotOnceABlit)
{
    InFreshProcess([] {
        StartOnTestPictures();
        InitGame();
        RunFrames(2);
        // block.bmp's surface cannot come back: every block blit keeps answering that it is lost.
        plat::LoseSurfaces();
        plat::ArmFault({"Restore", "offscreen4", DDERR_OUTOFMEMORY});
        plat::RecordCalls(true);

        RunFrames(3);
        // Each restore starts with the primary and reads every picture again.
        EXPECT_EQ(plat::CallCount("Restore", "primary"), 3);
    });
}

TEST(FailingDisplay, ALossThatPassesIsRestoredByTheFirstBlitThatMeetsIt)
{
    InFreshProcess([] {
        StartOnTestPictures();
        InitGame();
        RunFrames(2);
        plat::LoseSurfaces();
        plat::RecordCalls(true);
        g_nFlipCount = 0;

        RunFrames(1);
        EXPECT_EQ(plat::CallCount("Restore", "primary"), 1);
        EXPECT_EQ(g_nFlipCount, 1) << "restored by the frame's first blit, the flip shows";
        RunFrames(1);
        EXPECT_EQ(plat::CallCount("Restore", "primary"), 1);
        EXPECT_EQ(g_nFlipCount, 2);
    });
}
